#pragma once
// "寄养信息登记": the boarding twin of the admission form.

#include "frontdesk/Pryxxdj.h"

class TFjydjxx : public TFryxxdj {
    Q_OBJECT
public:
    explicit TFjydjxx(QWidget* parent = nullptr, int editId = 0) : TFryxxdj(parent, editId, stays::Kind::Boarding) {}
};
