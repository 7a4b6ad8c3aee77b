// The rules where money moves check the operator's rights themselves, refuse amounts beyond what
// the columns hold, and give every operator code a scratch table the database takes.

#include "clients/Records.h"
#include "clients/Vaccinations.h"
#include "common/ShownLines.h"
#include "common/TestDb.h"
#include "core/Pdm.h"
#include "core/RightNames.h"
#include "core/Session.h"
#include "frontdesk/BillVoid.h"
#include "frontdesk/Grooming.h"
#include "frontdesk/Stays.h"
#include "model/ChargeLine.h"
#include "model/ChargeLines.h"
#include "frontdesk/Checkout.h"
#include "frontdesk/TopUps.h"
#include "platform/db/ScratchName.h"
#include "platform/db/Sql.h"

#include <QSet>
#include <QTest>

#include <functional>

using testdb::TestDatabase;

namespace {

// The client that every seeded line, top-up and checkout in these tests belongs to. The same id is
// also written literally in the query that counts the four writers' lines, so changing it here
// means changing that query too.
const QString kClient = QStringLiteral("0000000401");

// Seeds one item S1 priced 10.01, with its two flags bound false and true, and one client with
// card K401, a balance of 100 and 50 points. The points check later starts from that 50: after the
// -5 redemption it expects 45.
void seed(const QSqlDatabase& con)
{
    db::Sql(con, "INSERT INTO product(Proid,name,brife,Skinid,degree,xsj,xmkc,xmJC,Usesl)"
                 " VALUES('S1','挂号','','0000SFXM','次',10.01,:f,:t,0)")
        .bind(":f", false).bind(":t", true).exec();
    db::Sql(con, "INSERT INTO Emp_jbzl(Empid,EmpCard,Empname,Empje,Empjf,EmpKJF) VALUES(:k,'K401','王五',100,50,:f)")
        .bind(":k", kClient).bind(":f", false).exec();
}

// Builds a session on station "000" whose scratch table name comes from the operator code. Rights
// are granted only when allRights is set. The refusal checks rely on a default session's rights
// being refused by every rule they call.
Session sessionFor(const QString& operatorCode, bool allRights)
{
    Session s;
    s.OperatorCode = operatorCode;
    s.StationCode = "000";
    s.ScratchTable = db::scratchTableName(operatorCode);
    if (allRights)
        s.Rights.grantAll();
    return s;
}

// A pending line for one unit of S1 at ratio 1, with no batch ("-1"), for kClient. Quantity and
// price are passed as text, so the amount tests can hand over strings that are too large or too
// fine for the columns.
NewChargeLine line(const QString& qty, const QString& price)
{
    NewChargeLine l;
    l.itemCode = "S1";
    l.quantity = qty;
    l.kind = chargeline::kNormal;
    l.unitRatio = "1";
    l.baseUnit = l.saleUnit = QStringLiteral("次");
    l.batchId = "-1";
    l.unitPrice = price;
    l.clientId = kClient;
    l.clientName = QStringLiteral("王五");
    l.operatorCode = "001";
    return l;
}

// Returns the query's single value as a double, so even COUNT(*) results are compared against 1.0,
// 2.0 and so on.
double num(const QSqlDatabase& con, const QString& sql)
{
    return db::scalar(con, sql).toDouble();
}

// Settles everything the client has pending in cash; the bill number or empty.
QString settle(TFdm& dm, const Session& s)
{
    // open() loads what the client has pending. A failure to open leads to the empty string, the
    // same result as a refused settle.
    Checkout co(dm, s);
    if (!co.open(kClient, QStringLiteral("王五"), QString()))
        return QString();
    CheckoutPayments p;
    // Cash and tendered are both set to exactly the amount due, so the payment neither falls short
    // nor gives change.
    p.cash = p.tendered = co.totals().due;
    const Checkout::Outcome o = co.settle(p, false);
    return o.ok() ? o.billNo : QString();
}

} // namespace

class TestDeskRules : public QObject {
    Q_OBJECT
private slots:
    // Each rule run for an operator without any right is refused with nothing written; the same
    // call for an operator holding the rights goes through.
    void rulesCheckTheOperatorsRight_data() { testdb::addEngineRows(); }
    void rulesCheckTheOperatorsRight()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        TFdm& dm = t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        const Session none = sessionFor("001", false);
        const Session all = sessionFor("001", true);

        // The context uses the global Sess(), while the rights come from `none`. The refusal
        // therefore comes from the rights handed to ChargeLines, and the zero count that follows
        // shows nothing was written.
        ChargeLineResult added = ChargeLines(DeskContext(dm, Sess()), none.Rights).addLine(line("1", "10.01"));
        QCOMPARE(added.message, rights::kMsgNoRight);
        QCOMPARE(num(con, "SELECT COUNT(*) FROM Tlbxf"), 0.0);
        added = ChargeLines(DeskContext(dm, Sess()), all.Rights).addLine(line("1", "10.01"));
        QVERIFY2(added.ok, qPrintable(added.message));
        ShownLine shown;
        // The line is fetched as the screen shows it, using a rights-holding ChargeLines. This
        // lets deleteLine get the real row, so its refusal can only come from the missing right.
        QVERIFY(testlines::shown(ChargeLines(DeskContext(dm, Sess()), all.Rights), kClient, added.pkid, &shown));
        QCOMPARE(ChargeLines(DeskContext(dm, Sess()), none.Rights).deleteLine(shown).message, rights::kMsgNoRight);
        QCOMPARE(num(con, "SELECT COUNT(*) FROM Tlbxf"), 1.0);

        // A checkout without rights returns no bill number, writes no Jzzd row and leaves the one
        // pending line where it is.
        QVERIFY(settle(dm, none).isEmpty());
        QCOMPARE(num(con, "SELECT COUNT(*) FROM Jzzd"), 0.0);
        QCOMPARE(num(con, "SELECT COUNT(*) FROM Tlbxf"), 1.0);
        const QString bill = settle(dm, all);
        QVERIFY(!bill.isEmpty());

        // The voiding checks use the bill settled just above. The refused void must leave it
        // unvoided before the operator with rights voids it.
        const billvoid::BillVoid::Outcome refusedVoid = billvoid::BillVoid(dm, none).voidBill(bill);
        QCOMPARE(refusedVoid.message, rights::kMsgNoRight);
        QVERIFY(!billvoid::BillVoid(dm, all).isVoided(bill));
        QVERIFY(billvoid::BillVoid(dm, all).voidBill(bill).ok());

        // Three top-up kinds: prepaid (10 received, 10 credited), a count package of S1 paid in
        // cash, and a 5-point redemption on card K401.
        topups::PrepaidInput prepaid{kClient, "10", "10", QString()};
        topups::CountInput count{kClient, "S1", QStringLiteral("挂号"), "30", "3", QStringLiteral("现金"), QString()};
        topups::PointsInput points{"K401", kClient, "-5", QStringLiteral("兑换")};
        // Each save is wrapped as a function of the session, so the same three inputs run once
        // refused and once allowed.
        const QList<std::function<topups::Result(const Session&)>> saves{
            [&](const Session& s) { return topups::savePrepaid(dm, s, prepaid); },
            [&](const Session& s) { return topups::saveCount(dm, s, count); },
            [&](const Session& s) { return topups::savePoints(dm, s, points); },
        };
        for (const auto& save : saves)
            QCOMPARE(save(none).message, rights::kMsgNoRight);
        // After the three refusals there are no EMP_Cz rows, no package rows, and the points are
        // still at the seeded 50.
        QCOMPARE(num(con, "SELECT COUNT(*) FROM EMP_Cz"), 0.0);
        QCOMPARE(num(con, "SELECT COUNT(*) FROM Emp_JcXm"), 0.0);
        QCOMPARE(num(con, "SELECT Empjf FROM Emp_jbzl"), 50.0);
        for (const auto& save : saves) {
            const topups::Result r = save(all);
            QVERIFY2(r.ok, qPrintable(r.message));
        }
        // Allowed saves leave two EMP_Cz rows, and the points go from 50 to 50 - 5 = 45.
        QCOMPARE(num(con, "SELECT COUNT(*) FROM EMP_Cz"), 2.0);
        QCOMPARE(num(con, "SELECT Empjf FROM Emp_jbzl"), 45.0);
    }

    // The record, vaccination, stay and grooming windows give no right of their own to their
    // saves: an operator without "添加药品" (which gates only the pricing screen's 添加) saves a
    // record with a service line, a vaccination, a stay and a grooming job, each with its
    // pending line.
    void writersBeyondThePricingScreenNeedNoLineRight_data() { testdb::addEngineRows(); }
    void writersBeyondThePricingScreenNeedNoLineRight()
    {
        QUVELA_TEST_DB(t);
        TFdm& dm = t->fdm();
        Fdm = &dm;
        const QSqlDatabase con = t->con();
        seed(con);
        Session doctor = sessionFor("001", true);
        // Every right except kAddLine. Sess() is also set to this session, so writers that take no
        // session see the same rights.
        doctor.Rights.set(rights::kAddLine, false);
        Sess() = doctor;
        // This confirms the pricing screen's add is refused for this session, so the four
        // successes below cannot come from that right.
        QCOMPARE(ChargeLines(DeskContext(dm, doctor)).addLine(line("1", "10.01")).message, rights::kMsgNoRight);

        records::RecordDraft record;
        record.clientId = kClient;
        record.clientName = QStringLiteral("王五");
        record.operatorCode = "001";
        record.storeCode = "000";
        record.onsetDate = QDate::currentDate();
        record.prescribedAt = QDateTime::currentDateTime();
        records::PrescriptionLine rx;
        rx.order = 1;
        rx.code = rx.name = "S1";
        rx.quantity = "1";
        rx.price = "10.01";
        record.lines << rx;
        vaccines::Draft vaccination;
        vaccination.itemCode = "S1";
        vaccination.quantity = "1";
        vaccination.clientId = kClient;
        vaccination.ownerName = QStringLiteral("王五");
        vaccination.operatorCode = "001";
        grooming::JobInput job;
        job.itemCode = "S1";
        job.quantity = "1";
        job.clientId = kClient;
        job.ownerName = QStringLiteral("王五");
        job.operatorCode = "001";
        stays::FeeStandard standard;
        standard.name = QStringLiteral("普通");
        standard.price = "30";
        standard.itemCode = "S1";
        standard.itemName = QStringLiteral("挂号");
        // The fee standard is saved first, because the stay refers to it only by its name "普通".
        QVERIFY(stays::saveStandard(dm, stays::Kind::Stay, standard, true, "001").ok);
        stays::StayInput stay;
        stay.number = "ZY1";
        stay.clientId = kClient;
        stay.standard = standard.name;
        stay.operatorCode = "001";
        stay.start = stay.leave = QDate::currentDate();
        // Each writer yields its refusal message, and an empty message means it saved.
        const QList<std::function<QString()>> writers{
            [&] { return records::RecordStore(dm).saveNew(record).message; },
            [&] { return vaccines::VaccinationStore(DeskContext(dm, doctor)).save(vaccination).message; },
            [&] { return grooming::saveJob(dm, job).message; },
            [&] { return stays::saveStay(dm, stays::Kind::Stay, stay, true).message; },
        };
        for (const auto& write : writers) {
            const QString refusal = write();
            QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
        }
        // Each of the four writers leaves one pending line for kClient under operator 001, giving
        // 4 in all.
        QCOMPARE(num(con, "SELECT COUNT(*) FROM Tlbxf WHERE khbh='0000000401' AND Users='001'"), 4.0);
        // Among the S1 lines, exactly one carries a Cfid; the other three writers leave it NULL.
        QCOMPARE(num(con, "SELECT COUNT(*) FROM Tlbxf WHERE Cfid IS NOT NULL AND xmbm='S1'"), 1.0);
    }

    // An amount beyond 9,999,999,999,999.99 is refused, never booked as zero.
    void absurdAmountsAreRefused_data() { testdb::addEngineRows(); }
    void absurdAmountsAreRefused()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        seed(con);
        // A single ChargeLines holding all rights, so every refusal below comes from the quantity
        // or amount checks.
        ChargeLines cl(DeskContext(t->fdm(), Sess()), sessionFor("001", true).Rights);
        // A quantity that is no number the columns hold is a bad quantity; a quantity and a
        // price each fine whose amount passes the limit is a bad amount.
        const struct {
            // Each case gives the text inputs, whether the line is accepted, the amount expected
            // back as text, and the refusal message if it is rejected.
            const char* qty;
            const char* price;
            bool ok;
            const char* amount;
            QString refusal;
        } cases[] = {
            {"100000000000000000000", "10.01", false, "", ChargeLines::msgBadQuantity()},
            {"1000000000000", "10.01", false, "", ChargeLines::msgBadAmount()},
            {"10", "1000000000000", false, "", ChargeLines::msgBadAmount()},
            {"999000000000", "10.01", true, "9999990000000.00", QString()},
            {"3", "10.01", true, "30.03", QString()},
            {"0.000001", "10.01", false, "", ChargeLines::msgBadQuantity()},
            {"0.000004", "10.01", false, "", ChargeLines::msgBadQuantity()},
        };
        for (const auto& c : cases) {
            const ChargeLineResult r = cl.addLine(line(c.qty, c.price));
            QVERIFY2(r.ok == c.ok, c.qty);
            if (!c.ok) {
                QCOMPARE(r.message, c.refusal);
                continue;
            }
            // The stored amount is read back through Money and compared as text, so it must come
            // back as exactly "30.03", not a nearby float.
            QCOMPARE(Money::fromVariant(db::scalar(con, "SELECT xfje FROM Tlbxf WHERE Pkid=:p", {{":p", r.pkid}}))
                         .toString(),
                     QString::fromLatin1(c.amount));
        }
        // Only the two accepted cases wrote rows.
        QCOMPARE(num(con, "SELECT COUNT(*) FROM Tlbxf"), 2.0);
    }

    // Lines each within the limit can sum past it: such a bill is refused, never booked; an
    // amount read back beyond the limit is an error, never 0.00.
    void billPastTheLimitIsRefused_data() { testdb::addEngineRows(); }
    void billPastTheLimitIsRefused()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        const Session s = sessionFor("001", true);
        // Each of the two lines is 9,999,990,000,000.00 and passes on its own. Together they make
        // 19,999,980,000,000.00, which is past the limit.
        for (int i = 0; i < 2; ++i)
            QVERIFY(ChargeLines(DeskContext(t->fdm(), s)).addLine(line("999000000000", "10.01")).ok);
        Checkout co(t->fdm(), s);
        QVERIFY(co.open(kClient, QStringLiteral("王五"), QString()));
        CheckoutPayments p;
        p.cash = p.tendered = co.totals().due;
        const Checkout::Outcome o = co.settle(p, false);
        // The settle is refused with the too-large message. No bill is written and both lines stay
        // pending.
        QCOMPARE(o.message, Checkout::msgAmountTooLarge());
        QCOMPARE(num(con, "SELECT COUNT(*) FROM Jzzd"), 0.0);
        QCOMPARE(num(con, "SELECT COUNT(*) FROM Tlbxf"), 2.0);

        // A line amount that no longer reads as an amount stops the checkout with the reason.
        db::exec(con, "DELETE FROM Tlbxf WHERE Pkid IN (SELECT MIN(Pkid) FROM Tlbxf)");
        // The stored amount is set past the limit. Reading it as money must throw db::DbError
        // rather than yield 0.00.
        db::exec(con, "UPDATE Tlbxf SET xfje=70959259250625.63");
        db::Sql q(con, "SELECT xfje FROM Tlbxf");
        q.exec();
        QVERIFY(q.next());
        QVERIFY_THROWS_EXCEPTION(db::DbError, q.money("xfje"));
        QString error;
        // Reopening the same Checkout now fails, and the error begins with the open-failed text
        // followed by the reason.
        QVERIFY(!co.open(kClient, QStringLiteral("王五"), QString(), &error));
        QVERIFY2(error.startsWith(Checkout::msgOpenFailed()), qPrintable(error));
        QCOMPARE(num(con, "SELECT COUNT(*) FROM Jzzd"), 0.0);
    }

    // Any operator code gives a plain table name, one per code; a plain code keeps "LS" + code.
    void scratchNamesFromAnyCode()
    {
        // Plain, hyphenated, Chinese, spaced and 20-letter codes. The two Chinese codes differ
        // only in their last digit.
        const QStringList codes{"001", "A-01", QStringLiteral("收银1"), QStringLiteral("收银2"), "a b",
                                "ABCDEFGHIJKLMNOPQRST"};
        QSet<QString> names;
        for (const QString& c : codes) {
            const QString n = db::scratchTableName(c);
            // Every name must pass isSafeIdentifier and be at most 30 characters long.
            QVERIFY2(db::isSafeIdentifier(n) && n.size() <= 30, qPrintable(n));
            names << n;
        }
        // A set size equal to the code count means no two codes share a scratch table.
        QCOMPARE(names.size(), codes.size());
        QCOMPARE(db::scratchTableName("001"), QStringLiteral("LS001"));
        // A code that is only spaces yields an empty name.
        QVERIFY(db::scratchTableName("  ").isEmpty());
    }

    // An operator whose code holds a hyphen or Chinese checks out like any other.
    void operatorWithAnyCodeChecksOut_data() { testdb::addEngineRows(); }
    void operatorWithAnyCodeChecksOut()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        for (const QString& op : {QStringLiteral("A-01"), QStringLiteral("收银1")}) {
            const Session s = sessionFor(op, true);
            // The line is added with the global context. The settle then runs under the session
            // whose scratch table comes from the unusual code.
            QVERIFY(ChargeLines(DeskContext(t->fdm(), Sess()), s.Rights).addLine(line("1", "10.01")).ok);
            QVERIFY2(!settle(t->fdm(), s).isEmpty(), qPrintable(op));
        }
        // One bill per operator, 2 in all.
        QCOMPARE(num(con, "SELECT COUNT(*) FROM Jzzd"), 2.0);
    }
};

QTEST_GUILESS_MAIN(TestDeskRules)
#include "tst_deskrules.moc"
