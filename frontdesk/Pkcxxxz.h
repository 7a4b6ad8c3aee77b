#pragma once
// "库存信息选择": the stock batch a line takes its quantity from, chosen among the batches of
// the item in this computer's warehouse. Unless the sale price is locked it goes on to the
// line dialog.

#include "model/ChargeLines.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

class TFkcxxxz : public QDialog {
    Q_OBJECT
public:
    // `item` and its batches as the add has just read them.
    TFkcxxxz(const pricing::Item& item, const QList<pricing::Batch>& batches, QWidget* parent = nullptr);

    // "确定": the current batch into ChargeLineDraft.BatchId; false when there is none.
    bool Confirm();
    // "取消".
    void Cancel();
    QTableView* Grid() const { return DBGridEh1; }

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    pricing::Item m_item;
    QList<pricing::Batch> m_batches;
    QStandardItemModel* m_model = nullptr;
    QLabel* labbm = nullptr;
    QLabel* labmc = nullptr;
    QTableView* DBGridEh1 = nullptr;
    QPushButton* RzBitBtn1 = nullptr;
    QPushButton* RzBitBtn2 = nullptr;
};
