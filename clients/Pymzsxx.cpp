/*
 * Edits one vaccination record and can pass it on to charging. Typing in the vaccine field reruns
 * a product search and shows a drop-down list over Fdm->ADOQcpxm. Taking a row copies its name
 * into the field and its code and unit into hidden labels. The m_taking flag keeps these
 * programmatic writes from clearing the choice again. The doctor and nurse combo boxes are filled
 * in step with the session's code lists, so a combo index is also an index into those lists.
 * Saving builds a vaccines::Draft, stores it through VaccinationStore and then offers to open the
 * pricing window on the same client.
 */
#include "clients/Pymzsxx.h"

#include "clients/FieldEnter.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/ListGrid.h"
#include "model/Staff.h"
#include "clients/Vaccinations.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "core/Services.h"
#include "core/Session.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using formparts::button;

using formparts::isEnter;

// 'g' with 12 significant digits drops float noise and trailing zeros: 1.0 gives "1" and
// 0.30000000000000004 gives "0.3".
QString numberText(double v) { return QString::number(v, 'g', 12); }

} // namespace

TFymzsxx::TFymzsxx(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFymzsxx"));
    setWindowTitle(QStringLiteral("疫苗注射信息"));
    resize(520, 520);

    labxm = new QLabel(this);
    labxm->setObjectName(QStringLiteral("labxm"));
    labcw = new QLabel(this);
    labcw->setObjectName(QStringLiteral("labcw"));
    labbm = new QLabel(this);
    labbm->setObjectName(QStringLiteral("labbm"));
    // labbm and labdw are hidden. They hold the taken vaccine's code and unit, and the save sends
    // the code, not the typed name.
    labbm->setVisible(false);
    labdw = new QLabel(this);
    labdw->setObjectName(QStringLiteral("labdw"));
    labdw->setVisible(false);

    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    RzEdit2 = new QLineEdit(QStringLiteral("1"), this);
    RzEdit2->setObjectName(QStringLiteral("RzEdit2"));
    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzComboBox2 = new QComboBox(this);
    RzComboBox2->setObjectName(QStringLiteral("RzComboBox2"));
    RzMemo1 = new QPlainTextEdit(this);
    RzMemo1->setObjectName(QStringLiteral("RzMemo1"));
    RzMemo1->setMaximumHeight(70);
    RzDateTimeEdit1 = new QDateTimeEdit(this);
    RzDateTimeEdit1->setObjectName(QStringLiteral("RzDateTimeEdit1"));
    RzDateTimeEdit1->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    RzDateTimeEdit1->setCalendarPopup(true);
    RzMemo2 = new QPlainTextEdit(this);
    RzMemo2->setObjectName(QStringLiteral("RzMemo2"));
    RzMemo2->setMaximumHeight(70);
    RzBitBtn1 = button(this, "RzBitBtn1", QStringLiteral("保存"));
    RzBitBtn2 = button(this, "RzBitBtn2", QStringLiteral("关闭"));

    // The vaccine list that drops below the vaccine field.
    m_itemProxy = new ListGridProxy(Fdm->ADOQcpxm,
                                    {{QStringLiteral("Proid"), QStringLiteral("编码")},
                                     {QStringLiteral("name"), QStringLiteral("名称")},
                                     {QStringLiteral("standard"), QStringLiteral("规格")}},
                                    this);
    // dropList returns the panel, its grid and its confirm and cancel buttons, which are kept in
    // the members below.
    const formparts::DropList items = formparts::dropList(this, QStringLiteral("xmpanel"), QStringLiteral("DBGridEh1"),
                                                          m_itemProxy, QStringLiteral("RzBitBtn3"),
                                                          QStringLiteral("RzBitBtn4"), 160);
    xmpanel = items.panel;
    DBGridEh1 = items.grid;
    RzBitBtn3 = items.ok;
    RzBitBtn4 = items.cancel;

    auto* who = new QHBoxLayout;
    who->addWidget(new QLabel(QStringLiteral("畜主："), this));
    who->addWidget(labxm, 1);
    who->addWidget(new QLabel(QStringLiteral("畜名："), this));
    who->addWidget(labcw, 1);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("疫苗名称："), RzEdit1);
    // The list panel takes an unlabelled row directly under the vaccine field.
    form->addRow(QString(), xmpanel);
    form->addRow(QStringLiteral("疫苗数量："), RzEdit2);
    form->addRow(QStringLiteral("开方医师："), RzComboBox1);
    form->addRow(QStringLiteral("执行护士："), RzComboBox2);
    form->addRow(QStringLiteral("备    注："), RzMemo1);
    form->addRow(QStringLiteral("下次提醒："), RzDateTimeEdit1);
    form->addRow(QStringLiteral("提醒内容："), RzMemo2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(who);
    outer->addLayout(form, 1);
    outer->addLayout(buttons);

    // The tab chain leaves out the drop-down grid, which is reached only with Enter or the arrow
    // keys from the vaccine field.
    setTabOrder(RzEdit1, RzEdit2);
    setTabOrder(RzEdit2, RzComboBox1);
    setTabOrder(RzComboBox1, RzComboBox2);
    setTabOrder(RzComboBox2, RzMemo1);
    setTabOrder(RzMemo1, RzDateTimeEdit1);
    setTabOrder(RzDateTimeEdit1, RzMemo2);
    setTabOrder(RzMemo2, RzBitBtn1);

    // The reminder defaults to the server's time. A stored vaccination with no reminder keeps this
    // value.
    RzDateTimeEdit1->setDateTime(Fdm->ServerNow());
    // The staff lists must exist before SetVaccinationId, which the opener calls after
    // construction and which maps stored codes to combo indexes.
    fillStaff();

    // Every edit by the user reruns the search and clears the taken code and unit. The search does
    // not run for writes made while m_taking is set.
    connect(RzEdit1, &QLineEdit::textChanged, this, [this] {
        if (m_taking)
            return;
        // A vaccine typed over is no longer the chosen one.
        labbm->clear();
        labdw->clear();
        SearchVaccines();
    });
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFymzsxx::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFymzsxx::TakeVaccine);
    // Cancel only hides the list; the typed text stays, with no vaccine code.
    connect(RzBitBtn4, &QPushButton::clicked, this, [this] { xmpanel->setVisible(false); });
    connect(DBGridEh1, &QTableView::doubleClicked, this, &TFymzsxx::TakeVaccine);

    ui::installFormKeys(this);
    RzEdit1->installEventFilter(this);
    DBGridEh1->installEventFilter(this);
}

// Empties the shared product query when the dialog goes away, so no other window sees its search
// results.
TFymzsxx::~TFymzsxx()
{
    // The vaccine list belongs to this window while it is open.
    if (Fdm && Fdm->ADOQcpxm)
        Fdm->ADOQcpxm->clear();
}

// Each combo box and its session code list are cleared and filled together so item i matches code
// i. An empty list leaves no selection (index -1).
void TFymzsxx::fillStaff()
{
    Session& s = Sess();
    RzComboBox1->clear();
    s.DoctorCodes.clear();
    for (const staff::Member& m : staff::doctors(Fdm->ADOCon)) {
        RzComboBox1->addItem(m.name);
        s.DoctorCodes << m.code;
    }
    RzComboBox2->clear();
    s.ServiceStaffCodes.clear();
    for (const staff::Member& m : staff::serviceStaff(Fdm->ADOCon)) {
        RzComboBox2->addItem(m.name);
        s.ServiceStaffCodes << m.code;
    }
    RzComboBox1->setCurrentIndex(RzComboBox1->count() > 0 ? 0 : -1);
    RzComboBox2->setCurrentIndex(RzComboBox2->count() > 0 ? 0 : -1);
}

void TFymzsxx::selectCode(QComboBox* box, const QStringList& codes, const QString& code)
{
    // A code not in the list gives -1, and the box keeps its current choice, normally the first
    // staff member. The count check covers a session list longer than the box.
    const int i = int(codes.indexOf(code));
    if (i >= 0 && i < box->count())
        box->setCurrentIndex(i);
}

void TFymzsxx::SetVaccinationId(const QString& id)
{
    // The id is trimmed and the stored client is forgotten first, so an empty id always starts a
    // clean new record.
    m_id = id.trimmed();
    m_clientId.clear();
    if (m_id.isEmpty())
        return;
    vaccines::Vaccination v;
    if (!vaccines::loadVaccination(Fdm->ADOCon, m_id, &v))
        return;
    m_clientId = v.clientId;
    // Names from the record fill only labels the opener left empty, so the opener's text wins.
    if (labxm->text().isEmpty())
        labxm->setText(v.ownerName);
    if (labcw->text().isEmpty())
        labcw->setText(v.petName);
    // Guarded so that loading the name does not clear the code and unit set just below or reopen
    // the list.
    m_taking = true;
    RzEdit1->setText(v.itemName);
    m_taking = false;
    labbm->setText(v.itemCode);
    labdw->setText(v.unit);
    RzEdit2->setText(numberText(v.quantity));
    selectCode(RzComboBox1, Sess().DoctorCodes, v.doctorCode);
    selectCode(RzComboBox2, Sess().ServiceStaffCodes, v.nurseCode);
    RzMemo1->setPlainText(v.remark);
    // The reminder time and text are only overwritten when the record has a reminder; otherwise
    // the defaults remain.
    if (v.hasReminder) {
        RzDateTimeEdit1->setDateTime(v.remindAt);
        RzMemo2->setPlainText(v.reminderText);
    }
}

void TFymzsxx::SearchVaccines()
{
    // The search runs on the trimmed text, limited to vaccines::kVaccineBranch. The grid is then
    // rebound and the panel shown, even when no rows match.
    SearchProducts(RzEdit1->text().trimmed(), vaccines::kVaccineBranch);
    m_itemProxy->applyTo(DBGridEh1);
    xmpanel->setVisible(true);
}

void TFymzsxx::VaccineEnter()
{
    // With no list open, Enter just moves on to the quantity. With exactly one match it is taken
    // at once. With, say, three matches, focus goes to the grid with the first row selected.
    if (xmpanel->isHidden()) {
        RzEdit2->setFocus();
        return;
    }
    if (Fdm->ADOQcpxm->rowCount() == 1) {
        DBGridEh1->selectRow(0);
        TakeVaccine();
        return;
    }
    DBGridEh1->setFocus();
    if (m_itemProxy->rowCount() > 0 && !DBGridEh1->currentIndex().isValid())
        DBGridEh1->selectRow(0);
}

void TFymzsxx::TakeVaccine()
{
    int row = m_itemProxy->currentSourceRow(DBGridEh1);
    // With no current row but a single result, that row is used, so a lone match can still be
    // taken.
    if (row < 0 && Fdm->ADOQcpxm->rowCount() == 1)
        row = 0;
    if (row < 0)
        return;
    m_taking = true;
    RzEdit1->setText(m_itemProxy->text(row, QStringLiteral("name")));
    m_taking = false;
    labbm->setText(m_itemProxy->text(row, QStringLiteral("Proid")));
    // degree is not a displayed column but is read by name from the source row as the unit.
    labdw->setText(m_itemProxy->text(row, QStringLiteral("degree")));
    xmpanel->setVisible(false);
    RzEdit2->setFocus();
}

void TFymzsxx::RzBitBtn1Click()
{
    Session& s = Sess();
    const bool adding = m_id.isEmpty();
    // For a new record the session's pet and owner names are refreshed from the labels before
    // saving.
    if (adding) {
        s.CurrentPatient.PetName = labcw->text();
        s.CurrentPatient.OwnerName = labxm->text();
    }
    vaccines::Draft d;
    d.id = m_id;
    d.itemCode = labbm->text();
    d.quantity = RzEdit2->text();
    // A new record belongs to the session's client. A changed record keeps the client it was
    // stored with.
    d.clientId = adding ? s.CurrentPatient.ClientId : m_clientId;
    d.ownerName = labxm->text();
    d.petName = labcw->text();
    // QList::value gives an empty code when the combo box has no selection (-1).
    d.doctorCode = s.DoctorCodes.value(RzComboBox1->currentIndex());
    d.nurseCode = s.ServiceStaffCodes.value(RzComboBox2->currentIndex());
    d.remark = RzMemo1->toPlainText();
    d.remindAt = RzDateTimeEdit1->dateTime();
    d.reminderText = RzMemo2->toPlainText();
    d.operatorCode = s.OperatorCode;

    vaccines::VaccinationStore store(DeskContext::current());
    const vaccines::Outcome out = store.save(d);
    if (!out.ok) {
        ui::ShowInfo(out.message);
        // Outcome.field puts focus on the field the store rejected, for quantity and vaccine.
        if (out.field == vaccines::Field::Quantity)
            RzEdit2->setFocus();
        else if (out.field == vaccines::Field::Vaccine)
            RzEdit1->setFocus();
        return;
    }
    // Keeping the returned id means a second save changes this record instead of adding another.
    m_id = out.id;
    if (adding)
        m_clientId = d.clientId;

    if (!ui::Confirm(QStringLiteral("是否对该疫苗进行收费？"))) {
        accept();
        return;
    }
    // The pricing screen opens on this client with the vaccination's line among the pending ones.
    s.CurrentPatient.ClientId = m_clientId;
    s.CurrentPatient.OwnerName = labxm->text();
    s.CurrentPatient.PetName = labcw->text();
    // The preset flag is set only for the OpenWindow call and reset right after it. This dialog is
    // not closed on this path.
    s.PricingClientPreset = true;
    OpenWindow(QStringLiteral("TFhjsf"), this);
    s.PricingClientPreset = false;
}

bool TFymzsxx::eventFilter(QObject* obj, QEvent* ev)
{
    if (obj == RzEdit1 && ev->type() == QEvent::MouseButtonDblClick) {
        SearchVaccines();
        // Returning false lets the line edit still handle the double-click itself after the list
        // opens.
        return false;
    }
    if (ev->type() != QEvent::KeyPress)
        return QDialog::eventFilter(obj, ev);
    auto* ke = static_cast<QKeyEvent*>(ev);
    if (obj == RzEdit1) {
        if (isEnter(ke)) {
            VaccineEnter();
            return true;
        }
        // The arrow keys only move focus into an open list and select row 0 if nothing is current.
        // The key is consumed, so the first press does not move the selection.
        if ((ke->key() == Qt::Key_Up || ke->key() == Qt::Key_Down) && !xmpanel->isHidden()) {
            DBGridEh1->setFocus();
            if (m_itemProxy->rowCount() > 0 && !DBGridEh1->currentIndex().isValid())
                DBGridEh1->selectRow(0);
            return true;
        }
    } else if (obj == DBGridEh1 && isEnter(ke)) {
        TakeVaccine();
        return true;
    }
    return QDialog::eventFilter(obj, ev);
}
