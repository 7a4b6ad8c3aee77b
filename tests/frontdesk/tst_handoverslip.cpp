// The handover slip's figures come from the bills as the checkout wrote them: real checkouts
// (a ratio rule, a member price, a count line, rounding) and the slip of the shift, before and
// after stamping, on both engines. The top-up figures count only cash taken.
#include "common/TestDb.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "model/ChargeLine.h"
#include "model/ChargeLines.h"
#include "frontdesk/Checkout.h"
#include "frontdesk/Handover.h"
#include "frontdesk/TopUps.h"
#include "platform/db/Sql.h"

#include <QTest>

using testdb::TestDatabase;

namespace {

// A client with discount level 0001 and C1 uses, and one with no level.
const QString kMember = QStringLiteral("0000000201");
const QString kPlain = QStringLiteral("0000000202");

// A chargeable item priced per use "次". counted is written to xmJC and is true only for C1, the
// item the member holds uses of.
void addItem(const QSqlDatabase& con, const QString& code, double price, bool counted = false)
{
    db::Sql(con, "INSERT INTO product(Proid,name,brife,Skinid,degree,xsj,xmkc,xmJC,Usesl) "
                 "VALUES(:a,:a2,'','0000SFXM','次',:p,:s,:jc,0)")
        .bind(":a", code).bind(":a2", code).bind(":p", price).bind(":s", false).bind(":jc", counted).exec();
}

void seed(const QSqlDatabase& con)
{
    db::Sql(con, "INSERT INTO zkfs(zkfsbm,zkfsmc,zkbl,djLb,Visible) VALUES('0001','金卡',1,'VIP',1)").exec();
    addItem(con, "S1", 20);
    addItem(con, "S2", 50);
    addItem(con, "S3", 10.35);
    addItem(con, "C1", 30, true);
    // S1 takes the ratio 0.85 ("折"), so 2 x 20 pays 34.00. S2 takes the member price 40 ("价"), so
    // its 50 list pays 40.00.
    db::Sql(con, "INSERT INTO zkmx(zklbbm,xmcode,xmbl,xmhyj,xmdzzt) VALUES('0001','S1',0.85,0,'折')").exec();
    db::Sql(con, "INSERT INTO zkmx(zklbbm,xmcode,xmbl,xmhyj,xmdzzt) VALUES('0001','S2',1,40,'价')").exec();
    // Both clients share a name; only kMember gets level 0001.
    for (const auto& [id, level] : {std::pair{kMember, "0001"}, std::pair{kPlain, ""}})
        db::Sql(con, "INSERT INTO Emp_jbzl(Empid,EmpCard,Empcode,Empname,Empdj,Empje,Empjf,EmpKJF) "
                     "VALUES(:k,:c,:c2,'张三',:l,0,0,:f)")
            .bind(":k", id).bind(":c", id).bind(":c2", id).bind(":l", QString::fromLatin1(level)).bind(":f", false).exec();
    // Five prepaid uses of C1 for the member, so the two C1 uses on bill 1 are billed nothing.
    db::Sql(con, "INSERT INTO Emp_JcXm(JcXmbm,JcXmmc,JcXmcm,Jckhid) VALUES('C1','C1',5,:k)").bind(":k", kMember).exec();
    // Whole yuan, rounded up.
    db::Sql(con, "INSERT INTO xtcs(code,Zmvalue,Zmvalue1) VALUES('JZYSJE','+','0')").exec();
}

// Adds one pending line through ChargeLines on the global session, first granting it all rights so
// no permission check refuses the line. A refused line fails the running test.
void addLine(TFdm& dm, const QString& client, const QString& item, const QString& qty, const QString& price,
             const QString& kind = chargeline::kNormal)
{
    NewChargeLine l;
    l.itemCode = item;
    l.quantity = qty;
    l.kind = kind;
    l.unitRatio = "1";
    l.saleUnit = "次";
    l.batchId = "-1";
    l.unitPrice = price;
    l.clientId = client;
    l.operatorCode = "001";
    Sess().Rights.grantAll();
    const ChargeLineResult r = ChargeLines(DeskContext(dm, Sess())).addLine(l);
    QVERIFY2(r.ok, qPrintable(r.message));
}

// The checkout's session: operator 001 with all rights, working in scratch table LS001.
Session session()
{
    Session s;
    s.Rights.grantAll();
    s.OperatorCode = "001";
    s.StationCode = "000";
    s.ScratchTable = "LS001";
    return s;
}

// "item: quantity discount paid" of the slip's item rows.
QStringList itemTexts(const QList<QVariantMap>& items)
{
    QStringList out;
    for (const QVariantMap& m : items)
        out << m.value("xmbm").toString() + ": " + m.value("sl").toString() + " " + m.value("yh").toString() + " "
                   + m.value("sf").toString();
    return out;
}

} // namespace

class TestHandoverSlip : public QObject {
    Q_OBJECT
private slots:
    void slipAgreesWithTheBills_data() { testdb::addEngineRows(); }
    void slipAgreesWithTheBills()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        // Bill 1 (level 0001): S1 2 x 20 at 0.85 = 34.00, S2 1 x 50 at the member price 40.00,
        // C1 2 uses (list 60, paid by the package): list 150.00, discount 76.00, due 74.00.
        addLine(t->fdm(), kMember, "S1", "2", "20");
        addLine(t->fdm(), kMember, "S2", "1", "50");
        addLine(t->fdm(), kMember, "C1", "2", "30", chargeline::kCount);
        // Bill 2 (no level): S3 10.35, rounded up to 11.00 (rounding -0.65).
        addLine(t->fdm(), kPlain, "S3", "1", "10.35");
        // Each client's bill is settled in cash for exactly its due amount.
        for (const auto& [client, cash] : {std::pair{kMember, "74"}, std::pair{kPlain, "11"}}) {
            Checkout co(t->fdm(), session());
            QVERIFY(co.open(client, "张三", QString()));
            CheckoutPayments p;
            p.cash = p.tendered = Money::fromString(cash);
            const Checkout::Outcome r = co.settle(p, false);
            QVERIFY2(r.ok(), qPrintable(r.message));
        }
        const auto sum = [&](const char* col) {
            return Money::fromVariant(db::scalar(con, QStringLiteral("SELECT SUM(%1) FROM Jzzd").arg(col))).toString();
        };
        // 150 listed on bill 1 plus 10.35 on bill 2, and 74 + 11 due; the rounding is stored as
        // -0.65.
        QCOMPARE(sum("xfje"), QStringLiteral("160.35"));
        QCOMPARE(sum("yhje"), QStringLiteral("76.00"));
        QCOMPARE(sum("mlje"), QStringLiteral("-0.65"));
        QCOMPARE(sum("ysje"), QStringLiteral("85.00"));

        const QDateTime start = handover::firstShiftStart();
        // Server time plus a minute, so every row just written falls inside a shift that reaches
        // back to the first shift start.
        const QDateTime end = t->fdm().ServerNow("yyyy-MM-dd HH:mm:ss").addSecs(60);
        const handover::ShiftTotals open = handover::openTotals(con, "001", start, end);
        const handover::Outcome o = handover::stampShift(t->fdm(), "001", start, end);
        QVERIFY(o.ok());
        const handover::ShiftTotals done = handover::totalsOf(con, o.id);
        // The preview and the stamped handover must both agree with the bill sums.
        for (const handover::ShiftTotals& s : {open, done}) {
            QCOMPARE(s.billTotal.toString(), sum("xfje"));
            QCOMPARE(s.billDiscount.toString(), sum("yhje"));
            QCOMPARE(s.billRounding.toString(), sum("mlje"));
            QCOMPARE(s.billDue.toString(), sum("ysje"));
            // Per item: list amount less the amount billed. The count line is billed nothing, so
            // its list amount 2 x 30 is its discount, as on the bill: 60 + 6 + 10 = 76.
            QCOMPARE(itemTexts(s.items), QStringList({"C1: 2 60.00 0.00", "S1: 2 6.00 34.00", "S2: 1 10.00 40.00",
                                                      "S3: 1 0.00 10.35"}));
            Money paid, discount;
            for (const QVariantMap& m : s.items) {
                paid += Money::fromString(m.value("sf").toString());
                discount += Money::fromString(m.value("yh").toString());
            }
            // The items' paid amounts add up to 84.35, which is the 85.00 due plus the -0.65
            // rounding.
            QCOMPARE(paid, s.billDue + s.billRounding);
            QCOMPARE(discount, s.billDiscount);
            QCOMPARE(s.payments.size(), 1);
            // Everything was paid in cash, so there is one method and it totals the due amount.
            QCOMPARE(s.payments[0].value("ss").toString(), sum("ysje"));
        }
    }

    // 充值实收 is cash taken; 充值优惠 the bonus of prepaid top-ups. Money moved from the card into
    // a count package is no cash, and a count top-up credits uses, not money.
    void topUpsCountCashOnly_data() { testdb::addEngineRows(); }
    void topUpsCountCashOnly()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        const Session s = session();
        struct Step {
            const char* what;
            const char* method;    // empty: a prepaid top-up
            const char* received;
            const char* credited;  // prepaid: money; count: uses
            const char* cash;
            const char* bonus;
        };
        // cash and bonus are running totals after each step. The card-paid count top-up adds
        // nothing, and the cash one adds 30.
        const Step steps[] = {
            {"prepaid 100 taken, 150 credited", "", "100", "150", "100.00", "50.00"},
            {"40 uses for 120.01 from the card", "储值卡", "120.01", "40", "100.00", "50.00"},
            {"5 uses for 30 in cash", "现金", "30", "5", "130.00", "50.00"},
        };
        const QDateTime start = handover::firstShiftStart();
        for (const Step& st : steps) {
            topups::Result r;
            // An empty method string selects the prepaid path.
            if (!*st.method) {
                topups::PrepaidInput in;
                in.clientId = kMember;
                in.receivedText = st.received;
                in.creditedText = st.credited;
                r = topups::savePrepaid(t->fdm(), s, in);
            } else {
                topups::CountInput in;
                in.clientId = kMember;
                in.itemCode = "C1";
                in.itemName = "C1";
                in.receivedText = st.received;
                in.usesText = st.credited;
                in.method = QString::fromUtf8(st.method);
                r = topups::saveCount(t->fdm(), s, in);
            }
            QVERIFY2(r.ok, qPrintable(r.message));
            // Recomputed on every step so the newest top-up falls inside the window.
            const QDateTime end = t->fdm().ServerNow("yyyy-MM-dd HH:mm:ss").addSecs(60);
            const handover::ShiftTotals open = handover::openTotals(con, "001", start, end);
            QCOMPARE(open.topUpReceived.toString(), QString::fromLatin1(st.cash));
            QCOMPARE(open.topUpBonus.toString(), QString::fromLatin1(st.bonus));
        }
        // The card paid 120.01 of the 150 credited.
        QCOMPARE(Money::fromVariant(db::scalar(con, "SELECT Empje FROM Emp_jbzl WHERE Empid=:k", {{":k", kMember}})).toString(),
                 QStringLiteral("29.99"));
        const QDateTime end = t->fdm().ServerNow("yyyy-MM-dd HH:mm:ss").addSecs(60);
        const handover::Outcome o = handover::stampShift(t->fdm(), "001", start, end);
        QVERIFY(o.ok());
        // All three top-up rows are stamped, although the one paid from the card adds no cash.
        QCOMPARE(o.topUps, 3);
        const handover::ShiftTotals done = handover::totalsOf(con, o.id);
        // 100 from the prepaid top-up and 30 from the cash count top-up; the bonus comes from the
        // prepaid top-up alone.
        QCOMPARE(done.topUpReceived.toString(), QStringLiteral("130.00"));
        QCOMPARE(done.topUpBonus.toString(), QStringLiteral("50.00"));
    }
};

QTEST_MAIN(TestHandoverSlip)
#include "tst_handoverslip.moc"
