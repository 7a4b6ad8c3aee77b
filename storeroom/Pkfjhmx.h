#pragma once
// "库房进货明细": goods receipts by time window, supplier and keyword, as documents with their
// lines or as lines straight away.

#include "storeroom/StockQueryForm.h"

class QComboBox;
class QLineEdit;

class TFkfjhmx : public StockQueryForm {
    Q_OBJECT
public:
    explicit TFkfjhmx(QWidget* parent = nullptr);

    QComboBox* RzComboBox1 = nullptr;   // 供货商信息: "所有供货商" + suppliers
    QComboBox* RzComboBox2 = nullptr;   // 统计类型: "货单号" / "货单明细"
    QLineEdit* RzEdit2 = nullptr;       // 项目编码/名称
    QStringList SupplierCodes;          // parallel to RzComboBox1, "" first

protected:
    StockQueries::Filter filter() const override;
    bool linesOnly() const override;
};
