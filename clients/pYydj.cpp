/*
 * A dialog for booking and ending appointments. The left side searches clients and takes the
 * appointment time, reminder time, doctor and content. The right side lists appointments, filtered
 * by an optional time range and a keyword, and colours rows whose reminder is due. The constructor
 * builds the widgets, sets defaults, wires signals and calls FormShow to fill doctors, clients and
 * the list. Data work goes to the appointments functions: reads pass through dbfailure::readShown
 * and the end of an appointment through doneOrShown. An event filter makes Enter walk from field
 * to field and end in a booking.
 */
#include "clients/pYydj.h"

#include "clients/Appointments.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/ListGrid.h"
#include "model/Staff.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "core/DbFailure.h"
#include "core/SettingsKeys.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QColor kDueColour(220, 101, 123);

// Every time editor gets the same seconds-precision format and a calendar popup.
QDateTimeEdit* timeEdit(QWidget* parent, const char* name)
{
    auto* e = new QDateTimeEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setDisplayFormat(kTimeFormat);
    e->setCalendarPopup(true);
    return e;
}

} // namespace

TFYydj::TFYydj(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFYydj"));
    setWindowTitle(QStringLiteral("预约登记管理"));
    resize(1100, 650);
    // resize sets the size the dialog returns to when un-maximised.
    setWindowState(windowState() | Qt::WindowMaximized);

    m_clients = new QSqlQueryModel(this);
    m_clientProxy = new ListGridProxy(m_clients,
                                      {{QStringLiteral("Empid"), QStringLiteral("卡自编号")},
                                       {QStringLiteral("Empname"), QStringLiteral("姓名")},
                                       {QStringLiteral("EmpSex"), QStringLiteral("性别")},
                                       // Listed for the operator; the client search leaves them empty.
                                       {QStringLiteral("address"), QStringLiteral("地址")},
                                       {QStringLiteral("Tel"), QStringLiteral("固话")},
                                       {QStringLiteral("Phone"), QStringLiteral("手机")},
                                       {QStringLiteral("job"), QStringLiteral("职业")},
                                       {QStringLiteral("bz"), QStringLiteral("备注")}},
                                      this);
    m_list = new QSqlQueryModel(this);
    m_listProxy = new ListGridProxy(m_list,
                                    {{QStringLiteral("Mecounet"), QStringLiteral("预约内容")},
                                     {QStringLiteral("Mename"), QStringLiteral("预约人")},
                                     {QStringLiteral("Metime"), QStringLiteral("预约时间"), ListColumn::DateTime},
                                     {QStringLiteral("MeDoc"), QStringLiteral("医师")}},
                                    this);
    // waketime and Mestate are read from the source row though they are not listed columns. The
    // clock is read on each call, not at load time.
    m_listProxy->rowColour = [this](int row) {
        const QDateTime reminder = db::dateTimeFrom(m_listProxy->value(row, QStringLiteral("waketime")));
        const bool open = m_listProxy->value(row, QStringLiteral("Mestate")).toBool();
        return appointments::isDue(reminder, open, QDateTime::currentDateTime()) ? kDueColour : QColor();
    };

    // Left: the client search, the clients and the entry fields.
    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    DBGridEh1 = new QTableView(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    setUpListGrid(DBGridEh1, m_clientProxy);
    RzDateTimeEdit1 = timeEdit(this, "RzDateTimeEdit1");
    RzDateTimeEdit2 = timeEdit(this, "RzDateTimeEdit2");
    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzMemo1 = new QPlainTextEdit(this);
    RzMemo1->setObjectName(QStringLiteral("RzMemo1"));
    RzMemo1->setMaximumHeight(90);
    RzBitBtn1 = formparts::button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("添加预约"));

    auto* left = new QWidget(this);
    auto* ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("预约人检索："), left));
    search->addWidget(RzEdit1, 1);
    ll->addLayout(search);
    ll->addWidget(DBGridEh1, 1);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("预约时间："), RzDateTimeEdit1);
    form->addRow(QStringLiteral("提醒时间："), RzDateTimeEdit2);
    form->addRow(QStringLiteral("预约医师："), RzComboBox1);
    form->addRow(QStringLiteral("预约内容："), RzMemo1);
    ll->addLayout(form);
    ll->addWidget(RzBitBtn1);

    // Right: the filter row above the appointments.
    RzCheckBox1 = new QCheckBox(QStringLiteral("从"), this);
    RzCheckBox1->setObjectName(QStringLiteral("RzCheckBox1"));
    RzDateTimeEdit3 = timeEdit(this, "RzDateTimeEdit3");
    RzDateTimeEdit4 = timeEdit(this, "RzDateTimeEdit4");
    RzEdit2 = new QLineEdit(this);
    RzEdit2->setObjectName(QStringLiteral("RzEdit2"));
    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("查询"));
    RzBitBtn3 = formparts::button(this, QStringLiteral("RzBitBtn3"), QStringLiteral("结束预约"));
    DBGridEh2 = new QTableView(this);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    setUpListGrid(DBGridEh2, m_listProxy);
    // Present in the design, not shown: the list always holds open appointments only.
    auto* onlyOpen = new QCheckBox(QStringLiteral("仅显示正在预约"), this);
    onlyOpen->setObjectName(QStringLiteral("RzCheckBox2"));
    onlyOpen->setVisible(false);
    for (const auto& [name, caption] : {std::pair{"RzBitBtn4", "选择"}, std::pair{"RzBitBtn5", "设置"}}) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QLatin1String(name));
        b->setVisible(false);
    }

    auto* right = new QWidget(this);
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    auto* filter = new QHBoxLayout;
    filter->addWidget(RzCheckBox1);
    filter->addWidget(RzDateTimeEdit3);
    filter->addWidget(new QLabel(QStringLiteral("至"), right));
    filter->addWidget(RzDateTimeEdit4);
    filter->addWidget(new QLabel(QStringLiteral("且有关键字"), right));
    filter->addWidget(RzEdit2, 1);
    filter->addWidget(new QLabel(QStringLiteral("的预约信息"), right));
    filter->addWidget(RzBitBtn2);
    filter->addWidget(RzBitBtn3);
    rl->addLayout(filter);
    rl->addWidget(DBGridEh2, 1);

    auto* split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(right);
    // The list side gets twice the share of extra width.
    split->setStretchFactor(1, 2);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(split, 1);

    setTabOrder(RzEdit1, RzDateTimeEdit1);
    setTabOrder(RzDateTimeEdit1, RzDateTimeEdit2);
    setTabOrder(RzDateTimeEdit2, RzComboBox1);
    setTabOrder(RzComboBox1, RzMemo1);
    setTabOrder(RzMemo1, RzBitBtn1);

    // FormCreate: tomorrow at this time, its reminder by this computer's lead, the filter over one day.
    const QDateTime now = appointments::toSecond(QDateTime::currentDateTime());
    RzDateTimeEdit1->setDateTime(now.addDays(1));
    RzDateTimeEdit2->setDateTime(appointments::reminderTime(RzDateTimeEdit1->dateTime(), Lead()));
    RzDateTimeEdit3->setDateTime(now);
    RzDateTimeEdit4->setDateTime(now.addDays(1));

    // The client search reruns on every keystroke. The range editors are not connected, so a
    // changed range only applies through the query button or a click on the checkbox.
    connect(RzEdit1, &QLineEdit::textChanged, this, &TFYydj::SearchClients);
    connect(RzDateTimeEdit1, &QDateTimeEdit::dateTimeChanged, this, &TFYydj::AppointmentTimeChanged);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFYydj::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFYydj::Query);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFYydj::EndAppointment);
    connect(RzEdit2, &QLineEdit::textChanged, this, &TFYydj::Query);
    connect(RzCheckBox1, &QCheckBox::clicked, this, &TFYydj::Query);
    // A double-click on a client books just as the button does.
    connect(DBGridEh1, &QTableView::doubleClicked, this, &TFYydj::RzBitBtn1Click);

    FormShow();
    ui::installFormKeys(this);
    // After the shared keys, so that these Enter rules come first.
    for (QWidget* w : std::initializer_list<QWidget*>{RzEdit1, RzDateTimeEdit1, RzDateTimeEdit2, RzComboBox1, RzMemo1, DBGridEh1})
        w->installEventFilter(this);
}

// Returns 0 when there is no settings file or no stored value.
double TFYydj::Lead()
{
    return (Fdm && Fdm->SettingsFile) ? Fdm->SettingsFile->readFloat(cfg::wakeyy, 0) : 0;
}

// Combo row i and m_doctorCodes[i] describe the same doctor, which is how RzBitBtn1Click maps the
// selection back to a code.
void TFYydj::FormShow()
{
    RzComboBox1->clear();
    m_doctorCodes.clear();
    for (const staff::Member& d : staff::doctors(Fdm->ADOCon)) {
        RzComboBox1->addItem(d.code + QLatin1Char(' ') + d.name);
        m_doctorCodes << d.code;
    }
    if (RzComboBox1->count() > 0)
        RzComboBox1->setCurrentIndex(0);
    SearchClients();
    Query();
}

void TFYydj::SearchClients()
{
    dbfailure::readShown("appointment clients", Fdm->ADOCon, m_clients,
              [this] { appointments::searchClients(Fdm->ADOCon, m_clients, RzEdit1->text()); });
    m_clientProxy->applyTo(DBGridEh1);
    // The first client is selected so that a booking made without clicking still has a client.
    if (m_clients->rowCount() > 0)
        DBGridEh1->selectRow(0);
}

void TFYydj::AppointmentTimeChanged()
{
    RzDateTimeEdit2->setDateTime(appointments::reminderTime(RzDateTimeEdit1->dateTime(), Lead()));
}

// Returns -1 only when no clients are listed. Without a selection it falls back to the first row
// in view order, mapped back to its source row.
int TFYydj::currentClientRow() const
{
    if (m_clients->rowCount() == 0)
        return -1;
    const int row = m_clientProxy->currentSourceRow(DBGridEh1);
    return row >= 0 ? row : m_clientProxy->mapToSource(m_clientProxy->index(0, 0)).row();
}

void TFYydj::RzBitBtn1Click()
{
    const QDateTime at = appointments::toSecond(RzDateTimeEdit1->dateTime());
    const QDateTime wake = appointments::toSecond(RzDateTimeEdit2->dateTime());
    // The lead entered here becomes this computer's default, whatever the outcome.
    if (Fdm && Fdm->SettingsFile)
        Fdm->SettingsFile->writeFloat(cfg::wakeyy, appointments::leadDays(at, wake));

    // With no client or no valid doctor index, those Booking fields stay empty and book decides
    // whether to refuse.
    appointments::Booking b;
    const int row = currentClientRow();
    if (row >= 0) {
        b.clientId = m_clientProxy->text(row, QStringLiteral("Empid"));
        b.clientName = m_clientProxy->text(row, QStringLiteral("Empname"));
        b.clientPym = m_clientProxy->text(row, QStringLiteral("Emppym"));
    }
    const int doc = RzComboBox1->currentIndex();
    if (doc >= 0 && doc < m_doctorCodes.size()) {
        b.doctorCode = m_doctorCodes[doc];
        b.doctorText = RzComboBox1->currentText();
    }
    b.content = RzMemo1->toPlainText();
    b.appointment = at;
    b.reminder = wake;

    const appointments::Result r =
        appointments::book(Fdm->ADOCon, b, QDateTime::currentDateTime(), Sess().OperatorCode);
    // On failure the field named by r.focus gets focus, and the client search is the fallback.
    if (!r.ok) {
        ui::ShowInfo(r.message);
        switch (r.focus) {
        case appointments::Focus::Content: RzMemo1->setFocus(); break;
        case appointments::Focus::AppointmentTime: RzDateTimeEdit1->setFocus(); break;
        default: RzEdit1->setFocus(); break;
        }
        return;
    }
    Query();
    RzMemo1->clear();
    // clear() on an already empty box emits no textChanged, which is why the search is called
    // again explicitly.
    RzEdit1->clear();
    SearchClients();   // also when the box was empty already
    RzEdit1->setFocus();
}

// The range is passed even when unchecked; useRange tells loadList whether to apply it.
void TFYydj::Query()
{
    appointments::ListFilter f;
    f.useRange = RzCheckBox1->isChecked();
    f.from = RzDateTimeEdit3->dateTime();
    f.to = RzDateTimeEdit4->dateTime();
    f.keyword = RzEdit2->text();
    dbfailure::readShown("appointment list", Fdm->ADOCon, m_list, [&] { appointments::loadList(Fdm->ADOCon, m_list, f); });
    m_listProxy->applyTo(DBGridEh2);
}

// An empty list does nothing. Without a selection the first row in view is ended. When doneOrShown
// reports failure, the list is not reloaded.
void TFYydj::EndAppointment()
{
    if (m_list->rowCount() == 0)
        return;
    int row = m_listProxy->currentSourceRow(DBGridEh2);
    if (row < 0)
        row = m_listProxy->mapToSource(m_listProxy->index(0, 0)).row();
    const qlonglong meid = m_listProxy->value(row, QStringLiteral("Meid")).toLongLong();
    if (!dbfailure::doneOrShown("appointment end", QStringLiteral("操作失败！"), Fdm->ADOCon,
                     [meid] { appointments::end(Fdm->ADOCon, meid); }))
        return;
    Query();
}

bool TFYydj::eventFilter(QObject* obj, QEvent* ev)
{
    if (ev->type() != QEvent::KeyPress)
        return QDialog::eventFilter(obj, ev);
    auto* ke = static_cast<QKeyEvent*>(ev);
    // Only a plain Enter or Return, from either keyboard or keypad, is handled; any other modifier
    // passes the key on.
    if ((ke->key() != Qt::Key_Return && ke->key() != Qt::Key_Enter)
        || (ke->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return QDialog::eventFilter(obj, ev);
    const int clients = m_clients->rowCount();
    if (obj == DBGridEh1) {
        RzBitBtn1Click();
        return true;
    }
    // With one client listed, Enter in the content books. With several, focus moves to the grid to
    // pick one. With none, the key is swallowed.
    if (obj == RzMemo1) {
        if (clients == 1)
            RzBitBtn1Click();
        else if (clients > 1)
            DBGridEh1->setFocus();
        return true;
    }
    QWidget* next = obj == RzEdit1           ? static_cast<QWidget*>(RzDateTimeEdit1)
                    : obj == RzDateTimeEdit1 ? static_cast<QWidget*>(RzDateTimeEdit2)
                    : obj == RzDateTimeEdit2 ? static_cast<QWidget*>(RzComboBox1)
                    : obj == RzComboBox1     ? static_cast<QWidget*>(RzMemo1)
                                             : nullptr;
    if (!next)
        return QDialog::eventFilter(obj, ev);
    // With no clients listed the key is consumed and focus stays put, so Enter cannot walk the
    // fields before a client exists.
    if (clients > 0)
        next->setFocus();
    return true;
}
