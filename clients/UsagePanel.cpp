/*
 * Builds and runs the usage tree: one root item, folder items under it and usage items under each
 * folder. Each item keeps the list from toData() in Qt::UserRole and its image index in
 * kImageRole. LoadUsageTree rebuilds the whole tree from usages::folders and usages::usagesOf;
 * adding, editing and calling go through the usages functions or the TFcfyfwh window and then
 * either reload the tree or patch one node. m_loading is shared by every method: while it is set,
 * the itemChanged and currentItemChanged handlers do nothing, so the panel's own text, icon and
 * deletion changes are not taken for user edits.
 */
#include "clients/UsagePanel.h"

#include "clients/Pcfyfwh.h"
#include "clients/Usages.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "core/DbFailure.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormParts.h"

#include <QAction>
#include <QDebug>
#include <QGridLayout>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Image indexes: the root 0, a folder 2, a usage 4 (5 when selected).
constexpr int kRootImage = 0;
constexpr int kFolderImage = 2;
constexpr int kUsageImage = 4;
// The image index stored here, not the icon, is what IsUsage tests to tell usages from folders and
// the root.
constexpr int kImageRole = Qt::UserRole + 1;

QString idOf(const QTreeWidgetItem* node)
{
    // The first entry of a node's data list is its id; a null node gives an empty string.
    return node ? node->data(0, Qt::UserRole).toStringList().value(0) : QString();
}

} // namespace

UsagePanel::UsagePanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UsagePanel"));
    using formparts::button;
    EditUsageButton = button(this, "EditUsageButton", QStringLiteral("修改用法"));
    AddFolderButton = button(this, "AddFolderButton", QStringLiteral("增加分类"));
    AddUsageButton = button(this, "AddUsageButton", QStringLiteral("增加用法"));
    DeleteButton = button(this, "DeleteButton", QStringLiteral("删除"));
    CallButton = button(this, "CallButton", QStringLiteral("调用"));
    UsageTree = new QTreeWidget(this);
    UsageTree->setObjectName(QStringLiteral("UsageTree"));
    UsageTree->setHeaderHidden(true);
    UsageTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    UsageTree->setContextMenuPolicy(Qt::CustomContextMenu);

    // Each menu item acts only while its button is enabled.
    UsageMenu = new QMenu(this);
    UsageMenu->setObjectName(QStringLiteral("UsageMenu"));
    // The gate check makes a menu item do nothing while its button is disabled; a null gate, as
    // for renaming, is never blocked.
    auto item = [this](const char* name, const QString& caption, QPushButton* gate, void (UsagePanel::*slot)()) {
        QAction* a = UsageMenu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, gate, slot] {
            if (!gate || gate->isEnabled())
                (this->*slot)();
        });
    };
    item("N1", QStringLiteral("添加用法目录"), AddFolderButton, &UsagePanel::AddFolder);
    item("N2", QStringLiteral("修改当前目录"), nullptr, &UsagePanel::RenameCurrent);
    item("N3", QStringLiteral("删除当前目录"), DeleteButton, &UsagePanel::DeleteNode);
    UsageMenu->addSeparator();
    item("N4", QStringLiteral("添加用法"), AddUsageButton, &UsagePanel::AddUsage);
    item("N5", QStringLiteral("修改用法"), EditUsageButton, &UsagePanel::EditUsage);
    item("N6", QStringLiteral("删除用法"), DeleteButton, &UsagePanel::DeleteNode);

    // The buttons in rows of three: the panel shares a 1024 px screen with a prescription.
    auto* bar = new QGridLayout;
    // Five buttons at 0 to 4 land in cells (0,0), (0,1), (0,2), (1,0) and (1,1); the stretch on
    // column 3 keeps them packed to the left.
    int at = 0;
    for (QPushButton* b : {EditUsageButton, AddFolderButton, AddUsageButton, DeleteButton, CallButton}) {
        bar->addWidget(b, at / 3, at % 3);
        ++at;
    }
    bar->setColumnStretch(3, 1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(bar);
    outer->addWidget(UsageTree, 1);

    connect(EditUsageButton, &QPushButton::clicked, this, &UsagePanel::EditUsage);
    connect(AddFolderButton, &QPushButton::clicked, this, &UsagePanel::AddFolder);
    connect(AddUsageButton, &QPushButton::clicked, this, &UsagePanel::AddUsage);
    connect(DeleteButton, &QPushButton::clicked, this, &UsagePanel::DeleteNode);
    connect(CallButton, &QPushButton::clicked, this, &UsagePanel::CallUsage);
    connect(UsageTree, &QTreeWidget::itemDoubleClicked, this, [this] { CallUsage(); });
    // itemChanged also fires for text, data and icon changes made by code, so only changes made
    // outside a load reach nameEdited.
    connect(UsageTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* n) {
        if (!m_loading)
            nameEdited(n);
    });
    connect(UsageTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
        if (m_loading)
            return;
        // A selected usage shows image 5.
        m_loading = true;
        // The previous usage gets the plain file icon back and the new one the selected icon;
        // m_loading is set so these icon changes do not reach nameEdited.
        const QStyle::StandardPixmap file = QStyle::SP_FileIcon, selected = QStyle::SP_FileDialogDetailedView;
        if (IsUsage(before))
            before->setIcon(0, style()->standardIcon(file));
        if (IsUsage(now))
            now->setIcon(0, style()->standardIcon(selected));
        m_loading = false;
    });
    connect(UsageTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A right-click on an item selects it first so the menu acts on it; a click on empty space
        // keeps the current item.
        if (QTreeWidgetItem* n = UsageTree->itemAt(pos))
            UsageTree->setCurrentItem(n);
        UsageMenu->popup(UsageTree->viewport()->mapToGlobal(pos));
    });

    LoadUsageTree();
}

bool UsagePanel::onlyRoot() const
{
    // True while no folder exists or the tree is not built; AddUsage, EditUsage and DeleteNode
    // refuse in that case.
    return !m_root || m_root->childCount() == 0;
}

bool UsagePanel::IsUsage(const QTreeWidgetItem* node)
{
    return node && node->data(0, kImageRole).toInt() == kUsageImage;
}

QTreeWidgetItem* UsagePanel::addNode(QTreeWidgetItem* under, const QStringList& data, int image)
{
    // A null parent makes a top-level item; only the root is added that way.
    auto* node = under ? new QTreeWidgetItem(under) : new QTreeWidgetItem(UsageTree);
    node->setText(0, data.value(1));
    node->setData(0, Qt::UserRole, data);
    node->setData(0, kImageRole, image);
    const QStyle::StandardPixmap icon =
        image == kRootImage ? QStyle::SP_DriveHDIcon : (image == kFolderImage ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
    node->setIcon(0, style()->standardIcon(icon));
    // The root is never editable, so it cannot be renamed in place; folders and usages can.
    if (image != kRootImage)
        node->setFlags(node->flags() | Qt::ItemIsEditable);
    return node;
}

void UsagePanel::LoadUsageTree()
{
    // m_loading stays set through clear() and the rebuild so that no item signal is handled
    // mid-load.
    m_loading = true;
    UsageTree->clear();
    m_root = addNode(nullptr, usages::rootNode().toData(), kRootImage);
    // What was read so far stays in the tree.
    dbfailure::done("usage tree", [&] {
        for (const usages::UsageNode& f : usages::folders(Fdm->ADOCon)) {
            QTreeWidgetItem* folder = addNode(m_root, f.toData(), kFolderImage);
            AddUsageChildren(folder, f.id);
        }
    });
    // Expanding is repeated here because a failed read can stop the loop early.
    UsageTree->expandAll();
    m_loading = false;
}

void UsagePanel::AddUsageChildren(QTreeWidgetItem* node, const QString& folderId)
{
    // LoadUsageTree calls this with m_loading already set; restoring the saved value rather than
    // clearing it keeps the outer load guarded.
    const bool wasLoading = m_loading;
    m_loading = true;
    // The old children are detached and freed, so calling this twice on a folder does not
    // duplicate its usages.
    qDeleteAll(node->takeChildren());
    dbfailure::done("usages of a folder", [&] {
        for (const usages::UsageNode& u : usages::usagesOf(Fdm->ADOCon, folderId))
            addNode(node, u.toData(), kUsageImage);
    });
    UsageTree->expandAll();
    m_loading = wasLoading;
}

QTreeWidgetItem* UsagePanel::NodeOf(const QString& id) const
{
    if (!m_root)
        return nullptr;
    if (id == usages::kRootId)
        return m_root;
    // The search walks two levels only, folders and then their usages, which is the full depth of
    // the tree.
    for (int i = 0; i < m_root->childCount(); ++i) {
        QTreeWidgetItem* f = m_root->child(i);
        if (idOf(f) == id)
            return f;
        for (int j = 0; j < f->childCount(); ++j)
            if (idOf(f->child(j)) == id)
                return f->child(j);
    }
    return nullptr;
}

void UsagePanel::reloadKeeping(const QString& id)
{
    // Reloading frees every item, so old pointers are stale; the node is found again by its id.
    LoadUsageTree();
    if (QTreeWidgetItem* n = NodeOf(id))
        UsageTree->setCurrentItem(n);
}

QString UsagePanel::folderOf(QTreeWidgetItem* node) const
{
    if (!node || node == m_root)
        return usages::kRootId;
    // For a usage the folder is its parent: a usage under folder "7" gives "7".
    return IsUsage(node) ? idOf(node->parent()) : idOf(node);
}

void UsagePanel::AddFolder()
{
    QString id;
    // A failed add returns with the tree unchanged; otherwise the rebuilt tree opens the new
    // folder's name for editing, and the edit is saved through nameEdited.
    if (!dbfailure::doneOrShown("usage folder add", usages::kMsgFailed, Fdm->ADOCon,
                     [&] { id = usages::addFolder(*Fdm, Sess().OperatorCode); }))
        return;
    LoadUsageTree();
    if (QTreeWidgetItem* n = NodeOf(id)) {
        UsageTree->setCurrentItem(n);
        UsageTree->editItem(n, 0);
    }
}

void UsagePanel::RenameCurrent()
{
    QTreeWidgetItem* n = UsageTree->currentItem();
    if (!n || n == m_root)
        return;
    UsageTree->editItem(n, 0);
}

void UsagePanel::nameEdited(QTreeWidgetItem* node)
{
    if (!node || node == m_root)
        return;
    QStringList data = node->data(0, Qt::UserRole).toStringList();
    const QString name = node->text(0).trimmed();
    bool stored = false;
    // An empty name or the unchanged name writes nothing, so stored stays false.
    if (!name.isEmpty() && name != data.value(1)) {
        // The node goes back to the stored name.
        dbfailure::done("usage rename", [&] {
            stored = usages::rename(Fdm->ADOCon, data.value(0), name);
        });
    }
    m_loading = true;
    // Only a stored rename changes the data list; otherwise the text below puts the stored name
    // back.
    if (stored) {
        data[1] = name;
        node->setData(0, Qt::UserRole, data);
    }
    // The node shows what the database holds.
    node->setText(0, data.value(1));
    m_loading = false;
}

void UsagePanel::AddUsage()
{
    QTreeWidgetItem* n = UsageTree->currentItem();
    if (!n)
        return;
    if (onlyRoot()) {
        ui::ShowInfo(usages::kMsgNoFolder);
        return;
    }
    const QString keep = idOf(n);
    {
        // The window is destroyed at the closing brace, before the tree is read again.
        TFcfyfwh w(this, folderOf(n));
        ui::ShowModal(&w);
    }
    // The usage may have gone to any folder chosen in the window: the whole tree is read again.
    reloadKeeping(keep);
}

void UsagePanel::EditUsage()
{
    QTreeWidgetItem* n = UsageTree->currentItem();
    if (!n)
        return;
    if (onlyRoot()) {
        ui::ShowInfo(usages::kMsgNoFolder);
        return;
    }
    if (!IsUsage(n)) {
        ui::ShowInfo(usages::kMsgChooseUsage);
        return;
    }
    const QString keep = idOf(n);
    {
        // Unlike AddUsage, the selected usage's own id is passed along with its folder.
        TFcfyfwh w(this, folderOf(n), keep);
        ui::ShowModal(&w);
    }
    reloadKeeping(keep);
}

void UsagePanel::DeleteNode()
{
    if (onlyRoot()) {
        ui::ShowInfo(usages::kMsgNoFolder);
        return;
    }
    QTreeWidgetItem* n = UsageTree->currentItem();
    if (!n)
        return;
    if (n == m_root) {
        ui::ShowInfo(usages::kMsgRootKept);
        return;
    }
    // A folder that still holds usages is refused; a usage has no children, so it passes this
    // check.
    if (n->childCount() > 0) {
        ui::ShowInfo(usages::kMsgHasUsages);
        return;
    }
    const usages::Result r = usages::remove(Fdm->ADOCon, idOf(n));
    // A message from usages::remove is shown and the tree is left as it is; only r.ok removes the
    // node.
    if (!r.message.isEmpty()) {
        ui::ShowInfo(r.message);
        return;
    }
    if (r.ok) {
        // Clearing the selection before the delete keeps currentItemChanged from handling a freed
        // item.
        UsageTree->setCurrentItem(nullptr);
        m_loading = true;
        delete n;
        m_loading = false;
    }
}

void UsagePanel::CallUsage()
{
    QTreeWidgetItem* n = UsageTree->currentItem();
    // Only a usage can be called; a folder, the root or no selection does nothing, since IsUsage
    // is false for null.
    if (!IsUsage(n))
        return;
    QString usage;
    usages::Result r;
    // A failed read ends the call without emitting usageCalled.
    if (!dbfailure::readShown("usage", Fdm->ADOCon, nullptr, [&] { r = usages::callUsage(Fdm->ADOCon, idOf(n), &usage); }))
        return;
    // A refusal from callUsage is shown instead of emitting the signal.
    if (!r.ok) {
        ui::ShowInfo(r.message);
        return;
    }
    emit usageCalled(usage);
}
