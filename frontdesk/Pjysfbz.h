#pragma once
// "寄养收费标准设置": the boarding twin of the stay fee standard editor.

#include "frontdesk/Pzybzxx.h"

class TFjysfbz : public TFzybzxx {
    Q_OBJECT
public:
    explicit TFjysfbz(QWidget* parent = nullptr, const QString& editName = QString())
        : TFzybzxx(parent, editName, stays::Kind::Boarding)
    {
    }
};
