/*
 * Lists the warehouses of the base table in a sortable grid and opens TFkfxx to add one or rename
 * the current one. Delete first asks Warehouses::deleteRefusal, then the user, then runs
 * Warehouses::remove inside dbfailure::doneOrShown. After each change Reload reopens the query and
 * selects the warehouse concerned, or the first row. The current code and name are read from the
 * source row behind the proxy's current index, so sorting the grid does not change which warehouse
 * the buttons act on.
 */
#include "storeroom/Pkfsz.h"

#include "core/DbFailure.h"
#include "core/Pdm.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/WaitCursor.h"
#include "storeroom/Pkfxx.h"
#include "core/StoreLook.h"
#include "storeroom/Warehouses.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Built once and used both to set up the grid and to retitle it after every reload.
const std::vector<storelook::Column>& columns()
{
    static const std::vector<storelook::Column> c{{QStringLiteral("code"), QStringLiteral("库房编号")},
                                                  {QStringLiteral("mc"), QStringLiteral("库房名称")}};
    return c;
}

} // namespace

TFkfsz::TFkfsz(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFkfsz"));
    setWindowTitle(QStringLiteral("库房设置"));
    resize(520, 420);

    DBGridEh1 = new QTableView(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    RzBitBtn6 = formparts::button(this, QStringLiteral("RzBitBtn6"), QStringLiteral("修改库房名称"));
    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("添加新库房"));
    RzBitBtn1 = formparts::button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("删除库房信息"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn6);
    buttons->addWidget(RzBitBtn2);
    buttons->addWidget(RzBitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGridEh1);
    layout->addLayout(buttons);

    m_model = new QSqlQueryModel(this);
    m_proxy = new QSortFilterProxyModel(this);
    storelook::setUpGrid(DBGridEh1, m_proxy, m_model, columns());
    // Loads the list once the grid is set up, so the window opens with the first warehouse
    // current.
    Reload();

    connect(RzBitBtn2, &QPushButton::clicked, this, &TFkfsz::RzBitBtn2Click);
    connect(RzBitBtn6, &QPushButton::clicked, this, &TFkfsz::RzBitBtn6Click);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFkfsz::RzBitBtn1Click);
    // A double-click does the same as the rename button, including its guard for an empty list.
    connect(DBGridEh1, &QTableView::doubleClicked, this, &TFkfsz::RzBitBtn6Click);

    storelook::applyFontSetting(this);
    ui::installFormKeys(this);
}

void TFkfsz::Reload(const QString& positionCode)
{
    storelook::openList(m_model, QStringLiteral("SELECT code, mc FROM base ORDER BY code"));
    storelook::applyTitles(DBGridEh1, m_model, columns());
    // When no row has that code, for instance after a deletion or with no code given, the first
    // row becomes current; an empty list is left with no current row.
    if (!storelook::selectByField(DBGridEh1, m_proxy, m_model, QStringLiteral("code"), positionCode)
        && m_proxy->rowCount() > 0)
        DBGridEh1->setCurrentIndex(m_proxy->index(0, 0));
}

QString TFkfsz::CurrentCode() const
{
    // Maps the grid's current index through the proxy to the model row, then reads the code column
    // of that row.
    return storelook::fieldText(m_model, storelook::currentSourceRow(DBGridEh1, m_proxy), QStringLiteral("code"));
}

QString TFkfsz::CurrentName() const
{
    return storelook::fieldText(m_model, storelook::currentSourceRow(DBGridEh1, m_proxy), QStringLiteral("mc"));
}

void TFkfsz::openEditor(const QString& editCode)
{
    // The cursor covers building the editor, which may read the next free code, and is restored
    // before the modal loop starts.
    ui::WaitCursor wait;
    TFkfxx editor(this, editCode);
    wait.restore();
    // Each save the editor reports reopens this list on that code while the editor is still open.
    connect(&editor, &TFkfxx::Saved, this, [this](const QString& code) { Reload(code); });
    ui::ShowModal(&editor);
    // After the editor closes, the list is positioned on the last code it saved, or else on the
    // warehouse that was being renamed; an add closed without a save gives an empty code and
    // therefore the first row.
    Reload(editor.SavedCode().isEmpty() ? editCode : editor.SavedCode());
}

void TFkfsz::RzBitBtn2Click() { openEditor(QString()); }

void TFkfsz::RzBitBtn6Click()
{
    // There is nothing to rename in an empty list or on a row without a code.
    if (m_model->rowCount() == 0 || CurrentCode().isEmpty())
        return;
    openEditor(CurrentCode());
}

void TFkfsz::RzBitBtn1Click()
{
    if (m_model->rowCount() == 0 || CurrentCode().isEmpty())
        return;
    const QString code = CurrentCode();
    const QSqlDatabase& con = Fdm->ADOCon;
    // The refusal is checked before the question, so the user is never asked to confirm a delete
    // that would be refused.
    QString refusal = Warehouses::deleteRefusal(con, code);
    if (!refusal.isEmpty()) {
        ui::ShowInfo(refusal);
        return;
    }
    if (!ui::Confirm(QStringLiteral("真的要删除") + CurrentName()))
        return;
    // doneOrShown runs the removal and returns false after showing 删除失败！; remove can still return
    // a refusal of its own, which is shown with the list left as it was.
    if (!dbfailure::doneOrShown("warehouse delete", QStringLiteral("删除失败！"), con,
                                [&] { refusal = Warehouses::remove(con, code); }))
        return;
    if (!refusal.isEmpty()) {
        ui::ShowInfo(refusal);
        return;
    }
    Reload();
}
