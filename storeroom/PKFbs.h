#pragma once
// "库房报损": writes off stock of this computer's warehouse batch by batch as a loss report.
// Alone among the document windows it can list only the batches that expire within a number
// of days.

#include "storeroom/StockDocForm.h"

class QCheckBox;
class QSpinBox;

class TFKFbs : public StockOutForm {
    Q_OBJECT
public:
    explicit TFKFbs(QWidget* parent = nullptr);

    QCheckBox* RzCheckBox1 = nullptr;      // 搜索: the expiry filter on
    QSpinBox* RzSpinEdit1 = nullptr;       // days

protected:
    void adjustFilter(StockDocs::BatchFilter* filter) override;
    bool searchEnterTakes() const override { return false; }
};
