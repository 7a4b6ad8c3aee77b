/*
 * Staff maintenance. A tree of positions, read recursively from the database, sits beside a staff
 * grid that shows either a search over all staff or the staff of the current position. Each
 * position node stores {code, name, sign, depth} in Qt::UserRole, and the node helpers read these
 * values back; sign "0" marks a node that cannot be renamed. m_loading guards the tree handlers
 * while nodes are built, added or removed. Staff are added and changed in TFygzlxx, whose saved
 * signal reloads the full list and reselects the saved code.
 */
#include "clients/Pygzl.h"

#include "platform/ui/FormParts.h"
#include "platform/ui/ListGrid.h"
#include "model/Staff.h"
#include "clients/pygzlxx.h"
#include "core/InputMethod.h"
#include "core/Tip.h"
#include "core/Pdm.h"
#include "core/SettingsKeys.h"
#include "core/DbFailure.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTreeWidget>

namespace {

const QString kNothing = QStringLiteral("没有可操作的信息！");
const QString kNotEditable = QStringLiteral("系统默认的目录不能被修改！");

using ui::WaitCursor;

// A null node yields an empty list, so each helper returns an empty string or 0 for it.
QStringList nodeData(const QTreeWidgetItem* n) { return n ? n->data(0, Qt::UserRole).toStringList() : QStringList(); }
QString nodeCode(const QTreeWidgetItem* n) { return nodeData(n).value(0); }
QString nodeName(const QTreeWidgetItem* n) { return nodeData(n).value(1); }
QString nodeSign(const QTreeWidgetItem* n) { return nodeData(n).value(2); }
// Depth is stored as text at index 3; a missing or non-numeric value gives 0.
int nodeDepth(const QTreeWidgetItem* n) { return nodeData(n).value(3).toInt(); }

// These are the field names and titles the proxy applies to the grid; the date columns carry their
// Date or DateTime kind.
QList<ListColumn> staffGridColumns()
{
    return {{QStringLiteral("yggh"), QStringLiteral("工号")},
            {QStringLiteral("ygxm"), QStringLiteral("姓名")},
            {QStringLiteral("ygxb"), QStringLiteral("性别")},
            {QStringLiteral("ygsr"), QStringLiteral("出生日期"), ListColumn::Date},
            {QStringLiteral("lxdz"), QStringLiteral("联系地址")},
            {QStringLiteral("ygzy"), QStringLiteral("专业")},
            {QStringLiteral("ygxl"), QStringLiteral("学历")},
            {QStringLiteral("ygphone"), QStringLiteral("手机")},
            {QStringLiteral("ygtel"), QStringLiteral("固定电话")},
            {QStringLiteral("ygks"), QStringLiteral("所在科室")},
            {QStringLiteral("ygzw"), QStringLiteral("职务")},
            {QStringLiteral("dqzt"), QStringLiteral("当前状态")},
            {QStringLiteral("ygbz"), QStringLiteral("备注")},
            {QStringLiteral("zjr"), QStringLiteral("增加人")},
            {QStringLiteral("zjsj"), QStringLiteral("创建时间"), ListColumn::DateTime},
            {QStringLiteral("xgr"), QStringLiteral("修改人")},
            {QStringLiteral("xgsj"), QStringLiteral("修改时间"), ListColumn::DateTime}};
}

} // namespace

TFygzl::TFygzl(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFygzl"));
    setWindowTitle(QStringLiteral("员工资料设置"));
    resize(1100, 650);
    setWindowState(windowState() | Qt::WindowMaximized);

    m_staff = new QSqlQueryModel(this);
    // The grid views the proxy, not the model, so grid rows are mapped to model rows for each
    // lookup.
    m_proxy = new ListGridProxy(m_staff, staffGridColumns(), this);

    RzTreeView1 = formparts::captionTree(this);
    RzEdit1 = formparts::named<QLineEdit>(this, QStringLiteral("RzEdit1"));
    DBGridEh1 = formparts::named<QTableView>(this, QStringLiteral("DBGridEh1"));
    setUpListGrid(DBGridEh1, m_proxy);

    using formparts::button;
    QPushButton* addPos = button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("增加职务"));
    QPushButton* delPos = button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("删除职务"));
    QPushButton* addStaff = button(this, QStringLiteral("RzBitBtn8"), QStringLiteral("添加员工资料"));
    QPushButton* chgStaff = button(this, QStringLiteral("RzBitBtn9"), QStringLiteral("修改员工资料"));
    QPushButton* delStaff = button(this, QStringLiteral("RzBitBtn10"), QStringLiteral("删除员工资料"));
    QPushButton* print = button(this, QStringLiteral("RzBitBtn5"), QStringLiteral("打印"));
    QPushButton* exp = button(this, QStringLiteral("RzBitBtn6"), QStringLiteral("导出"));
    // The export menu offers its kinds; none of them is wired to an export.
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    for (const QString& t : {QStringLiteral("导出为Txt"), QStringLiteral("导出为Excel"), QStringLiteral("导出为Rtf"),
                             QStringLiteral("导出为Htm"), QStringLiteral("导出为Csv")})
        PopupMenu2->addAction(t);
    exp->setMenu(PopupMenu2);
    Q_UNUSED(print);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Only N1 and N2 are connected to methods; updateMenu enables N1, N2 and N3 according to the
    // current node.
    PopupMenu1->addAction(QStringLiteral("增加同级目录"), this, &TFygzl::AddSiblingPosition)->setObjectName(QStringLiteral("N1"));
    PopupMenu1->addAction(QStringLiteral("修改当前类别"), this, &TFygzl::RenamePosition)->setObjectName(QStringLiteral("N2"));
    PopupMenu1->addAction(QStringLiteral("增加子目录"))->setObjectName(QStringLiteral("N3"));
    PopupMenu1->addAction(QStringLiteral("删除当前类别"))->setObjectName(QStringLiteral("N4"));

    formparts::layOutTreeGrid(this, {addPos, delPos, addStaff, chgStaff, delStaff, print, exp}, RzTreeView1,
                              QStringLiteral("员工信息检索"), RzEdit1, DBGridEh1, 4);

    // The 增加职务 button adds a child of the current node with the staff check on; the menu's sibling
    // action passes it off.
    connect(addPos, &QPushButton::clicked, this, &TFygzl::AddChildPosition);
    connect(delPos, &QPushButton::clicked, this, &TFygzl::DeletePosition);
    connect(addStaff, &QPushButton::clicked, this, &TFygzl::AddStaff);
    connect(chgStaff, &QPushButton::clicked, this, &TFygzl::ChangeStaff);
    connect(delStaff, &QPushButton::clicked, this, &TFygzl::RzBitBtn10Click);
    // Typing in the search box searches all staff and replaces the position listing.
    connect(RzEdit1, &QLineEdit::textChanged, this, &TFygzl::Search);
    connect(DBGridEh1, &QTableView::doubleClicked, this, &TFygzl::ChangeStaff);
    connect(RzTreeView1, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_loading)
            ShowPositionStaff();
    });
    connect(RzTreeView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* n) {
        // Double-click editing is limited to non-root nodes whose sign is not 0; RenamePosition
        // and the editable flag in addPositionNode follow the same rule.
        if (n && n != m_root && nodeSign(n) != QLatin1String("0"))
            RzTreeView1->editItem(n, 0);
    });
    connect(RzTreeView1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* n) {
        if (!m_loading)
            captionEdited(n);
    });
    // updateMenu runs before the menu pops up, so its enabled states match the current node.
    formparts::popUpMenuOnTree(RzTreeView1, PopupMenu1, [this] { updateMenu(); });

    // FormCreate: font and input method, then the tree.
    if (Fdm && Fdm->SettingsFile) {
        ApplyFontSetting(this, *Fdm->SettingsFile);
        // Chinese input is set on the search box only when GXsrfAuto is false or missing.
        if (!Fdm->SettingsFile->readBool(cfg::GXsrfAuto, false))
            SetChineseInput(RzEdit1);
    }
    m_loading = true;
    m_root = new QTreeWidgetItem(RzTreeView1);
    m_root->setText(0, staff::kRootName);
    // The root has depth -1, so positions added directly under it get depth 0; its sign 0 keeps it
    // from being edited.
    m_root->setData(0, Qt::UserRole, QStringList{staff::kRootCode, staff::kRootName, QStringLiteral("0"), QStringLiteral("-1")});
    // Each position's children are read by its code, one query per node, so the tree follows the
    // stored hierarchy to any depth.
    LoadPositionTree(m_root, staff::kRootCode);
    RzTreeView1->expandAll();
    m_loading = false;
    updateMenu();

    // FormShow fills the grid with a search for the still-empty text.
    FormShow();
    ui::installFormKeys(this);
}

void TFygzl::LoadPositionTree(QTreeWidgetItem* node, const QString& code)
{
    for (const staff::Position& p : staff::childPositions(Fdm->ADOCon, code)) {
        QTreeWidgetItem* child = addPositionNode(node, p.code, p.name, p.sign, p.depth);
        LoadPositionTree(child, p.code);
    }
}

QTreeWidgetItem* TFygzl::addPositionNode(QTreeWidgetItem* parent, const QString& code, const QString& name,
                                         const QString& sign, int depth)
{
    auto* n = new QTreeWidgetItem(parent);
    n->setText(0, name);
    n->setData(0, Qt::UserRole, QStringList{code, name, sign, QString::number(depth)});
    // Sign 0 nodes get no ItemIsEditable flag, so they cannot be edited in place.
    if (sign != QLatin1String("0"))
        n->setFlags(n->flags() | Qt::ItemIsEditable);
    return n;
}

void TFygzl::FormShow() { Search(); }

void TFygzl::setGridTitles() { m_proxy->applyTo(DBGridEh1); }

void TFygzl::Search()
{
    dbfailure::readShown("staff search", Fdm->ADOCon, m_staff, [this] { staff::searchStaff(Fdm->ADOCon, m_staff, RzEdit1->text()); });
    setGridTitles();
}

void TFygzl::ShowPositionStaff()
{
    QTreeWidgetItem* n = RzTreeView1->currentItem();
    if (!n)
        return;
    // WaitCursor lasts for the scope of this read.
    WaitCursor wait;
    dbfailure::readShown("staff list", Fdm->ADOCon, m_staff, [&] { staff::staffOfPosition(Fdm->ADOCon, m_staff, nodeCode(n)); });
    setGridTitles();
}

// Lists the staff of the root code, then tries to select the row whose yggh matches currentCode.
void TFygzl::ReloadAll(const QString& currentCode)
{
    dbfailure::readShown("staff list", Fdm->ADOCon, m_staff,
              [this] { staff::staffOfPosition(Fdm->ADOCon, m_staff, staff::kRootCode); });
    setGridTitles();
    // An empty code, as after a delete, leaves the selection to the grid.
    if (!currentCode.isEmpty())
        m_proxy->selectByField(DBGridEh1, QStringLiteral("yggh"), currentCode);
}

void TFygzl::updateMenu()
{
    QTreeWidgetItem* n = RzTreeView1->currentItem();
    // The position actions need a node other than the root; with the root or nothing current, N1,
    // N2 and N3 are disabled.
    const bool position = n && n != m_root;
    for (const char* name : {"N1", "N2", "N3"})
        if (auto* a = PopupMenu1->findChild<QAction*>(QLatin1String(name)))
            a->setEnabled(position);
}

void TFygzl::addPosition(QTreeWidgetItem* parent, bool checkStaff)
{
    WaitCursor wait;
    // The new depth is one more than the parent's: parent depth 0 gives 1. checkStaff is passed to
    // staff::addPosition unchanged.
    const staff::Result r = staff::addPosition(Fdm->ADOCon, nodeCode(parent), nodeDepth(parent) + 1, checkStaff);
    if (!r.ok) {
        ShowTip(r.message, this);
        return;
    }
    // Adding the node and making it current fire tree signals; the flag holds off
    // ShowPositionStaff and captionEdited until the node is complete, and the staff list is then
    // loaded once.
    m_loading = true;
    // The new node gets the default name and sign 1, so it is editable, and the editor opens on it
    // at once.
    QTreeWidgetItem* n = addPositionNode(parent, r.code, staff::kNewPositionName, QStringLiteral("1"), nodeDepth(parent) + 1);
    parent->setExpanded(true);
    RzTreeView1->setCurrentItem(n);
    m_loading = false;
    ShowPositionStaff();
    updateMenu();
    RzTreeView1->editItem(n, 0);
}

void TFygzl::AddChildPosition()
{
    QTreeWidgetItem* n = RzTreeView1->currentItem();
    if (!n)
        return;
    addPosition(n, true);
}

void TFygzl::AddSiblingPosition()
{
    QTreeWidgetItem* n = RzTreeView1->currentItem();
    // Siblings are added under the current node's parent; the root has no parent and is refused.
    if (!n || n == m_root || !n->parent())
        return;
    addPosition(n->parent(), false);
}

void TFygzl::RenamePosition()
{
    QTreeWidgetItem* n = RzTreeView1->currentItem();
    if (!n)
        return;
    if (n == m_root || nodeSign(n) == QLatin1String("0")) {
        ui::ShowInfo(kNotEditable);
        return;
    }
    RzTreeView1->editItem(n, 0);
}

void TFygzl::captionEdited(QTreeWidgetItem* n)
{
    if (!n)
        return;
    const QStringList d = nodeData(n);
    const QString text = n->text(0).trimmed();
    if (text == d.value(1))
        return;
    // The sign is passed to renamePosition along with the code; the outcome alone decides whether
    // settleCaption keeps the new text.
    const staff::Result r = staff::renamePosition(Fdm->ADOCon, d.value(0), d.value(2), text);
    formparts::settleCaption(n, text, r.ok, &m_loading);
    if (!r.ok && !r.message.isEmpty())
        ui::ShowInfo(r.message);
}

void TFygzl::DeletePosition()
{
    QTreeWidgetItem* n = RzTreeView1->currentItem();
    if (!n)
        return;
    // The database check runs before the tree's child count and the confirmation.
    const staff::Result check = staff::checkPositionDeletable(Fdm->ADOCon, nodeCode(n), nodeSign(n));
    if (!check.ok) {
        ShowTip(check.message, this);
        return;
    }
    // The tree may show a child that another workstation's tree does not: the tree counts too.
    if (n->childCount() > 0) {
        ShowTip(QStringLiteral("请删除当前目录下的分类！"), this);
        return;
    }
    if (!ui::Confirm(QStringLiteral("真的要删除 ") + nodeName(n) + QStringLiteral(" 吗？")))
        return;
    QString failure;
    // deletePosition reports through its bool result and fills failure with the message shown.
    if (!staff::deletePosition(Fdm->ADOCon, nodeCode(n), &failure)) {
        ui::ShowInfo(failure);
        return;
    }
    // Removing the current node moves the selection; the flag suppresses the handler, and the
    // staff list is reloaded once for the new current node.
    m_loading = true;
    delete n;
    m_loading = false;
    ShowPositionStaff();
    updateMenu();
}

QString TFygzl::CurrentStaffCode() const
{
    // With no current row, the first row in proxy order is used, mapped back to its model row
    // before yggh is read.
    int row = m_proxy->currentSourceRow(DBGridEh1);
    if (row < 0 && m_staff->rowCount() > 0)
        row = m_proxy->mapToSource(m_proxy->index(0, 0)).row();
    return m_proxy->text(row, QStringLiteral("yggh"));
}

void TFygzl::openEditor(const QString& code)
{
    // An empty code opens the editor for a new staff member; the code sent with saved becomes the
    // row selected after the reload.
    TFygzlxx editor(this, code);
    connect(&editor, &TFygzlxx::saved, this, [this](const QString& c) { ReloadAll(c); });
    ui::ShowModal(&editor);
}

void TFygzl::AddStaff()
{
    // Staff cannot be added until the query finds at least one row in Zwjb.
    if (!Fdm->RecordExists(QStringLiteral("SELECT kinid FROM Zwjb"))) {
        ShowTip(QStringLiteral("请添加职务分类！"), this);
        return;
    }
    openEditor(QString());
}

void TFygzl::ChangeStaff()
{
    if (m_staff->rowCount() == 0) {
        ShowTip(kNothing, this);
        return;
    }
    openEditor(CurrentStaffCode());
}

void TFygzl::RzBitBtn10Click()
{
    if (m_staff->rowCount() == 0) {
        ShowTip(kNothing, this);
        return;
    }
    // The staff member deleted is the one CurrentStaffCode returns, which is the first listed row
    // when no row is current.
    if (!ui::Confirm(QStringLiteral("此操作将会造成户历史消费单子的不完整性，如果该员工资料录入单据时使用过，我们建议保留该信息或通过修改停用来修该信息，真的继续吗？")))
        return;
    const staff::Result r = staff::deleteStaff(Fdm->ADOCon, CurrentStaffCode());
    if (!r.ok) {
        ShowTip(r.message, this);
        return;
    }
    // With no code, ReloadAll lists all staff of the root code without reselecting.
    ReloadAll();
}
