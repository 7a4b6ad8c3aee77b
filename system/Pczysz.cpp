/*
 * Runs the operator list dialog: a grid of operators on the left and, on the right, the chosen
 * operator's rights as check boxes that cannot be edited, plus a hidden tab of the discount plans
 * granted to that operator. Refresh reads the operators into m_rows, which backs the grid row for
 * row. Each change of the current cell runs showCurrent, which ticks the boxes and reloads the
 * plan grid for that row. The add, change and delete buttons pass through mayManage or managedCode
 * before opening the editor or writing to the database. Each one ends by reloading the list or the
 * plan grid so it matches the stored rows.
 */
#include "system/Pczysz.h"

#include "core/DbFailure.h"
#include "system/Pczyxx.h"
#include "core/Services.h"
#include "core/Session.h"
#include "system/ptjzkqx.h"
#include "core/Pdm.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Makes an empty table with one column per header. Rows cannot be edited and are selected whole,
// one at a time; callers fill it with setRowCount and setItem.
QTableWidget* makeGrid(const QStringList& headers, const char* name, QWidget* parent)
{
    auto* g = new QTableWidget(0, int(headers.size()), parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setHorizontalHeaderLabels(headers);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

} // namespace

TFczysz::TFczysz(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFczysz"));
    setWindowTitle(QStringLiteral("操作员设置"));
    setWindowState(windowState() | Qt::WindowMaximized);
    resize(1000, 660);

    DBGridEh1 = makeGrid({QStringLiteral("操作员编号"), QStringLiteral("操作员姓名")}, "DBGridEh1", this);
    DBGridEh1->setMinimumWidth(240);

    RzPageControl1 = new QTabWidget(this);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto* rightsLay = new QVBoxLayout(TabSheet1);
    // With listCaptions true, the panel uses the list captions; Boxes receives every box keyed by
    // its rights column, which ShowRights later relies on.
    rightsLay->addWidget(BuildRightBoxes(TabSheet1, true, &Boxes));
    // Shown, not edited: changes go through the editor.
    for (QCheckBox* b : std::as_const(Boxes)) {
        // Ignoring the mouse and taking no focus keeps a click or a key from toggling the box,
        // while setChecked from ShowRights still ticks it.
        b->setAttribute(Qt::WA_TransparentForMouseEvents);
        b->setFocusPolicy(Qt::NoFocus);
    }
    RzPageControl1->addTab(TabSheet1, QStringLiteral("操作员权限"));

    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    DBGridEh2 = makeGrid({QStringLiteral("操作员工号"), QStringLiteral("折扣方案编码"), QStringLiteral("折扣方案名称")},
                         "DBGridEh2", TabSheet2);
    RzBitBtn7 = new QPushButton(QStringLiteral("添加折扣权限"), TabSheet2);
    RzBitBtn7->setObjectName(QStringLiteral("RzBitBtn7"));
    RzBitBtn1 = new QPushButton(QStringLiteral("删除折扣权限"), TabSheet2);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    // The plan buttons and the plan tab are hidden, but their slots are still connected below, so
    // making them visible is enough to bring the feature back.
    RzBitBtn7->setVisible(false);
    RzBitBtn1->setVisible(false);
    auto* planButtons = new QHBoxLayout;
    planButtons->addWidget(RzBitBtn7);
    planButtons->addWidget(RzBitBtn1);
    planButtons->addStretch(1);
    auto* planLay = new QVBoxLayout(TabSheet2);
    planLay->addWidget(DBGridEh2, 1);
    planLay->addLayout(planButtons);
    const int planTab = RzPageControl1->addTab(TabSheet2, QStringLiteral("折扣方案分配"));
    RzPageControl1->setTabVisible(planTab, false);

    RzBitBtn3 = formparts::button(this, QStringLiteral("RzBitBtn3"), QStringLiteral("添加操作员"));
    RzBitBtn6 = formparts::button(this, QStringLiteral("RzBitBtn6"), QStringLiteral("修改操作员信息"));
    RzBitBtn9 = formparts::button(this, QStringLiteral("RzBitBtn9"), QStringLiteral("删除操作员"));
    btnExit = formparts::button(this, QStringLiteral("btnExit"), QStringLiteral("退出"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {RzBitBtn3, RzBitBtn6, RzBitBtn9})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnExit);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(DBGridEh1);
    split->addWidget(RzPageControl1);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(split, 1);
    lay->addLayout(buttons);

    connect(RzBitBtn3, &QPushButton::clicked, this, &TFczysz::RzBitBtn3Click);
    connect(RzBitBtn6, &QPushButton::clicked, this, &TFczysz::RzBitBtn6Click);
    // A double-click on an operator takes the same path as the change button, including the
    // system-default and rights checks in managedCode.
    connect(DBGridEh1, &QTableWidget::cellDoubleClicked, this, &TFczysz::RzBitBtn6Click);
    connect(RzBitBtn9, &QPushButton::clicked, this, &TFczysz::RzBitBtn9Click);
    connect(RzBitBtn7, &QPushButton::clicked, this, &TFczysz::RzBitBtn7Click);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFczysz::RzBitBtn1Click);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    // Every move of the current row reloads the rights boxes and the plan grid for the new row.
    connect(DBGridEh1, &QTableWidget::currentCellChanged, this, [this] { showCurrent(); });

    ui::installFormKeys(this);
    // With no code to locate, the first operator becomes current.
    Refresh();
}

QString TFczysz::CurrentCode() const
{
    const int r = DBGridEh1->currentRow();
    // currentRow is -1 when no cell is current. The bounds check turns that into an empty code,
    // which every caller treats as "no operator".
    return r >= 0 && r < m_rows.size() ? m_rows[r].Code : QString();
}

QString TFczysz::CurrentName() const
{
    const int r = DBGridEh1->currentRow();
    return r >= 0 && r < m_rows.size() ? m_rows[r].Name : QString();
}

void TFczysz::Refresh(const QString& locateCode)
{
    // Cleared before the read so that, when the read does not assign, the grid is emptied rather
    // than left showing the previous operators.
    m_rows.clear();
    dbfailure::readShown("operator list", Fdm->ADOCon, nullptr, [&] { m_rows = operators::list(Fdm->ADOCon); });
    // Blocks currentCellChanged while rows are rebuilt, so showCurrent runs once at the end
    // instead of once for each setItem and setCurrentCell.
    const QSignalBlocker block(DBGridEh1);
    DBGridEh1->setRowCount(int(m_rows.size()));
    // Row 0 is the default, and -1 when the list is empty. setCurrentCell(-1, 0) then leaves no
    // row current and the boxes are cleared.
    int current = m_rows.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        DBGridEh1->setItem(i, 0, new QTableWidgetItem(m_rows[i].Code));
        DBGridEh1->setItem(i, 1, new QTableWidgetItem(m_rows[i].Name));
        // The lookup code is trimmed before it is compared. For example, " 007" finds the row
        // coded "007"; a code that is not found leaves row 0 current.
        if (!locateCode.isEmpty() && m_rows[i].Code == locateCode.trimmed())
            current = i;
    }
    DBGridEh1->setCurrentCell(current, 0);
    showCurrent();
}

void TFczysz::showCurrent()
{
    const int r = DBGridEh1->currentRow();
    // With no current row, an empty Rights value unticks every box.
    ShowRights(Boxes, r >= 0 && r < m_rows.size() ? m_rows[r].Rights : Rights());
    // The plan tab's title names the current operator. It reads "操作员拥有的折扣方案列表" when no row is
    // current.
    RzPageControl1->setTabText(RzPageControl1->indexOf(TabSheet2),
                               QStringLiteral("操作员") + CurrentName() + QStringLiteral("拥有的折扣方案列表"));
    LoadOperatorDiscountPlans(CurrentCode());
}

void TFczysz::LoadOperatorDiscountPlans(const QString& code)
{
    QList<operators::DiscountPlan> plans;
    // No read for an empty code: plans stays empty, and the grid is emptied below.
    if (!code.isEmpty()) {
        dbfailure::readShown("discount plans", Fdm->ADOCon, nullptr,
                             [&] { plans = operators::grantedPlans(Fdm->ADOCon, code); });
    }
    // Setting the row count to the plan count also drops the rows left from the previous operator.
    // Column 0 repeats the trimmed operator code on every row.
    DBGridEh2->setRowCount(int(plans.size()));
    for (int i = 0; i < plans.size(); ++i) {
        DBGridEh2->setItem(i, 0, new QTableWidgetItem(code.trimmed()));
        DBGridEh2->setItem(i, 1, new QTableWidgetItem(plans[i].Code));
        DBGridEh2->setItem(i, 2, new QTableWidgetItem(plans[i].Name));
    }
}

bool TFczysz::mayManage() const
{
    if (operators::mayManage(Sess().Rights))
        return true;
    // The refusal is shown here, so callers only return when this is false.
    ui::ShowInfo(operators::noRightText());
    return false;
}

// The checks run in a fixed order. An empty code returns at once with no message. The
// system-default refusal comes before the rights check, so even a desk without the manage right is
// told that a default operator can't be changed. The plan buttons pass no text and skip the
// system-default check.
QString TFczysz::managedCode(const QString& systemDefaultRefusal) const
{
    const QString code = CurrentCode();
    if (code.isEmpty())
        return QString();
    if (!systemDefaultRefusal.isEmpty() && operators::isSystemDefault(code)) {
        ui::ShowInfo(systemDefaultRefusal);
        return QString();
    }
    return mayManage() ? code : QString();
}

void TFczysz::RzBitBtn3Click()
{
    if (!mayManage())
        return;
    TFczyxx dlg(this);
    ui::ShowModal(&dlg);
    // SavedCode is empty when the editor was closed without saving. In that case the operator that
    // was current stays current.
    Refresh(dlg.SavedCode.isEmpty() ? CurrentCode() : dlg.SavedCode);
}

void TFczysz::RzBitBtn6Click()
{
    const QString code = managedCode(QStringLiteral("系统默认不能进行修改！"));
    if (code.isEmpty())
        return;
    TFczyxx dlg(this, code);
    ui::ShowModal(&dlg);
    // The list reloads even when the editor was closed without saving, and the same operator stays
    // current.
    Refresh(code);
}

void TFczysz::RzBitBtn9Click()
{
    const QString code = managedCode(QStringLiteral("系统默认不能进行删除！"));
    if (code.isEmpty())
        return;
    if (!ui::Confirm(QStringLiteral("真的要删除吗？")))
        return;
    // If the delete does not run, r stays NotFound. NotFound shows no message and just reloads the
    // list.
    operators::DeleteResult r = operators::DeleteResult::NotFound;
    if (!dbfailure::doneOrShown("operator delete", QStringLiteral("操作失败！"), Fdm->ADOCon,
                                [&] { r = operators::remove(Fdm->ADOCon, Sess().Rights, code); }))
        return;
    if (r == operators::DeleteResult::Deleted) {
        // The log is written only after a real delete. It runs inside its own failure handler, so
        // a log failure is handled apart from the delete, which has already happened.
        dbfailure::done("operator delete log",
                        [&] { WriteLog(Sess().OperatorCode + QStringLiteral("删除操作员") + code, LogKind::Delete); });
    } else if (r == operators::DeleteResult::NoRight) {
        ui::ShowInfo(operators::noRightText());
    } else if (r == operators::DeleteResult::SystemDefault) {
        ui::ShowInfo(QStringLiteral("系统默认不能进行删除！"));
    }
    // Reloads without a code to locate, so the first row becomes current.
    Refresh();
}

void TFczysz::RzBitBtn7Click()
{
    const QString code = managedCode();
    if (code.isEmpty())
        return;
    // The wait cursor covers building the plan dialog and is restored before it is shown modally,
    // so the dialog opens with the normal cursor.
    ui::WaitCursor wait;
    TFtjzkqx dlg(this, code, CurrentName());
    wait.restore();
    ui::ShowModal(&dlg);
    // Only the plan grid is reloaded; the operator list and its current row stay as they are.
    LoadOperatorDiscountPlans(code);
}

void TFczysz::RzBitBtn1Click()
{
    const QString code = managedCode();
    if (code.isEmpty())
        return;
    if (!ui::Confirm(QStringLiteral("真的要删除吗？")))
        return;
    operators::PlanResult cleared = operators::PlanResult::NotFound;
    if (!dbfailure::doneOrShown("discount plans delete", QStringLiteral("操作失败！"), Fdm->ADOCon,
                                [&] { cleared = operators::clearPlans(Fdm->ADOCon, Sess().Rights, code); }))
        return;
    // Any result other than Saved, NotFound included, gets the generic failure tip and writes no
    // log.
    if (cleared != operators::PlanResult::Saved) {
        ui::ShowInfo(QStringLiteral("操作失败！"));
        return;
    }
    dbfailure::done("discount plans log", [&] {
        WriteLog(Sess().OperatorCode + QStringLiteral("删除操作员") + code + QStringLiteral("的折扣权限"), LogKind::Delete);
    });
    LoadOperatorDiscountPlans(code);
}
