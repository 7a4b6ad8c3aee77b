/*
 * Edits one client's basic information: card and self-number, name, level, sex, phones, source,
 * birth date, address, first visit, doctor, allergies, three disease tick groups, other
 * conditions, remarks and an oral chart. Built with a client id, it loads that client, saves the
 * changes and then closes. Built with an empty id, it adds clients and clears the form after each
 * save, so several can be entered in a row. The card-number box doubles as the mode flag: it is
 * enabled only for a new client, and isEditMode reads it back. Dates use 1900-01-01 as a blank
 * value shown as a space, and the 更多 buttons open the dictionary window before the source or
 * disease list is reloaded.
 */
#include "clients/Pkhjbxx.h"

#include "clients/ClientEditor.h"
#include "clients/ClientList.h"
#include "clients/OralChartView.h"
#include "model/PetOwners.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "core/DbFailure.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDebug>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Dictionary kind codes of the three disease groups, indexed like RzCheckGroup1..3. The same code
// loads a group's tick names and is handed to the dictionary window for that group.
const char* const kDiseaseKinds[3] = {"QSXZB", "QSXYB", "QSCRB"};
// Disease ticks per grid row: tick i sits at row i / 4, column i % 4, so the sixth name (i = 5)
// lands at row 1, column 1.
constexpr int kTicksPerLine = 4;

} // namespace

// The id is trimmed, so an id of only spaces opens the window for a new client.
TFkhjbxx::TFkhjbxx(QWidget* parent, const QString& clientId) : QDialog(parent), m_clientId(clientId.trimmed())
{
    setObjectName(QStringLiteral("TFkhjbxx"));
    setWindowTitle(QStringLiteral("基本信息"));
    buildForm();
    // This must come before FormCreate and FormShow, because isEditMode reads this enabled state
    // and FormShow uses it to decide whether to load a record. In edit mode the card number cannot
    // be changed.
    RzEdit1->setEnabled(m_clientId.isEmpty());
    // FormCreate fills the doctor list first, so that FormShow's setCurrentText on RzComboBox4 can
    // pick a listed doctor.
    FormCreate();
    FormShow();
    ui::installFormKeys(this);
    // After the shared keys: Delete empties a date box.
    RzDateTimeEdit1->installEventFilter(this);
    wwDBDateTimePicker2->installEventFilter(this);
}

TFkhjbxx::~TFkhjbxx() { delete m_chart; }

// Edit mode means exactly that the card box is disabled, which the constructor sets once.
bool TFkhjbxx::isEditMode() const { return !RzEdit1->isEnabled(); }

// Sentinel for a blank date. Both date boxes use it as their minimum, with a space as the special
// value text, so a box at this date shows empty. birthDate and firstVisit turn it back into an
// invalid value.
QDate TFkhjbxx::emptyDate() { return QDate(1900, 1, 1); }

void TFkhjbxx::buildForm()
{
    auto* root = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    root->addLayout(top);

    // Makes a named line edit. Code boxes (card, self-number, phones) turn the input method off,
    // so these are typed directly.
    auto edit = [this](const char* name, bool codeBox = false) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        if (codeBox)
            e->setAttribute(Qt::WA_InputMethodEnabled, false);
        return e;
    };
    auto combo = [this](const char* name, bool editable) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->setEditable(editable);
        return c;
    };
    int row = 0, col = 0;
    // Lays out label/field pairs three to a row: the label goes in column col*2 and the field in
    // col*2+1, with an optional extra widget beside the stretched field. The 15 calls below fill
    // five rows; the 支持积分 box comes last, in row 4 with an empty label.
    auto place = [&](const QString& label, QWidget* w, QWidget* extra = nullptr) {
        top->addWidget(new QLabel(label, this), row, col * 2);
        if (extra) {
            auto* h = new QHBoxLayout;
            h->addWidget(w, 1);
            h->addWidget(extra);
            top->addLayout(h, row, col * 2 + 1);
        } else {
            top->addWidget(w, row, col * 2 + 1);
        }
        if (++col == 3) {
            col = 0;
            ++row;
        }
    };

    RzEdit1 = edit("RzEdit1", true);
    RzEdit2 = edit("RzEdit2", true);
    RzEdit3 = edit("RzEdit3");
    RzComboBox2 = combo("RzComboBox2", false);
    RzComboBox1 = combo("RzComboBox1", false);
    RzComboBox1->addItems({QStringLiteral("男"), QStringLiteral("女")});
    RzEdit5 = edit("RzEdit5", true);
    RzEdit6 = edit("RzEdit6", true);
    RzComboBox3 = combo("RzComboBox3", true);
    RzBitBtn3 = new QPushButton(QStringLiteral("更多"), this);
    RzBitBtn3->setObjectName(QStringLiteral("RzBitBtn3"));
    RzDateTimeEdit1 = new QDateEdit(this);
    RzDateTimeEdit1->setObjectName(QStringLiteral("RzDateTimeEdit1"));
    RzDateTimeEdit1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    RzDateTimeEdit1->setCalendarPopup(true);
    // The minimum equals the blank date, which is what lets the special value text " " show
    // instead of 1900-01-01.
    RzDateTimeEdit1->setMinimumDate(emptyDate());
    RzDateTimeEdit1->setSpecialValueText(QStringLiteral(" "));
    RzDateTimeEdit1->setDate(emptyDate());
    RzEdit7 = edit("RzEdit7");
    wwDBDateTimePicker2 = new QDateTimeEdit(this);
    wwDBDateTimePicker2->setObjectName(QStringLiteral("wwDBDateTimePicker2"));
    wwDBDateTimePicker2->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    wwDBDateTimePicker2->setCalendarPopup(true);
    wwDBDateTimePicker2->setMinimumDateTime(emptyDate().startOfDay());
    wwDBDateTimePicker2->setSpecialValueText(QStringLiteral(" "));
    wwDBDateTimePicker2->setDateTime(emptyDate().startOfDay());
    RzComboBox4 = combo("RzComboBox4", true);
    RzEdit9 = edit("RzEdit9");
    RzEdit10 = edit("RzEdit10");
    RzCheckBox1 = new QCheckBox(QStringLiteral("支持积分"), this);
    RzCheckBox1->setObjectName(QStringLiteral("RzCheckBox1"));

    place(QStringLiteral("客户卡号："), RzEdit1);
    place(QStringLiteral("卡自编号："), RzEdit2);
    place(QStringLiteral("客户姓名："), RzEdit3);
    place(QStringLiteral("客户等级："), RzComboBox2);
    place(QStringLiteral("客户性别："), RzComboBox1);
    place(QStringLiteral("移动电话："), RzEdit5);
    place(QStringLiteral("固定电话："), RzEdit6);
    place(QStringLiteral("客户来源："), RzComboBox3, RzBitBtn3);
    place(QStringLiteral("出生日期："), RzDateTimeEdit1);
    place(QStringLiteral("联系地址："), RzEdit7);
    place(QStringLiteral("初诊时间："), wwDBDateTimePicker2);
    place(QStringLiteral("初诊医师："), RzComboBox4);
    place(QStringLiteral("过 敏 史："), RzEdit9);
    place(QStringLiteral("初诊备注："), RzEdit10);
    place(QString(), RzCheckBox1);

    // Enter walks card number → self-number → name → level → sex → phones → source → birth → address.
    const QList<QWidget*> order{RzEdit1, RzEdit2, RzEdit3, RzComboBox2, RzComboBox1, RzEdit5, RzEdit6,
                                RzComboBox3, RzDateTimeEdit1, RzEdit7, wwDBDateTimePicker2, RzComboBox4,
                                RzEdit9, RzEdit10, RzCheckBox1};
    // Chains each widget to the next, so Tab moves through the fields in the listed order rather
    // than in creation order.
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order.at(i), order.at(i + 1));

    RzPageControl1 = new QTabWidget(this);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    root->addWidget(RzPageControl1, 1);

    // "全身检查": the three disease lists, the other conditions and the remarks.
    auto* general = new QWidget;
    auto* gl = new QVBoxLayout(general);
    // Builds a titled group box with an empty grid layout for its ticks and a button beside it.
    // loadCheckGroup and tickedNames cast the box's layout to QGridLayout, so they rely on it
    // being one.
    auto group = [&](const char* name, const QString& title, const char* btnName, const QString& btnCaption,
                     QPushButton** btn) {
        auto* box = new QGroupBox(title, general);
        box->setObjectName(QLatin1String(name));
        new QGridLayout(box);
        auto* h = new QHBoxLayout;
        h->addWidget(box, 1);
        *btn = new QPushButton(btnCaption, general);
        (*btn)->setObjectName(QLatin1String(btnName));
        h->addWidget(*btn, 0, Qt::AlignTop);
        gl->addLayout(h);
        return box;
    };
    RzCheckGroup1 = group("RzCheckGroup1", QStringLiteral("心脏病"), "RzBitBtn5", QStringLiteral("设更多"), &RzBitBtn5);
    RzCheckGroup2 = group("RzCheckGroup2", QStringLiteral("血液病"), "RzBitBtn6", QStringLiteral("设更 多"), &RzBitBtn6);
    RzCheckGroup3 = group("RzCheckGroup3", QStringLiteral("传染病"), "RzBitBtn7", QStringLiteral("设更 多"), &RzBitBtn7);

    auto* other = new QGroupBox(QStringLiteral("其它情况"), general);
    auto* ol = new QGridLayout(other);
    RzCheckBox2 = new QCheckBox(QStringLiteral("服用阿司匹林"), other);
    RzCheckBox2->setObjectName(QStringLiteral("RzCheckBox2"));
    RzCheckBox3 = new QCheckBox(QStringLiteral("糖尿病"), other);
    RzCheckBox3->setObjectName(QStringLiteral("RzCheckBox3"));
    RzCheckBox4 = new QCheckBox(QStringLiteral("怀孕/哺乳"), other);
    RzCheckBox4->setObjectName(QStringLiteral("RzCheckBox4"));
    RzEdit11 = new QLineEdit(other);
    RzEdit11->setObjectName(QStringLiteral("RzEdit11"));
    RzEdit12 = new QLineEdit(other);
    RzEdit12->setObjectName(QStringLiteral("RzEdit12"));
    ol->addWidget(RzCheckBox2, 0, 0);
    ol->addWidget(RzCheckBox3, 0, 1);
    ol->addWidget(RzCheckBox4, 0, 2);
    auto* bp = new QHBoxLayout;
    bp->addWidget(new QLabel(QStringLiteral("高(低)血压"), other));
    bp->addWidget(RzEdit11);
    bp->addWidget(new QLabel(QStringLiteral("mmHg"), other));
    ol->addLayout(bp, 1, 0, 1, 2);
    auto* kq = new QHBoxLayout;
    kq->addWidget(new QLabel(QStringLiteral("口腔麻醉反应："), other));
    kq->addWidget(RzEdit12);
    ol->addLayout(kq, 1, 2);
    gl->addWidget(other);

    auto* remark = new QGroupBox(QStringLiteral("备注"), general);
    auto* rl = new QVBoxLayout(remark);
    RzMemo1 = new QPlainTextEdit(remark);
    RzMemo1->setObjectName(QStringLiteral("RzMemo1"));
    rl->addWidget(RzMemo1);
    gl->addWidget(remark, 1);
    RzPageControl1->addTab(general, QStringLiteral("全身检查"));

    m_chart = new OralChartView(RzPageControl1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    RzBitBtn2 = formparts::button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("保存"));
    RzBitBtn4 = formparts::button(this, QStringLiteral("RzBitBtn4"), QStringLiteral("取消"));
    buttons->addWidget(RzBitBtn2);
    buttons->addWidget(RzBitBtn4);
    root->addLayout(buttons);

    connect(RzBitBtn2, &QPushButton::clicked, this, &TFkhjbxx::RzBitBtn2Click);
    // Cancel only rejects the dialog; nothing is saved.
    connect(RzBitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFkhjbxx::RzBitBtn3Click);
    connect(RzBitBtn5, &QPushButton::clicked, this, &TFkhjbxx::RzBitBtn5Click);
    connect(RzBitBtn6, &QPushButton::clicked, this, &TFkhjbxx::RzBitBtn6Click);
    connect(RzBitBtn7, &QPushButton::clicked, this, &TFkhjbxx::RzBitBtn7Click);
    // The operator's card number is proposed as the self-number.
    connect(RzEdit1, &QLineEdit::textEdited, RzEdit2, &QLineEdit::setText);
    resize(900, 680);
}

void TFkhjbxx::FormCreate()
{
    // An empty first entry lets the doctor be left blank; clearForNextClient returns to this index
    // 0.
    RzComboBox4->addItem(QString());
    dbfailure::done("doctor list", [&] {
        RzComboBox4->addItems(ClientEditor::doctorCodes(Fdm->ADOCon));
    });
}

void TFkhjbxx::FormShow()
{
    ClientRecord rec;
    bool found = false;
    dbfailure::readShown("client editor", Fdm->ADOCon, nullptr, [&] {
        // Level names and codes are kept in parallel: combo index i maps to m_levelCodes[i], and
        // RzBitBtn2Click uses that mapping to store the code.
        for (const ClientList::Level& l : ClientList::levels(Fdm->ADOCon)) {
            RzComboBox2->addItem(l.name);
            m_levelCodes << l.code;
        }
        loadSources();
        // The record is loaded only in edit mode; found stays false when no record is loaded.
        if (isEditMode())
            found = ClientEditor::load(Fdm->ADOCon, m_clientId, &rec);
    });
    if (found) {
        m_storedDisease[0] = rec.Empxzb;
        m_storedDisease[1] = rec.Empxyb;
        m_storedDisease[2] = rec.Empcrb;
    }
    // The disease groups are built in both modes. For a new client, or when no record was found,
    // the stored texts are empty, so no box is ticked.
    for (int g = 0; g < 3; ++g)
        loadCheckGroup(g, m_storedDisease[g]);
    if (RzComboBox2->count() > 0)
        RzComboBox2->setCurrentIndex(found ? qMax(0, int(m_levelCodes.indexOf(rec.Empdj))) : 0);
    if (!isEditMode())
        return;
    // A client opened for editing becomes the session's current patient if it is not already.
    if (Sess().CurrentPatient.ClientId != m_clientId)
        petowners::chooseClient(Sess().CurrentPatient, m_clientId, rec.Empname);
    // Without a loaded record the fields stay empty, although the client was still made current
    // above.
    if (!found)
        return;
    RzEdit2->setText(rec.Empcode);
    RzEdit1->setText(rec.EmpCard);
    RzEdit3->setText(rec.Empname);
    // The sex combo is not editable, so setCurrentText only selects a matching item; a stored
    // value other than 男/女 leaves the current choice.
    RzComboBox1->setCurrentText(rec.EmpSex);
    RzEdit5->setText(rec.EmpPhone);
    RzEdit6->setText(rec.Emptel);
    RzEdit7->setText(rec.Empdz);
    // The source and doctor combos are editable, so a stored value missing from the list is still
    // shown as typed text.
    RzComboBox3->setCurrentText(rec.Emply);
    RzComboBox4->setCurrentText(rec.Empdoc);
    RzEdit9->setText(rec.Empgms);
    RzEdit10->setText(rec.Empczbz);
    RzEdit12->setText(rec.EmpKQFY);
    RzMemo1->setPlainText(rec.EmpQtbz);
    RzEdit11->setText(rec.EmpGXY);
    RzCheckBox1->setChecked(rec.EmpKJF);
    RzCheckBox2->setChecked(rec.EmpAsPl);
    RzCheckBox3->setChecked(rec.EmpTNB);
    RzCheckBox4->setChecked(rec.EmpHY);
    setFirstVisit(rec.Empczsj);
    setBirthDate(rec.Birth);
    m_chart->setValues(rec.Mouth);
}

void TFkhjbxx::loadSources()
{
    // Clearing and refilling would drop the text in the editable box. It is saved and put back, so
    // a reload after dictionary maintenance keeps the user's entry.
    const QString typed = RzComboBox3->currentText();
    RzComboBox3->clear();
    RzComboBox3->addItems(ClientEditor::dictionaryNames(Fdm->ADOCon, QStringLiteral("KHLY")));
    RzComboBox3->setCurrentText(typed);
}

static QGroupBox* groupBox(const TFkhjbxx* w, int group)
{
    // Any group other than 0 or 1 maps to the third box.
    return group == 0 ? w->RzCheckGroup1 : group == 1 ? w->RzCheckGroup2 : w->RzCheckGroup3;
}

void TFkhjbxx::loadCheckGroup(int group, const QString& stored)
{
    QGroupBox* box = groupBox(this, group);
    // The old ticks are removed from the layout and deleted before rebuilding, so repeated loads
    // do not stack boxes.
    auto* grid = static_cast<QGridLayout*>(box->layout());
    for (QCheckBox* c : box->findChildren<QCheckBox*>()) {
        grid->removeWidget(c);
        delete c;
    }
    QStringList names;
    dbfailure::done("disease list", [&] {
        names = ClientEditor::dictionaryNames(Fdm->ADOCon, QLatin1String(kDiseaseKinds[group]));
    });
    // stored is the group's saved text, and diseaseNames reports which of the current names it
    // holds. Boxes come only from names, so a stored name that is no longer listed gets no box.
    const QStringList ticked = ClientEditor::diseaseNames(stored, names);
    for (int i = 0; i < names.size(); ++i) {
        auto* c = new QCheckBox(names.at(i), box);
        c->setChecked(ticked.contains(names.at(i).trimmed()));
        grid->addWidget(c, i / kTicksPerLine, i % kTicksPerLine);
    }
}

// Reads the ticks back, trimmed, in layout order. diseaseText turns this list into the stored text
// on save, and reloadDiseases carries it across a reload.
QStringList TFkhjbxx::tickedNames(int group) const
{
    QStringList out;
    QGroupBox* box = groupBox(this, group);
    auto* grid = static_cast<QGridLayout*>(box->layout());
    for (int i = 0; i < grid->count(); ++i) {
        // qobject_cast skips any layout item that is not a check box.
        auto* c = qobject_cast<QCheckBox*>(grid->itemAt(i)->widget());
        if (c && c->isChecked())
            out << c->text().trimmed();
    }
    return out;
}

// Sets every box in the group whose trimmed text equals name; if nothing matches, nothing changes.
void TFkhjbxx::setTicked(int group, const QString& name, bool on)
{
    for (QCheckBox* c : groupBox(this, group)->findChildren<QCheckBox*>())
        if (c->text().trimmed() == name)
            c->setChecked(on);
}

QDate TFkhjbxx::birthDate() const
{
    const QDate d = RzDateTimeEdit1->date();
    // The blank date maps to an invalid QDate, so a client without a birth date is saved with
    // none.
    return d == emptyDate() ? QDate() : d;
}

void TFkhjbxx::setBirthDate(const QDate& d) { RzDateTimeEdit1->setDate(d.isValid() ? d : emptyDate()); }

QDateTime TFkhjbxx::firstVisit() const
{
    const QDateTime dt = wwDBDateTimePicker2->dateTime();
    // Only the date part is compared, so any time on 1900-01-01 counts as blank.
    return dt.date() == emptyDate() ? QDateTime() : dt;
}

void TFkhjbxx::setFirstVisit(const QDateTime& dt)
{
    wwDBDateTimePicker2->setDateTime(dt.isValid() ? dt : emptyDate().startOfDay());
}

bool TFkhjbxx::eventFilter(QObject* obj, QEvent* ev)
{
    // Delete on either date box resets it to the blank date and consumes the key, so the edit
    // never sees it. Other keys and objects go to the base filter.
    if (ev->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(ev)->key() == Qt::Key_Delete) {
        if (obj == RzDateTimeEdit1) {
            setBirthDate(QDate());
            return true;
        }
        if (obj == wwDBDateTimePicker2) {
            setFirstVisit(QDateTime());
            return true;
        }
    }
    return QDialog::eventFilter(obj, ev);
}

void TFkhjbxx::RzBitBtn2Click()
{
    ClientRecord rec;
    // A new client is sent with an empty id; the id used by the later steps comes back in
    // r.clientId.
    rec.Empid = isEditMode() ? m_clientId : QString();
    rec.EmpCard = RzEdit1->text().trimmed();
    rec.Empcode = RzEdit2->text().trimmed();
    rec.Empname = RzEdit3->text().trimmed();
    const int level = RzComboBox2->currentIndex();
    // Guards against the -1 index of an empty level list; the level code is then empty.
    rec.Empdj = level >= 0 && level < m_levelCodes.size() ? m_levelCodes.at(level) : QString();
    rec.EmpSex = RzComboBox1->currentText();
    rec.EmpPhone = RzEdit5->text().trimmed();
    rec.Emptel = RzEdit6->text().trimmed();
    rec.Empdz = RzEdit7->text().trimmed();
    rec.Emply = RzComboBox3->currentText().trimmed();
    rec.Empdoc = RzComboBox4->currentText().trimmed();
    rec.Empgms = RzEdit9->text().trimmed();
    rec.Empczbz = RzEdit10->text().trimmed();
    rec.EmpGXY = RzEdit11->text().trimmed();
    rec.EmpKQFY = RzEdit12->text().trimmed();
    rec.EmpQtbz = RzMemo1->toPlainText();
    // diseaseText joins each group's ticks into the text stored for that group.
    rec.Empxzb = ClientEditor::diseaseText(tickedNames(0));
    rec.Empxyb = ClientEditor::diseaseText(tickedNames(1));
    rec.Empcrb = ClientEditor::diseaseText(tickedNames(2));
    rec.Empczsj = firstVisit();
    rec.Birth = birthDate();
    rec.EmpKJF = RzCheckBox1->isChecked();
    rec.EmpAsPl = RzCheckBox2->isChecked();
    rec.EmpTNB = RzCheckBox3->isChecked();
    rec.EmpHY = RzCheckBox4->isChecked();
    rec.Mouth = m_chart->values();

    // On failure the message is shown and focus goes to the field named by r.focus, with the form
    // left as it was for correction.
    const ClientSaveResult r = ClientEditor::save(Fdm->ADOCon, rec, Sess().OperatorCode);
    if (!r.ok) {
        ui::ShowInfo(r.message);
        switch (r.focus) {
        case ClientField::Card: RzEdit1->setFocus(); break;
        case ClientField::Code: RzEdit2->setFocus(); break;
        case ClientField::Name: RzEdit3->setFocus(); break;
        case ClientField::Level: RzComboBox2->setFocus(); break;
        case ClientField::None: break;
        }
        return;
    }
    // The saved client, new or edited, becomes the current patient under the name as typed.
    if (Sess().CurrentPatient.ClientId != r.clientId)
        petowners::chooseClient(Sess().CurrentPatient, r.clientId, RzEdit3->text().trimmed());
    ui::ShowInfo(r.message);
    emit saved(r.clientId);
    // Editing ends with the dialog accepted; adding keeps it open for the next client.
    if (isEditMode()) {
        accept();
        return;
    }
    // Ready for the next client: the form starts empty, so that nothing of this client's
    // history (ticks, allergies, chart) is saved with the next one.
    clearForNextClient();
    RzEdit1->setFocus();
}

void TFkhjbxx::clearForNextClient()
{
    // Every text box is emptied, including the card number, ready for another new client.
    for (QLineEdit* e : {RzEdit1, RzEdit2, RzEdit3, RzEdit5, RzEdit6, RzEdit7, RzEdit9, RzEdit10, RzEdit11, RzEdit12})
        e->clear();
    RzMemo1->clear();
    // Index 0 means 男 for sex, the first level, and the blank doctor entry.
    for (QComboBox* c : {RzComboBox1, RzComboBox2, RzComboBox4})
        c->setCurrentIndex(c->count() > 0 ? 0 : -1);
    RzComboBox3->setCurrentText(QString());
    for (QCheckBox* c : {RzCheckBox1, RzCheckBox2, RzCheckBox3, RzCheckBox4})
        c->setChecked(false);
    setBirthDate(QDate());
    setFirstVisit(QDateTime());
    for (int g = 0; g < 3; ++g) {
        // The stored disease texts are cleared along with the ticks, so a later reload cannot
        // bring back this client's diseases.
        m_storedDisease[g].clear();
        for (QCheckBox* c : groupBox(this, g)->findChildren<QCheckBox*>())
            c->setChecked(false);
    }
    m_chart->clear();
}

void TFkhjbxx::openDictionary(const QString& kind)
{
    // The kind goes into Sess().KindCode before the window "TFJkzdxx" is opened with this dialog
    // as its parent.
    Sess().KindCode = kind;
    OpenWindow(QStringLiteral("TFJkzdxx"), this);
}

void TFkhjbxx::RzBitBtn3Click()
{
    openDictionary(QStringLiteral("KHLY"));
    // The source list is reloaded after the dictionary window, keeping the source the user typed.
    dbfailure::done("client sources", [&] {
        loadSources();
    });
}

void TFkhjbxx::reloadDiseases(int group)
{
    // The ticks made in this showing survive the list's maintenance, for the names still listed.
    const QString ticked = ClientEditor::diseaseText(tickedNames(group));
    // The ticks are taken as text before the window opens and rebuilt from that text afterwards,
    // so the group shows the dictionary's current names.
    openDictionary(QLatin1String(kDiseaseKinds[group]));
    loadCheckGroup(group, ticked);
}

// Each 设更多 button reloads its own disease group, numbered 0 to 2 as in kDiseaseKinds.
void TFkhjbxx::RzBitBtn5Click() { reloadDiseases(0); }
void TFkhjbxx::RzBitBtn6Click() { reloadDiseases(1); }
void TFkhjbxx::RzBitBtn7Click() { reloadDiseases(2); }
