#pragma once
// The shift handover ("操作员交班"): every bill, settled line, payment and top-up the operator
// took since the last handover and that is not yet handed over ("*") is stamped with a new
// handover id ("yyyymm" + four digits) and the shift end, a row of hbgl records the shift, and
// the handover slip "换班管理" is shown. The shift is the half-open interval after its start up
// to and including its end. Points entries are not stamped.
//
// The window (TFczyjb) reads its fields, calls these and ends the program after a handover.

#include "platform/db/Money.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

class TFdm;

namespace report {
class Report;
}

namespace handover {

// Kinds of CloseShift.
inline const QString kHandOver = QStringLiteral("交班");
inline const QString kReprint = QStringLiteral("补");
inline const QString kPreview = QStringLiteral("预览");
inline const QString kReportName = QStringLiteral("换班管理");

// The start of an operator's first shift: 1899-12-30 00:00:00.
QDateTime firstShiftStart();

// Where the operator's next shift starts: the end of the latest handover (not editable), or
// firstShiftStart() for the first one (editable).
struct ShiftStart {
    QDateTime start;
    bool editable = true;
};
ShiftStart shiftStart(const QSqlDatabase& con, const QString& operatorCode);

// Whether a handover of the operator already ends after `start` ("不能重复交班！").
bool alreadyHandedOver(const QSqlDatabase& con, const QString& operatorCode, const QDateTime& start);

// The operator's handover with the latest end; found false when there is none.
struct LastHandover {
    bool found = false;
    QString id;
    QString operatorCode;
    QDateTime begin;
    QDateTime end;
};
LastHandover lastHandover(const QSqlDatabase& con, const QString& operatorCode);

// What the slip shows: the cash taken for top-ups (not a count top-up paid from the card) and the
// bonus of prepaid top-ups, the items (xmbm, xmmc, lbbm, lbmc, sl, yh, sf; yh adds up to the
// bills' discount) and the payments by method (fkmc, ss), amounts in "0.00".
struct ShiftTotals {
    Money topUpReceived;
    Money topUpBonus;
    // Summed over the shift's bills as stored: list total, discount, rounding, amount due.
    Money billTotal, billDiscount, billRounding, billDue;
    QList<QVariantMap> items;
    QList<QVariantMap> payments;
};
// Of a handover, by its id.
ShiftTotals totalsOf(const QSqlDatabase& con, const QString& handoverId);
// Of the rows the operator would hand over now in the interval.
ShiftTotals openTotals(const QSqlDatabase& con, const QString& operatorCode, const QDateTime& start,
                       const QDateTime& end);

// The stamping of a handover.
struct Outcome {
    enum Status { Ok, Refused, Failed };
    Status status = Failed;
    QString message;
    QString id;
    int bills = 0;
    int lines = 0;
    int payments = 0;
    int topUps = 0;
    bool ok() const { return status == Ok; }
};

// Draws the handover id (NextCode over hbgl.Hbid, prefix = today as "yyyyMM") and stamps the
// operator's open rows of the interval, all in one transaction; refused ("不能重复交班！") when a
// handover of the operator already ends after the start; "交班失败！" with nothing stamped on
// any error.
Outcome stampShift(TFdm& dm, const QString& operatorCode, const QDateTime& start, const QDateTime& end);

// Fills the slip's variables and data sets (the template is loaded by the caller).
void fillSlip(report::Report& r, const QSqlDatabase& con, const QString& kind, const QString& operatorCode,
              const QString& sessionOperator, const QString& handoverId, const QDateTime& start,
              const QDateTime& end, const QDateTime& printedAt);

// CloseShift: for kind "交班" stamps the shift (drawing the id; handoverId is ignored) and
// shows "交班失败！" on failure; then, for every kind, shows the slip "换班管理" in the preview
// on the printer of [sydPrint] (default the first installed printer). "补" shows a past
// handover by its id, "预览" the rows not yet handed over. Returns the stamping's outcome
// (Ok for the other kinds when the slip could be shown).
Outcome CloseShift(const QDateTime& start, const QDateTime& end, const QString& kind, const QString& operatorCode,
                   const QString& handoverId);

QString msgRepeated();   // "不能重复交班！"
QString msgFailed();     // "交班失败！"
QString msgConfirm();    // "交班后系统会自动退出,确认交班吗？"

} // namespace handover
