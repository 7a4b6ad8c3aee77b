/*
 * Lists suppliers in a grid with a live search, opens the supplier editor to add or change a
 * supplier, deletes the current one and exports the grid. Every listing goes through Reload, which
 * asks Suppliers::searchSql for the filtered query over the shown columns and then positions the
 * current row. After an edit or a delete the search box is cleared with its signals blocked, so
 * exactly one Reload shows every supplier again.
 */
#include "storeroom/pwldw.h"

#include "core/DbFailure.h"
#include "core/Pdm.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/GridExport.h"
#include "platform/ui/WaitCursor.h"
#include "storeroom/Pzjghs.h"
#include "core/StoreLook.h"
#include "storeroom/Suppliers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The grid's columns in display order. selectList builds the SELECT list from the same fields, so
// the query's columns and the titles stay aligned.
const std::vector<storelook::Column>& columns()
{
    static const std::vector<storelook::Column> c{
        {QStringLiteral("Ghscode"), QStringLiteral("编号")},
        {QStringLiteral("ghsname"), QStringLiteral("企业名称")},
        {QStringLiteral("Address"), QStringLiteral("地址")},
        {QStringLiteral("kind"), QStringLiteral("法人代表")},
        {QStringLiteral("account"), QStringLiteral("供货商账号")},
        {QStringLiteral("xkzCode"), QStringLiteral("许可证编号")},
        {QStringLiteral("yyzzCode"), QStringLiteral("营业执照编号"), true},
        {QStringLiteral("jyfw"), QStringLiteral("生产经营范围")},
        {QStringLiteral("zycp"), QStringLiteral("主要产品")},
        {QStringLiteral("Telphone"), QStringLiteral("电话(传真)")},
        {QStringLiteral("lxr"), QStringLiteral("联系人")},
        {QStringLiteral("zlrz"), QStringLiteral("质量认证情况")},
        {QStringLiteral("status"), QStringLiteral("依法经营状况")},
        {QStringLiteral("tax"), QStringLiteral("营业执照编号")},
        {QStringLiteral("Remark"), QStringLiteral("备注")},
    };
    return c;
}

// Joins the field names with commas, for example "Ghscode,ghsname,Address,…,Remark".
QString selectList()
{
    QStringList fields;
    for (const storelook::Column& c : columns())
        fields << c.field;
    return fields.join(QLatin1Char(','));
}

} // namespace

TFwldw::TFwldw(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFwldw"));
    setWindowTitle(QStringLiteral("供货商设置"));
    setWindowState(Qt::WindowMaximized);

    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    storelook::noInputMethod(RzEdit1);
    DBGridEh1 = new QTableView(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    RzBitBtn6 = formparts::button(this, QStringLiteral("RzBitBtn6"), QStringLiteral("修改供货商信息"));
    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("添加供货商"));
    RzBitBtn1 = formparts::button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("删除供货商信息"));
    RzBitBtn9 = formparts::button(this, QStringLiteral("RzBitBtn9"), QStringLiteral("导出供货商信息"));

    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("供货商检索："), this));
    search->addWidget(RzEdit1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {RzBitBtn6, RzBitBtn2, RzBitBtn1, RzBitBtn9})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(DBGridEh1, 1);
    layout->addLayout(buttons);

    m_model = new QSqlQueryModel(this);
    m_proxy = new QSortFilterProxyModel(this);
    storelook::setUpGrid(DBGridEh1, m_proxy, m_model, columns());
    Reload();

    connect(RzEdit1, &QLineEdit::textChanged, this, [this] { Reload(); });
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFwldw::RzBitBtn2Click);
    connect(RzBitBtn6, &QPushButton::clicked, this, &TFwldw::RzBitBtn6Click);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFwldw::RzBitBtn1Click);
    connect(RzBitBtn9, &QPushButton::clicked, this, &TFwldw::RzBitBtn9Click);
    connect(DBGridEh1, &QTableView::doubleClicked, this, &TFwldw::RzBitBtn6Click);

    storelook::applyFontSetting(this);
    ui::installFormKeys(this);
}

// Runs on every change of the search text. It selects the row whose code equals positionCode; when
// that is empty or not listed, the first row becomes current if there is one.
void TFwldw::Reload(const QString& positionCode)
{
    QVariantMap params;
    const QString sql = Suppliers::searchSql(Fdm->ADOCon, RzEdit1->text(), &params, selectList());
    storelook::openList(m_model, sql, params);
    storelook::applyTitles(DBGridEh1, m_model, columns());
    if (!storelook::selectByField(DBGridEh1, m_proxy, m_model, QStringLiteral("Ghscode"), positionCode)
        && m_proxy->rowCount() > 0)
        DBGridEh1->setCurrentIndex(m_proxy->index(0, 0));
}

// Reads the source model's row behind the grid's current proxy row, so sorting the grid does not
// change which supplier is meant.
QString TFwldw::CurrentCode() const
{
    return storelook::fieldText(m_model, storelook::currentSourceRow(DBGridEh1, m_proxy), QStringLiteral("Ghscode"));
}

QString TFwldw::CurrentName() const
{
    return storelook::fieldText(m_model, storelook::currentSourceRow(DBGridEh1, m_proxy), QStringLiteral("ghsname"));
}

void TFwldw::openEditor(const QString& editCode)
{
    // The wait cursor covers only the editor's construction and is restored before the modal loop
    // begins.
    ui::WaitCursor wait;
    TFzjghs editor(this, editCode);
    wait.restore();
    // Each save inside the editor refreshes the list at once, positioned on the supplier just
    // saved.
    connect(&editor, &TFzjghs::Saved, this, &TFwldw::showAll);
    ui::ShowModal(&editor);
    // After the editor closes, the list is positioned on the last code saved or, when nothing was
    // saved, on the code that was opened.
    showAll(editor.SavedCode().isEmpty() ? editCode : editor.SavedCode());
}

void TFwldw::showAll(const QString& positionCode)
{
    // Every supplier again, positioned on the one just saved.
    RzEdit1->blockSignals(true);
    // With signals blocked, clear() does not trigger the textChanged Reload, so only the
    // positioned Reload below runs.
    RzEdit1->clear();
    RzEdit1->blockSignals(false);
    Reload(positionCode);
}

void TFwldw::RzBitBtn2Click() { openEditor(QString()); }

void TFwldw::RzBitBtn6Click()
{
    // With no rows or no code in the current row there is nothing to change.
    if (m_model->rowCount() == 0 || CurrentCode().isEmpty())
        return;
    openEditor(CurrentCode());
}

void TFwldw::RzBitBtn1Click()
{
    if (m_model->rowCount() == 0 || CurrentCode().isEmpty())
        return;
    if (!ui::Confirm(QStringLiteral("真的要删除") + CurrentName()))
        return;
    // When the delete does not succeed, doneOrShown returns false and the list is left as it was.
    if (!dbfailure::doneOrShown("supplier delete", QStringLiteral("删除失败！"), Fdm->ADOCon,
                                [&] { Suppliers::remove(Fdm->ADOCon, CurrentCode()); }))
        return;
    // After a delete the filter is cleared and the list starts again at its first row.
    RzEdit1->blockSignals(true);
    RzEdit1->clear();
    RzEdit1->blockSignals(false);
    Reload();
}

void TFwldw::RzBitBtn9Click()
{
    ui::ExportGrid(DBGridEh1, ui::ExcelExport);
}
