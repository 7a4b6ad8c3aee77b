/*
 * Shows the discount rules of one customer level in a grid, beside a tree of item categories with
 * their items. The constructor builds the whole tree under the fixed root code "YPFL" and fills
 * the level box from zkfs for the session's kind code. It keeps the level codes in m_levelCodes,
 * in the same order as the box entries. It then loads the grid once before connecting any signals.
 * After that, a change of level or of tree node calls reload, which reads the current level code
 * and node code. The editor and both delete actions also end in reload, so the grid always
 * reflects the database after a change.
 */
#include "clients/Pzkxxsz.h"

#include "model/Levels.h"
#include "clients/Pzkxx.h"
#include "core/Pdm.h"
#include "core/Services.h"
#include "core/Session.h"
#include "core/DbFailure.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/TreeNodes.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Node roles: the code/name record, and whether the node is an item (image 4) or a category.
constexpr int kItemRole = Qt::UserRole + 1;

// One ProdKind row, kept so that every child category is read before any nested query runs.
struct Kind {
    QString code, name, sign;
};

} // namespace

TFzkxxsz::TFzkxxsz(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFzkxxsz"));
    setWindowTitle(QStringLiteral("VIP等级信息设置"));
    resize(900, 560);
    m_rules = new QSqlQueryModel(this);
    cptree = new QTreeWidget(this);
    cptree->setObjectName(QStringLiteral("cptree"));
    cptree->setHeaderHidden(true);
    labdj = new QLabel(QStringLiteral("请选择客户等级:"), this);
    labdj->setObjectName(QStringLiteral("labdj"));
    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    DBGridEh1 = formparts::rowGrid(this, QStringLiteral("DBGridEh1"), m_rules);
    using formparts::button;
    RzBitBtn1 = button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("设置折扣"));
    RzBitBtn2 = button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("移除右边"));
    RzBitBtn3 = button(this, QStringLiteral("RzBitBtn3"), QStringLiteral("全部删除"));
    RzBitBtn4 = button(this, QStringLiteral("RzBitBtn4"), QStringLiteral("关闭"));

    auto* top = new QHBoxLayout;
    top->addWidget(labdj);
    top->addWidget(RzComboBox1, 1);
    top->addWidget(RzBitBtn1);
    top->addWidget(RzBitBtn2);
    top->addWidget(RzBitBtn3);
    top->addWidget(RzBitBtn4);
    auto* split = new QSplitter(this);
    split->addWidget(cptree);
    split->addWidget(DBGridEh1);
    split->setStretchFactor(1, 2);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(split, 1);

    // The tree, built once per showing.
    m_root = new QTreeWidgetItem(cptree);
    m_root->setText(0, QStringLiteral("项目分类"));
    // The root carries the fixed code YPFL but no kItemRole value, so isItemNode is false for it.
    // Each action compares against m_root to treat it on its own.
    m_root->setData(0, Qt::UserRole, QStringList{QStringLiteral("YPFL"), QStringLiteral("项目分类"), QStringLiteral("0")});
    // The whole tree is read here, once, with one query per category for its items and one for its
    // subcategories.
    LoadKindTreeWithProducts(m_root, QStringLiteral("YPFL"));
    cptree->expandAll();
    WriteLog(QStringLiteral("打开项目设置窗口"), LogKind::Open);

    // The levels of the kind the opener asked for.
    db::Sql q(Fdm->ADOCon, QStringLiteral("SELECT zkfsbm, zkfsmc FROM zkfs WHERE Visible=1 AND djLb=:k ORDER BY zkfsbm"));
    q.bind(QStringLiteral(":k"), Sess().KindCode).exec();
    while (q.next()) {
        m_levelCodes << q.trimmed(QStringLiteral("zkfsbm"));
        RzComboBox1->addItem(q.trimmed(QStringLiteral("zkfsmc")));
    }
    if (RzComboBox1->count() > 0)
        RzComboBox1->setCurrentIndex(0);
    // The connections are made only after this first load, so filling the box above triggers no
    // extra reload.
    reload();

    connect(RzComboBox1, &QComboBox::currentIndexChanged, this, &TFzkxxsz::reload);
    connect(cptree, &QTreeWidget::currentItemChanged, this, &TFzkxxsz::reload);
    // A double-click opens the rule editor exactly as the "设置折扣" button does.
    connect(cptree, &QTreeWidget::itemDoubleClicked, this, &TFzkxxsz::SetDiscount);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFzkxxsz::SetDiscount);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFzkxxsz::RemoveRule);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFzkxxsz::RemoveNodeRules);
    connect(RzBitBtn4, &QPushButton::clicked, this, &QDialog::close);
    ui::installFormKeys(this);
}

void TFzkxxsz::LoadKindTreeWithProducts(QTreeWidgetItem* parentNode, const QString& parentCode)
{
    QList<Kind> kinds;
    {
        // The block ends q's lifetime before LoadKindProducts and the recursive call open their
        // own queries on the same connection.
        db::Sql q(Fdm->ADOCon, QStringLiteral("SELECT kinid, kindname, sign FROM ProdKind WHERE Parent=:p ORDER BY kinid"));
        q.bind(QStringLiteral(":p"), parentCode).exec();
        while (q.next())
            kinds << Kind{q.trimmed(QStringLiteral("kinid")), q.trimmed(QStringLiteral("kindname")),
                          q.trimmed(QStringLiteral("sign"))};
    }
    for (const Kind& k : kinds) {
        auto* node = new QTreeWidgetItem(parentNode);
        node->setText(0, k.name);
        node->setData(0, Qt::UserRole, QStringList{k.code, k.name, k.sign});
        // Category nodes are flagged false and item nodes true; that flag alone tells isItemNode
        // which kind a node is.
        node->setData(0, kItemRole, false);
        // Items are added before the recursion, so under each category its items come first and
        // its subcategories follow.
        LoadKindProducts(node, k.code);
        node->setExpanded(true);
        LoadKindTreeWithProducts(node, k.code);
    }
}

void TFzkxxsz::LoadKindProducts(QTreeWidgetItem* categoryNode, const QString& categoryCode)
{
    db::Sql q(Fdm->ADOCon, QStringLiteral("SELECT Proid, name, brife FROM product WHERE Skinid=:k ORDER BY Proid"));
    q.bind(QStringLiteral(":k"), categoryCode).exec();
    while (q.next()) {
        auto* node = new QTreeWidgetItem(categoryNode);
        node->setText(0, q.trimmed(QStringLiteral("name")));
        node->setData(0, Qt::UserRole, QStringList{q.trimmed(QStringLiteral("Proid")), q.trimmed(QStringLiteral("name")),
                                                   q.trimmed(QStringLiteral("brife"))});
        node->setData(0, kItemRole, true);
    }
}

// A null node, the root, and any category all give false.
bool TFzkxxsz::isItemNode(const QTreeWidgetItem* n) const { return n && n->data(0, kItemRole).toBool(); }

QString TFzkxxsz::levelCode() const
{
    const int i = RzComboBox1->currentIndex();
    // An empty box gives index -1, and any index outside m_levelCodes gives an empty code, which
    // SetDiscount refuses.
    return i >= 0 && i < m_levelCodes.size() ? m_levelCodes[i] : QString();
}

void TFzkxxsz::LoadLevelDiscounts(const QString& level, const QString& nodeCode)
{
    QTreeWidgetItem* n = cptree->currentItem();
    // The category flag comes from the tree's current node, not from nodeCode. For the root or for
    // no selection it is therefore true.
    dbfailure::readShown("level discounts", Fdm->ADOCon, m_rules,
              [&] { levels::loadLevelDiscounts(Fdm->ADOCon, m_rules, level, nodeCode, !isItemNode(n)); });
    levels::setRuleTitles(m_rules);
    DBGridEh1->setColumnHidden(7, true);
}

void TFzkxxsz::reload()
{
    // With no visible level for this kind, the grid is emptied and no query runs.
    if (RzComboBox1->count() == 0) {
        m_rules->clear();
        return;
    }
    QTreeWidgetItem* n = cptree->currentItem();
    // The root and no selection both give an empty node code; any other node gives the first value
    // of its code/name record.
    const QString node = (n && n != m_root) ? ui::NodeData(n).value(0) : QString();
    LoadLevelDiscounts(levelCode(), node);
}

void TFzkxxsz::SetDiscount()
{
    QTreeWidgetItem* n = cptree->currentItem();
    // The root carries no rule of its own, so it needs an item or a category under it.
    if (!n || n == m_root) {
        ui::ShowInfo(QStringLiteral("请在左边选择要设置的项目或类别！"));
        return;
    }
    if (levelCode().isEmpty()) {
        ui::ShowInfo(QStringLiteral("请选择客户等级！"));
        return;
    }
    const QStringList d = ui::NodeData(n);
    // The editor gets the level name and code, the node's name (value 1) and code (value 0), and
    // the category flag. The grid reloads whether or not a rule was saved.
    TFzkxx editor(RzComboBox1->currentText(), levelCode(), d.value(1), d.value(0), !isItemNode(n), this);
    ui::ShowModal(&editor);
    reload();
}

void TFzkxxsz::RemoveRule()
{
    if (m_rules->rowCount() == 0) {
        ui::ShowInfo(QStringLiteral("没有可删除的信息！"));
        return;
    }
    // With no current grid row, the first row is the one offered for deletion.
    const int row = DBGridEh1->currentIndex().isValid() ? DBGridEh1->currentIndex().row() : 0;
    const QSqlRecord rec = m_rules->record(row);
    if (!ui::Confirm(QStringLiteral("真的要删除 ") + rec.value(QStringLiteral("name")).toString().trimmed()
                     + QStringLiteral(" 的折扣信息吗？")))
        return;
    dbfailure::doneOrShown("level rule delete", levels::msgFailed(), Fdm->ADOCon,
                [&] { levels::deleteRule(Fdm->ADOCon, rec.value(QStringLiteral("zkmxcode")).toLongLong()); });
    reload();
}

void TFzkxxsz::RemoveNodeRules()
{
    if (m_rules->rowCount() == 0) {
        ui::ShowInfo(QStringLiteral("没有可删除的信息！"));
        return;
    }
    QTreeWidgetItem* n = cptree->currentItem();
    if (!n) {
        ui::ShowInfo(QStringLiteral("请先选择左边的类别或名称！"));
        return;
    }
    // The question is asked for any selected node, the root included. Only a category node reaches
    // the delete below.
    if (!ui::Confirm(QStringLiteral("真的要删除类别 ") + n->text(0) + QStringLiteral(" 的折扣信息吗？")))
        return;
    // A category's branch only; an item's rule goes with "移除右边".
    if (n != m_root && !isItemNode(n))
        dbfailure::doneOrShown("level rules clear", levels::msgFailed(), Fdm->ADOCon,
                    [&] { levels::clearCategoryRules(Fdm->ADOCon, levelCode(), ui::NodeData(n).value(0)); });
    reload();
}
