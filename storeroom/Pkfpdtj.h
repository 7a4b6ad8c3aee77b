#pragma once
// "库房盘点查询": stocktakes by time window, warehouse and keyword.

#include "storeroom/StockQueryForm.h"

class QComboBox;
class QLineEdit;

class TFkfpdtj : public StockQueryForm {
    Q_OBJECT
public:
    explicit TFkfpdtj(QWidget* parent = nullptr);

    QComboBox* RzComboBox1 = nullptr;   // 盘点仓库: "所有仓库" + warehouses
    QLineEdit* RzEdit2 = nullptr;       // 项目编码/名称
    QStringList WarehouseCodes;         // parallel to RzComboBox1, "" first

protected:
    StockQueries::Filter filter() const override;
};
