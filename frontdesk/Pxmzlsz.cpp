/*
 * Sets up the item master data, with a category tree beside an item grid that is filtered by the
 * search text and the current category. Buttons and a tree menu add, rename and delete categories,
 * and add, edit, delete and import items. LoadTree builds the tree and stores each category's full
 * row as the node's UserRole data, which nodeOf reads back. Search re-queries the grid whenever
 * the text or the current node changes, and it keeps the selected item when that item is still
 * listed. A rename runs as an in-place edit: startRename marks one node as m_editing, and
 * onItemChanged passes the edited text to RenameNode. m_applying is raised around each
 * programmatic change to a node, so the itemChanged signals those changes emit are ignored.
 */
#include "frontdesk/Pxmzlsz.h"

#include "core/Openers.h"
#include "core/Pdm.h"
#include "model/Categories.h"
#include "core/DbFailure.h"
#include "model/CategoryTree.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "model/ItemStore.h"
#include "core/StoreLook.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/ListGrid.h"
#include "platform/ui/TreeNodes.h"

#include <QAction>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QSqlQueryModel>
#include <QStyle>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

namespace {

// tip is read twice, the second time under the alias tip2, so each of the 16 entries of columns()
// has a field of the same name.
const QString kSelect = QStringLiteral(
    "Proid,name,kinid,standard,degree,jhj,cxj,xsj,brife,tip,sccj,pzwh,element,manual,efficacy,tip AS tip2");

// The list is built on the first call, and every later call returns the same object.
const std::vector<storelook::Column>& columns()
{
    // The entries follow kSelect one to one and in the same order.
    static const std::vector<storelook::Column> c{
        {QStringLiteral("Proid"), QStringLiteral("编号")},
        {QStringLiteral("name"), QStringLiteral("名称")},
        {QStringLiteral("kinid"), QString(), true},
        {QStringLiteral("standard"), QStringLiteral("规格")},
        {QStringLiteral("degree"), QStringLiteral("单位")},
        {QStringLiteral("jhj"), QStringLiteral("进货价")},
        {QStringLiteral("cxj"), QStringLiteral("成本价")},
        {QStringLiteral("xsj"), QStringLiteral("销售价")},
        {QStringLiteral("brife"), QString(), true},
        {QStringLiteral("tip"), QStringLiteral("注意事项")},
        {QStringLiteral("sccj"), QStringLiteral("生产厂家")},
        {QStringLiteral("pzwh"), QStringLiteral("批准文号")},
        {QStringLiteral("element"), QStringLiteral("成份")},
        {QStringLiteral("manual"), QStringLiteral("用法")},
        {QStringLiteral("efficacy"), QStringLiteral("功效")},
        {QStringLiteral("tip2"), QStringLiteral("注意事项")},
    };
    return c;
}

// Image indexes of the tree: 0 the root, 1 a category, 3 a delivered top-level category.
constexpr int kImageRole = Qt::UserRole + 1;

// Meaningful only for nodes whose UserRole data was written by CategoryNode::toData or by
// LoadProductKindTree.
CategoryNode nodeOf(const QTreeWidgetItem* item)
{
    return CategoryNode::fromData(ui::NodeData(item));
}

} // namespace

TFxmzlsz::TFxmzlsz(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFxmzlsz"));
    setWindowTitle(QStringLiteral("项目资料设置"));
    // Opens maximised; resize gives the size the window takes when restored.
    setWindowState(Qt::WindowMaximized);
    resize(1000, 640);

    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    RzTreeView1 = new QTreeWidget(this);
    RzTreeView1->setObjectName(QStringLiteral("RzTreeView1"));
    RzTreeView1->setHeaderHidden(true);
    // With no edit triggers and no expand on double-click, a double-click reaches
    // RzTreeView1DblClick, and editing starts only through editItem in startRename.
    RzTreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RzTreeView1->setExpandsOnDoubleClick(false);
    RzTreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    DBGridEh1 = new QTableView(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setToolTip(QStringLiteral("查看更多功能请选择鼠标右键"));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N4 = PopupMenu1->addAction(QStringLiteral("增加子目录"));
    N4->setObjectName(QStringLiteral("N4"));
    N2 = PopupMenu1->addAction(QStringLiteral("修改当前类别"));
    N2->setObjectName(QStringLiteral("N2"));
    N3 = PopupMenu1->addAction(QStringLiteral("删除当前目录"));
    N3->setObjectName(QStringLiteral("N3"));

    using formparts::button;
    RzBitBtn2 = button(this, "RzBitBtn2", QStringLiteral("添加项目信息"));
    RzBitBtn12 = button(this, "RzBitBtn12", QStringLiteral("修改项目信息"));
    RzBitBtn13 = button(this, "RzBitBtn13", QStringLiteral("删除项目信息"));
    RzBitBtn11 = button(this, "RzBitBtn11", QStringLiteral("增加子目录"));
    RzBitBtn7 = button(this, "RzBitBtn7", QStringLiteral("删除目录"));
    RzBitBtn14 = button(this, "RzBitBtn14", QStringLiteral("导入资料"));
    RzBitBtn15 = button(this, "RzBitBtn15", QStringLiteral("导入库存"));
    // Hidden, but still connected to RzBitBtn15Click below.
    RzBitBtn15->setVisible(false);

    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("项目信息检索"), this));
    search->addWidget(RzEdit1, 1);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(RzTreeView1);
    split->addWidget(DBGridEh1);
    split->setStretchFactor(1, 3);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {RzBitBtn11, RzBitBtn7})
        buttons->addWidget(b);
    buttons->addStretch();
    for (QPushButton* b : {RzBitBtn2, RzBitBtn12, RzBitBtn13, RzBitBtn14, RzBitBtn15})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);

    m_model = new QSqlQueryModel(this);
    // The prices show three places.
    m_proxy = new ListGridProxy(m_model,
                                {{QStringLiteral("jhj"), QString(), ListColumn::Quantity, 3, true},
                                 {QStringLiteral("cxj"), QString(), ListColumn::Quantity, 3, true},
                                 {QStringLiteral("xsj"), QString(), ListColumn::Quantity, 3, true}},
                                this);
    storelook::setUpGrid(DBGridEh1, m_proxy, m_model, columns());

    connect(RzEdit1, &QLineEdit::textChanged, this, &TFxmzlsz::Search);
    connect(RzTreeView1, &QTreeWidget::currentItemChanged, this, &TFxmzlsz::Search);
    connect(RzTreeView1, &QTreeWidget::itemDoubleClicked, this, &TFxmzlsz::RzTreeView1DblClick);
    connect(RzTreeView1, &QTreeWidget::itemChanged, this, &TFxmzlsz::onItemChanged);
    // A right-click first makes the node under the cursor current, so the menu actions act on that
    // node; over empty space the current node stays.
    connect(RzTreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (QTreeWidgetItem* it = RzTreeView1->itemAt(pos))
            RzTreeView1->setCurrentItem(it);
        PopupMenu1->popup(RzTreeView1->viewport()->mapToGlobal(pos));
    });
    connect(N4, &QAction::triggered, this, &TFxmzlsz::RzBitBtn11Click);
    connect(N2, &QAction::triggered, this, &TFxmzlsz::N2Click);
    connect(N3, &QAction::triggered, this, &TFxmzlsz::RzBitBtn7Click);
    connect(RzBitBtn11, &QPushButton::clicked, this, &TFxmzlsz::RzBitBtn11Click);
    connect(RzBitBtn7, &QPushButton::clicked, this, &TFxmzlsz::RzBitBtn7Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFxmzlsz::RzBitBtn2Click);
    connect(RzBitBtn12, &QPushButton::clicked, this, &TFxmzlsz::RzBitBtn12Click);
    connect(RzBitBtn13, &QPushButton::clicked, this, &TFxmzlsz::RzBitBtn13Click);
    connect(RzBitBtn14, &QPushButton::clicked, this, &TFxmzlsz::RzBitBtn14Click);
    connect(RzBitBtn15, &QPushButton::clicked, this, &TFxmzlsz::RzBitBtn15Click);
    // A grid double-click edits only while the edit button is enabled.
    connect(DBGridEh1, &QTableView::doubleClicked, this, [this] {
        if (RzBitBtn12->isEnabled())
            RzBitBtn12Click();
    });

    // LoadTree blocks the tree's signals, so its setCurrentItem(m_root) triggers no Search; the
    // first Search is called explicitly.
    LoadTree();
    Search();

    storelook::applyFontSetting(this);
    ui::installFormKeys(this);
}

// Image 0 shows the home icon in both states, image 3 the drive icon, and any other value a closed
// folder that turns open when selected. The number is also stored under kImageRole.
void TFxmzlsz::setNodeIcon(QTreeWidgetItem* node, int image)
{
    QStyle* s = style();
    QIcon icon;
    const QStyle::StandardPixmap normal = image == 0 ? QStyle::SP_DirHomeIcon
                                        : image == 3 ? QStyle::SP_DriveHDIcon
                                                     : QStyle::SP_DirClosedIcon;
    icon.addPixmap(s->standardIcon(normal).pixmap(16, 16), QIcon::Normal);
    icon.addPixmap(s->standardIcon(image == 0 ? normal : QStyle::SP_DirOpenIcon).pixmap(16, 16), QIcon::Selected);
    node->setData(0, kImageRole, image);
    node->setIcon(0, icon);
}

void TFxmzlsz::LoadTree()
{
    // While the tree is rebuilt, the blocker stops currentItemChanged from running Search, and
    // m_applying stops onItemChanged from acting.
    const QSignalBlocker block(RzTreeView1);
    m_applying = true;
    // clear() deletes every node, so a pointer to a node under edit would dangle.
    m_editing = nullptr;
    RzTreeView1->clear();
    const CategoryNode root = Categories::rootNode();
    m_root = new QTreeWidgetItem(RzTreeView1);
    m_root->setText(0, root.name);
    m_root->setData(0, Qt::UserRole, root.toData());
    setNodeIcon(m_root, 0);
    LoadProductKindTree(RzTreeView1, m_root, Fdm->ADOCon, Categories::RootCode);

    // Each node also keeps the row's Remark, level and SRemark.
    QHash<QString, CategoryNode> rows;
    // Category rows are indexed by code, so each tree node can pick up its full row.
    for (const CategoryNode& n : Categories::all(Fdm->ADOCon))
        rows.insert(n.code, n);
    // Depth-first walk with an explicit stack. The root is only pushed, never rewritten, so it
    // keeps rootNode's data.
    QList<QTreeWidgetItem*> stack{m_root};
    while (!stack.isEmpty()) {
        QTreeWidgetItem* it = stack.takeLast();
        for (int i = 0; i < it->childCount(); ++i) {
            QTreeWidgetItem* child = it->child(i);
            const QStringList base = ui::NodeData(child);
            // A code missing from Categories::all yields a default CategoryNode, whose code, name
            // and sign are then filled from the node's own data.
            CategoryNode n = rows.value(base.value(0));
            n.code = base.value(0);
            n.name = base.value(1);
            n.sign = base.value(2);
            child->setData(0, Qt::UserRole, n.toData());
            // Top-level codes take image 3 and all deeper categories image 1.
            setNodeIcon(child, Categories::isTopLevel(n.code) ? 3 : 1);
            stack << child;
        }
    }
    RzTreeView1->expandAll();
    // Starting on the root lists items of every category, because Search sends no kind for the
    // root.
    RzTreeView1->setCurrentItem(m_root);
    m_applying = false;
}

// Depth-first search from m_root, comparing each node's first data element. Returns the first
// match, or nullptr when no node has the code.
QTreeWidgetItem* TFxmzlsz::FindNode(const QString& code) const
{
    QList<QTreeWidgetItem*> stack{m_root};
    while (!stack.isEmpty()) {
        QTreeWidgetItem* it = stack.takeLast();
        if (ui::NodeData(it).value(0) == code)
            return it;
        for (int i = 0; i < it->childCount(); ++i)
            stack << it->child(i);
    }
    return nullptr;
}

void TFxmzlsz::Search()
{
    QString kind;
    // With no current node, or with the root current, kind stays empty.
    if (QTreeWidgetItem* node = RzTreeView1->currentItem(); node && node != m_root)
        kind = ui::NodeData(node).value(0);
    QVariantMap params;
    const QString sql = Categories::itemSearchSql(Fdm->ADOCon, RzEdit1->text(), kind, &params, kSelect);
    // The current code is read before the query replaces the rows, so it can be reselected
    // afterwards.
    const QString keep = CurrentItemCode();
    Fdm->OpenQuery(m_model, sql, params);
    storelook::applyTitles(DBGridEh1, m_model, columns());
    // When the kept code is not listed, the first row is selected; an empty grid gets no
    // selection.
    if (!storelook::selectByField(DBGridEh1, m_proxy, m_model, QStringLiteral("Proid"), keep)
        && m_proxy->rowCount() > 0)
        DBGridEh1->setCurrentIndex(m_proxy->index(0, 0));
}

void TFxmzlsz::ShowAllItems(const QString& code)
{
    {
        // Both resets run with signals blocked, so a single Search follows instead of one per
        // change.
        const QSignalBlocker b1(RzEdit1);
        const QSignalBlocker b2(RzTreeView1);
        RzEdit1->clear();
        RzTreeView1->setCurrentItem(m_root);
    }
    Search();
    // Search keeps the previous item, so this second selection then moves the grid to the
    // requested code.
    storelook::selectByField(DBGridEh1, m_proxy, m_model, QStringLiteral("Proid"), code);
}

QString TFxmzlsz::CurrentItemCode() const
{
    // The current view row is mapped through the proxy to the source row before Proid is read.
    return storelook::fieldText(m_model, storelook::currentSourceRow(DBGridEh1, m_proxy), QStringLiteral("Proid"));
}

QString TFxmzlsz::CurrentItemName() const
{
    return storelook::fieldText(m_model, storelook::currentSourceRow(DBGridEh1, m_proxy), QStringLiteral("name"));
}

// ---- categories ----

void TFxmzlsz::RzBitBtn11Click()
{
    QTreeWidgetItem* parentNode = RzTreeView1->currentItem();
    if (!parentNode) {
        // The message is shown when no node is current.
        ui::ShowInfo(QStringLiteral("请选择要增加的目录！"));
        return;
    }
    const CategoryNode parent = nodeOf(parentNode);
    // The rule check runs before any write, and a refusal leaves the database and the tree
    // untouched.
    const QString refusal = Categories::addRefusal(Fdm->ADOCon, parent);
    if (!refusal.isEmpty()) {
        ui::ShowInfo(refusal);
        return;
    }
    CategoryNode node;
    // If the add throws, doneOrShown shows 添加失败！ and no node is created.
    if (!dbfailure::doneOrShown("category add", QStringLiteral("添加失败！"), Fdm->ADOCon, [&] {
        node = Categories::add(Fdm->ADOCon, parent);
    }))
        return;
    // Setting the text and data of an item in the tree emits itemChanged, so those signals are
    // kept away from onItemChanged.
    m_applying = true;
    auto* item = new QTreeWidgetItem(parentNode);
    item->setText(0, node.name);
    item->setData(0, Qt::UserRole, node.toData());
    setNodeIcon(item, 1);
    m_applying = false;
    parentNode->setExpanded(true);
    RzTreeView1->setCurrentItem(item);
    // The new category opens straight into a name edit.
    startRename(item);
}

void TFxmzlsz::startRename(QTreeWidgetItem* node)
{
    m_applying = true;
    // setFlags also emits itemChanged, hence the guard.
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    m_applying = false;
    m_editing = node;
    // The old name is taken from the node's data rather than its text, since the edit overwrites
    // the text.
    m_editingOldName = nodeOf(node).name;
    // editItem is called only while the window is visible.
    if (isVisible())
        RzTreeView1->editItem(node, 0);
}

void TFxmzlsz::N2Click()
{
    QTreeWidgetItem* node = RzTreeView1->currentItem();
    // With no current node, the fixed "not allowed" message is shown.
    const QString refusal = node ? Categories::renameRefusal(nodeOf(node)) : QStringLiteral("系统默认不允许修改或删除！");
    if (!refusal.isEmpty()) {
        ui::ShowInfo(refusal);
        return;
    }
    startRename(node);
}

void TFxmzlsz::RzTreeView1DblClick()
{
    QTreeWidgetItem* node = RzTreeView1->currentItem();
    // A double-click on the root, or on no node, does nothing and shows no message.
    if (!node || node == m_root)
        return;
    // The same refusal as the menu: delivered categories keep their names.
    const QString refusal = Categories::renameRefusal(nodeOf(node));
    if (!refusal.isEmpty()) {
        ui::ShowInfo(refusal);
        return;
    }
    startRename(node);
}

void TFxmzlsz::onItemChanged(QTreeWidgetItem* node, int column)
{
    // Only a column-0 edit of the node marked by startRename, outside programmatic changes,
    // triggers a rename.
    if (m_applying || column != 0 || node != m_editing)
        return;
    RenameNode(node, node->text(0));
}

void TFxmzlsz::RenameNode(QTreeWidgetItem* node, const QString& text)
{
    if (!node || node == m_root)
        return;
    CategoryNode n = nodeOf(node);
    // For the edited node, the text already holds the new name, so the old name is restored from
    // m_editingOldName. Clearing m_editing here also keeps the setText below from re-entering.
    if (node == m_editing) {
        n.name = m_editingOldName;
        m_editing = nullptr;
    }
    const QString newName = text.trimmed();
    m_applying = true;
    node->setFlags(node->flags() & ~Qt::ItemIsEditable);
    m_applying = false;
    // An empty or unchanged name saves nothing; a failed save keeps the old name on show.
    QString failure;
    // A save needs a non-empty trimmed name that differs from the old one and is still allowed.
    // For example, "A" edited to "  B " saves "B", while "  " puts "A" back.
    if (!newName.isEmpty() && newName != n.name && Categories::renameRefusal(n).isEmpty()) {
        dbfailure::done("category rename", QStringLiteral("操作失败！"), Fdm->ADOCon, [&] {
            Categories::rename(Fdm->ADOCon, n, newName);
            // The name changes only after rename returns without throwing; on failure the node
            // text goes back to the old name.
            n.name = newName;
        }, &failure);
    }
    m_applying = true;
    node->setText(0, n.name);
    node->setData(0, Qt::UserRole, n.toData());
    m_applying = false;
    // The failure message is shown after the node has been restored.
    if (!failure.isEmpty())
        ui::ShowInfo(failure);
}

void TFxmzlsz::RzBitBtn7Click()
{
    QTreeWidgetItem* node = RzTreeView1->currentItem();
    if (!node)
        return;
    const CategoryNode n = nodeOf(node);
    // The rule check comes before the confirmation, and remove() can still return a refusal of its
    // own afterwards.
    QString refusal = Categories::deleteRefusal(Fdm->ADOCon, n);
    if (!refusal.isEmpty()) {
        ui::ShowInfo(refusal);
        return;
    }
    if (!ui::Confirm(QStringLiteral("真的要删除 ") + n.name + QStringLiteral(" 吗？")))
        return;
    if (!dbfailure::doneOrShown("category delete", QStringLiteral("删除失败！"), Fdm->ADOCon, [&] {
        refusal = Categories::remove(Fdm->ADOCon, n);
    }))
        return;
    if (!refusal.isEmpty()) {
        ui::ShowInfo(refusal);
        return;
    }
    // The edit marker is cleared before the node is deleted, so it cannot point to freed memory.
    if (m_editing == node)
        m_editing = nullptr;
    // Deleting an item also deletes its child items and takes them out of the tree.
    delete node;
}

// ---- items ----

void TFxmzlsz::openEditor(const QString& editCode)
{
    // OpenEditor returns the saved item code, or an empty string when nothing was saved; after a
    // save the grid shows all items with that item selected.
    const QString saved = OpenEditor(QStringLiteral("TFspxx"), this, editCode);
    if (!saved.isEmpty())
        ShowAllItems(saved);
}

// An empty code opens the editor for a new item.
void TFxmzlsz::RzBitBtn2Click() { openEditor(QString()); }

void TFxmzlsz::RzBitBtn12Click()
{
    const QString code = CurrentItemCode();
    if (code.isEmpty())
        return;
    openEditor(code);
}

void TFxmzlsz::RzBitBtn13Click()
{
    const QString code = CurrentItemCode();
    // Nothing happens on an empty grid or when no code is current.
    if (m_model->rowCount() == 0 || code.isEmpty())
        return;
    const QSqlDatabase& con = Fdm->ADOCon;
    QString refusal = ItemStore::deleteRefusal(con, code);
    if (!refusal.isEmpty()) {
        ui::ShowInfo(refusal);
        return;
    }
    if (!ui::Confirm(QStringLiteral("真的要删除 ") + CurrentItemName() + QStringLiteral(" 吗？")))
        return;
    if (!dbfailure::doneOrShown("item delete", QStringLiteral("删除失败！"), con, [&] {
        refusal = ItemStore::remove(con, code);
    }))
        return;
    if (!refusal.isEmpty()) {
        ui::ShowInfo(refusal);
        return;
    }
    // The deleted item is no longer listed, so Search moves the selection to the first row.
    Search();
}

void TFxmzlsz::RzBitBtn14Click()
{
    // Importing needs at least one ProdKind row to put the items under.
    if (!Fdm->RecordExists(QStringLiteral("SELECT kinid FROM ProdKind LIMIT 1"))) {
        ui::ShowInfo(QStringLiteral("请添加药品分类"));
        return;
    }
    // A completed import resets the filters and keeps the current item selected.
    if (OpenWindow(QStringLiteral("TFpldr"), this))
        ShowAllItems(CurrentItemCode());
}

void TFxmzlsz::RzBitBtn15Click()
{
    // Works like the data import, but without the category check.
    if (OpenWindow(QStringLiteral("TFkcpldr"), this))
        ShowAllItems(CurrentItemCode());
}
