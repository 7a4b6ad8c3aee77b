/*
 * Records one bathing or grooming job for the client whose id is in the session when the form is
 * built, with the owner and pet names passed in as text. Typing in the item box searches grooming
 * items into Fdm's shared ADOQcpxm query and shows the picker panel. Picking an item copies its
 * name into the box and its code into the hidden labbm. The groomer and nurse combos are filled in
 * step with code lists in the session, so each combo index selects a code. 保存 passes everything to
 * grooming::saveJob, keeps the returned id in labid and emits saved, then asks whether to charge
 * and, if so, opens TFhjsf with the session preset.
 */
#include "frontdesk/Pxzmrxx.h"

#include "core/DbFailure.h"
#include "platform/ui/FormParts.h"
#include "platform/ui/ListGrid.h"
#include "model/Staff.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "core/Services.h"
#include "core/Session.h"
#include "frontdesk/Grooming.h"
#include "frontdesk/ServiceKeys.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The category of bathing and grooming items.
const QString kGroomingKind = QStringLiteral("XZMR");
}

TFxzmrxx::TFxzmrxx(QWidget* parent, const QString& ownerName, const QString& petName, const QString& jobId)
    : QDialog(parent), m_clientId(Sess().CurrentPatient.ClientId)
{
    setObjectName(QStringLiteral("TFxzmrxx"));
    setWindowTitle(QStringLiteral("宠物洗澡美容"));

    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    using formparts::button;
    labzr = label("labzr", ownerName);
    labcw = label("labcw", petName);
    labbm = label("labbm", QString());
    labbm->setVisible(false);
    // labid starts as the id passed in. After a successful save it holds the returned id, so a
    // second 保存 sends that id.
    labid = label("labid", jobId);
    labid->setVisible(false);
    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));
    // The quantity defaults to 1, and the input method is switched off so keys reach the box
    // directly.
    RzEdit2 = new QLineEdit(QStringLiteral("1"), this);
    RzEdit2->setObjectName(QStringLiteral("RzEdit2"));
    RzEdit2->setAttribute(Qt::WA_InputMethodEnabled, false);
    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzComboBox2 = new QComboBox(this);
    RzComboBox2->setObjectName(QStringLiteral("RzComboBox2"));
    RzMemo1 = new QPlainTextEdit(this);
    RzMemo1->setObjectName(QStringLiteral("RzMemo1"));
    RzMemo1->setMaximumHeight(70);
    RzDateTimePicker1 = new QDateTimeEdit(this);
    RzDateTimePicker1->setObjectName(QStringLiteral("RzDateTimePicker1"));
    RzDateTimePicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    RzDateTimePicker1->setCalendarPopup(true);
    // The reminder time defaults to the server's clock as Fdm reports it, not the local clock.
    RzDateTimePicker1->setDateTime(Fdm->ServerNow());
    RzMemo2 = new QPlainTextEdit(this);
    RzMemo2->setObjectName(QStringLiteral("RzMemo2"));
    RzMemo2->setMaximumHeight(70);
    RzBitBtn1 = button(this, "RzBitBtn1", QStringLiteral("保存"));
    RzBitBtn2 = button(this, "RzBitBtn2", QStringLiteral("关闭"));

    // The item picker under the item box, on the shared item list.
    xmpanel = new QFrame(this);
    xmpanel->setObjectName(QStringLiteral("xmpanel"));
    xmpanel->setFrameShape(QFrame::StyledPanel);
    DBGridEh1 = new QTableView(xmpanel);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // The proxy sits on Fdm's shared item query, so every search made by this form replaces that
    // query's rows.
    m_itemsProxy = new ListGridProxy(Fdm->ADOQcpxm,
                                     {{QStringLiteral("Proid"), QStringLiteral("项目编号")},
                                      {QStringLiteral("name"), QStringLiteral("项目名称")},
                                      {QStringLiteral("standard"), QStringLiteral("规格")}},
                                     this);
    setUpListGrid(DBGridEh1, m_itemsProxy);
    RzBitBtn3 = button(xmpanel, "RzBitBtn3", QStringLiteral("确定"));
    RzBitBtn4 = button(xmpanel, "RzBitBtn4", QStringLiteral("取消"));
    auto* panButtons = new QHBoxLayout;
    panButtons->addStretch(1);
    panButtons->addWidget(RzBitBtn3);
    panButtons->addWidget(RzBitBtn4);
    auto* pan = new QVBoxLayout(xmpanel);
    pan->addWidget(DBGridEh1);
    pan->addLayout(panButtons);
    xmpanel->setVisible(false);

    // row only advances after the last widget of each line. The picker panel gets its own row
    // under the item box, spanning columns 1 to 3.
    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("畜 主"), this), row, 0);
    grid->addWidget(labzr, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("畜 名"), this), row, 2);
    grid->addWidget(labcw, row++, 3);
    grid->addWidget(new QLabel(QStringLiteral("项目名称"), this), row, 0);
    auto* itemRow = new QHBoxLayout;
    itemRow->addWidget(RzEdit1);
    itemRow->addWidget(SpeedButton1);
    grid->addLayout(itemRow, row++, 1, 1, 3);
    grid->addWidget(xmpanel, row++, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("项目数量"), this), row, 0);
    grid->addWidget(RzEdit2, row++, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("美容师"), this), row, 0);
    grid->addWidget(RzComboBox1, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("执行护士"), this), row, 2);
    grid->addWidget(RzComboBox2, row++, 3);
    grid->addWidget(new QLabel(QStringLiteral("备 注"), this), row, 0);
    grid->addWidget(RzMemo1, row++, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("下次提醒"), this), row, 0);
    grid->addWidget(RzDateTimePicker1, row++, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("提醒内容"), this), row, 0);
    grid->addWidget(RzMemo2, row++, 1, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addLayout(buttons);
    lay->addWidget(labbm);
    lay->addWidget(labid);

    // The groomers (doctors) and the nurses, with their codes kept in the session.
    Session& s = Sess();
    // The session code lists are cleared first, so entry i of each list belongs to item i of its
    // combo. Each item and its code are appended in the same loop step, so the two stay aligned
    // even if a read fails partway.
    s.DoctorCodes.clear();
    s.ServiceStaffCodes.clear();
    dbfailure::done("groomer and nurse lists", [&] {
        for (const staff::Member& m : staff::doctors(Fdm->ADOCon)) {
            RzComboBox1->addItem(m.name);
            s.DoctorCodes << m.code;
        }
        for (const staff::Member& m : staff::serviceStaff(Fdm->ADOCon)) {
            RzComboBox2->addItem(m.name);
            s.ServiceStaffCodes << m.code;
        }
    });
    // The first entry is selected when one exists. With an empty list the index stays -1, and
    // QList::value then gives an empty code at save time.
    if (RzComboBox1->count() > 0)
        RzComboBox1->setCurrentIndex(0);
    if (RzComboBox2->count() > 0)
        RzComboBox2->setCurrentIndex(0);

    connect(RzEdit1, &QLineEdit::textEdited, this, &TFxzmrxx::SearchItems);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFxzmrxx::SearchItems);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFxzmrxx::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFxzmrxx::RzBitBtn3Click);
    // 取消 only hides the picker; the item code picked earlier stays in labbm.
    connect(RzBitBtn4, &QPushButton::clicked, xmpanel, &QWidget::hide);
    connect(DBGridEh1, &QTableView::doubleClicked, this, [this] { PickItem(); });

    ui::installFormKeys(this);
    // These keys only act while the picker is showing. Enter is always consumed: one result is
    // picked at once, several move focus into the grid, and none does nothing.
    servicekeys::onKey(RzEdit1, [this](QKeyEvent* e) {
        if (xmpanel->isHidden())
            return false;
        if (servicekeys::isEnter(e)) {
            const int rows = Fdm->ADOQcpxm->rowCount();
            if (rows == 1)
                PickItem();
            else if (rows > 1)
                DBGridEh1->setFocus();
            return true;
        }
        if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
            DBGridEh1->setFocus();
            return true;
        }
        return false;
    });
    servicekeys::onKey(DBGridEh1, [this](QKeyEvent* e) {
        if (!servicekeys::isEnter(e))
            return false;
        PickItem();
        return true;
    });
}

// The panel is shown before the read, so it appears even when the search fails. Row 0 is selected
// so that Enter or 确定 has a target.
void TFxzmrxx::SearchItems()
{
    xmpanel->setVisible(true);
    dbfailure::readShown("item search", Fdm->ADOCon, Fdm->ADOQcpxm, [&] { SearchProducts(RzEdit1->text(), kGroomingKind); });
    m_itemsProxy->applyTo(DBGridEh1);
    if (Fdm->ADOQcpxm->rowCount() > 0)
        DBGridEh1->selectRow(0);
}

// A negative current row falls back to row 0. Typing in the item box afterwards reruns the search
// but leaves labbm unchanged, so the code saved is the one picked last.
bool TFxzmrxx::PickItem()
{
    if (Fdm->ADOQcpxm->rowCount() == 0)
        return false;
    int row = m_itemsProxy->currentSourceRow(DBGridEh1);
    if (row < 0)
        row = 0;
    RzEdit1->setText(m_itemsProxy->text(row, QStringLiteral("name")));
    labbm->setText(m_itemsProxy->text(row, QStringLiteral("Proid")));
    xmpanel->setVisible(false);
    RzEdit2->setFocus();
    return true;
}

// The quantity goes to saveJob as raw text, and the checks there decide whether it is valid. The
// groomer and nurse codes come from the session lists by combo index.
bool TFxzmrxx::SaveGroomingJob()
{
    Session& s = Sess();
    grooming::JobInput in;
    in.jobId = labid->text();
    in.itemCode = labbm->text();
    in.quantity = RzEdit2->text();
    in.clientId = m_clientId;
    in.ownerName = labzr->text();
    in.petName = labcw->text();
    in.groomerCode = s.DoctorCodes.value(RzComboBox1->currentIndex());
    in.nurseCode = s.ServiceStaffCodes.value(RzComboBox2->currentIndex());
    in.remark = RzMemo1->toPlainText();
    in.reminderText = RzMemo2->toPlainText();
    in.reminderAt = RzDateTimePicker1->dateTime();
    in.operatorCode = s.OperatorCode;
    // The session's current patient is set to this form's client and pet before saving, so the
    // charge window opened afterwards works on them.
    s.CurrentPatient.ClientId = m_clientId;
    s.CurrentPatient.PetName = labcw->text();
    s.CurrentPatient.OwnerName = labzr->text();
    const grooming::JobResult r = grooming::saveJob(*Fdm, in);
    // On failure, focus goes to the quantity box when saveJob names the quantity field, and to the
    // item box for any other field.
    if (!r.ok) {
        ui::ShowInfo(r.message);
        if (r.field == grooming::Field::Quantity)
            RzEdit2->setFocus();
        else
            RzEdit1->setFocus();
        return false;
    }
    // The new id is stored before saved is emitted, so anything reacting to the signal sees the
    // same id that the form now holds.
    labid->setText(r.jobId);
    emit saved(r.jobId);
    return true;
}

// Answering no to the charge question closes the form. Answering yes leaves it open behind TFhjsf.
// PricingClientPreset is true only while the OpenWindow call runs, and Fdm's ADOQcxfx query, when
// it exists, is emptied before that window opens.
void TFxzmrxx::RzBitBtn1Click()
{
    if (!SaveGroomingJob())
        return;
    if (!ui::Confirm(QStringLiteral("是否对该项目进行收费？"))) {
        accept();
        return;
    }
    // The pricing screen opens on this client with the new line among its pending lines.
    Session& s = Sess();
    s.PricingClientPreset = true;
    if (Fdm->ADOQcxfx)
        Fdm->ADOQcxfx->clear();
    OpenWindow(QStringLiteral("TFhjsf"), this);
    s.PricingClientPreset = false;
}
