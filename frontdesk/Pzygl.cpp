/*
 * Shows a register of stays, or of boardings when the kind is Boarding, on two tabs: current rows
 * and rows that have left. Each tab has its own QSqlQueryModel and ListGridProxy. RzBitBtn4Click
 * refills only the tab on show from the filter boxes, and a tab change calls it again. Adding and
 * changing open a registration form modally; the form's saved signal reloads the list and selects
 * the saved id. Delete and discharge act on CurrentId, which reads the first grid. Their database
 * work runs through dbfailure helpers, and the list reloads after each success.
 */
#include "frontdesk/Pzygl.h"

#include "core/DbFailure.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/ListGrid.h"
#include "core/Pdm.h"
#include "frontdesk/Pjydjxx.h"
#include "frontdesk/Pryxxdj.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>

namespace {

using ui::WaitCursor;

// Column field names depend on the kind: the ZY/zy names for stays and the JY names for boardings.
// The list of rows that have left has no status or operator column. For example, Stay with
// discharged=false gives 11 columns, and with discharged=true it gives 9.
QList<ListColumn> gridColumns(stays::Kind kind, bool discharged)
{
    const bool stay = kind == stays::Kind::Stay;
    QList<ListColumn> c{{stay ? QStringLiteral("ZYdh") : QStringLiteral("JYdh"),
                         stay ? QStringLiteral("住院号") : QStringLiteral("寄养单号")},
                        {QStringLiteral("Empname"), QStringLiteral("主人名")},
                        {stay ? QStringLiteral("Zymc") : QStringLiteral("JYmc"), QStringLiteral("宠物名")}};
    if (!discharged)
        c.append({stay ? QStringLiteral("zyzt") : QStringLiteral("JYzt"), QStringLiteral("状态")});
    c.append({stay ? QStringLiteral("Zysj") : QStringLiteral("JYsj"),
              stay ? QStringLiteral("入院时间") : QStringLiteral("寄养时间"), ListColumn::Date});
    if (!discharged)
        c.append({stay ? QStringLiteral("Zyczy") : QStringLiteral("JYczy"), QStringLiteral("操作员")});
    c.append({stay ? QStringLiteral("zyFee") : QStringLiteral("JYFee"),
              stay ? QStringLiteral("住院标准") : QStringLiteral("寄养标准")});
    c.append({stay ? QStringLiteral("zylksj") : QStringLiteral("JYlksj"), QStringLiteral("预离时间"), ListColumn::Date});
    c.append({stay ? QStringLiteral("zyjssj") : QStringLiteral("JYjssj"), QStringLiteral("结算时间"),
              ListColumn::DateTime});
    c.append({stay ? QStringLiteral("zyts") : QStringLiteral("JYts"),
              stay ? QStringLiteral("住院天数") : QStringLiteral("寄养天数")});
    c.append({stay ? QStringLiteral("zyRemark") : QStringLiteral("JYRemark"), QStringLiteral("备注")});
    return c;
}

// This key column is what CurrentId reads and SelectId matches, so both follow the kind.
QString idField(stays::Kind kind) { return kind == stays::Kind::Stay ? QStringLiteral("ZYid") : QStringLiteral("JYid"); }

} // namespace

TFzygl::TFzygl(QWidget* parent, stays::Kind kind) : QDialog(parent), m_kind(kind)
{
    const bool stay = kind == stays::Kind::Stay;
    setObjectName(stay ? QStringLiteral("TFzygl") : QStringLiteral("TFcwjy"));
    setWindowTitle(stay ? QStringLiteral("住院管理") : QStringLiteral("宠物寄养"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(1100, 650);
    setWindowState(windowState() | Qt::WindowMaximized);

    RzCheckBox1 = new QCheckBox(stay ? QStringLiteral("入院日期从") : QStringLiteral("寄养日期从"), this);
    RzCheckBox1->setObjectName(QStringLiteral("RzCheckBox1"));
    RzDateTimePicker1 = new QDateTimeEdit(QDate::currentDate(), this);
    RzDateTimePicker1->setObjectName(QStringLiteral("RzDateTimePicker1"));
    RzDateTimePicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    RzDateTimePicker1->setCalendarPopup(true);
    RzDateTimePicker2 = new QDateTimeEdit(QDate::currentDate(), this);
    RzDateTimePicker2->setObjectName(QStringLiteral("RzDateTimePicker2"));
    RzDateTimePicker2->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    RzDateTimePicker2->setCalendarPopup(true);
    RzEdit2 = new QLineEdit(this);
    RzEdit2->setObjectName(QStringLiteral("RzEdit2"));
    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));

    using formparts::button;
    RzBitBtn4 = button(this, "RzBitBtn4", QStringLiteral("查找"));
    RzBitBtn1 = button(this, "RzBitBtn1", stay ? QStringLiteral("入院登记") : QStringLiteral("寄养登记"));
    RzBitBtn2 = button(this, "RzBitBtn2", stay ? QStringLiteral("修改入院登记") : QStringLiteral("寄养信息修改"));
    RzBitBtn3 = button(this, "RzBitBtn3", stay ? QStringLiteral("删除入院登记") : QStringLiteral("删除寄养信息"));
    RzBitBtn5 = button(this, "RzBitBtn5", stay ? QStringLiteral("登记出院") : QStringLiteral("寄养具结"));

    // There is one model per tab, and each proxy gets the column set for its tab, so the two grids
    // never share a query result.
    m_current = new QSqlQueryModel(this);
    m_left = new QSqlQueryModel(this);
    m_currentProxy = new ListGridProxy(m_current, gridColumns(kind, false), this);
    m_leftProxy = new ListGridProxy(m_left, gridColumns(kind, true), this);
    RzPageControl1 = new QTabWidget(this);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    // These views are created without a parent; addTab below reparents them to the tab widget.
    DBGridEh1 = new QTableView;
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh2 = new QTableView;
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    setUpListGrid(DBGridEh1, m_currentProxy);
    setUpListGrid(DBGridEh2, m_leftProxy);
    RzPageControl1->addTab(DBGridEh1, stay ? QStringLiteral("在院宠物") : QStringLiteral("在寄养宠物"));
    RzPageControl1->addTab(DBGridEh2, stay ? QStringLiteral("已出院宠物") : QStringLiteral("寄养具结宠物"));

    auto* filters = new QHBoxLayout;
    filters->addWidget(RzCheckBox1);
    filters->addWidget(RzDateTimePicker1);
    filters->addWidget(new QLabel(QStringLiteral("截止到"), this));
    filters->addWidget(RzDateTimePicker2);
    filters->addWidget(new QLabel(QStringLiteral("宠物主人"), this));
    filters->addWidget(RzEdit2);
    filters->addWidget(new QLabel(QStringLiteral("宠物名"), this));
    filters->addWidget(RzEdit1);
    filters->addWidget(RzBitBtn4);
    filters->addStretch(1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {RzBitBtn1, RzBitBtn2, RzBitBtn3, RzBitBtn5})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(filters);
    lay->addLayout(buttons);
    lay->addWidget(RzPageControl1, 1);

    connect(RzBitBtn4, &QPushButton::clicked, this, &TFzygl::RzBitBtn4Click);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFzygl::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFzygl::RzBitBtn2Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFzygl::RzBitBtn3Click);
    connect(RzBitBtn5, &QPushButton::clicked, this, &TFzygl::RzBitBtn5Click);
    // Switching tabs reruns the search, so the tab just shown is filled using the filter values as
    // they stand.
    connect(RzPageControl1, &QTabWidget::currentChanged, this, &TFzygl::RzBitBtn4Click);
    // A double click edits a row of the first list; rows that have left are not edited.
    connect(DBGridEh1, &QTableView::doubleClicked, this, &TFzygl::RzBitBtn2Click);

    // The first load fills tab 0, the current rows, before the form keys are installed.
    RzBitBtn4Click();
    ui::installFormKeys(this);
}

void TFzygl::RzBitBtn4Click()
{
    WaitCursor wait;
    stays::ListFilter f;
    // Tab index 1 is the tab of rows that have left. Its value picks the filter flag, the model,
    // the proxy and the grid in the lines below.
    f.discharged = RzPageControl1->currentIndex() == 1;
    f.byDate = RzCheckBox1->isChecked();
    f.day = RzDateTimePicker1->date();
    f.owner = RzEdit2->text();
    f.pet = RzEdit1->text();
    QSqlQueryModel* model = f.discharged ? m_left : m_current;
    ListGridProxy* proxy = f.discharged ? m_leftProxy : m_currentProxy;
    QTableView* grid = f.discharged ? DBGridEh2 : DBGridEh1;
    // The search runs inside dbfailure::readShown with the connection and the chosen model; a
    // database failure is handled there, not in this method.
    dbfailure::readShown("stay list", Fdm->ADOCon, model, [&] { stays::search(Fdm->ADOCon, model, m_kind, f); });
    // The proxy is applied after the model is refilled, so the grid shows the proxy's columns for
    // the new result.
    proxy->applyTo(grid);
    // Selecting row 0 gives the grid a current row, which CurrentId and the double-click edit then
    // use.
    if (model->rowCount() > 0)
        grid->selectRow(0);
}

// Returns 0 when the current-rows model is empty. When the grid has no current row, the negative
// source row falls back to row 0. The id text goes through toInt, so text that is not a number
// also gives 0, which every caller treats as nothing selected.
int TFzygl::CurrentId() const
{
    if (m_current->rowCount() == 0)
        return 0;
    int row = m_currentProxy->currentSourceRow(DBGridEh1);
    if (row < 0)
        row = 0;
    return m_currentProxy->text(row, idField(m_kind)).toInt();
}

bool TFzygl::SelectId(int id)
{
    // The id is compared as its decimal text against the kind's id column in the first grid only.
    return m_currentProxy->selectByField(DBGridEh1, idField(m_kind), QString::number(id));
}

void TFzygl::RzBitBtn1Click()
{
    // The boarding form is held through a TFryxxdj pointer, so the same saved signal connects for
    // either kind. The unique_ptr deletes the form once ShowModal returns.
    std::unique_ptr<TFryxxdj> form(m_kind == stays::Kind::Stay ? new TFryxxdj(this) : new TFjydjxx(this));
    // After a save, the tab on show is reloaded. SelectId then looks for the new id in the first
    // grid.
    connect(form.get(), &TFryxxdj::saved, this, [this](int id) {
        RzBitBtn4Click();
        SelectId(id);
    });
    ui::ShowModal(form.get());
}

void TFzygl::RzBitBtn2Click()
{
    const int id = CurrentId();
    // With no usable row, nothing is opened and no message is shown.
    if (id <= 0)
        return;
    std::unique_ptr<TFryxxdj> form(m_kind == stays::Kind::Stay ? new TFryxxdj(this, id) : new TFjydjxx(this, id));
    connect(form.get(), &TFryxxdj::saved, this, [this](int saved) {
        RzBitBtn4Click();
        SelectId(saved);
    });
    ui::ShowModal(form.get());
}

void TFzygl::RzBitBtn3Click()
{
    const int id = CurrentId();
    if (id <= 0)
        return;
    bool deleted = false;
    // When doneOrShown returns false, the database step failed and was reported with kMsgFailed,
    // so the method stops without a second message.
    if (!dbfailure::doneOrShown("stay delete", stays::kMsgFailed, Fdm->ADOCon,
                                [&] { deleted = stays::deleteStay(Fdm->ADOCon, m_kind, id); }))
        return;
    // If deleteStay returned false, no record was deleted, and the same failure text is shown.
    if (!deleted) {
        ui::ShowInfo(stays::kMsgFailed);
        return;
    }
    ui::ShowInfo(stays::kMsgDone);
    // The reload drops the deleted row from the tab on show.
    RzBitBtn4Click();
}

void TFzygl::RzBitBtn5Click()
{
    const int id = CurrentId();
    if (id <= 0)
        return;
    bool settled = false;
    // Settlement is checked before the confirmation, so the operator is not asked to confirm a
    // discharge that cannot happen. discharge itself can still answer NotSettled if the state
    // changes between the two calls.
    if (!dbfailure::doneOrShown("stay discharge", stays::kMsgFailed, Fdm->ADOCon,
                                [&] { settled = stays::isSettled(Fdm->ADOCon, m_kind, id); }))
        return;
    if (!settled) {
        ui::ShowInfo(stays::kMsgSettleFirst);
        return;
    }
    if (!ui::Confirm(stays::kMsgConfirmLeave))
        return;
    // NotFound is only a starting value; if doneOrShown fails, the method returns before the
    // switch reads it.
    stays::Leave leave = stays::Leave::NotFound;
    if (!dbfailure::doneOrShown("stay discharge", stays::kMsgFailed, Fdm->ADOCon,
                                [&] { leave = stays::discharge(Fdm->ADOCon, m_kind, id); }))
        return;
    switch (leave) {
    case stays::Leave::Done:
        ui::ShowInfo(stays::kMsgDone);
        RzBitBtn4Click();
        return;
    case stays::Leave::NotSettled:
        ui::ShowInfo(stays::kMsgSettleFirst);
        return;
    // NotFound leaves the switch and shares the failure message below with any value the switch
    // does not return for.
    case stays::Leave::NotFound:
        break;
    }
    ui::ShowInfo(stays::kMsgFailed);
}
