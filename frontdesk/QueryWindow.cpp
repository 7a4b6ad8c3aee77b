/*
 * Builds the shared parts of the query report dialogs: four time pickers, the find and export
 * buttons, filter combo boxes, and the right check in front of showing or exporting a grid. A
 * subclass makes its pickers through this constructor, then its own controls, then calls
 * makeButtons so that the focus order follows creation. BillQueryWindow adds the payment method,
 * operator and name filters, lays them out beside the time window, and wires every filter change
 * to a rerun callback. readFilters copies the chosen values into the bill or payment filter
 * structures through one shared template.
 */
#include "frontdesk/QueryWindow.h"

#include "core/InputMethod.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "frontdesk/Queries.h"
#include "frontdesk/QueryGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/GridExport.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

QueryWindow::QueryWindow(QWidget* parent, const QString& objectName, const QString& title) : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    const QDate today = QDate::currentDate();
    // Creation order sets the tab order, so the pickers go first: start date, start time, end
    // date, end time.
    RzDateTimePicker1 = querygrid::makeDatePicker(this, QStringLiteral("RzDateTimePicker1"), today);
    RzDateTimePicker2 = querygrid::makeTimePicker(this, QStringLiteral("RzDateTimePicker2"), QTime(0, 0, 0));
    RzDateTimePicker3 = querygrid::makeDatePicker(this, QStringLiteral("RzDateTimePicker3"), today);
    RzDateTimePicker4 = querygrid::makeTimePicker(this, QStringLiteral("RzDateTimePicker4"), QTime(23, 59, 59));
}

void QueryWindow::makeButtons()
{
    RzBitBtn1 = formparts::button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("查找"));
    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("导出"));
}

// Parented to the window, which owns it and deletes it with the window.
QComboBox* QueryWindow::makeCombo(const QString& name, bool editable)
{
    auto* c = new QComboBox(this);
    c->setObjectName(name);
    c->setEditable(editable);
    return c;
}

void QueryWindow::addTimeWindow(QGridLayout* grid)
{
    // Labels and pickers take columns 0 to 5 of row 0, so callers place their own controls from
    // column 6 on.
    grid->addWidget(new QLabel(QStringLiteral("起始时间"), this), 0, 0);
    grid->addWidget(RzDateTimePicker1, 0, 1);
    grid->addWidget(RzDateTimePicker2, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("截至时间"), this), 0, 3);
    grid->addWidget(RzDateTimePicker3, 0, 4);
    grid->addWidget(RzDateTimePicker4, 0, 5);
}

QDateTime QueryWindow::start() const
{
    // Both bounds are cut to whole seconds by querygrid::bound.
    return querygrid::bound(RzDateTimePicker1->date(), RzDateTimePicker2->time());
}

QDateTime QueryWindow::end() const
{
    return querygrid::bound(RzDateTimePicker3->date(), RzDateTimePicker4->time());
}

void QueryWindow::onTimeChange(const std::function<void()>& f)
{
    // Connected with the window as context, so the connections end when the window is destroyed.
    for (QDateEdit* d : {RzDateTimePicker1, RzDateTimePicker3})
        connect(d, &QDateEdit::dateChanged, this, f);
    for (QTimeEdit* t : {RzDateTimePicker2, RzDateTimePicker4})
        connect(t, &QTimeEdit::timeChanged, this, f);
}

bool QueryWindow::allowed(const QString& right, bool tell, querygrid::GridModel* grid, QLabel* footer)
{
    // The check runs against the rights of the current session at each call, so a change of rights
    // takes effect on the next query.
    if (Sess().Rights.has(right))
        return true;
    // Grid and footer are optional; each one given is emptied so that earlier results do not stay
    // visible without the right.
    if (grid)
        grid->clear();
    if (footer)
        footer->clear();
    if (tell)
        ui::ShowInfo(queries::kNoRight);
    return false;
}

void QueryWindow::exportGrid(const QString& right, QTableView* grid, int kind)
{
    // The refusal is always shown here, and no grid or footer is cleared.
    if (allowed(right, true))
        ui::ExportGrid(grid, kind);
}

BillQueryWindow::BillQueryWindow(QWidget* parent, const QString& objectName, const QString& title)
    : QueryWindow(parent, objectName, title)
{
    RzComboBox1 = makeCombo(QStringLiteral("RzComboBox1"), true);
    RzComboBox1->addItems(queries::billTimeTypes());
    RzComboBox2 = makeCombo(QStringLiteral("RzComboBox2"));
    RzComboBox5 = makeCombo(QStringLiteral("RzComboBox5"));
    RzEdit3 = new QLineEdit(this);
    RzEdit3->setObjectName(QStringLiteral("RzEdit3"));
    // The name/pinyin box gets the Chinese input method.
    SetChineseInput(RzEdit3);
}

QGridLayout* BillQueryWindow::makeFilterRows()
{
    auto* filters = new QGridLayout;
    addTimeWindow(filters);
    filters->addWidget(new QLabel(QStringLiteral("时间类型"), this), 0, 6);
    filters->addWidget(RzComboBox1, 0, 7);
    filters->addWidget(RzBitBtn1, 0, 8);
    filters->addWidget(new QLabel(QStringLiteral("付款方式"), this), 1, 0);
    // Payment method and operator each span two columns, under the date and time pickers of row 0.
    filters->addWidget(RzComboBox2, 1, 1, 1, 2);
    filters->addWidget(new QLabel(QStringLiteral("操作员"), this), 1, 3);
    filters->addWidget(RzComboBox5, 1, 4, 1, 2);
    filters->addWidget(new QLabel(QStringLiteral("姓名/拼音码"), this), 1, 6);
    filters->addWidget(RzEdit3, 1, 7);
    filters->addWidget(RzBitBtn2, 1, 8);
    return filters;
}

void BillQueryWindow::loadFilters(const QSqlDatabase& con, const std::function<void()>& rerun)
{
    RzComboBox2->addItems(queries::methodEntries(con));
    RzComboBox5->addItems(queries::operatorEntries(con));
    // The first entry is chosen before the signals are connected. activated fires only on a user's
    // choice, so this setup never calls rerun.
    for (QComboBox* c : {RzComboBox1, RzComboBox2, RzComboBox5}) {
        c->setCurrentIndex(0);
        connect(c, &QComboBox::activated, this, rerun);
    }
    // textChanged also fires on changes made in code, so each keystroke or set text reruns the
    // query.
    connect(RzEdit3, &QLineEdit::textChanged, this, rerun);
    onTimeChange(rerun);
}

template <class Filter>
void BillQueryWindow::readCommon(Filter& f) const
{
    f.start = start();
    f.end = end();
    // The time type is taken as shown, without the "所有" rule of choice().
    f.timeType = RzComboBox1->currentText().trimmed();
    f.method = querygrid::choice(RzComboBox2);
    f.operatorCode = querygrid::choice(RzComboBox5);
    // The name text is passed untrimmed.
    f.nameText = RzEdit3->text();
}

// Both filter types go through readCommon, so they need the same member names.
void BillQueryWindow::readFilters(queries::BillFilter& f) const
{
    readCommon(f);
}

void BillQueryWindow::readFilters(queries::PaymentFilter& f) const
{
    readCommon(f);
}
