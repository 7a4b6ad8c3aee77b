#pragma once
// Bill corrections ("问题单处理"): the settled bills of the open shifts, a bill's lines and
// payments, the reprint of its receipt and its void.
//
// A void deletes no bill, settled line or payment. In one transaction it takes back the bill's
// points (deleting its points entry), gives the card debit and the count-package uses back by
// relative updates, returns the bill's lines to the client's open bill, writes reversal lines
// and reversal payments with negated amounts and the void text, and sets the bill's amounts to
// 0 with the void text in xgms. Stock is not touched: the lines are pending again and still hold
// their batches' quantities. A bill already voided or already handed over is refused.
//
// The window (TFwtd) reads its filters, calls these and shows the result.

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class TFdm;
struct Session;

namespace billvoid {

// A query as SQL text with its bound values.
struct Query {
    QString sql;
    QVariantMap params;
};

inline const QString kAllOperators = QStringLiteral("所有操作员");

// "所有操作员" followed by every operator code.
QStringList operatorEntries(const QSqlDatabase& con);

struct BillFilter {
    QDateTime start;        // inclusive
    QDateTime end;          // inclusive
    QString operatorCode;   // empty: every operator
    QString nameText;       // client id, name or initials, as typed
    QString doctorText;     // as typed; matches lhsp / zdfth
    QString billNo;         // part of the bill number, as typed
};
// Bills not yet handed over (jbbc "*") settled in the window, voided ones included.
Query billListQuery(const QSqlDatabase& con, const BillFilter& f);
// The settled lines (reversals included) and the payments of one bill.
Query billLinesQuery(const QString& billNo);
Query billPaymentsQuery(const QString& billNo);

// Whether the client has pending lines at the pricing screen.
bool clientHasPendingLines(const QSqlDatabase& con, const QString& clientId);
// The question asked before a void ("真的要撤销账单" + bill + "吗？", or the one about the
// client's pending lines).
QString confirmQuestion(const QSqlDatabase& con, const QString& billNo, const QString& clientId);

// Messages.
QString msgNoBillToVoid();      // "没有发现有撤销的结账单！"
QString msgNoBillToReprint();   // "没有发现有补打的单子！"
QString msgVoided();            // "撤销成功！"
QString msgVoidFailed();        // "撤销失败！"
QString msgAlreadyVoided();     // the bill carries a void already
QString msgHandedOver();        // the bill's shift is handed over
QString msgNoSuchBill();
QString msgBalanceOutOfRange(); // the card refund would take the client's balance beyond the largest amount
QString msgPointsOutOfRange();  // taking the bill's points back would take the client's points beyond it

class BillVoid {
public:
    struct Outcome {
        enum Status { Ok, Refused, Failed };
        Status status = Failed;
        QString message;
        QString voidText;       // the bill's xgms and the log text
        QDateTime voidTime;     // the bill's xgsj
        int linesReturned = 0;
        int paymentsReversed = 0;
        bool ok() const { return status == Ok; }
    };

    // Works on dm's connection and clock; operator, station and rights from the session.
    BillVoid(TFdm& dm, const Session& session);

    // Whether the operator holds the right to void (checked again inside the void); the window
    // asks before its question.
    bool mayVoid() const { return m_mayVoid; }

    // Whether a bill carries a void already (checked again inside the void).
    bool isVoided(const QString& billNo) const;

    // Voids a bill in one transaction and, after the commit, writes the log row of kind "SC".
    // Refused ("没有该操作的权限！") for an operator without the checkout right.
    Outcome voidBill(const QString& billNo);

private:
    TFdm& m_dm;
    QSqlDatabase m_con;
    QString m_operator;
    QString m_station;
    bool m_mayVoid = false;
};

// The reprint of a bill's receipt ("补打单"): the bill's settled lines (with their reversals)
// are copied into the session's scratch table for the receipt, printed by the settings keys
// [Symx] / [Syfl] through the report module, and the scratch table is dropped again. Sets
// session.CurrentPatient.ClientId to the bill's client ("*" when empty).
enum class ReprintResult { NoBill, NothingChosen, Printed, NotPrinted };
ReprintResult reprint(TFdm& dm, Session& session, const QString& billNo);

} // namespace billvoid
