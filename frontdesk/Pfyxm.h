#pragma once
// "费用项目": one expense entry of the cash book (stored with the amount negated).

#include "frontdesk/CashEntryForm.h"

class TFfyxm : public CashEntryForm {
    Q_OBJECT
public:
    explicit TFfyxm(QWidget* parent = nullptr);
};
