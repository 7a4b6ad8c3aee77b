#pragma once
// "库房盘点": counts the batches of this computer's warehouse. The grid is filled from the batch
// list (one batch or all listed) or from an Excel sheet of counts, can be kept as a workbook,
// and its save sets each batch to the counted quantity through Stocktake.

#include "storeroom/StockDocForm.h"
#include "storeroom/Stocktake.h"

class QComboBox;

class TFkfpd : public StockDocForm {
    Q_OBJECT
public:
    explicit TFkfpd(QWidget* parent = nullptr);

    QList<Stocktake::Line> Lines() const;
    void SetLines(const QList<Stocktake::Line>& lines);
    Stocktake::Count CurrentCount() const;

    QComboBox* RzComboBox1 = nullptr;      // 盘点仓库 (fixed)
    QPushButton* RzBitBtn6 = nullptr;      // 单个导出
    QPushButton* RzBitBtn4 = nullptr;      // 导入盘点表格
    QPushButton* RzBitBtn5 = nullptr;      // 暂存盘点信息

public slots:
    void RzBitBtn2Click();                 // copy all listed batches
    void RzBitBtn6Click();                 // copy the current batch
    void RzBitBtn4Click();                 // import a sheet of counts
    void RzBitBtn5Click();                 // save the grid as a workbook
    void RzBitBtn3Click() override;        // save

protected:
    void batchListEnter() override { RzBitBtn2Click(); }
    void takeCurrentBatch() override { RzBitBtn6Click(); }
    bool searchEnterTakes() const override { return false; }

private:
    QStringList m_codes;
};
