/*
 * Lists one dictionary kind, the session's KindCode, in a one-column table. Each row carries its
 * entry's code, and the window offers add and delete. FormShow rebuilds the whole table from
 * dict::entries and chooses the current row. The add dialog calls it back with the saved name, and
 * a delete reloads it afterwards and reports the outcome through ShowTip.
 */
#include "system/PJkzdxx.h"

#include "core/Dictionaries.h"
#include "core/DbFailure.h"
#include "system/PWxts.h"
#include "core/Pdm.h"
#include "system/Pjkzdxxsz.h"
#include "core/Session.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/WaitCursor.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TFJkzdxx::TFJkzdxx(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFJkzdxx"));
    setWindowTitle(QStringLiteral("字典信息"));
    DBGridEh1 = new QTableWidget(0, 1, this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setHorizontalHeaderLabels({QStringLiteral("名称")});
    DBGridEh1->horizontalHeader()->setStretchLastSection(true);
    DBGridEh1->verticalHeader()->setVisible(false);
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->setMinimumSize(260, 280);
    RzBitBtn1 = new QPushButton(QStringLiteral("增加"), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn2 = new QPushButton(QStringLiteral("删除"), this);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    RzBitBtn3 = new QPushButton(QStringLiteral("关闭"), this);
    RzBitBtn3->setObjectName(QStringLiteral("RzBitBtn3"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    buttons->addWidget(RzBitBtn3);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(DBGridEh1);
    lay->addLayout(buttons);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFJkzdxx::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFJkzdxx::RzBitBtn2Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    // The table is filled in the constructor, so it has rows before the window shows.
    FormShow();
    ui::installFormKeys(this);
}

void TFJkzdxx::FormShow(const QString& locate)
{
    const QList<dict::Entry> rows = dict::entries(Fdm->ADOCon, Sess().KindCode);
    DBGridEh1->setRowCount(int(rows.size()));
    // The first row is current by default, and an empty kind has no current row. With duplicate
    // names the last match wins, because the loop keeps overwriting current.
    int current = rows.isEmpty() ? -1 : 0;
    for (int i = 0; i < rows.size(); ++i) {
        auto* item = new QTableWidgetItem(rows[i].Name);
        item->setData(Qt::UserRole, rows[i].Code);
        DBGridEh1->setItem(i, 0, item);
        if (!locate.isEmpty() && rows[i].Name == locate)
            current = i;
    }
    if (current >= 0)
        DBGridEh1->setCurrentCell(current, 0);
}

void TFJkzdxx::RzBitBtn1Click()
{
    TFjkzdxxsz w(this);
    // After the reload, the saved name becomes current. The lambda captures this, and w is a local
    // that is gone before this method returns.
    w.Saved = [this](const QString& locate) { FormShow(locate); };
    ui::ShowModal(&w);
}

void TFJkzdxx::RzBitBtn2Click()
{
    const int row = DBGridEh1->currentRow();
    if (DBGridEh1->rowCount() == 0 || row < 0 || !DBGridEh1->item(row, 0))
        return;
    const qlonglong code = DBGridEh1->item(row, 0)->data(Qt::UserRole).toLongLong();
    ui::WaitCursor wait;
    QString tip = QStringLiteral("操作成功！");
    // tip starts as the success text, and done receives its address. Whatever tip holds when done
    // returns is the text shown.
    dbfailure::done("dictionary entry not deleted", QStringLiteral("操作失败！"), Fdm->ADOCon, [&] {
        dict::remove(Fdm->ADOCon, Sess().KindCode, code);
    }, &tip);
    // The busy cursor ends before the modal tip appears.
    wait.restore();
    ShowTip(tip, this);
    // The table is reloaded with no name, so after a delete the first row is current.
    FormShow();
}
