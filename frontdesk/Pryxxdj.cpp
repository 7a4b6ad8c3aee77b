/*
 * Registers or changes a hospital stay or a boarding, depending on the kind given at construction.
 * The kind sets the captions, the object name, whether the leave date is shown, whether days are
 * computed or typed, and whether Esc is swallowed. Typing in the owner box opens the PanEmp picker
 * with client search results. Picking a client sets m_clientId, fills the phone and reloads the
 * pet names. In edit mode stays::loadStay fills the form first. Saving builds a stays::StayInput
 * for stays::saveStay and either focuses the field it rejects, or emits saved and then closes
 * (edit) or clears for the next record (new).
 */
#include "frontdesk/Pryxxdj.h"

#include "core/DbFailure.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/ListGrid.h"
#include "model/PetOwners.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "frontdesk/ServiceKeys.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGridLayout>
#include <QLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

TFryxxdj::TFryxxdj(QWidget* parent, int editId, stays::Kind kind) : QDialog(parent), m_kind(kind), m_editId(editId)
{
    const bool stay = kind == stays::Kind::Stay;
    setObjectName(stay ? QStringLiteral("TFryxxdj") : QStringLiteral("TFjydjxx"));
    setWindowTitle(stay ? QStringLiteral("入院信息登记") : QStringLiteral("寄养信息登记"));

    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    using formparts::button;
    RzEdit1 = edit("RzEdit1");
    // The number box takes plain keystrokes, with no input method composing text.
    RzEdit1->setAttribute(Qt::WA_InputMethodEnabled, false);
    RzEdit3 = edit("RzEdit3");
    RzBitBtn1 = button(this, "RzBitBtn1", QStringLiteral("浏览"));
    RzEdit5 = edit("RzEdit5");
    // The phone is only ever filled from the chosen client or the loaded record.
    RzEdit5->setReadOnly(true);
    RzComboBox3 = new QComboBox(this);
    RzComboBox3->setObjectName(QStringLiteral("RzComboBox3"));
    const QDateTime now = QDateTime::currentDateTime();
    RzDateTimePicker1 = new QDateTimeEdit(now, this);
    RzDateTimePicker1->setObjectName(QStringLiteral("RzDateTimePicker1"));
    // A new stay starts as leaving on the day it comes: one day.
    RzDateTimePicker2 = new QDateTimeEdit(now, this);
    RzDateTimePicker2->setObjectName(QStringLiteral("RzDateTimePicker2"));
    for (QDateTimeEdit* p : {RzDateTimePicker1, RzDateTimePicker2}) {
        // Only dates are shown and only date() is read later, so the time of day from now is
        // carried but unused.
        p->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        p->setCalendarPopup(true);
    }
    RzEdit2 = edit("RzEdit2");
    // A stay's days follow its dates; a boarding's days are typed, whole days from one.
    RzEdit2->setReadOnly(stay);
    if (!stay)
        RzEdit2->setValidator(new QIntValidator(1, 9999, RzEdit2));
    RzEdit2->setText(QStringLiteral("1"));
    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzMemo1 = new QPlainTextEdit(this);
    RzMemo1->setObjectName(QStringLiteral("RzMemo1"));
    RzMemo1->setMaximumHeight(80);
    RzBitBtn2 = button(this, "RzBitBtn2", QStringLiteral("保存"));
    RzBitBtn4 = button(this, "RzBitBtn4", QStringLiteral("取消"));

    // The client picker, under the owner box.
    PanEmp = new QFrame(this);
    PanEmp->setObjectName(QStringLiteral("PanEmp"));
    PanEmp->setFrameShape(QFrame::StyledPanel);
    DBGridEh1 = new QTableView(PanEmp);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    m_clients = new QSqlQueryModel(this);
    // Only these four columns are shown. PickClient also reads Empid by name from the same rows.
    m_clientsProxy = new ListGridProxy(m_clients,
                                       {{QStringLiteral("Empname"), QStringLiteral("姓名")},
                                        {QStringLiteral("EmpSex"), QStringLiteral("性别")},
                                        {QStringLiteral("EmpPhone"), QStringLiteral("手机")},
                                        {QStringLiteral("Empdz"), QStringLiteral("地址")}},
                                       this);
    setUpListGrid(DBGridEh1, m_clientsProxy);
    RzBitBtn3 = button(PanEmp, "RzBitBtn3", QStringLiteral("确定"));
    RzBitBtn5 = button(PanEmp, "RzBitBtn5", QStringLiteral("取消"));
    auto* panButtons = new QHBoxLayout;
    panButtons->addStretch(1);
    panButtons->addWidget(RzBitBtn3);
    panButtons->addWidget(RzBitBtn5);
    auto* pan = new QVBoxLayout(PanEmp);
    pan->addWidget(DBGridEh1);
    pan->addLayout(panButtons);
    // The picker stays hidden until a search opens it.
    PanEmp->setVisible(false);

    auto* grid = new QGridLayout;
    // Rows are numbered as they are added, so leaving out the leave-date row in a boarding leaves
    // no gap.
    int row = 0;
    auto label = [this](const QString& t) { return new QLabel(t, this); };
    grid->addWidget(label(stay ? QStringLiteral("住 院 号") : QStringLiteral("寄养单号")), row, 0);
    grid->addWidget(RzEdit1, row++, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("主人姓名")), row, 0);
    grid->addWidget(RzEdit3, row, 1);
    grid->addWidget(RzBitBtn1, row++, 2);
    // The picker row sits directly under the owner row that drives it.
    grid->addWidget(PanEmp, row++, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("移动电话")), row, 0);
    grid->addWidget(RzEdit5, row++, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("宠物名字")), row, 0);
    grid->addWidget(RzComboBox3, row++, 1, 1, 2);
    grid->addWidget(label(stay ? QStringLiteral("入院日期") : QStringLiteral("寄养日期")), row, 0);
    grid->addWidget(RzDateTimePicker1, row++, 1, 1, 2);
    if (stay) {
        grid->addWidget(label(QStringLiteral("预离日期")), row, 0);
        grid->addWidget(RzDateTimePicker2, row++, 1, 1, 2);
    } else {
        // The hidden picker still holds now, and RzBitBtn2Click still reads it into in.leave.
        RzDateTimePicker2->setVisible(false);
    }
    grid->addWidget(label(stay ? QStringLiteral("住院天数") : QStringLiteral("寄养天数")), row, 0);
    grid->addWidget(RzEdit2, row++, 1, 1, 2);
    grid->addWidget(label(stay ? QStringLiteral("住院标准") : QStringLiteral("寄养标准")), row, 0);
    grid->addWidget(RzComboBox1, row++, 1, 1, 2);
    grid->addWidget(label(stay ? QStringLiteral("住院备注") : QStringLiteral("寄养备注")), row, 0);
    grid->addWidget(RzMemo1, row++, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(RzBitBtn2);
    buttons->addWidget(RzBitBtn4);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addStretch(1);   // room left over goes below the form, never between its rows
    lay->addLayout(buttons);

    // Tab runs through the fields an operator fills, skipping the read-only phone and the 浏览
    // button. In a boarding the hidden leave picker is left out of the chain.
    setTabOrder(RzEdit1, RzEdit3);
    setTabOrder(RzEdit3, RzComboBox3);
    setTabOrder(RzComboBox3, RzDateTimePicker1);
    setTabOrder(RzDateTimePicker1, stay ? static_cast<QWidget*>(RzDateTimePicker2) : RzComboBox1);
    if (stay)
        setTabOrder(RzDateTimePicker2, RzComboBox1);
    setTabOrder(RzComboBox1, RzMemo1);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFryxxdj::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFryxxdj::RzBitBtn2Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFryxxdj::RzBitBtn3Click);
    connect(RzBitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    connect(RzBitBtn5, &QPushButton::clicked, this, &TFryxxdj::hideClientPicker);
    // textEdited fires only for typing, so the setText calls in PickClient, in loading and in
    // clearing do not reopen the search.
    connect(RzEdit3, &QLineEdit::textEdited, this, &TFryxxdj::RzBitBtn1Click);
    connect(DBGridEh1, &QTableView::doubleClicked, this, [this] { PickClient(); });
    if (stay) {
        connect(RzDateTimePicker1, &QDateTimeEdit::dateTimeChanged, this, &TFryxxdj::UpdateDays);
        connect(RzDateTimePicker2, &QDateTimeEdit::dateTimeChanged, this, &TFryxxdj::UpdateDays);
        // Fills the days for the two equal starting dates before the operator changes anything.
        UpdateDays();
    }

    // The standards, first selected.
    dbfailure::done("stay standards", [&] {
        // If reading the standards fails, the combo can stay empty, and the count check below
        // leaves nothing selected.
        RzComboBox1->addItems(stays::standardNames(Fdm->ADOCon, kind));
    });
    if (RzComboBox1->count() > 0)
        RzComboBox1->setCurrentIndex(0);

    // In edit mode the number cannot change. If loadStay fails, the form stays blank but is still
    // in edit mode.
    if (IsEdit()) {
        RzEdit1->setEnabled(false);
        stays::StayRow r;
        if (stays::loadStay(Fdm->ADOCon, kind, editId, &r)) {
            m_clientId = r.clientId;
            // The session's current patient follows the loaded record's client.
            petowners::chooseClient(Sess().CurrentPatient, r.clientId, r.ownerName);
            RzEdit1->setText(r.number);
            RzEdit3->setText(r.ownerName);
            RzEdit5->setText(r.mobile);
            RzComboBox3->addItems(stays::petNames(Fdm->ADOCon, r.clientId));
            // A pet no longer among the client's pets is still added, because setCurrentText on
            // this non-editable combo only selects an existing item.
            if (RzComboBox3->findText(r.pet) < 0)
                RzComboBox3->addItem(r.pet);
            RzComboBox3->setCurrentText(r.pet);
            RzDateTimePicker1->setDate(r.start);
            if (stay)
                RzDateTimePicker2->setDate(r.leave);
            RzEdit2->setText(QString::number(r.days));
            RzMemo1->setPlainText(r.remark);
            // The record keeps its standard unless the operator picks another.
            if (RzComboBox1->findText(r.standard) >= 0)
                RzComboBox1->setCurrentText(r.standard);
        }
    }

    ui::installFormKeys(this);
    // Enter in the owner box picks or moves on; Enter in the remark saves.
    servicekeys::onKey(RzEdit3, [this](QKeyEvent* e) {
        // Keys other than Enter go on to the owner box.
        if (!servicekeys::isEnter(e))
            return false;
        ownerEnter();
        return true;
    });
    // A double-click in the owner box runs the same search as 浏览.
    servicekeys::onDoubleClick(RzEdit3, [this] { RzBitBtn1Click(); });
    servicekeys::onKey(DBGridEh1, [this](QKeyEvent* e) {
        if (!servicekeys::isEnter(e))
            return false;
        PickClient();
        return true;
    });
    servicekeys::onKey(RzMemo1, [this](QKeyEvent* e) {
        // Only plain Enter saves. Enter with a modifier reaches the memo as usual.
        if (!servicekeys::isEnter(e) || e->modifiers() != Qt::NoModifier)
            return false;
        // click() runs the same save path as the button.
        RzBitBtn2->click();
        return true;
    });
    if (!stay) {
        // Esc does nothing in the boarding form.
        auto eatEsc = [](QKeyEvent* e) { return e->key() == Qt::Key_Escape; };
        // The filter goes on the dialog and on every child that exists at this point. Widgets
        // created later are not covered.
        servicekeys::onKey(this, eatEsc);
        for (QWidget* w : findChildren<QWidget*>())
            servicekeys::onKey(w, eatEsc);
    }
}

void TFryxxdj::UpdateDays()
{
    // A boarding's days are typed, so only a stay recomputes them.
    if (m_kind != stays::Kind::Stay)
        return;
    // The stay's days box is read-only, so its value always comes from the two dates through
    // stays::chargedDays.
    RzEdit2->setText(QString::number(
        stays::chargedDays(m_kind, RzDateTimePicker1->date(), RzDateTimePicker2->date(), 0)));
}

void TFryxxdj::RzBitBtn1Click()
{
    // The picker is opened before the search runs, so it shows whatever the search leaves in
    // m_clients.
    PanEmp->setVisible(true);
    dbfailure::readShown("client search", Fdm->ADOCon, m_clients,
                         [&] { stays::searchClients(Fdm->ADOCon, m_clients, RzEdit3->text()); });
    // The columns are set up again after each search, because the search refills the model.
    m_clientsProxy->applyTo(DBGridEh1);
    // The first match is selected, so Enter or 确定 picks it without a click.
    if (m_clients->rowCount() > 0)
        DBGridEh1->selectRow(0);
}

void TFryxxdj::ownerEnter()
{
    // With the picker open, one match is picked at once, several matches move focus into the grid
    // for a choice, and none does nothing. With it closed, a non-blank owner moves on to the pet,
    // and a blank one stays put.
    if (!PanEmp->isHidden()) {
        if (m_clients->rowCount() == 1)
            PickClient();
        else if (m_clients->rowCount() > 1)
            DBGridEh1->setFocus();
    } else if (!RzEdit3->text().trimmed().isEmpty()) {
        RzComboBox3->setFocus();
    }
}

void TFryxxdj::hideClientPicker()
{
    PanEmp->setVisible(false);
    // The window shrinks back to the form, with no band where the picker stood.
    if (!isMaximized()) {
        // Activating the layout first recomputes the size hint without the hidden picker, so
        // adjustSize can shrink the window to the form.
        layout()->activate();
        adjustSize();
    }
}

bool TFryxxdj::PickClient()
{
    if (m_clients->rowCount() == 0)
        return false;
    // The grid row is mapped to the source model's row. With no current row the first client is
    // taken.
    int row = m_clientsProxy->currentSourceRow(DBGridEh1);
    if (row < 0)
        row = 0;
    m_clientId = m_clientsProxy->text(row, QStringLiteral("Empid"));
    // The session's current patient becomes the picked client.
    petowners::chooseClient(Sess().CurrentPatient, m_clientId, m_clientsProxy->text(row, QStringLiteral("Empname")));
    RzEdit3->setText(m_clientsProxy->text(row, QStringLiteral("Empname")));
    RzEdit5->setText(m_clientsProxy->text(row, QStringLiteral("EmpPhone")));
    hideClientPicker();
    // The pet list is rebuilt for the new client, with the first pet chosen. A client with no pets
    // leaves the combo empty.
    RzComboBox3->clear();
    RzComboBox3->addItems(stays::petNames(Fdm->ADOCon, m_clientId));
    if (RzComboBox3->count() > 0)
        RzComboBox3->setCurrentIndex(0);
    return true;
}

void TFryxxdj::RzBitBtn2Click()
{
    stays::StayInput in;
    in.number = RzEdit1->text();
    in.clientId = m_clientId;
    in.pet = RzComboBox3->currentText();
    in.standard = RzComboBox1->currentText();
    in.remark = RzMemo1->toPlainText();
    in.operatorCode = Sess().OperatorCode;
    in.start = RzDateTimePicker1->date();
    in.leave = RzDateTimePicker2->date();
    // An empty or non-numeric days text becomes 0.
    in.days = RzEdit2->text().trimmed().toInt();
    // saveStay is told whether this is a new record.
    const stays::SaveResult r = stays::saveStay(*Fdm, m_kind, in, !IsEdit());
    if (!r.ok) {
        ui::ShowInfo(r.message);
        // Focus goes to the field the result names, so the operator can correct it straight away.
        switch (r.field) {
        case stays::Field::Number:
            RzEdit1->setFocus();
            break;
        case stays::Field::Owner:
            RzEdit3->setFocus();
            break;
        case stays::Field::Standard:
            RzComboBox1->setFocus();
            break;
        case stays::Field::Dates:
            RzDateTimePicker2->setFocus();
            break;
        case stays::Field::None:
            break;
        }
        return;
    }
    // Listeners get the record's id before the dialog closes or clears.
    emit saved(r.id);
    if (IsEdit()) {
        accept();
        return;
    }
    // Ready for the next admission.
    RzEdit1->clear();
    // Clears the number, owner, phone, pets, remark and client. The dates, days and standard keep
    // their values for the next admission.
    RzEdit3->clear();
    RzEdit5->clear();
    RzComboBox3->clear();
    RzMemo1->clear();
    hideClientPicker();
    // Cleared so the next save cannot reuse the previous client.
    m_clientId.clear();
    RzEdit1->setFocus();
}
