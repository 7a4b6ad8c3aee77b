/*
 * Builds a tree of address parts under a fixed root and lets the operator add, rename and delete
 * parts and pick one. Every item keeps its code and last saved name as a string list in UserRole.
 * Each change is written to the database through the addresses functions first, and the tree
 * changes only after that write succeeds. m_loading is raised around programmatic item changes so
 * that itemChanged reaches captionEdited only for the operator's own edits. Choose writes the
 * joined path to the session and accepts; the confirmation can be skipped through a checkbox whose
 * state persists in the settings file.
 */
#include "clients/Pdzlbxz.h"

#include "clients/Addresses.h"
#include "core/Tip.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "core/SettingsKeys.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kChooseFirst = QStringLiteral("请在下面选择要添加的地址！");

using ui::WaitCursor;

// Item data is {code, name}: index 0 is the code and index 1 the name as last saved. A null item
// gives an empty list, so nodeCode returns an empty string.
QStringList nodeData(const QTreeWidgetItem* n) { return n ? n->data(0, Qt::UserRole).toStringList() : QStringList(); }
QString nodeCode(const QTreeWidgetItem* n) { return nodeData(n).value(0); }

} // namespace

TFdzlbxz::TFdzlbxz(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFdzlbxz"));
    setWindowTitle(QStringLiteral("地址列表选择"));
    resize(420, 560);

    RzTreeView1 = new QTreeWidget(this);
    RzTreeView1->setObjectName(QStringLiteral("RzTreeView1"));
    RzTreeView1->setHeaderHidden(true);
    RzTreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A double-click must choose the item rather than fold it open.
    RzTreeView1->setExpandsOnDoubleClick(false);
    RzTreeView1->setContextMenuPolicy(Qt::CustomContextMenu);

    // The search box of the design: not shown, no behaviour.
    auto* searchRow = new QWidget(this);
    auto* sl = new QHBoxLayout(searchRow);
    sl->setContentsMargins(0, 0, 0, 0);
    RzEdit1 = new QLineEdit(searchRow);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    sl->addWidget(new QLabel(QStringLiteral("地址搜索："), searchRow));
    sl->addWidget(RzEdit1, 1);
    sl->addWidget(new QLabel(QStringLiteral("可输入地址拼音码或任意关键字搜索"), searchRow));
    searchRow->setVisible(false);

    RzCheckBox1 = new QCheckBox(QStringLiteral("选择确定的同时不再进行提示"), this);
    RzCheckBox1->setObjectName(QStringLiteral("RzCheckBox1"));

    // The order matters: updateButtons treats index 1 ("增子目录") as the only action allowed on the
    // root.
    const QString captions[5] = {QStringLiteral("增加同级地址"), QStringLiteral("增子目录"), QStringLiteral("修改"),
                                 QStringLiteral("删除"), QStringLiteral("选择")};
    auto* bar = new QHBoxLayout;
    for (int i = 0; i < 5; ++i) {
        m_buttons[i] = formparts::button(this, QStringLiteral("RzBitBtn%1").arg(i + 1), captions[i]);
        bar->addWidget(m_buttons[i]);
    }
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(QStringLiteral("增加同级地址"), this, &TFdzlbxz::AddSibling)->setObjectName(QStringLiteral("N1"));
    PopupMenu1->addAction(QStringLiteral("增加子目录"), this, &TFdzlbxz::AddChild)->setObjectName(QStringLiteral("N2"));
    PopupMenu1->addAction(QStringLiteral("修改当前地址"), this, &TFdzlbxz::Rename)->setObjectName(QStringLiteral("N3"));
    PopupMenu1->addAction(QStringLiteral("删除当前地址"), this, &TFdzlbxz::DeleteNode)->setObjectName(QStringLiteral("N4"));

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel(QStringLiteral("提示:鼠标双击下面的地址即可确定并选择"), this));
    outer->addWidget(searchRow);
    outer->addWidget(RzTreeView1, 1);
    outer->addWidget(RzCheckBox1);
    outer->addLayout(bar);

    connect(m_buttons[0], &QPushButton::clicked, this, &TFdzlbxz::AddSibling);
    connect(m_buttons[1], &QPushButton::clicked, this, &TFdzlbxz::AddChild);
    connect(m_buttons[2], &QPushButton::clicked, this, &TFdzlbxz::Rename);
    connect(m_buttons[3], &QPushButton::clicked, this, &TFdzlbxz::DeleteNode);
    connect(m_buttons[4], &QPushButton::clicked, this, &TFdzlbxz::Choose);
    // clicked fires only on an operator click, so FormShow's setChecked does not write the setting
    // back.
    connect(RzCheckBox1, &QCheckBox::clicked, this, [](bool on) {
        if (Fdm && Fdm->SettingsFile)
            Fdm->SettingsFile->writeBool(cfg::dzlbxz, on);
    });
    connect(RzTreeView1, &QTreeWidget::currentItemChanged, this, &TFdzlbxz::updateButtons);
    connect(RzTreeView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* n) {
        if (n)
            Choose();
    });
    // itemChanged also fires when code sets text or data; the m_loading guard limits renames to
    // operator edits.
    connect(RzTreeView1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* n) {
        if (!m_loading)
            captionEdited(n);
    });
    connect(RzTreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Right-clicking selects the item under the cursor only when nothing is current; otherwise
        // the menu acts on the existing current item.
        if (QTreeWidgetItem* n = RzTreeView1->itemAt(pos); n && !RzTreeView1->currentItem())
            RzTreeView1->setCurrentItem(n);
        updateButtons();
        PopupMenu1->popup(RzTreeView1->viewport()->mapToGlobal(pos));
    });

    // FormCreate: the root and the whole tree, expanded.
    m_loading = true;
    // The root is created without the editable flag that addNode adds, so it cannot be renamed in
    // place.
    m_root = new QTreeWidgetItem(RzTreeView1);
    m_root->setText(0, addresses::kRootName);
    m_root->setData(0, Qt::UserRole, QStringList{addresses::kRootCode, addresses::kRootName});
    // One children query per node, recursing to the full depth, so the whole tree is read at
    // construction.
    LoadAddressChildren(m_root, addresses::kRootCode);
    RzTreeView1->expandAll();
    m_loading = false;
    updateButtons();
    FormShow();
}

void TFdzlbxz::FormShow()
{
    // A missing Fdm or settings file counts as unchecked, so the confirmation is asked.
    const bool quiet = Fdm && Fdm->SettingsFile && Fdm->SettingsFile->readBool(cfg::dzlbxz, false);
    RzCheckBox1->setChecked(quiet);
}

void TFdzlbxz::LoadAddressChildren(QTreeWidgetItem* node, const QString& code)
{
    for (const addresses::Node& a : addresses::children(Fdm->ADOCon, code))
        LoadAddressChildren(addNode(node, a.code, a.name), a.code);
}

QTreeWidgetItem* TFdzlbxz::addNode(QTreeWidgetItem* parent, const QString& code, const QString& name)
{
    auto* n = new QTreeWidgetItem(parent);
    n->setText(0, name);
    n->setData(0, Qt::UserRole, QStringList{code, name});
    // Editable so that editItem can open the caption editor after an add or on "修改".
    n->setFlags(n->flags() | Qt::ItemIsEditable);
    return n;
}

QTreeWidgetItem* TFdzlbxz::NodeOf(const QString& code) const
{
    // Breadth-first from the root; the first item whose code matches is returned, and the root's
    // own code matches the root.
    QList<QTreeWidgetItem*> todo{m_root};
    while (!todo.isEmpty()) {
        QTreeWidgetItem* n = todo.takeFirst();
        if (nodeCode(n) == code)
            return n;
        for (int i = 0; i < n->childCount(); ++i)
            todo << n->child(i);
    }
    return nullptr;
}

void TFdzlbxz::updateButtons()
{
    QTreeWidgetItem* n = RzTreeView1->currentItem();
    const bool any = n != nullptr;
    // For example, with the root current only index 1 (add child) is enabled; with no current item
    // every button and action is disabled.
    const bool part = any && n != m_root;
    for (int i = 0; i < 5; ++i)
        m_buttons[i]->setEnabled(i == 1 ? any : part);
    const QList<QAction*> items = PopupMenu1->actions();
    for (QAction* a : items)
        a->setEnabled(a->objectName() == QLatin1String("N2") ? any : part);
}

void TFdzlbxz::add(QTreeWidgetItem* parent, QTreeWidgetItem* selected)
{
    QString code;
    QString failure;
    {
        // The wait cursor lives only for the database call, so it is gone before a tip appears.
        WaitCursor wait;
        code = addresses::addNode(*Fdm, nodeCode(parent), &failure);
    }
    // An empty code means the insert failed; failure holds the message, and the tree is left
    // unchanged.
    if (code.isEmpty()) {
        ShowTip(failure, this);
        return;
    }
    m_loading = true;
    // The new item carries the placeholder name; m_loading keeps this from counting as a rename.
    QTreeWidgetItem* n = addNode(parent, code, addresses::kNewName);
    // For a sibling, selected is the existing sibling; for a child, it is the parent itself.
    // Expanding both keeps the new item visible.
    selected->setExpanded(true);
    parent->setExpanded(true);
    RzTreeView1->setCurrentItem(n);
    m_loading = false;
    // The editor opens after m_loading is lowered, so the operator's typed name reaches
    // captionEdited and is saved.
    RzTreeView1->editItem(n, 0);
}

void TFdzlbxz::AddSibling()
{
    QTreeWidgetItem* n = RzTreeView1->currentItem();
    if (!n) {
        ShowTip(kChooseFirst, this);
        return;
    }
    if (n == m_root || !n->parent())
        return;   // the root has no siblings
    add(n->parent(), n);
}

void TFdzlbxz::AddChild()
{
    QTreeWidgetItem* n = RzTreeView1->currentItem();
    if (!n)
        return;
    add(n, n);
}

void TFdzlbxz::Rename()
{
    QTreeWidgetItem* n = RzTreeView1->currentItem();
    if (!n)
        return;
    if (n == m_root) {
        ShowTip(QStringLiteral("系统默认的目录不能被修改！"), this);
        return;
    }
    RzTreeView1->editItem(n, 0);
}

void TFdzlbxz::captionEdited(QTreeWidgetItem* n)
{
    if (!n || n == m_root)
        return;
    const QStringList d = nodeData(n);
    const QString text = n->text(0).trimmed();
    // Names are compared after trimming, so an edit that only adds spaces, or leaves the name as
    // it was, writes nothing.
    if (text == d.value(1))
        return;
    QString failure;
    const bool saved = addresses::renameNode(Fdm->ADOCon, d.value(0), text, &failure);
    // The item's caption is settled according to whether the database accepted the new name.
    formparts::settleCaption(n, text, saved, &m_loading);
    if (!failure.isEmpty())
        ui::ShowInfo(failure);
}

void TFdzlbxz::DeleteNode()
{
    QTreeWidgetItem* n = RzTreeView1->currentItem();
    if (!n)
        return;
    if (n == m_root) {
        ShowTip(QStringLiteral("系统默认的目录不能被删除！"), this);
        return;
    }
    // Both loaded children and children in the database block the delete, so only a leaf can go.
    if (n->childCount() > 0 || addresses::hasChildren(Fdm->ADOCon, nodeCode(n))) {
        ShowTip(QStringLiteral("请删除当前目录下的分类！"), this);
        return;
    }
    if (!ui::Confirm(QStringLiteral("真的要删除 ") + nodeData(n).value(1) + QStringLiteral(" 吗？")))
        return;
    QString failure;
    if (!addresses::deleteNode(Fdm->ADOCon, nodeCode(n), &failure)) {
        ui::ShowInfo(failure);
        return;
    }
    m_loading = true;
    // Deleting the item removes it from the tree; the guard keeps any item signal from reaching
    // captionEdited.
    delete n;
    m_loading = false;
    // The current item moves after a delete, so the enabled state is worked out again.
    updateButtons();
}

void TFdzlbxz::BuildAddressPath(QTreeWidgetItem* node)
{
    QStringList names;
    // Walks upward and stops below the root. For example, root > A > B > C with C picked gives
    // names [A, B, C], which joinPath combines.
    for (QTreeWidgetItem* n = node; n && n != m_root; n = n->parent())
        names.prepend(n->text(0).trimmed());
    Sess().PickedAddressPath = addresses::joinPath(names);
}

void TFdzlbxz::Choose()
{
    QTreeWidgetItem* n = RzTreeView1->currentItem();
    if (!n || n == m_root) {
        ShowTip(kChooseFirst, this);
        return;
    }
    BuildAddressPath(n);
    // A checked box skips the question and accepts at once.
    if (RzCheckBox1->isChecked()
        || ui::Confirm(QStringLiteral("你确认要添加该地址 ") + Sess().PickedAddressPath + QStringLiteral(" 吗？")))
        accept();
}
