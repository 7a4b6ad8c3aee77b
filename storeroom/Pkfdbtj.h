#pragma once
// "库房调拨查询": transfers by time window, source and destination warehouse, and a keyword
// on the items, the operator or the remark.

#include "storeroom/StockQueryForm.h"

class QComboBox;
class QLineEdit;

class TFkfdbtj : public StockQueryForm {
    Q_OBJECT
public:
    explicit TFkfdbtj(QWidget* parent = nullptr);

    QComboBox* RzComboBox2 = nullptr;   // 调出仓库
    QComboBox* RzComboBox3 = nullptr;   // 调入仓库
    QComboBox* RzComboBox1 = nullptr;   // 查询位置选择: "调拨项目" / "调拨人" / "调拨备注"
    QLineEdit* RzEdit2 = nullptr;       // keyword
    QStringList SourceCodes;            // parallel to RzComboBox2, "" first
    QStringList TargetCodes;            // parallel to RzComboBox3, "" first

protected:
    StockQueries::Filter filter() const override;
};
