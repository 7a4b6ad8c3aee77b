/*
 * Shows the template tree read from the database, fills the three read-only memos with the texts
 * of the selected node, and opens the category and template editors. The whole tree is rebuilt
 * after any save or delete. Buttons and menu actions are enabled or disabled together by
 * applyActions, from templates::actionsFor on the current node and the sign of its first child.
 * Each tree item stores its TemplateNode as a string list in UserRole, so nodeData rebuilds it
 * without a query. Calling a template stores the memo texts in a process-wide record read by
 * LastCalled(), emits templateCalled and accepts the dialog.
 */
#include "clients/Pblmbgl.h"

#include "clients/PnoteTemp.h"
#include "clients/Pnotekind.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "core/DbFailure.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

using templates::TemplateNode;

namespace {

// A function-local static, so the record outlives each dialog and a caller can read it after the
// window is gone.
TFblmbgl::CalledTemplate& lastCalled()
{
    static TFblmbgl::CalledTemplate c;
    return c;
}

// Image indexes of the nodes, as the tree's image list numbers them.
constexpr int kRootImage = 0;
// Stored in UserRole + 1 of each item, next to the style icon.
constexpr int kCategoryImage = 2;
constexpr int kTemplateImage = 4;

} // namespace

TFblmbgl::CalledTemplate TFblmbgl::LastCalled()
{
    return lastCalled();
}

void TFblmbgl::ClearLastCalled()
{
    lastCalled() = CalledTemplate();
}

TFblmbgl::TFblmbgl(QWidget* parent) : QDialog(parent)
{
    // Cleared first, so a dialog closed without a call leaves called false rather than the texts
    // of an earlier dialog.
    ClearLastCalled();
    setObjectName(QStringLiteral("TFblmbgl"));
    setWindowTitle(QStringLiteral("病历模板管理"));
    resize(900, 600);

    RzTreeView1 = new QTreeWidget(this);
    RzTreeView1->setObjectName(QStringLiteral("RzTreeView1"));
    RzTreeView1->setHeaderHidden(true);
    RzTreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RzTreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    RzTreeView1->setToolTip(QStringLiteral("更多功能，单击鼠标右键"));
    auto memo = [this](const char* name) {
        auto* m = new QPlainTextEdit(this);
        m->setObjectName(QString::fromLatin1(name));
        m->setReadOnly(true);
        return m;
    };
    RzMemo1 = memo("RzMemo1");
    RzMemo2 = memo("RzMemo2");
    RzMemo3 = memo("RzMemo3");
    using formparts::button;
    RzBitBtn1 = button(this, "RzBitBtn1", QStringLiteral("增加模板分类"));
    RzBitBtn2 = button(this, "RzBitBtn2", QStringLiteral("修改选择目录"));
    RzBitBtn3 = button(this, "RzBitBtn3", QStringLiteral("删除选择目录"));
    RzBitBtn4 = button(this, "RzBitBtn4", QStringLiteral("新增病历模版"));
    RzBitBtn5 = button(this, "RzBitBtn5", QStringLiteral("修改当前模版"));
    RzBitBtn6 = button(this, "RzBitBtn6", QStringLiteral("删除当前模版"));
    RzBitBtn7 = button(this, "RzBitBtn7", QStringLiteral("调用当前模版"));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Menu items run the same slots as the buttons, so N1..N6 and RzBitBtn1..6 do the same work,
    // and applyActions enables each pair together.
    auto item = [this](const char* name, const QString& caption, void (TFblmbgl::*slot)()) {
        QAction* a = PopupMenu1->addAction(caption, this, slot);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    N1 = item("N1", QStringLiteral("增加模版分类"), &TFblmbgl::AddCategory);
    N2 = item("N2", QStringLiteral("修改模版分类"), &TFblmbgl::EditCategory);
    N3 = item("N3", QStringLiteral("删除模版分类"), &TFblmbgl::DeleteCategory);
    PopupMenu1->addSeparator();
    N4 = item("N4", QStringLiteral("增加病历模版"), &TFblmbgl::AddTemplate);
    N5 = item("N5", QStringLiteral("修改当前模版"), &TFblmbgl::EditTemplate);
    N6 = item("N6", QStringLiteral("删除当前模版"), &TFblmbgl::DeleteTemplate);
    // Listed in the menu; it does nothing.
    N7 = PopupMenu1->addAction(QStringLiteral("增加同级目录"));
    N7->setObjectName(QStringLiteral("N7"));

    auto* right = new QWidget(this);
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(new QLabel(QStringLiteral("主诉"), right));
    rl->addWidget(RzMemo1, 2);
    rl->addWidget(new QLabel(QStringLiteral("临床检查及诊断"), right));
    rl->addWidget(RzMemo2, 2);
    rl->addWidget(new QLabel(QStringLiteral("诊断"), right));
    rl->addWidget(RzMemo3, 1);
    auto* split = new QSplitter(this);
    split->addWidget(RzTreeView1);
    split->addWidget(right);
    split->setStretchFactor(1, 2);
    auto* bar = new QHBoxLayout;
    for (QPushButton* b : {RzBitBtn1, RzBitBtn2, RzBitBtn3, RzBitBtn4, RzBitBtn5, RzBitBtn6, RzBitBtn7})
        bar->addWidget(b);
    bar->addStretch();
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(split, 1);
    outer->addLayout(bar);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFblmbgl::AddCategory);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFblmbgl::EditCategory);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFblmbgl::DeleteCategory);
    connect(RzBitBtn4, &QPushButton::clicked, this, &TFblmbgl::AddTemplate);
    connect(RzBitBtn5, &QPushButton::clicked, this, &TFblmbgl::EditTemplate);
    connect(RzBitBtn6, &QPushButton::clicked, this, &TFblmbgl::DeleteTemplate);
    connect(RzBitBtn7, &QPushButton::clicked, this, &TFblmbgl::CallTemplate);
    connect(RzTreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* n) {
        // While m_loading is set, selection changes are ignored, so a rebuild or a child load does
        // not query the texts of the nodes it touches.
        if (!m_loading && n)
            nodeSelected(n);
    });
    // A double-click calls whatever texts are shown, just like RzBitBtn7.
    connect(RzTreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { CallTemplate(); });
    connect(RzTreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A right-click first makes the clicked node current, so the enabled menu items and the
        // slots they run both refer to it. A click on empty space keeps the previous current node.
        if (QTreeWidgetItem* n = RzTreeView1->itemAt(pos))
            RzTreeView1->setCurrentItem(n);
        applyActions(RzTreeView1->currentItem());
        PopupMenu1->popup(RzTreeView1->viewport()->mapToGlobal(pos));
    });

    LoadNoteTree();
    ui::installFormKeys(this);
}

TemplateNode TFblmbgl::nodeData(const QTreeWidgetItem* node) const
{
    // A null item stands for the root, so slots called with nothing selected act on the root node.
    return node ? TemplateNode::fromData(node->data(0, Qt::UserRole).toStringList()) : templates::rootNode();
}

TemplateNode TFblmbgl::parentData(const QTreeWidgetItem* node) const
{
    // Null and top-level items, m_root included, have the root as parent.
    return node && node->parent() ? nodeData(node->parent()) : templates::rootNode();
}

QTreeWidgetItem* TFblmbgl::addNode(QTreeWidgetItem* under, const TemplateNode& n)
{
    auto* node = under ? new QTreeWidgetItem(under) : new QTreeWidgetItem(RzTreeView1);
    node->setText(0, n.name);
    node->setData(0, Qt::UserRole, n.toData());
    // One test picks both the image index and the style icon: root, template leaf, or else
    // category.
    int image = kCategoryImage;
    QStyle::StandardPixmap icon = QStyle::SP_DirIcon;
    if (n.isRoot()) {
        image = kRootImage;
        icon = QStyle::SP_DriveHDIcon;
    } else if (n.leaf == templates::kTemplateLeaf) {
        image = kTemplateImage;
        icon = QStyle::SP_FileIcon;
    }
    node->setData(0, Qt::UserRole + 1, image);
    node->setIcon(0, style()->standardIcon(icon));
    return node;
}

void TFblmbgl::LoadNoteTree()
{
    m_loading = true;
    // clear() deletes every item, so item pointers held from before a rebuild are stale
    // afterwards; m_root is replaced below.
    RzTreeView1->clear();
    m_root = addNode(nullptr, templates::rootNode());
    // The whole recursive load runs inside one readShown call.
    dbfailure::readShown("template tree", Fdm->ADOCon, nullptr, [this] { LoadNoteChildren(m_root, templates::kRootCode); });
    RzTreeView1->expandAll();
    RzTreeView1->setCurrentItem(nullptr);
    m_loading = false;
    // Nothing is selected after a rebuild: the buttons offer what the root offers, not what the
    // node selected before offered.
    applyActions(m_root);
}

void TFblmbgl::LoadNoteChildren(QTreeWidgetItem* node, const QString& code)
{
    // A code already on the way down from the root is not entered again, so rows whose
    // parents run in a circle cannot make the tree endless.
    QSet<QString> path;
    // path holds the codes of node and all its ancestors. For a node two levels under the root it
    // has three codes, the root code included.
    for (QTreeWidgetItem* p = node; p; p = p->parent())
        path.insert(nodeData(p).code);
    // One query per node, and each child is filled in full before its next sibling.
    const QList<TemplateNode> rows = templates::children(Fdm->ADOCon, code);
    for (const TemplateNode& n : rows) {
        if (path.contains(n.code))
            continue;
        QTreeWidgetItem* child = addNode(node, n);
        LoadNoteChildren(child, n.code);
    }
}

QTreeWidgetItem* TFblmbgl::NodeOf(const QString& code) const
{
    if (!m_root)
        return nullptr;
    // Breadth first over the built tree. The first match wins, so with duplicate codes the one
    // nearest the root is returned.
    QList<QTreeWidgetItem*> todo{m_root};
    while (!todo.isEmpty()) {
        QTreeWidgetItem* n = todo.takeFirst();
        if (nodeData(n).code == code)
            return n;
        for (int i = 0; i < n->childCount(); ++i)
            todo << n->child(i);
    }
    return nullptr;
}

void TFblmbgl::nodeSelected(QTreeWidgetItem* node)
{
    const TemplateNode n = nodeData(node);
    RzMemo1->clear();
    RzMemo2->clear();
    RzMemo3->clear();
    dbfailure::readShown("template", Fdm->ADOCon, nullptr, [&] {
        // A childless node, a template included, is queried for children on each selection.
        // m_loading stays set until after the read, so signals fired by the load are ignored.
        if (node->childCount() == 0) {
            m_loading = true;
            LoadNoteChildren(node, n.code);
            node->setExpanded(true);
        }
        const templates::Texts t = templates::templateTexts(Fdm->ADOCon, n.code);
        // When no texts are found, the memos stay empty from the clears above.
        if (t.found) {
            RzMemo3->setPlainText(t.diagnosis);
            RzMemo1->setPlainText(t.complaint);
            RzMemo2->setPlainText(t.examination);
        }
    });
    m_loading = false;
    applyActions(node);
}

void TFblmbgl::applyActions(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // Only the first child's sign is passed, so a node's children are judged by the first one.
    const QString firstChildSign = node->childCount() > 0 ? nodeData(node->child(0)).sign : QString();
    const templates::Actions a = templates::actionsFor(nodeData(node), firstChildSign);
    // An unknown node leaves every button and action as it was.
    if (!a.known)
        return;
    RzBitBtn1->setEnabled(a.addCategory);
    N1->setEnabled(a.addCategory);
    RzBitBtn2->setEnabled(a.editCategory);
    N2->setEnabled(a.editCategory);
    RzBitBtn3->setEnabled(a.deleteCategory);
    N3->setEnabled(a.deleteCategory);
    RzBitBtn4->setEnabled(a.addTemplate);
    N4->setEnabled(a.addTemplate);
    RzBitBtn5->setEnabled(a.editTemplate);
    N5->setEnabled(a.editTemplate);
    RzBitBtn6->setEnabled(a.deleteTemplate);
    N6->setEnabled(a.deleteTemplate);
    // Calling has no menu action, so only the button is set.
    RzBitBtn7->setEnabled(a.callTemplate);
}

void TFblmbgl::AddCategory()
{
    QTreeWidgetItem* node = RzTreeView1->currentItem();
    // With nothing selected the new category goes under the root, and parentData(null) is the root
    // too. The editor lives on the stack for its modal run, and its saved signal rebuilds the
    // tree.
    TFnotekind w(this, nodeData(node ? node : m_root), parentData(node), false);
    connect(&w, &TFnotekind::saved, this, &TFblmbgl::LoadNoteTree);
    ui::ShowModal(&w);
}

void TFblmbgl::EditCategory()
{
    QTreeWidgetItem* node = RzTreeView1->currentItem();
    // The root cannot be edited or deleted as a category.
    if (!node || node == m_root)
        return;
    TFnotekind w(this, nodeData(node), parentData(node), true);
    connect(&w, &TFnotekind::saved, this, &TFblmbgl::LoadNoteTree);
    ui::ShowModal(&w);
}

void TFblmbgl::DeleteCategory()
{
    QTreeWidgetItem* node = RzTreeView1->currentItem();
    if (!node || node == m_root)
        return;
    // Only an empty category is deleted. Children are counted in the built tree, not in the
    // database.
    if (node->childCount() > 0) {
        ui::ShowInfo(templates::kMsgHasChildren);
        return;
    }
    if (!ui::Confirm(templates::kMsgConfirmDeleteCategory))
        return;
    const templates::Result r = templates::deleteCategory(*Fdm, nodeData(node).code);
    if (!r.ok) {
        ui::ShowInfo(r.message);
        return;
    }
    LoadNoteTree();
}

void TFblmbgl::AddTemplate()
{
    QTreeWidgetItem* node = RzTreeView1->currentItem();
    // Same placement rule as AddCategory: with nothing selected the template goes under the root.
    TFnoteTemp w(this, nodeData(node ? node : m_root), parentData(node), false);
    connect(&w, &TFnoteTemp::saved, this, &TFblmbgl::LoadNoteTree);
    ui::ShowModal(&w);
}

void TFblmbgl::EditTemplate()
{
    QTreeWidgetItem* node = RzTreeView1->currentItem();
    // Editing and deleting need a template node; anything else shows kMsgChooseTemplate.
    if (!node || !nodeData(node).isTemplate()) {
        ui::ShowInfo(templates::kMsgChooseTemplate);
        return;
    }
    TFnoteTemp w(this, nodeData(node), parentData(node), true);
    connect(&w, &TFnoteTemp::saved, this, &TFblmbgl::LoadNoteTree);
    ui::ShowModal(&w);
}

void TFblmbgl::DeleteTemplate()
{
    QTreeWidgetItem* node = RzTreeView1->currentItem();
    if (!node || !nodeData(node).isTemplate()) {
        ui::ShowInfo(templates::kMsgChooseTemplate);
        return;
    }
    if (!ui::Confirm(templates::kMsgConfirmDeleteTemplate))
        return;
    const templates::Result r = templates::deleteTemplate(*Fdm, Sess().OperatorCode, nodeData(node).code);
    if (!r.ok) {
        ui::ShowInfo(r.message);
        return;
    }
    // The memos are cleared because the rebuilt tree has no current node to fill them.
    RzMemo1->clear();
    RzMemo2->clear();
    RzMemo3->clear();
    LoadNoteTree();
}

void TFblmbgl::CallTemplate()
{
    CalledTemplate c;
    c.complaint = RzMemo1->toPlainText();
    c.examination = RzMemo2->toPlainText();
    c.diagnosis = RzMemo3->toPlainText();
    // Texts are taken as shown, untrimmed. The call is refused only when all three are blank after
    // trimming, for example whitespace only.
    if (c.complaint.trimmed().isEmpty() && c.examination.trimmed().isEmpty() && c.diagnosis.trimmed().isEmpty()) {
        ui::ShowInfo(templates::kMsgNothingToCall);
        return;
    }
    c.called = true;
    // The static record is written before the signal, so slots that read LastCalled() see the new
    // texts.
    lastCalled() = c;
    emit templateCalled(c.complaint, c.examination, c.diagnosis);
    accept();
}
