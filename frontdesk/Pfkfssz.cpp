/*
 * Shows the payment methods in a read-only table with single-row selection, rebuilt from
 * payments::list into m_rows by Refresh. Table row i always shows m_rows[i]; CurrentCode and the
 * edit and delete slots rely on this. Add and edit open TFfkfsxx modally and then reload, keeping
 * the selection on the method's code. Delete asks payments::canRemove, confirms, and removes with
 * a second check in payments::remove.
 */
#include "frontdesk/Pfkfssz.h"

#include "core/Tip.h"
#include "core/Pdm.h"
#include "frontdesk/Pfkfsxx.h"
#include "core/DbFailure.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TFfkfssz::TFfkfssz(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFfkfssz"));
    setWindowTitle(QStringLiteral("付款方式设置"));
    resize(640, 480);
    DBGridEh2 = new QTableWidget(0, 4, this);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->setHorizontalHeaderLabels(
        {QStringLiteral("付款方式"), QStringLiteral("系统内置"), QStringLiteral("状态"), QStringLiteral("付款顺序")});
    // The order column is filled but hidden; the rows already come in order from payments::list.
    DBGridEh2->setColumnHidden(3, true);
    DBGridEh2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh2->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEh2->verticalHeader()->hide();
    DBGridEh2->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);

    auto* note = new QLabel(QStringLiteral("付款方式在此可以设定多个,但是前台收银仅显示前5个付款方式；付款顺序的第一个为默认付款方式；\n"
                                           "系统内置就是不允许删除；状态就是显示该付款方式是否停用或启用;启用后在前台显示;\n"
                                           "在不需要该付款方式的情况下建议你选择停用,不要直接删除"),
                            this);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color:#0050a0;"));

    RzBitBtn2 = new QPushButton(QStringLiteral("添加"), this);
    RzBitBtn6 = new QPushButton(QStringLiteral("修改"), this);
    RzBitBtn9 = new QPushButton(QStringLiteral("删除"), this);
    RzBitBtn1 = new QPushButton(QStringLiteral("刷新"), this);
    RzBitBtn3 = new QPushButton(QStringLiteral("退出"), this);
    const struct { QPushButton* b; const char* name; } names[] = {
        {RzBitBtn2, "RzBitBtn2"}, {RzBitBtn6, "RzBitBtn6"}, {RzBitBtn9, "RzBitBtn9"}, {RzBitBtn1, "RzBitBtn1"},
        {RzBitBtn3, "RzBitBtn3"}};
    auto* buttons = new QHBoxLayout;
    for (const auto& n : names) {
        n.b->setObjectName(QString::fromLatin1(n.name));
        n.b->setAutoDefault(false);
        // The stretch before 退出 pushes it to the right end, away from the other four buttons.
        if (n.b == RzBitBtn3)
            buttons->addStretch(1);
        buttons->addWidget(n.b);
    }
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(DBGridEh2, 1);
    lay->addWidget(note);
    lay->addLayout(buttons);

    connect(RzBitBtn2, &QPushButton::clicked, this, &TFfkfssz::RzBitBtn2Click);
    connect(RzBitBtn6, &QPushButton::clicked, this, &TFfkfssz::RzBitBtn6Click);
    connect(DBGridEh2, &QTableWidget::cellDoubleClicked, this, &TFfkfssz::RzBitBtn6Click);
    connect(RzBitBtn9, &QPushButton::clicked, this, &TFfkfssz::RzBitBtn9Click);
    // 刷新 reloads but keeps the selection on the method that was current.
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { Refresh(CurrentCode()); });
    connect(RzBitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    ui::installFormKeys(this);
    Refresh();
}

QString TFfkfssz::CurrentCode() const
{
    const int r = DBGridEh2->currentRow();
    // Empty when no row is current or the table and m_rows disagree.
    return r >= 0 && r < m_rows.size() ? m_rows[r].Code : QString();
}

void TFfkfssz::Refresh(const QString& locateCode)
{
    m_rows = payments::list(Fdm->ADOCon);
    DBGridEh2->setRowCount(int(m_rows.size()));
    // The selection falls back to the first row when locateCode is empty or no longer listed. An
    // empty list gives -1, which leaves no current cell.
    int current = m_rows.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        const payments::Method& m = m_rows[i];
        DBGridEh2->setItem(i, 0, new QTableWidgetItem(m.Name));
        DBGridEh2->setItem(i, 1, new QTableWidgetItem(m.BuiltIn ? QStringLiteral("是") : QStringLiteral("否")));
        DBGridEh2->setItem(i, 2, new QTableWidgetItem(m.State));
        DBGridEh2->setItem(i, 3, new QTableWidgetItem(QString::number(m.Order)));
        if (!locateCode.isEmpty() && m.Code == locateCode)
            current = i;
    }
    DBGridEh2->setCurrentCell(current, 0);
}

void TFfkfssz::RzBitBtn2Click()
{
    TFfkfsxx dlg(this);
    // Each save while the editor is open reloads the list and selects the saved code. After it
    // closes, the last saved code is selected, or the previous selection when nothing was saved.
    connect(&dlg, &TFfkfsxx::saved, this, [this](const QString& code) { Refresh(code); });
    ui::ShowModal(&dlg);
    Refresh(dlg.SavedCode.isEmpty() ? CurrentCode() : dlg.SavedCode);
}

void TFfkfssz::RzBitBtn6Click()
{
    const int r = DBGridEh2->currentRow();
    if (r < 0 || r >= m_rows.size()) {
        ShowTip(QStringLiteral("没有可操作的信息！"), this);
        return;
    }
    // System defaults are refused before the editor opens; payments::change refuses them as well.
    if (m_rows[r].SystemDefault) {
        ShowTip(QStringLiteral("系统默认不能被修改！"), this);
        return;
    }
    const QString code = m_rows[r].Code;
    TFfkfsxx dlg(this, code);
    ui::ShowModal(&dlg);
    Refresh(code);
}

void TFfkfssz::RzBitBtn9Click()
{
    const int r = DBGridEh2->currentRow();
    if (r < 0 || r >= m_rows.size()) {
        ShowTip(QStringLiteral("没有可操作的信息！"), this);
        return;
    }
    const QString code = m_rows[r].Code;
    bool refresh = true;
    // A database error inside the block shows 删除失败！ and leaves refresh true, so the list is
    // reloaded.
    dbfailure::doneOrShown("payment method delete", QStringLiteral("删除失败！"), Fdm->ADOCon, [&] {
        const payments::DeleteResult check = payments::canRemove(Fdm->ADOCon, code);
        if (check == payments::DeleteResult::SystemDefault) {
            ShowTip(QStringLiteral("系统默认不能被删除！"), this);
            refresh = false;
            return;
        }
        if (check == payments::DeleteResult::InUse) {
            ShowTip(QStringLiteral("已经被使用不能被删除！"), this);
            refresh = false;
            return;
        }
        // NotFound gets no confirmation and no delete, and the list is then reloaded, so a method
        // deleted elsewhere just disappears.
        if (check == payments::DeleteResult::Deleted
            && !ui::Confirm(QStringLiteral("建议你停用,删除可能会造成部分数据的丢失,真的要删除吗？"))) {
            refresh = false;
            return;
        }
        // Checked again with the delete: a payment may have been taken meanwhile.
        if (check == payments::DeleteResult::Deleted
            && payments::remove(Fdm->ADOCon, code) == payments::DeleteResult::InUse)
            ShowTip(QStringLiteral("已经被使用不能被删除！"), this);
    });
    if (!refresh)
        return;
    // Reloads without a code to locate, so the selection moves to the first row.
    Refresh();
}
