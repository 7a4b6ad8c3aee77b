/*
 * Lets the desk find a client and pet and then list and start that pet's bathing and grooming
 * jobs. The keyword box searches clients either by card or by name, own code or phone: a name
 * search fills the client grid in the drop-down panel, while a card lookup goes straight to one
 * client. ChooseClient puts the chosen client into the session's CurrentPatient and settles which
 * pet it is, directly for a single pet or through the TFcwsfxz picker for several. It then redraws
 * the header from the session and reloads the job list. The start button only works once the
 * session holds a client id and a pet name, and it opens TFxzmrxx for them.
 */
#include "frontdesk/Pxzmrgl.h"

#include "core/DbFailure.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/ListGrid.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "frontdesk/Grooming.h"
#include "frontdesk/Pxzmrxx.h"
#include "frontdesk/ServiceKeys.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using ui::WaitCursor;

TFxzmrgl::TFxzmrgl(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFxzmrgl"));
    setWindowTitle(QStringLiteral("洗澡美容管理"));
    resize(1000, 620);
    setWindowState(windowState() | Qt::WindowMaximized);

    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzComboBox1->addItems({QStringLiteral("会员卡号"), QStringLiteral("姓名/自编号/电话")});
    // SpeedButton1Click turns the combo index straight into grooming::SearchMode, so the order of
    // these two items must match the enum's values; the dialog opens in name mode.
    RzComboBox1->setCurrentIndex(int(grooming::SearchMode::Name));
    RzEdit2 = new QLineEdit(this);
    RzEdit2->setObjectName(QStringLiteral("RzEdit2"));
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));

    auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    labzr = label("labzr");
    labcw = label("labcw");
    labxb = label("labxb");
    labms = label("labms");
    labtz = label("labtz");
    labxx = label("labxx");

    using formparts::button;
    RzBitBtn7 = button(this, "RzBitBtn7", QStringLiteral("开始洗澡美容"));
    RzBitBtn4 = button(this, "RzBitBtn4", QStringLiteral("刷卡"));
    RzBitBtn3 = button(this, "RzBitBtn3", QStringLiteral("修改选择信息"));
    RzBitBtn5 = button(this, "RzBitBtn5", QStringLiteral("删除选择信息"));
    RzBitBtn6 = button(this, "RzBitBtn6", QStringLiteral("预付款充值"));
    // These four buttons are built and laid out but hidden. The card lookup is still reachable,
    // because keywordEnter calls RzBitBtn4Click whenever the client panel is hidden.
    for (QPushButton* b : {RzBitBtn4, RzBitBtn3, RzBitBtn5, RzBitBtn6})
        b->setVisible(false);

    m_jobs = new QSqlQueryModel(this);
    m_jobsProxy = new ListGridProxy(m_jobs,
                                    {{QStringLiteral("Mrsj"), QStringLiteral("美容时间"), ListColumn::DateTime},
                                     {QStringLiteral("Mrmc"), QStringLiteral("美容项目")},
                                     {QStringLiteral("Mrsl"), QStringLiteral("数量")},
                                     {QStringLiteral("Mrdw"), QStringLiteral("单位")},
                                     {QStringLiteral("Mrys"), QStringLiteral("美容师")},
                                     {QStringLiteral("Mrbz"), QStringLiteral("备注")},
                                     {QStringLiteral("Mrzt"), QStringLiteral("状态")}},
                                    this);
    DBGridEh1 = new QTableView(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    setUpListGrid(DBGridEh1, m_jobsProxy);
    labEmpty = new QLabel(QStringLiteral("无数据"), this);
    labEmpty->setObjectName(QStringLiteral("labEmpty"));
    labEmpty->setAlignment(Qt::AlignCenter);

    xmpanel = new QFrame(this);
    xmpanel->setObjectName(QStringLiteral("xmpanel"));
    xmpanel->setFrameShape(QFrame::StyledPanel);
    m_clients = new QSqlQueryModel(this);
    m_clientsProxy = new ListGridProxy(m_clients,
                                       {{QStringLiteral("Empcode"), QStringLiteral("卡自编号")},
                                        {QStringLiteral("Empname"), QStringLiteral("姓名")},
                                        {QStringLiteral("EmpSex"), QStringLiteral("性别")},
                                        {QStringLiteral("Emptel"), QStringLiteral("电话")}},
                                       this);
    DBGridEh2 = new QTableView(xmpanel);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    setUpListGrid(DBGridEh2, m_clientsProxy);
    RzBitBtn1 = button(xmpanel, "RzBitBtn1", QStringLiteral("确定"));
    RzBitBtn2 = button(xmpanel, "RzBitBtn2", QStringLiteral("取消"));
    auto* panButtons = new QHBoxLayout;
    panButtons->addStretch(1);
    panButtons->addWidget(RzBitBtn1);
    panButtons->addWidget(RzBitBtn2);
    auto* pan = new QVBoxLayout(xmpanel);
    pan->addWidget(DBGridEh2);
    pan->addLayout(panButtons);
    // The panel starts hidden. SpeedButton1Click shows it only for a name search, and it is hidden
    // again by ChooseClient and by 取消.
    xmpanel->setVisible(false);

    auto* search = new QHBoxLayout;
    search->addWidget(RzComboBox1);
    search->addWidget(new QLabel(QStringLiteral("查关键字"), this));
    search->addWidget(RzEdit2);
    search->addWidget(SpeedButton1);
    search->addWidget(RzBitBtn4);
    search->addStretch(1);
    auto* header = new QGridLayout;
    // Each caption and value pair takes two columns of grid row 0, so the six pairs fill columns 0
    // to 11. The captions are narrow UTF-8 literals, so they are converted with fromUtf8.
    const struct { const char* caption; QLabel* value; } heads[] = {
        {"畜主：", labzr}, {"畜名：", labcw}, {"畜别：", labxb}, {"毛色：", labms}, {"体重：", labtz}, {"血型：", labxx}};
    int col = 0;
    for (const auto& h : heads) {
        header->addWidget(new QLabel(QString::fromUtf8(h.caption), this), 0, col++);
        header->addWidget(h.value, 0, col++);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(RzBitBtn7);
    for (QPushButton* b : {RzBitBtn3, RzBitBtn5, RzBitBtn6})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(search);
    lay->addWidget(xmpanel);
    lay->addLayout(header);
    lay->addLayout(buttons);
    lay->addWidget(DBGridEh1, 1);
    lay->addWidget(labEmpty);

    connect(SpeedButton1, &QToolButton::clicked, this, &TFxzmrgl::SpeedButton1Click);
    // Every keystroke reruns the client search, so the grid follows the typing. textEdited is not
    // emitted by programmatic changes, so the clear() in ChooseClient does not set off another
    // search.
    connect(RzEdit2, &QLineEdit::textEdited, this, &TFxzmrgl::SpeedButton1Click);
    connect(RzBitBtn4, &QPushButton::clicked, this, &TFxzmrgl::RzBitBtn4Click);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFxzmrgl::RzBitBtn1Click);
    // Emptying the client model as well as hiding the panel means RzBitBtn1Click finds zero rows
    // and does nothing until a new search runs.
    connect(RzBitBtn2, &QPushButton::clicked, this, [this] {
        xmpanel->setVisible(false);
        m_clients->clear();
    });
    connect(RzBitBtn7, &QPushButton::clicked, this, &TFxzmrgl::RzBitBtn7Click);
    connect(DBGridEh2, &QTableView::doubleClicked, this, &TFxzmrgl::RzBitBtn1Click);

    ui::installFormKeys(this);
    // Up and Down only jump into the client grid while the panel is showing; any other key returns
    // false and reaches the line edit as usual.
    servicekeys::onKey(RzEdit2, [this](QKeyEvent* e) {
        if (servicekeys::isEnter(e)) {
            keywordEnter();
            return true;
        }
        if ((e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) && !xmpanel->isHidden()) {
            DBGridEh2->setFocus();
            return true;
        }
        return false;
    });
    servicekeys::onDoubleClick(RzEdit2, [this] { SpeedButton1Click(); });
    servicekeys::onKey(DBGridEh2, [this](QKeyEvent* e) {
        if (!servicekeys::isEnter(e))
            return false;
        RzBitBtn1Click();
        return true;
    });
}

// Runs the search for the combo's mode, with the database read wrapped by dbfailure::readShown. It
// selects row 0 so that Enter or 确定 has a row to act on. In card mode the rows are fetched but the
// panel stays hidden, and Enter then goes to the card lookup.
void TFxzmrgl::SpeedButton1Click()
{
    const auto mode = grooming::SearchMode(RzComboBox1->currentIndex());
    dbfailure::readShown("client search", Fdm->ADOCon, m_clients,
                         [&] { grooming::searchClients(Fdm->ADOCon, m_clients, mode, RzEdit2->text()); });
    m_clientsProxy->applyTo(DBGridEh2);
    if (m_clients->rowCount() > 0)
        DBGridEh2->selectRow(0);
    xmpanel->setVisible(mode == grooming::SearchMode::Name);
}

// With the panel open, a single match is chosen at once, several matches move focus into the grid
// so the user can pick, and no match does nothing. With the panel hidden, Enter is taken as a card
// lookup.
void TFxzmrgl::keywordEnter()
{
    if (!xmpanel->isHidden()) {
        if (m_clients->rowCount() == 1)
            RzBitBtn1Click();
        else if (m_clients->rowCount() > 1)
            DBGridEh2->setFocus();
        return;
    }
    RzBitBtn4Click();
}

void TFxzmrgl::RzBitBtn4Click()
{
    // A blank or whitespace-only keyword stops here, before any database lookup.
    if (RzEdit2->text().trimmed().isEmpty()) {
        ui::ShowInfo(QStringLiteral("请填写关键字！"));
        return;
    }
    QString id;
    // An unknown card empties the box so the next swipe or typed number starts clean.
    if (!grooming::clientByCard(Fdm->ADOCon, RzEdit2->text(), &id)) {
        ui::ShowInfo(QStringLiteral("该客户信息不存在！"));
        RzEdit2->clear();
        return;
    }
    ChooseClient(id);
}

void TFxzmrgl::RzBitBtn1Click()
{
    if (m_clients->rowCount() == 0)
        return;
    // A negative row falls back to the first row, which exists because the model was checked as
    // non-empty above.
    int row = m_clientsProxy->currentSourceRow(DBGridEh2);
    if (row < 0)
        row = 0;
    // Empid is not among the grid's columns, but the client query must still return it, because
    // the client id is read from it.
    ChooseClient(m_clientsProxy->text(row, QStringLiteral("Empid")));
}

void TFxzmrgl::ChooseClient(const QString& clientId)
{
    // The session's current patient is replaced by a fresh state holding only the trimmed id, so
    // nothing from the previous client carries over. With zero pets, only the id is set, the
    // header shows blanks and the jobs are loaded for an empty pet name.
    WaitCursor wait;
    CurrentPatientState cp;
    cp.ClientId = clientId.trimmed();
    Sess().CurrentPatient = cp;
    const QList<grooming::Pet> pets = grooming::petsOf(Fdm->ADOCon, cp.ClientId);
    // The reference is taken after the assignment, so the writes below go into the session's copy
    // and not into the local cp.
    CurrentPatientState& cur = Sess().CurrentPatient;
    if (pets.size() == 1) {
        const grooming::Pet& p = pets.first();
        cur.OwnerName = p.ownerName;
        cur.PetName = p.name;
        cur.PetSex = p.sex;
        cur.PetColour = p.colour;
        cur.PetWeight = p.weight;
        cur.PetBloodType = p.bloodType;
    } else if (pets.size() > 1) {
        // The pet picker reads the owner's pets from the shared query and fills the session.
        const grooming::Pet& first = pets.first();
        cur.OwnerName = first.ownerName;
        cur.OwnerPhone = first.ownerPhone;
        cur.OwnerAddress = first.ownerAddress;
        // The boolean result is ignored; the call runs only to leave the owner's pets in Fdm's
        // query before the picker opens, so it must stay ahead of OpenWindow.
        Fdm->RecordExists(QStringLiteral("SELECT Petname,PetXB,PetMs,PetTz,PetXX,Petbz FROM Emp_Pet WHERE Petkey=:id"),
                          {{QStringLiteral(":id"), cp.ClientId}});
        OpenWindow(QStringLiteral("TFcwsfxz"), this);
        // If the picker leaves the owner name empty, it is filled back in from the first pet.
        if (Sess().CurrentPatient.OwnerName.isEmpty())
            Sess().CurrentPatient.OwnerName = first.ownerName;
    }
    // The header and the job list are read from the session after the picker, because the picker
    // may have changed the pet.
    showHeader();
    RzEdit2->clear();
    LoadGroomingJobs(Sess().CurrentPatient.ClientId, Sess().CurrentPatient.PetName);
    xmpanel->setVisible(false);
}

void TFxzmrgl::showHeader()
{
    const CurrentPatientState& cp = Sess().CurrentPatient;
    labzr->setText(cp.OwnerName);
    labcw->setText(cp.PetName);
    labxb->setText(cp.PetSex);
    labms->setText(cp.PetColour);
    labtz->setText(cp.PetWeight);
    labxx->setText(cp.PetBloodType);
}

// The client and pet are stored even when the read fails. readShown reports whether the read
// succeeded, and that result decides whether "无数据" is shown.
void TFxzmrgl::LoadGroomingJobs(const QString& clientId, const QString& petName)
{
    m_clientId = clientId;
    m_petName = petName;
    const bool read = dbfailure::readShown("grooming jobs", Fdm->ADOCon, m_jobs,
                                           [&] { grooming::loadJobs(Fdm->ADOCon, m_jobs, clientId, petName); });
    m_jobsProxy->applyTo(DBGridEh1);
    // "无数据" only for a list read and found empty.
    labEmpty->setVisible(read && m_jobs->rowCount() == 0);
}

// Counts the rows of the job list loaded last, not of a fresh query.
int TFxzmrgl::JobCount() const { return m_jobs->rowCount(); }

void TFxzmrgl::RzBitBtn7Click()
{
    const CurrentPatientState& cp = Sess().CurrentPatient;
    if (cp.ClientId.isEmpty() || cp.PetName.isEmpty()) {
        ui::ShowInfo(QStringLiteral("请检索要进行的对象！"));
        RzEdit2->setFocus();
        return;
    }
    // The id and pet name are copied by value because the session's current patient can change
    // while the form is open; for example, the form's save writes to it. The reloads therefore
    // always use this client and pet.
    const QString clientId = cp.ClientId, pet = cp.PetName;
    TFxzmrxx form(this, cp.OwnerName, cp.PetName);
    // The saved signal refreshes the list after each save while the form is still open, for
    // example while the charge window runs from inside it.
    connect(&form, &TFxzmrxx::saved, this, [this, clientId, pet] { LoadGroomingJobs(clientId, pet); });
    ui::ShowModal(&form);
    // This reload runs however the form was closed, including closing it without saving.
    LoadGroomingJobs(clientId, pet);
}
