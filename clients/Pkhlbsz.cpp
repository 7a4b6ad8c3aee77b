/*
 * Manages client levels and their discount rules. A tree under a fixed root lists the levels read
 * from the database, and the grid beside it shows the rule list for the current level, filtered by
 * the search text. Each level node carries its code and name in Qt::UserRole, and the delete,
 * rename and rule actions read them back from there. m_loading is raised while the tree is rebuilt
 * or a node is removed, so the tree's handlers neither reload rules nor treat the change as a
 * caption edit.
 */
#include "clients/Pkhlbsz.h"

#include "model/Levels.h"
#include "clients/Phydjxx.h"
#include "clients/Pzkxxsz.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "core/DbFailure.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/GridExport.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTreeWidget>

namespace {
const QString kSystemDefault = QStringLiteral("系统默认不允许修改或删除！");
const QString kNothing = QStringLiteral("没有可操作的信息！");
const QString kDataLoss = QStringLiteral("删除可能会造成部分数据的丢失,真的要删除");
} // namespace

TFkhlbsz::TFkhlbsz(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFkhlbsz"));
    setWindowTitle(QStringLiteral("客户类别及折扣设置"));
    resize(960, 600);
    // The rule model is created before the grid so rowGrid can bind to it; every LoadRules call
    // refills this same model.
    m_rules = new QSqlQueryModel(this);
    RzTreeView1 = formparts::captionTree(this);
    RzEdit1 = formparts::named<QLineEdit>(this, QStringLiteral("RzEdit1"));
    DBGridEh1 = formparts::rowGrid(this, QStringLiteral("DBGridEh1"), m_rules);

    using formparts::button;
    QPushButton* add = button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("增加客户等级"));
    QPushButton* del = button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("删除客户等级"));
    QPushButton* rules = button(this, QStringLiteral("RzBitBtn3"), QStringLiteral("折扣信息设置"));
    QPushButton* one = button(this, QStringLiteral("RzBitBtn4"), QStringLiteral("单个删除信息"));
    QPushButton* all = button(this, QStringLiteral("RzBitBtn5"), QStringLiteral("批量清除信息"));
    QPushButton* exp = button(this, QStringLiteral("RzBitBtn6"), QStringLiteral("导出"));
    QPushButton* close = button(this, QStringLiteral("RzBitBtn7"), QStringLiteral("关闭"));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The menu actions call the same methods as the buttons, so both paths go through the same
    // checks.
    PopupMenu1->addAction(QStringLiteral("增加客户等级"), this, &TFkhlbsz::AddLevel)->setObjectName(QStringLiteral("N1"));
    PopupMenu1->addAction(QStringLiteral("删除客户等级"), this, &TFkhlbsz::DeleteLevel)->setObjectName(QStringLiteral("N2"));
    PopupMenu1->addAction(QStringLiteral("修改客户等级"), this, &TFkhlbsz::RenameLevel)->setObjectName(QStringLiteral("N3"));

    formparts::layOutTreeGrid(this, {add, del, rules, one, all, exp, close}, RzTreeView1, QStringLiteral("项目信息检索"),
                              RzEdit1, DBGridEh1, 3);

    connect(add, &QPushButton::clicked, this, &TFkhlbsz::AddLevel);
    connect(del, &QPushButton::clicked, this, &TFkhlbsz::DeleteLevel);
    connect(rules, &QPushButton::clicked, this, &TFkhlbsz::OpenRuleSettings);
    connect(one, &QPushButton::clicked, this, &TFkhlbsz::DeleteRule);
    connect(all, &QPushButton::clicked, this, &TFkhlbsz::ClearRules);
    connect(exp, &QPushButton::clicked, this, &TFkhlbsz::Export);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // Every keystroke in the search box reloads the rule list with the text as a filter, keeping
    // the current level.
    connect(RzEdit1, &QLineEdit::textChanged, this, &TFkhlbsz::LoadRules);
    // Selection changes during a rebuild or a node deletion are ignored through m_loading; where a
    // reload is needed afterwards, it is called explicitly.
    connect(RzTreeView1, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_loading)
            LoadRules();
    });
    // Double-clicking a level starts caption editing; isLevel excludes the root.
    connect(RzTreeView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* n) {
        if (isLevel(n))
            RenameLevel();
    });
    // Programmatic caption changes also emit itemChanged, so only changes made while m_loading is
    // false are treated as user edits and sent to the database.
    connect(RzTreeView1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* n) {
        if (!m_loading)
            captionEdited(n);
    });
    formparts::popUpMenuOnTree(RzTreeView1, PopupMenu1);

    // No item is current yet, so the first LoadRules passes an empty level code.
    LoadLevelTree();
    LoadRules();
    ui::installFormKeys(this);
}

void TFkhlbsz::LoadLevelTree()
{
    // Clearing and refilling the tree fires currentItemChanged and itemChanged; the flag keeps
    // those handlers from reloading rules or renaming.
    m_loading = true;
    RzTreeView1->clear();
    // The root is recreated on each load, so m_root always points at the current tree's first
    // item; it gets no UserRole data and no editable flag.
    m_root = new QTreeWidgetItem(RzTreeView1);
    m_root->setText(0, QStringLiteral("Vip等级分类"));
    for (const levels::Level& l : levels::vipLevels(Fdm->ADOCon)) {
        auto* n = new QTreeWidgetItem(m_root);
        n->setText(0, l.name);
        // Index 0 is the code used in every database call; index 1 is the name that captionEdited
        // compares the typed text against.
        n->setData(0, Qt::UserRole, QStringList{l.code, l.name});
        n->setFlags(n->flags() | Qt::ItemIsEditable);
    }
    RzTreeView1->expandAll();
    m_loading = false;
}

void TFkhlbsz::LoadRules()
{
    QTreeWidgetItem* n = RzTreeView1->currentItem();
    // For the root or no selection the level code is empty.
    const QString level = isLevel(n) ? n->data(0, Qt::UserRole).toStringList().value(0) : QString();
    // The load runs inside dbfailure::readShown with the model passed along; the titles and the
    // hidden column are applied after it in every case.
    dbfailure::readShown("level rules", Fdm->ADOCon, m_rules,
              [&] { levels::loadRuleList(Fdm->ADOCon, m_rules, level, RzEdit1->text()); });
    levels::setRuleTitles(m_rules);
    DBGridEh1->setColumnHidden(7, true);
}

void TFkhlbsz::AddLevel()
{
    // Each save in the editor rebuilds the level tree through the saved signal; the editor is
    // destroyed when this method returns.
    TFhydjxx editor(this);
    connect(&editor, &TFhydjxx::saved, this, &TFkhlbsz::LoadLevelTree);
    ui::ShowModal(&editor);
}

void TFkhlbsz::DeleteLevel()
{
    QTreeWidgetItem* n = RzTreeView1->currentItem();
    if (!n)
        return;
    // The root is the fixed heading, so it cannot be deleted.
    if (n == m_root) {
        ui::ShowInfo(kSystemDefault);
        return;
    }
    const QStringList d = n->data(0, Qt::UserRole).toStringList();
    // checkDeletable runs before the confirmation, so a level that cannot be removed is reported
    // without asking, with the check's own message.
    if (const levels::Result check = levels::checkDeletable(Fdm->ADOCon, d.value(0)); !check.ok) {
        ui::ShowInfo(check.message);
        return;
    }
    if (!ui::Confirm(QStringLiteral("真的要删除 ") + d.value(1) + QStringLiteral(" 吗？")))
        return;
    const levels::Result r = levels::deleteLevel(Fdm->ADOCon, d.value(0));
    if (!r.ok) {
        ui::ShowInfo(r.message);
        return;
    }
    // Deleting the current item moves the selection and fires currentItemChanged; the flag
    // suppresses that handler, and LoadRules runs once afterwards for the new current item.
    m_loading = true;
    delete n;
    m_loading = false;
    LoadRules();
}

void TFkhlbsz::RenameLevel()
{
    QTreeWidgetItem* n = RzTreeView1->currentItem();
    if (!n) {
        ui::ShowInfo(QStringLiteral("请选择要修改的客户等级"));
        return;
    }
    if (n == m_root) {
        ui::ShowInfo(kSystemDefault);
        return;
    }
    // This only opens the in-place editor; the rename reaches the database when the edit is
    // committed and itemChanged calls captionEdited.
    RzTreeView1->editItem(n, 0);
}

void TFkhlbsz::captionEdited(QTreeWidgetItem* n)
{
    if (!isLevel(n))
        return;
    const QStringList d = n->data(0, Qt::UserRole).toStringList();
    // Surrounding spaces are dropped. If the trimmed text equals the stored name, nothing is
    // written: typing " Gold " over "Gold" does nothing.
    const QString text = n->text(0).trimmed();
    if (text == d.value(1))
        return;
    const levels::Result r = levels::renameLevel(Fdm->ADOCon, d.value(0), text);
    // The caption counts as accepted only when renameLevel succeeded and the text is not empty;
    // settleCaption gets the flag so its own caption change is not taken for a new edit.
    formparts::settleCaption(n, text, r.ok && !text.isEmpty(), &m_loading);
    // A failure with an empty message shows nothing.
    if (!r.ok && !r.message.isEmpty())
        ui::ShowInfo(r.message);
}

void TFkhlbsz::OpenRuleSettings()
{
    // The check asks only that levels exist and some item is current; the root counts as current
    // here.
    if (RzTreeView1->topLevelItemCount() == 0 || !m_root || m_root->childCount() == 0 || !RzTreeView1->currentItem()) {
        ui::ShowInfo(QStringLiteral("请在左边选择要设置的客户等级！"));
        return;
    }
    // The kind code is set in the session before TFzkxxsz opens; the list is read again after the
    // modal window closes.
    Sess().KindCode = levels::kVip;
    TFzkxxsz w(this);
    ui::ShowModal(&w);
    LoadRules();
}

void TFkhlbsz::DeleteRule()
{
    if (m_rules->rowCount() == 0) {
        ui::ShowInfo(kNothing);
        return;
    }
    // Without a current grid row, row 0 is used.
    const int row = DBGridEh1->currentIndex().isValid() ? DBGridEh1->currentIndex().row() : 0;
    const QSqlRecord rec = m_rules->record(row);
    if (!ui::Confirm(kDataLoss + rec.value(QStringLiteral("name")).toString().trimmed() + QStringLiteral("吗？")))
        return;
    // The rule is deleted by its zkmxcode read as a 64-bit integer; the list is reloaded whether
    // the delete succeeded or not.
    dbfailure::doneOrShown("level rule delete", levels::msgFailed(), Fdm->ADOCon,
                [&] { levels::deleteRule(Fdm->ADOCon, rec.value(QStringLiteral("zkmxcode")).toLongLong()); });
    LoadRules();
}

void TFkhlbsz::ClearRules()
{
    // The empty-list check comes before the level check, so with the root current and rules listed
    // the button returns silently.
    if (m_rules->rowCount() == 0) {
        ui::ShowInfo(kNothing);
        return;
    }
    QTreeWidgetItem* n = RzTreeView1->currentItem();
    if (!isLevel(n))
        return;
    const QStringList d = n->data(0, Qt::UserRole).toStringList();
    if (!ui::Confirm(kDataLoss + d.value(1) + QStringLiteral("的所有信息吗？")))
        return;
    // clearLevelRules takes the level code from index 0; the list is read again afterwards in
    // either case.
    dbfailure::doneOrShown("level rules clear", levels::msgFailed(), Fdm->ADOCon,
                [&] { levels::clearLevelRules(Fdm->ADOCon, d.value(0)); });
    LoadRules();
}

// Exports the grid as shown, in ui::ExcelExport format.
void TFkhlbsz::Export() { ui::ExportGrid(DBGridEh1, ui::ExcelExport); }
