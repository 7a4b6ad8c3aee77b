#pragma once
// "库房领用": a staff member takes stock from this computer's warehouse, batch by batch.

#include "storeroom/StockDocForm.h"

class TFkfly : public StockOutForm {
    Q_OBJECT
public:
    explicit TFkfly(QWidget* parent = nullptr);
};
