/*
 * Lets the operator choose which stock batch of an item a charge line draws on, from a list given
 * by the caller. The grid shows one read-only row per batch, in the list's order, and the row
 * index picks the batch again in Confirm. Confirm writes the batch's kcid into
 * Sess().ChargeLineDraft.BatchId. When the sale price is not locked, it also opens the TFsfxmtj
 * line dialog for the item before the dialog closes. 确定, a double-click and Enter in the grid all
 * confirm, and 取消 clears Sess().DialogResultFlag.
 */
#include "frontdesk/Pkcxxxz.h"

#include "core/Session.h"
#include "frontdesk/Psfxmtj.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

TFkcxxxz::TFkcxxxz(const pricing::Item& item, const QList<pricing::Batch>& batches, QWidget* parent)
    : QDialog(parent), m_item(item), m_batches(batches)
{
    setObjectName(QStringLiteral("TFkcxxxz"));
    setWindowTitle(QStringLiteral("库存信息选择"));
    resize(560, 320);
    // Holds the trimmed item code but is never shown.
    labbm = new QLabel(m_item.code.trimmed(), this);
    labbm->setObjectName(QStringLiteral("labbm"));
    labbm->setVisible(false);
    labmc = new QLabel(m_item.name, this);
    labmc->setObjectName(QStringLiteral("labmc"));
    m_model = new QStandardItemModel(0, 4, this);
    m_model->setHorizontalHeaderLabels(
        {QStringLiteral("库存数量"), QStringLiteral("有效期至"), QStringLiteral("批号"), QStringLiteral("生产日期")});
    for (const pricing::Batch& b : m_batches) {
        // Stock is printed with up to 10 significant digits, so 12.5 shows as 12.5 and 3 shows as
        // 3.
        QList<QStandardItem*> row{new QStandardItem(QString::number(b.stock, 'g', 10)),
                                  new QStandardItem(b.expiry.date().toString(QStringLiteral("yyyy-MM-dd"))),
                                  new QStandardItem(b.lot),
                                  new QStandardItem(b.madeOn.date().toString(QStringLiteral("yyyy-MM-dd")))};
        // Read-only cells mean a double-click does not open an editor and instead reaches the
        // doubleClicked connect that confirms.
        for (QStandardItem* it : row)
            it->setEditable(false);
        // Rows keep the order of m_batches, which Confirm relies on to map a row back to its
        // batch.
        m_model->appendRow(row);
    }
    DBGridEh1 = new QTableView(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setModel(m_model);
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEh1->horizontalHeader()->setStretchLastSection(true);
    // The first batch starts current, so Enter or 确定 works without a click. With no batches the
    // current index stays invalid, and Confirm reports that there is no stock.
    if (m_model->rowCount() > 0)
        DBGridEh1->setCurrentIndex(m_model->index(0, 0));
    RzBitBtn1 = formparts::button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("确定"));
    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("取消"));

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("项目名称："), this));
    top->addWidget(labmc, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(DBGridEh1, 1);
    outer->addLayout(buttons);

    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { Confirm(); });
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFkcxxxz::Cancel);
    connect(DBGridEh1, &QTableView::doubleClicked, this, [this] { Confirm(); });
    ui::installFormKeys(this);
    // The filter sees Enter in the grid before the view or the dialog's own key handling does.
    DBGridEh1->installEventFilter(this);
    DBGridEh1->setFocus();
}

bool TFkcxxxz::Confirm()
{
    // -1 stands for no current row.
    const int row = DBGridEh1->currentIndex().isValid() ? DBGridEh1->currentIndex().row() : -1;
    // Covers an empty list and any row outside it; the dialog then stays open.
    if (m_batches.isEmpty() || row < 0 || row >= m_batches.size()) {
        ui::ShowInfo(ChargeLines::msgNoStock());
        return false;
    }
    // The batch id is stored as decimal text.
    Sess().ChargeLineDraft.BatchId = QString::number(m_batches[row].kcid);
    Sess().DialogResultFlag = true;
    // With the price locked, the flag stays true. Otherwise it is set false, and only the line
    // dialog, opened modally for the same item, can change it.
    if (!Sess().LockSalePrice) {
        Sess().DialogResultFlag = false;
        TFsfxmtj line(m_item, true, this);
        ui::ShowModal(&line);
    }
    // The dialog is accepted whatever the line dialog did.
    accept();
    return true;
}

void TFkcxxxz::Cancel()
{
    Sess().DialogResultFlag = false;
    reject();
}

bool TFkcxxxz::eventFilter(QObject* obj, QEvent* ev)
{
    if (obj == DBGridEh1 && ev->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(ev)->key();
        // Both the main Return key and the keypad Enter confirm.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Confirm();
            // The key is consumed, so the view does not also act on it.
            return true;
        }
    }
    return QDialog::eventFilter(obj, ev);
}
