#pragma once
// "宠物寄养": the boarding twin of the stays list.

#include "frontdesk/Pzygl.h"

class TFcwjy : public TFzygl {
    Q_OBJECT
public:
    explicit TFcwjy(QWidget* parent = nullptr) : TFzygl(parent, stays::Kind::Boarding) {}
};
