/*
 * Serves the front desk's void and reprint of settled bills. The list, line and payment queries
 * give SQL and parameters for the window to run. voidBill does the whole void inside one
 * dbfailure::transact callback, in this order: it marks the bill, takes back points and the card
 * debit while checking the limits, puts count-package uses back, returns the lines to pending and
 * inserts reversal lines and reversal payments. It writes the log row only after the transaction.
 * reprint copies a bill's lines into a per-operator scratch table, prints from it and then drops
 * it.
 */
#include "frontdesk/BillVoid.h"

#include "core/Pdm.h"
#include "core/PdmRep.h"
#include "core/RightNames.h"
#include "core/Services.h"
#include "core/Session.h"
#include "core/SettingsKeys.h"
#include "model/ChargeLine.h"
#include "frontdesk/Checkout.h"
#include "frontdesk/CheckoutReceipt.h"
#include "core/DbFailure.h"
#include "platform/db/Sql.h"

namespace billvoid {

namespace {

// Bills whose jbbc is "*" have not been handed over; only these are listed and may be voided.
const QString kOpenShift = QStringLiteral("*");
// Used both to ask the server for the time and to write it into the void texts.
const QString kTimeText = QStringLiteral("yyyy-MM-dd HH:mm:ss");

using dbfailure::Refusal;

// Refuses the void when a client the bill names (`clients`, a sub-select on :z) holds, in
// `column`, more than the largest amount either way after the void changed it: such a total is
// never booked, as a top-up or a checkout refuses one. The rows are this void's, held since it
// changed them.
void refuseBeyondLargest(const QSqlDatabase& con, const QString& column, const QString& clients, const QVariantMap& params,
                         const QString& message)
{
    // The clients sub-select is spliced in as SQL text, and its parameters are bound by name. ABS
    // makes the limit hold in both directions, so a negative total beyond the largest amount is
    // refused as well.
    db::Sql beyond(con, QStringLiteral("SELECT 1 FROM Emp_jbzl WHERE Empid IN (%1) AND ABS(COALESCE(%2,0))>:max")
                            .arg(clients, column));
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        beyond.bind(it.key(), it.value());
    beyond.bind(QStringLiteral(":max"), Money::fromCents(Money::kMaxCents)).exec();
    if (beyond.next())
        throw Refusal{message};
}

} // namespace

QStringList operatorEntries(const QSqlDatabase& con)
{
    // The "all operators" entry always comes first, followed by each operator code in order.
    QStringList out{kAllOperators};
    db::Sql q(con, QStringLiteral("SELECT user_bh FROM Users ORDER BY user_bh"));
    q.exec();
    while (q.next())
        out << q.trimmed(QStringLiteral("user_bh"));
    return out;
}

Query billListQuery(const QSqlDatabase& con, const BillFilter& f)
{
    Query q;
    // The time range includes both ends: :aa is the end and :ab is the start.
    q.sql = QStringLiteral("SELECT * FROM Jzzd WHERE jbbc=:bc AND jzsj<=:aa AND jzsj>=:ab");
    q.params.insert(QStringLiteral(":bc"), kOpenShift);
    q.params.insert(QStringLiteral(":aa"), f.end);
    q.params.insert(QStringLiteral(":ab"), f.start);
    if (!f.operatorCode.trimmed().isEmpty()) {
        q.sql += QStringLiteral(" AND Users=:op");
        q.params.insert(QStringLiteral(":op"), f.operatorCode.trimmed());
    }
    if (!f.nameText.trimmed().isEmpty()) {
        // Name text matches the client id, the client name or the jp column, each case-insensitive
        // and anywhere in the value.
        q.sql += QStringLiteral(" AND (%1 OR %2 OR %3)")
                     .arg(db::likeCi(con, QStringLiteral("zdkhbh"), QStringLiteral(":n1")),
                          db::likeCi(con, QStringLiteral("zdkhxm"), QStringLiteral(":n2")),
                          db::likeCi(con, QStringLiteral("zdxmjp"), QStringLiteral(":n3")));
        const QString p = db::containsPattern(f.nameText.trimmed());
        q.params.insert(QStringLiteral(":n1"), p);
        q.params.insert(QStringLiteral(":n2"), p);
        q.params.insert(QStringLiteral(":n3"), p);
    }
    if (!f.doctorText.trimmed().isEmpty()) {
        q.sql += QStringLiteral(" AND (%1 OR %2)")
                     .arg(db::likeCi(con, QStringLiteral("lhsp"), QStringLiteral(":d1")),
                          db::likeCi(con, QStringLiteral("zdfth"), QStringLiteral(":d2")));
        const QString p = db::containsPattern(f.doctorText.trimmed());
        q.params.insert(QStringLiteral(":d1"), p);
        q.params.insert(QStringLiteral(":d2"), p);
    }
    if (!f.billNo.trimmed().isEmpty()) {
        q.sql += QStringLiteral(" AND ") + db::likeCi(con, QStringLiteral("Zdh"), QStringLiteral(":zdh"));
        q.params.insert(QStringLiteral(":zdh"), db::containsPattern(f.billNo.trimmed()));
    }
    q.sql += QStringLiteral(" ORDER BY jzsj, Zdh");
    return q;
}

Query billLinesQuery(const QString& billNo)
{
    // Sold lines first, each followed in time by its reversal.
    return {QStringLiteral("SELECT * FROM lbxf WHERE JZdh=:z ORDER BY Pkid, xfje DESC"),
            {{QStringLiteral(":z"), billNo.trimmed()}}};
}

Query billPaymentsQuery(const QString& billNo)
{
    return {QStringLiteral("SELECT * FROM Fkmx WHERE fkZdh=:z ORDER BY Id"), {{QStringLiteral(":z"), billNo.trimmed()}}};
}

bool clientHasPendingLines(const QSqlDatabase& con, const QString& clientId)
{
    // Any Tlbxf row for the client counts; with no row, scalar's result is invalid.
    return db::scalar(con, QStringLiteral("SELECT Pkid FROM Tlbxf WHERE khbh=:k LIMIT 1"),
                      {{QStringLiteral(":k"), clientId.trimmed()}})
        .isValid();
}

QString confirmQuestion(const QSqlDatabase& con, const QString& billNo, const QString& clientId)
{
    // A client with open lines gets a stronger question, because the void sends more lines back to
    // that client's open bill.
    if (clientHasPendingLines(con, clientId))
        return QStringLiteral("划价收费处有该客户未结的单子,真的要撤销该单吗？");
    return QStringLiteral("真的要撤销账单%1吗？").arg(billNo.trimmed());
}

QString msgNoBillToVoid() { return QStringLiteral("没有发现有撤销的结账单！"); }
QString msgNoBillToReprint() { return QStringLiteral("没有发现有补打的单子！"); }
QString msgVoided() { return QStringLiteral("撤销成功！"); }
QString msgVoidFailed() { return QStringLiteral("撤销失败！"); }
QString msgAlreadyVoided() { return QStringLiteral("该账单已经撤销,不能重复撤销！"); }
QString msgHandedOver() { return QStringLiteral("该账单已经交班,不能撤销！"); }
QString msgNoSuchBill() { return QStringLiteral("账单不存在！"); }
QString msgBalanceOutOfRange() { return QStringLiteral("撤销后卡内余额超出允许范围,撤销失败！"); }
QString msgPointsOutOfRange() { return QStringLiteral("撤销后客户积分超出允许范围,撤销失败！"); }

// The right is read once here, so a change to the session's rights applies only to a new BillVoid.
BillVoid::BillVoid(TFdm& dm, const Session& session)
    : m_dm(dm), m_con(dm.ADOCon), m_operator(session.OperatorCode.trimmed()), m_station(session.StationCode.trimmed()),
      m_mayVoid(session.Rights.has(rights::kCheckout))
{
}

bool BillVoid::isVoided(const QString& billNo) const
{
    // A non-empty void text marks the bill as voided; a missing bill gives an empty value and so
    // false.
    return !db::scalar(m_con, QStringLiteral("SELECT xgms FROM Jzzd WHERE Zdh=:z"), {{QStringLiteral(":z"), billNo.trimmed()}})
                .toString()
                .trimmed()
                .isEmpty();
}

BillVoid::Outcome BillVoid::voidBill(const QString& billNo)
{
    const QString z = billNo.trimmed();
    Outcome o;
    // Checked before the transaction, so a refusal touches nothing.
    if (!m_mayVoid) {
        o.status = Outcome::Refused;
        o.message = rights::kMsgNoRight;
        return o;
    }
    const auto refused = dbfailure::transact("bill void", msgVoidFailed(), m_con, [&] {
        // Server time is used, so the void time matches other workstations.
        const QDateTime now = m_dm.ServerNow(kTimeText);
        const QString when = now.toString(kTimeText);
        const QString billText = m_operator + QStringLiteral("在收银点") + m_station + QStringLiteral("时间") + when +
                                 QStringLiteral("撤单");
        const QString lineText = m_station + QStringLiteral("时间") + when + QStringLiteral("撤单");
        const QString paymentText = when + QStringLiteral("撤单");

        // The bill first: zero amounts and the void text, only while it is open and not voided.
        // Its row stays held for the rest of the void, so a second void (here or on another
        // workstation) finds the text and is refused.
        {
            db::Sql bill(m_con, QStringLiteral("UPDATE Jzzd SET xfje=0, yhje=0, zsje=0, mlje=0, ysje=0, ssje=0, zlje=0,"
                                               " xgms=:ms, xgsj=:sj WHERE Zdh=:z AND jbbc=:bc AND COALESCE(xgms,'')=''"));
            bill.bind(QStringLiteral(":ms"), billText)
                .bind(QStringLiteral(":sj"), now)
                .bind(QStringLiteral(":z"), z)
                .bind(QStringLiteral(":bc"), kOpenShift)
                .exec();
            // Works out why no row changed, in this order: the bill does not exist, it is already
            // voided, or otherwise it has been handed over (jbbc is not "*").
            if (bill.rowsAffected() != 1) {
                db::Sql q(m_con, QStringLiteral("SELECT jbbc, xgms FROM Jzzd WHERE Zdh=:z"));
                q.bind(QStringLiteral(":z"), z).exec();
                if (!q.next())
                    throw Refusal{msgNoSuchBill()};
                if (!q.trimmed(QStringLiteral("xgms")).isEmpty())
                    throw Refusal{msgAlreadyVoided()};
                throw Refusal{msgHandedOver()};
            }
        }

        // Points back (refused past the largest amount), then the bill's points entry goes.
        db::Sql(m_con, QStringLiteral("UPDATE Emp_jbzl SET Empjf=ROUND(COALESCE(Empjf,0)-(SELECT SUM(j.zdjf) FROM jfmx j"
                                      " WHERE j.jfzdh=:z AND j.Hyid=Emp_jbzl.Empid),2)"
                                      " WHERE Empid IN (SELECT Hyid FROM jfmx WHERE jfzdh=:z2)"))
            .bind(QStringLiteral(":z"), z)
            .bind(QStringLiteral(":z2"), z)
            .exec();
        // Runs after the points are subtracted, so the check sees the new totals. For example,
        // Empjf 120 minus bill points 20 leaves 100. The bill's points rows are deleted only after
        // this check passes.
        refuseBeyondLargest(m_con, QStringLiteral("Empjf"), QStringLiteral("SELECT Hyid FROM jfmx WHERE jfzdh=:z"),
                            {{QStringLiteral(":z"), z}}, msgPointsOutOfRange());
        db::Sql(m_con, QStringLiteral("DELETE FROM jfmx WHERE jfzdh=:z")).bind(QStringLiteral(":z"), z).exec();

        // The card debit back on the balance.
        db::Sql(m_con, QStringLiteral("UPDATE Emp_jbzl SET Empje=ROUND(COALESCE(Empje,0)+(SELECT SUM(f.fkje) FROM Fkmx f"
                                      " WHERE f.fkZdh=:z AND f.fkmc=:mc AND f.Fkkhbh=Emp_jbzl.Empid),2)"
                                      " WHERE Empid IN (SELECT Fkkhbh FROM Fkmx WHERE fkZdh=:z2 AND fkmc=:mc2)"))
            .bind(QStringLiteral(":z"), z)
            .bind(QStringLiteral(":mc"), checkout::kCardName)
            .bind(QStringLiteral(":z2"), z)
            .bind(QStringLiteral(":mc2"), checkout::kCardName)
            .exec();
        // Checks the balance after the card debit is added back. For example, a balance of 50.00
        // with 30.00 paid by card becomes 80.00.
        refuseBeyondLargest(m_con, QStringLiteral("Empje"),
                            QStringLiteral("SELECT Fkkhbh FROM Fkmx WHERE fkZdh=:z AND fkmc=:mc"),
                            {{QStringLiteral(":z"), z}, {QStringLiteral(":mc"), checkout::kCardName}},
                            msgBalanceOutOfRange());

        // Count-package uses back: the operator's work rows hold the bill's "计次" quantities per
        // item and client, and each goes back onto the package row the checkout debited (the
        // first row of that item for the client).
        db::Sql(m_con, QStringLiteral("DELETE FROM TLbxf_Temp WHERE lbxfUser=:u")).bind(QStringLiteral(":u"), m_operator).exec();
        // The operator's work rows were just cleared, so they hold only this bill's count-package
        // quantities, summed per item and client.
        db::Sql(m_con, QStringLiteral("INSERT INTO TLbxf_Temp(Lbxfbm,Lbxfid,lbxfsl,lbxfUser)"
                                      " SELECT xmbm, khbh, SUM(xssl), CAST(:u AS VARCHAR(50)) FROM lbxf"
                                      " WHERE xfjc=:jc AND JZdh=:z GROUP BY xmbm, khbh"))
            .bind(QStringLiteral(":u"), m_operator)
            .bind(QStringLiteral(":jc"), chargeline::kCount)
            .bind(QStringLiteral(":z"), z)
            .exec();
        // Only the package row with the smallest JcXmid for each client and item gets the quantity
        // back. For example, rows 7 and 9 for item X and client C, with 2 used on the bill, give
        // row 7 +2. Rounding keeps five decimals.
        db::Sql(m_con, QStringLiteral("UPDATE Emp_JcXm SET JcXmcm=ROUND(COALESCE(JcXmcm,0)+(SELECT SUM(t.lbxfsl)"
                                      " FROM TLbxf_Temp t WHERE t.lbxfUser=:u AND t.Lbxfbm=Emp_JcXm.JcXmbm"
                                      " AND t.Lbxfid=Emp_JcXm.Jckhid),5)"
                                      " WHERE JcXmid IN (SELECT MIN(e.JcXmid) FROM Emp_JcXm e, TLbxf_Temp t2"
                                      " WHERE t2.lbxfUser=:u2 AND t2.Lbxfbm=e.JcXmbm AND t2.Lbxfid=e.Jckhid"
                                      " GROUP BY e.Jckhid, e.JcXmbm)"))
            .bind(QStringLiteral(":u"), m_operator)
            .bind(QStringLiteral(":u2"), m_operator)
            .exec();

        // The lines back to the client's open bill (their stock stays taken), then their reversals.
        o.linesReturned = chargeline::settledToPending(m_con, z);
        // Copies the bill's lines back into lbxf with quantities and amounts negated, the voiding
        // operator, and the line text as the reason.
        const int reversed = chargeline::copyLines(
            m_con, QStringLiteral("lbxf"), QStringLiteral("lbxf"), QStringLiteral("JZdh=:zdh"),
            {{QStringLiteral(":zdh"), z}, {QStringLiteral(":czy"), m_operator}, {QStringLiteral(":yy"), lineText}},
            {{QStringLiteral("xssl"), QStringLiteral("-xssl")},
             {QStringLiteral("xfje"), QStringLiteral("-xfje")},
             {QStringLiteral("Hssl"), QStringLiteral("-Hssl")},
             {QStringLiteral("tdczy"), QStringLiteral("CAST(:czy AS VARCHAR(50))")},
             {QStringLiteral("tdyy"), QStringLiteral("CAST(:yy AS VARCHAR(255))")}});
        // One reversal per returned line; any mismatch ends the void as a failure instead of
        // keeping unbalanced lines.
        if (reversed != o.linesReturned)
            throw db::DbError(QStringLiteral("reversal lines do not match the bill's lines"), QSqlError(), false, false);

        // Reversal payments: the voiding operator and station, the time and handover flag of the
        // payment reversed.
        db::Sql pay(m_con, QStringLiteral("INSERT INTO Fkmx(fkZdh,fkcode,fkmc,fkje,Fkkhbh,Fkkhxm,Fkxmjp,Created,Users,syd,"
                                          "symxbm,jbsj,jbbc) SELECT fkZdh, CAST(:code AS VARCHAR(100)), fkmc, -fkje, Fkkhbh,"
                                          " Fkkhxm, Fkxmjp, Created, CAST(:u AS VARCHAR(50)), CAST(:syd AS VARCHAR(50)),"
                                          " symxbm, jbsj, jbbc FROM Fkmx WHERE fkZdh=:z"));
        // Each payment is copied with its amount negated. The void text becomes its code, under
        // the voiding operator and station. The copy keeps the original's Created, jbsj and jbbc.
        pay.bind(QStringLiteral(":code"), paymentText)
            .bind(QStringLiteral(":u"), m_operator)
            .bind(QStringLiteral(":syd"), m_station)
            .bind(QStringLiteral(":z"), z)
            .exec();
        // The number of payments reversed, zero for a bill with no payment rows.
        o.paymentsReversed = pay.rowsAffected();

        // Reached only when every step above has run, so a refused or failed void never reports
        // Ok.
        o.status = Outcome::Ok;
        o.message = msgVoided();
        o.voidText = billText;
        o.voidTime = now;
    });
    if (refused) {
        Outcome f;
        // A database error gives Failed and a business refusal gives Refused. The partly filled
        // outcome is dropped in favour of a fresh one.
        f.status = refused->byDatabase ? Outcome::Failed : Outcome::Refused;
        f.message = refused->message;
        return f;
    }

    // The log row only after the commit; a failing log does not undo the void.
    dbfailure::done("bill void log row", [&] {
        // Logs the same text that was stored on the bill.
        WriteLog(o.voidText, LogKind::Void);
    });
    return o;
}

ReprintResult reprint(TFdm& dm, Session& session, const QString& billNo)
{
    const QSqlDatabase& con = dm.ADOCon;
    // Read and let go of before the scratch table is made (SQLite drops no table under an open read).
    const std::optional<TFDMRep::ReceiptArgs> bill = receipts::ofBill(con, billNo);
    if (!bill)
        return ReprintResult::NoBill;
    // "*" stands for "no client" when the bill names none.
    session.CurrentPatient.ClientId = bill->ClientId.isEmpty() ? QStringLiteral("*") : bill->ClientId;

    const bool detail = dm.SettingsFile->readBool(cfg::Symx, false);
    const bool category = dm.SettingsFile->readBool(cfg::Syfl, false);
    // Exactly one of the detail and category settings must be on; both or neither, or no report
    // object, means nothing to print.
    if (detail == category || !FDMRep)
        return ReprintResult::NothingChosen;

    // The name comes from the session or is derived from the operator code. It is checked with
    // db::isSafeIdentifier because it is spliced into the DROP statement, and it is kept in the
    // session for later use.
    QString scratch = session.ScratchTable.trimmed();
    if (scratch.isEmpty())
        scratch = chargeline::scratchTableName(session.OperatorCode);
    if (!db::isSafeIdentifier(scratch))
        return ReprintResult::NotPrinted;
    session.ScratchTable = scratch;

    chargeline::settledToScratch(con, scratch, bill->BillNo);
    bool printed = false;
    // Whatever printing throws, the scratch table is dropped first and the exception is then
    // rethrown. A failed drop is only logged, so the original exception is the one that
    // propagates.
    try {
        printed = FDMRep->PrintReceipt(detail ? TFDMRep::ReceiptKind::Detail : TFDMRep::ReceiptKind::Category, *bill);
    } catch (...) {
        try {
            db::exec(con, QStringLiteral("DROP TABLE IF EXISTS %1").arg(scratch));
        } catch (const db::DbError& e) {
            dbfailure::log("reprint scratch table drop", e);
        }
        throw;
    }
    // The normal path drops the table through dbfailure::done, so a failed drop does not change
    // the print result.
    dbfailure::done("reprint scratch table drop", [&] {
        db::exec(con, QStringLiteral("DROP TABLE IF EXISTS %1").arg(scratch));
    });
    return printed ? ReprintResult::Printed : ReprintResult::NotPrinted;
}

} // namespace billvoid
