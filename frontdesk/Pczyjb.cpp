/*
 * Builds the shift handover dialog: the operator, an editable start date/time pair, a disabled end
 * pair, and four buttons with F2, F5 and F9 shortcuts. FormShow fills the start from
 * handover::shiftStart and the end from the server clock. Preview and handover pass the editors'
 * start and end to handover::CloseShift with their mode. Reprint passes the stored last handover
 * instead. Handing over first rejects a repeat and asks for confirmation, then closes the dialog
 * and ends the program.
 */
#include "frontdesk/Pczyjb.h"

#include "core/Pdm.h"
#include "core/ProgramQuit.h"
#include "core/Session.h"
#include "frontdesk/Handover.h"
#include "core/DbFailure.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormParts.h"

#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTimeEdit>
#include <QVBoxLayout>

TFczyjb::TFczyjb(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFczyjb"));
    setWindowTitle(QStringLiteral("操作员交班"));
    buildForm();
    FormShow();
    ui::installFormKeys(this);
}

void TFczyjb::buildForm()
{
    auto date = [this](const QString& name) {
        auto* e = new QDateEdit(this);
        e->setObjectName(name);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        e->setMinimumDate(QDate(1899, 12, 30));
        e->setCalendarPopup(true);
        return e;
    };
    auto time = [this](const QString& name) {
        auto* e = new QTimeEdit(this);
        e->setObjectName(name);
        e->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        return e;
    };
    using formparts::button;
    labCzy = new QLabel(this);
    labCzy->setObjectName(QStringLiteral("labCzy"));
    RzDateTimeEdit1 = date(QStringLiteral("RzDateTimeEdit1"));
    RzDateTimeEdit2 = time(QStringLiteral("RzDateTimeEdit2"));
    RzDateTimeEdit3 = date(QStringLiteral("RzDateTimeEdit3"));
    RzDateTimeEdit4 = time(QStringLiteral("RzDateTimeEdit4"));
    // The shift end is the time at opening and the operator cannot change it; only the start may
    // be editable.
    RzDateTimeEdit3->setEnabled(false);
    RzDateTimeEdit4->setEnabled(false);
    RzBitBtn1 = button(this, QStringLiteral("RzBitBtn1"), QStringLiteral("预览本班情况[F2]"));
    RzBitBtn2 = button(this, QStringLiteral("RzBitBtn2"), QStringLiteral("确认交班[F5]"));
    RzBitBtn4 = button(this, QStringLiteral("RzBitBtn4"), QStringLiteral("出错补打[F9]"));
    RzBitBtn3 = button(this, QStringLiteral("RzBitBtn3"), QStringLiteral("放弃[Esc]"));

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("本班操 作 员："), this), 0, 0);
    form->addWidget(labCzy, 0, 1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("本班起始时间："), this), 1, 0);
    form->addWidget(RzDateTimeEdit1, 1, 1);
    form->addWidget(RzDateTimeEdit2, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("本班结束时间："), this), 2, 0);
    form->addWidget(RzDateTimeEdit3, 2, 1);
    form->addWidget(RzDateTimeEdit4, 2, 2);
    auto* hint = new QLabel(QStringLiteral("提示：交班补打仅能补打最后一次的交班的信息"), this);
    hint->setStyleSheet(QStringLiteral("color:#c00000;"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {RzBitBtn1, RzBitBtn2, RzBitBtn4, RzBitBtn3})
        buttons->addWidget(b);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(hint);
    lay->addLayout(buttons);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFczyjb::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFczyjb::RzBitBtn2Click);
    connect(RzBitBtn4, &QPushButton::clicked, this, &TFczyjb::RzBitBtn4Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFczyjb::RzBitBtn3Click);
    // Each key runs the same slot as its button; 放弃[Esc] has no entry in this table.
    const std::pair<Qt::Key, void (TFczyjb::*)()> keys[] = {{Qt::Key_F2, &TFczyjb::RzBitBtn1Click},
                                                            {Qt::Key_F5, &TFczyjb::RzBitBtn2Click},
                                                            {Qt::Key_F9, &TFczyjb::RzBitBtn4Click}};
    for (const auto& [key, slot] : keys) {
        auto* s = new QShortcut(QKeySequence(key), this);
        connect(s, &QShortcut::activated, this, slot);
    }
}

void TFczyjb::FormShow()
{
    const QString op = Sess().OperatorCode.trimmed();
    labCzy->setText(op);
    QDateTime now = QDateTime::currentDateTime();
    // These defaults stand if the block below fails: the local clock for the end, and the
    // first-shift start, editable. A failure after ServerNow keeps the server time but the default
    // start.
    handover::ShiftStart start{handover::firstShiftStart(), true};
    dbfailure::done("shift start", [&] {
        now = Fdm->ServerNow(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        start = handover::shiftStart(Fdm->ADOCon, op);
    });
    RzDateTimeEdit1->setDate(start.start.date());
    RzDateTimeEdit2->setTime(start.start.time());
    // The start editors are enabled only when handover::shiftStart marks the start editable.
    RzDateTimeEdit1->setEnabled(start.editable);
    RzDateTimeEdit2->setEnabled(start.editable);
    RzDateTimeEdit3->setDate(now.date());
    RzDateTimeEdit4->setTime(now.time());
}

// Date and time are kept in separate editors and joined here. The start therefore reflects any
// edit the operator made.
QDateTime TFczyjb::shiftStart() const { return QDateTime(RzDateTimeEdit1->date(), RzDateTimeEdit2->time()); }

QDateTime TFczyjb::shiftEnd() const { return QDateTime(RzDateTimeEdit3->date(), RzDateTimeEdit4->time()); }

void TFczyjb::RzBitBtn1Click()
{
    // A preview stamps nothing and has no handover id.
    handover::CloseShift(shiftStart(), shiftEnd(), handover::kPreview, Sess().OperatorCode, QString());
}

void TFczyjb::RzBitBtn2Click()
{
    const QString op = Sess().OperatorCode.trimmed();
    bool repeated = false;
    // A failed repeat check shows the handover failure message and stops before any confirmation.
    if (!dbfailure::doneOrShown("handover check", handover::msgFailed(), Fdm->ADOCon,
                                [&] { repeated = handover::alreadyHandedOver(Fdm->ADOCon, op, shiftStart()); }))
        return;
    if (repeated) {
        ui::ShowInfo(handover::msgRepeated());
        return;
    }
    if (!ui::Confirm(handover::msgConfirm()))
        return;
    // Uses the editors' start, which may have been changed, and the operator code trimmed as in
    // the repeat check.
    handover::CloseShift(shiftStart(), shiftEnd(), handover::kHandOver, op, QString());
    // The program ends after a handover, also when the stamping failed.
    accept();
    RequestProgramEnd();
}

void TFczyjb::RzBitBtn4Click()
{
    handover::LastHandover last;
    // Not an empty slip as if there had been no handover.
    if (!dbfailure::doneOrShown("last handover", dbfailure::kQueryFailed, Fdm->ADOCon, [&] {
        last = handover::lastHandover(Fdm->ADOCon, Sess().OperatorCode);
    }))
        return;
    // The reprint uses the stored begin, end, operator and id of the last handover, not the
    // editors' values.
    handover::CloseShift(last.begin, last.end, handover::kReprint, last.operatorCode, last.id);
}

void TFczyjb::RzBitBtn3Click() { reject(); }
