#pragma once
// "领用查询": requisitions by time window, warehouse, person and a keyword on the items or the
// remark, as documents with their lines or as lines straight away.

#include "storeroom/StockQueryForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class TFkflycx : public StockQueryForm {
    Q_OBJECT
public:
    explicit TFkflycx(QWidget* parent = nullptr);

    QComboBox* RzComboBox2 = nullptr;   // 领用仓库
    QComboBox* RzComboBox4 = nullptr;   // 领 用 人: "所有人" + staff names
    QComboBox* RzComboBox1 = nullptr;   // "项目名称" / "货单备注"
    QLineEdit* RzEdit2 = nullptr;       // keyword
    QCheckBox* RzCheckBox1 = nullptr;   // 不统计货单: lines straight away
    QStringList WarehouseCodes;         // parallel to RzComboBox2, "" first
    QStringList StaffCodes;             // parallel to RzComboBox4, "" first

protected:
    StockQueries::Filter filter() const override;
    bool linesOnly() const override;
};
