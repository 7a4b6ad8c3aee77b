#pragma once
// "库房调拨": moves stock batch by batch from this computer's warehouse into another one.

#include "storeroom/StockDocForm.h"

class TFkfdb : public StockOutForm {
    Q_OBJECT
public:
    explicit TFkfdb(QWidget* parent = nullptr);
};
