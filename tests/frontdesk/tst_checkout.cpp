/*
 * Tests the front-desk checkout against a seeded test database on each database engine. Pending
 * charge lines are added through ChargeLines, and a Checkout is opened for one client. Opening
 * copies that client's lines into the session's scratch table LS001 and prices them by the
 * client's level rules. settle then writes the bill (Jzzd), its payments (Fkmx), the moved lines
 * (lbxf), package-use debits, points (jfmx) and overdraft log rows (xtrz). The helpers seed a
 * level, items, two clients and a count package, build payments, and snapshot every table a
 * settlement touches, so a failed settlement can be compared with the state before it. Each test
 * points the global Fdm at its database before seeding, and init resets the global Sess() before
 * every test.
 */
#include "common/TestDb.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "model/ChargeLine.h"
#include "model/ChargeLines.h"
#include "frontdesk/Checkout.h"
#include "frontdesk/CheckoutReceipt.h"
#include "frontdesk/Psfjz.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using testdb::TestDatabase;

// Called only by checkoutWindow, which then checks that an opener exists for each of four window
// names.
void RegisterOpeners_checkout();

namespace {

// The seeded client: level 0001, 100.00 on the card, earns points, and holds 5 uses of C1.
// snapshot hard-codes this same id.
const QString kClient = QStringLiteral("0000000201");
// A second client of the same level with a zero balance; tests clear its level or its points flag
// where they need that.
const QString kOther = QStringLiteral("0000000202");

// Every item goes into category 0000SFXM, sold per "次", with xmkc false. The counted flag is
// stored in xmJC and is true only for C1 in seed.
void addItem(const QSqlDatabase& con, const QString& code, const QString& name, double price, bool counted = false)
{
    db::Sql(con, "INSERT INTO product(Proid,name,brife,Skinid,degree,xsj,xmkc,xmJC,Usesl) "
                 "VALUES(:a,:b,'',:k,'次',:p,:s,:jc,0)")
        .bind(":a", code).bind(":b", name).bind(":k", "0000SFXM").bind(":p", price).bind(":s", false).bind(":jc", counted)
        .exec();
}

// The rule belongs to level 0001. As the tests show, kind "折" multiplies the list price by the
// ratio (S1 20 → 17 at 0.85) and kind "价" replaces it with the member price (S2 50 → 40).
void addRule(const QSqlDatabase& con, const QString& item, const QString& kind, double ratio, double price)
{
    db::Sql(con, "INSERT INTO zkmx(zklbbm,xmcode,xmbl,xmhyj,xmdzzt) VALUES('0001',:i,:b,:p,:k)")
        .bind(":i", item).bind(":b", ratio).bind(":p", price).bind(":k", kind).exec();
}

// Level "0001" with a ratio rule on S1 (0.85), a member price on S2 (40) and a ratio rule on
// the counted item C1 (0.5, which its count lines must ignore); S3 has no rule. Two clients of
// the level, the first with 100.00 on the card, earning points, and 5 uses of C1.
void seed(const QSqlDatabase& con)
{
    // The level itself, with ratio 1; both clients point at it through Empdj.
    db::Sql(con, "INSERT INTO zkfs(zkfsbm,zkfsmc,zkbl,djLb,Visible) VALUES('0001','金卡',1,'VIP',1)").exec();
    addItem(con, "S1", "洗牙", 20);
    addItem(con, "S2", "体检", 50);
    addItem(con, "S3", "挂号", 10.35);
    addItem(con, "C1", "洗澡", 30, true);
    // S9's 250 exceeds kClient's 100.00 balance, so tests that need a card overdraft or a large
    // amount due use it.
    addItem(con, "S9", "大额项目", 250);
    addRule(con, "S1", "折", 0.85, 0);
    addRule(con, "S2", "价", 1, 40);
    addRule(con, "C1", "折", 0.5, 0);
    // EmpKJF true lets the client earn points; the balance of 100 is what the overdraft checks
    // compare against.
    db::Sql(con, "INSERT INTO Emp_jbzl(Empid,EmpCard,Empcode,Empname,Empdj,Empje,Empjf,EmpKJF) "
                 "VALUES(:k,'K201','201','张三','0001',100,0,:t)")
        .bind(":k", kClient).bind(":t", true).exec();
    db::Sql(con, "INSERT INTO Emp_jbzl(Empid,EmpCard,Empcode,Empname,Empdj,Empje,Empjf,EmpKJF) "
                 "VALUES(:k,'K202','202','李四','0001',0,0,:t)")
        .bind(":k", kOther).bind(":t", true).exec();
    // Five uses of C1. Settlements debit JcXmcm by the billed count quantity, for example 5 − 2 =
    // 3.
    db::Sql(con, "INSERT INTO Emp_JcXm(JcXmbm,JcXmmc,JcXmcm,Jckhid) VALUES('C1','洗澡',5,:k)").bind(":k", kClient).exec();
}

// Builds a line with unit ratio 1, base quantity equal to the quantity, and batch "-1", then adds
// it through ChargeLines with the global Sess(). It returns the new Pkid, or an empty string after
// a warning when the add fails, which callers can check. The operator is always 001 and the client
// name always "张三"; tests that need other values update Tlbxf afterwards.
QString addLine(TFdm& dm, const QString& client, const QString& item, const QString& qty, const QString& price,
                const QString& kind = chargeline::kNormal)
{
    NewChargeLine l;
    l.itemCode = item;
    l.quantity = qty;
    l.kind = kind;
    l.unitRatio = "1";
    l.baseQuantity = qty;
    l.baseUnit = "次";
    l.saleUnit = "次";
    l.batchId = "-1";
    l.unitPrice = price;
    l.clientId = client;
    l.clientName = "张三";
    l.doctorCode = "Y01";
    l.operatorCode = "001";
    const ChargeLineResult r = ChargeLines(DeskContext(dm, Sess())).addLine(l);
    if (!r.ok)
        qWarning("addLine: %s", qPrintable(r.message));
    return r.pkid;
}

// All rights, operator 001, scratch table LS001, and points off, so only tests that switch them on
// book points. The station code becomes syd in Fkmx and jfsyd in jfmx, for example "000".
Session session(const QString& station = "000")
{
    Session s;
    s.Rights.grantAll();
    s.OperatorCode = "001";
    s.StationCode = station;
    s.ScratchTable = "LS001";
    s.PointsOn = false;
    s.PointsRate = 0;
    return s;
}

// A payment method that is no system default, in use ("启用") or not.
void addMethod(const QSqlDatabase& con, const char* code, const char* name, int order, const char* state)
{
    // Status and xtmr are both false. The state text decides whether checkout::methodSlots lists
    // the method: "启用" is listed, "禁用" is not, and fkfspl gives its order.
    db::Sql(con, "INSERT INTO Fkfs(FKbm,Fkfsmc,fkfspl,Status,Fkfsqy,xtmr) VALUES(:c,:n,:o,:f,:s,:f2)")
        .bind(":c", code).bind(":n", name).bind(":o", order).bind(":f", false).bind(":s", state).bind(":f2", false).exec();
}

// Writes the JZYSJE parameter, with the mode ("+", "-", "45") in Zmvalue and the precision ("0"
// for yuan, "0.0" for jiao, "0.00" for none) in Zmvalue1. Without this row the amount due is not
// rounded.
void setRounding(const QSqlDatabase& con, const QString& precision, const QString& mode)
{
    db::Sql(con, "INSERT INTO xtcs(code,Zmvalue,Zmvalue1) VALUES('JZYSJE',:m,:p)").bind(":m", mode).bind(":p", precision).exec();
}

QString text(const QSqlDatabase& con, const QString& sql, const QVariantMap& p = {})
{
    // Trimmed, so values read back from fixed-width columns compare equal to plain literals.
    return db::scalar(con, sql, p).toString().trimmed();
}

Money money(const QSqlDatabase& con, const QString& sql, const QVariantMap& p = {})
{
    // Reads a single amount so it can be compared in its two-decimal text form.
    return Money::fromVariant(db::scalar(con, sql, p));
}

int count(const QSqlDatabase& con, const QString& sql, const QVariantMap& p = {})
{
    return db::scalar(con, sql, p).toInt();
}

// Sets the card, the first configured method slot, the cash and the tendered amount from text. The
// other method slots keep their default values, and tests set them directly when they need to.
CheckoutPayments pay(const QString& card, const QString& cash, const QString& tendered, const QString& method1 = "0")
{
    CheckoutPayments p;
    p.card = Money::fromString(card);
    p.methods[0] = Money::fromString(method1);
    p.cash = Money::fromString(cash);
    p.tendered = Money::fromString(tendered);
    return p;
}

// Everything a settlement touches, to compare before and after a failed one.
QStringList snapshot(const QSqlDatabase& con)
{
    // Every value, counts included, goes through Money, so the list compares as uniform texts. Any
    // row or balance a failed settlement wrote would show up as a difference.
    QStringList s;
    for (const char* sql : {"SELECT Empje FROM Emp_jbzl WHERE Empid='0000000201'",
                            "SELECT Empjf FROM Emp_jbzl WHERE Empid='0000000201'",
                            "SELECT JcXmcm FROM Emp_JcXm WHERE Jckhid='0000000201'",
                            "SELECT COUNT(*) FROM Tlbxf", "SELECT COUNT(*) FROM lbxf", "SELECT COUNT(*) FROM Jzzd",
                            "SELECT COUNT(*) FROM Fkmx", "SELECT COUNT(*) FROM jfmx", "SELECT COUNT(*) FROM TLbxf_Temp",
                            "SELECT COUNT(*) FROM xtrz"})
        s << Money::fromVariant(db::scalar(con, QString::fromLatin1(sql))).toString();
    return s;
}

} // namespace

class TestCheckout : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function. Settings a test puts into the global session, such as
    // PointsOn or CurrentPatient, therefore do not carry over into the next test.
    void init()
    {
        Sess() = session();
    }

    // The rounding modes on the awkward values, exactly in cents.
    void rounding_data()
    {
        // due is the rounded amount, shown is its display text, and roundingAmount is the original
        // amount minus due, which is negative when rounding went up.
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("precision");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("roundingAmount");
        QTest::newRow("12.35 half up to jiao") << "12.35" << "0.0" << "45" << "12.40" << "12.4" << "-0.05";
        // "+" always rounds away from zero: 12.34 → 12.40, and 12.34 − 12.40 = −0.06.
        QTest::newRow("12.34 up to jiao") << "12.34" << "0.0" << "+" << "12.40" << "12.4" << "-0.06";
        QTest::newRow("12.34 cut to jiao") << "12.34" << "0.0" << "-" << "12.30" << "12.3" << "0.04";
        QTest::newRow("12.34 half up to jiao") << "12.34" << "0.0" << "45" << "12.30" << "12.3" << "0.04";
        // Nothing is rounded off, so the text keeps both decimals ("12.30") instead of the
        // shortened form "12.4" seen on the rows that did round.
        QTest::newRow("12.30 up stays") << "12.30" << "0.0" << "+" << "12.30" << "12.30" << "0.00";
        QTest::newRow("12.04 up to yuan") << "12.04" << "0" << "+" << "13.00" << "13" << "-0.96";
        QTest::newRow("12.04 cut to yuan") << "12.04" << "0" << "-" << "12.00" << "12" << "0.04";
        QTest::newRow("12.96 cut to yuan") << "12.96" << "0" << "-" << "12.00" << "12" << "0.96";
        QTest::newRow("12.96 half up to yuan") << "12.96" << "0" << "45" << "13.00" << "13" << "-0.04";
        QTest::newRow("12.50 half up to yuan") << "12.50" << "0" << "45" << "13.00" << "13" << "-0.50";
        QTest::newRow("12.00 up stays") << "12.00" << "0" << "+" << "12.00" << "12.00" << "0.00";
        QTest::newRow("no rounding") << "12.34" << "0.00" << "+" << "12.34" << "12.34" << "0.00";
        // "0.5" is none of the known precisions, so the amount stays as it is and a warning naming
        // JZYSJE is expected.
        QTest::newRow("unknown precision") << "12.34" << "0.5" << "-" << "12.34" << "12.34" << "0.00";
        QTest::newRow("unknown way rounds half up") << "12.35" << "0.0" << "5" << "12.40" << "12.4" << "-0.05";
        // An empty mode falls back to half up without any warning, because the row's tag does not
        // start with "unknown".
        QTest::newRow("no way chosen rounds half up") << "12.96" << "0" << "" << "13.00" << "13" << "-0.04";
        // The size is rounded and the sign kept: −12.34 goes up to −12.40, giving a rounding
        // amount of −12.34 − (−12.40) = 0.06.
        QTest::newRow("negative rounds by size") << "-12.34" << "0.0" << "+" << "-12.40" << "-12.4" << "0.06";
    }
    void rounding()
    {
        QFETCH(QString, amount);
        QFETCH(QString, precision);
        QFETCH(QString, mode);
        QFETCH(QString, due);
        QFETCH(QString, shown);
        QFETCH(QString, roundingAmount);
        const Money a = Money::fromString(amount);
        // The stored texts are read as the till reads them; one that no choice has is reported.
        if (QByteArray(QTest::currentDataTag()).startsWith("unknown"))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("JZYSJE")));
        const checkout::Rounded r = checkout::roundDue(a, sysparams::roundingOf(mode, precision));
        QCOMPARE(r.amount.toString(), due);
        QCOMPARE(r.text, shown);
        QCOMPARE((a - r.amount).toString(), roundingAmount);
    }

    // Points: the amount due over the money per point, truncated; nothing when off.
    void pointsRule()
    {
        // 250 / 100 = 2.5, truncated to 2; 299.99 also gives 2; 99.99 gives 0; points off gives 0,
        // and a rate of 0 gives 0.
        QCOMPARE(checkout::pointsFor(Money::fromString("250"), true, 100), 2);
        QCOMPARE(checkout::pointsFor(Money::fromString("299.99"), true, 100), 2);
        QCOMPARE(checkout::pointsFor(Money::fromString("99.99"), true, 100), 0);
        QCOMPARE(checkout::pointsFor(Money::fromString("250"), false, 100), 0);
        QCOMPARE(checkout::pointsFor(Money::fromString("250"), true, 0), 0);
    }

    // Level rules price the scratch copy ("折", "价", none); count lines keep their price and are
    // paid by uses; the totals, the rounded amount due and a settlement that writes everything.
    void levelPricingAndSettlement_data() { testdb::addEngineRows(); }
    void levelPricingAndSettlement()
    {
        QUVELA_TEST_DB(t);
        // Checkout and ChargeLines are given the data module explicitly, but the global Fdm must
        // also point at this test's database before seeding.
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        // Round up to whole yuan, so the 84.35 due becomes 85.00.
        setRounding(con, "0", "+");
        // List amounts: S1 2 × 20 = 40, S2 50, S3 10.35, and the count line C1 2 × 30 = 60.
        const QString s1 = addLine(t->fdm(), kClient, "S1", "2", "20");
        const QString s2 = addLine(t->fdm(), kClient, "S2", "1", "50");
        const QString s3 = addLine(t->fdm(), kClient, "S3", "1", "10.35");
        const QString c1 = addLine(t->fdm(), kClient, "C1", "2", "30", chargeline::kCount);
        QVERIFY(!c1.isEmpty());

        // Opening copies the four pending lines into LS001 and prices the copies; the third
        // argument reappears as zdcwmc on the bill.
        Checkout co(t->fdm(), session());
        QVERIFY(co.open(kClient, "张三", "王医生"));
        QCOMPARE(co.lineIds().size(), 4);
        struct Expect { QString id; double ratio, price; QString amount; };
        // S1 takes ratio 0.85 (2 × 17 = 34). S2 takes the member price 40 with ratio 1. S3 has no
        // rule and keeps 10.35. C1 is a count line, so its ratio, price and amount are all 0
        // despite its own 0.5 rule.
        for (const Expect& e : {Expect{s1, 0.85, 17, "34.00"}, Expect{s2, 1, 40, "40.00"}, Expect{s3, 1, 10.35, "10.35"},
                                Expect{c1, 0, 0, "0.00"}}) {
            db::Sql q(con, "SELECT dzbl, dqdj, xfje FROM LS001 WHERE Pkid=:id");
            q.bind(":id", e.id).exec();
            QVERIFY(q.next());
            QCOMPARE(q.toDouble("dzbl"), e.ratio);
            QCOMPARE(q.toDouble("dqdj"), e.price);
            QCOMPARE(q.money("xfje").toString(), e.amount);
        }
        // The pending lines themselves are not repriced.
        QCOMPARE(money(con, "SELECT xfje FROM Tlbxf WHERE Pkid=:id", {{":id", s1}}).toString(), QStringLiteral("40.00"));

        const CheckoutTotals& tot = co.totals();
        QCOMPARE(tot.total.toString(), QStringLiteral("160.35"));    // 40 + 50 + 10.35 + 60
        QCOMPARE(tot.discount.toString(), QStringLiteral("76.00"));  // 6 + 10 + 0 + 60
        // 160.35 − 76.00 = 84.35, the sum of the priced copies before rounding.
        QCOMPARE(tot.dueBefore.toString(), QStringLiteral("84.35"));
        QCOMPARE(tot.due.toString(), QStringLiteral("85.00"));
        QCOMPARE(tot.dueText, QStringLiteral("85"));
        // Rounding is stored as before minus after: 84.35 − 85.00 = −0.65.
        QCOMPARE(tot.rounding.toString(), QStringLiteral("-0.65"));

        // Cash 85 out of 100 tendered and no card, so the overdraft confirmation (false here)
        // plays no part.
        const Checkout::Outcome r = co.settle(pay("0", "85", "100"), false);
        QVERIFY2(r.ok(), qPrintable(r.message));
        const QString prefix = QDate::currentDate().toString("yyMMdd");
        // The first bill of the day is the date as yyMMdd followed by "0000".
        QCOMPARE(r.billNo, prefix + "0000");
        QCOMPARE(r.change.toString(), QStringLiteral("15.00"));

        db::Sql b(con, "SELECT * FROM Jzzd WHERE Zdh=:z");
        b.bind(":z", r.billNo).exec();
        QVERIFY(b.next());
        QCOMPARE(b.trimmed("zdkhbh"), kClient);
        QCOMPARE(b.trimmed("zdkhxm"), QStringLiteral("张三"));
        QCOMPARE(b.money("xfje").toString(), QStringLiteral("160.35"));
        QCOMPARE(b.money("yhje").toString(), QStringLiteral("76.00"));
        // The bill keeps the rounding (mlje), the amount due (ysje), the tendered amount (ssje)
        // and the change (zlje), matching the totals above.
        QCOMPARE(b.money("mlje").toString(), QStringLiteral("-0.65"));
        QCOMPARE(b.money("ysje").toString(), QStringLiteral("85.00"));
        QCOMPARE(b.money("ssje").toString(), QStringLiteral("100.00"));
        QCOMPARE(b.money("zlje").toString(), QStringLiteral("15.00"));
        QCOMPARE(b.trimmed("jbbc"), QStringLiteral("*"));
        QCOMPARE(b.trimmed("zdcwmc"), QStringLiteral("王医生"));
        QCOMPARE(b.trimmed("Users"), QStringLiteral("001"));

        // One payment: the cash due, not what was tendered.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Fkmx"), 1);
        QCOMPARE(text(con, "SELECT fkmc FROM Fkmx"), QStringLiteral("现金"));
        QCOMPARE(money(con, "SELECT fkje FROM Fkmx").toString(), QStringLiteral("85.00"));
        QCOMPARE(text(con, "SELECT syd FROM Fkmx"), QStringLiteral("000"));

        // The lines moved whole, stamped with the bill; the count package lost 2 uses.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf"), 0);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM lbxf WHERE JZdh=:z AND khbh=:k", {{":z", r.billNo}, {":k", kClient}}), 4);
        // The moved lines carry the repriced amounts from the scratch copy (34 + 40 + 10.35 + 0),
        // not the list amounts still held in Tlbxf before the move.
        QCOMPARE(money(con, "SELECT SUM(xfje) FROM lbxf").toString(), QStringLiteral("84.35"));
        QCOMPARE(db::scalar(con, "SELECT JcXmcm FROM Emp_JcXm WHERE Jckhid=:k", {{":k", kClient}}).toDouble(), 3.0);
        // The count line also leaves a row in TLbxf_Temp for operator 001 and item C1 carrying its
        // quantity 2.
        QCOMPARE(db::scalar(con, "SELECT lbxfsl FROM TLbxf_Temp WHERE lbxfUser='001' AND Lbxfbm='C1'").toDouble(), 2.0);
        // Points are off: none booked; no card paid: the balance stays.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM jfmx"), 0);
        QCOMPARE(money(con, "SELECT Empje FROM Emp_jbzl WHERE Empid=:k", {{":k", kClient}}).toString(), QStringLiteral("100.00"));
        // The same checkout cannot bill twice.
        QCOMPARE(co.settle(pay("0", "85", "100"), false).message, Checkout::msgNoLines());
    }

    // Opening prices the copied lines alike on both engines (on the server in its routine's one
    // call): a ratio, a member price per base unit for a line sold in halves, a count line and a
    // line without a rule at their prices; the walk-in client's lines of this desk only, and a
    // client without a level at list prices.
    void openingCopiesAndPricesAlike_data() { testdb::addEngineRows(); }
    void openingCopiesAndPricesAlike()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        // Without a level, kOther's line is copied at its list price with ratio 1.
        db::exec(con, "UPDATE Emp_jbzl SET Empdj=NULL WHERE Empid='0000000202'");
        const QString walkIn = chargeline::kWalkInId;
        struct Line {
            QString client, item, qty, price, kind, desk;
            double unitRatio, ratio, unitPrice;
            QString amount;    // empty: not copied
        };
        // kClient's S2 has unit ratio 2, so the member price 40 per base unit gives 20 per sold
        // unit and 3 × 20 = 60. kClient's S3 is copied from desk 002 as well, but the walk-in's S3
        // on desk 002 is not, because the walk-in client gets only this operator's (001) lines.
        const QList<Line> lines{
            {kClient, "S1", "2", "20", chargeline::kNormal, "001", 1, 0.85, 17, "34.00"},
            {kClient, "S2", "3", "50", chargeline::kNormal, "001", 2, 1, 20, "60.00"},
            {kClient, "S3", "1", "10.35", chargeline::kNormal, "002", 1, 1, 10.35, "10.35"},
            {kClient, "C1", "1", "30", chargeline::kCount, "001", 1, 0, 0, "0.00"},
            {walkIn, "S1", "1", "20", chargeline::kNormal, "001", 1, 1, 20, "20.00"},
            {walkIn, "S3", "1", "10.35", chargeline::kNormal, "002", 1, 1, 10.35, ""},
            {kOther, "S1", "1", "20", chargeline::kNormal, "001", 1, 1, 20, "20.00"},
        };
        QStringList ids;
        for (const Line& l : lines) {
            ids << addLine(t->fdm(), l.client, l.item, l.qty, l.price, l.kind);
            // addLine always stores operator 001 and unit ratio 1, so the desk and the ratio are
            // overwritten afterwards.
            db::Sql(con, "UPDATE Tlbxf SET Users=:u, Hsbl=:r WHERE Pkid=:p")
                .bind(":u", l.desk).bind(":r", l.unitRatio).bind(":p", ids.last()).exec();
        }
        // A fresh Checkout per client. LS001 holds exactly that client's copied lines each time,
        // so the previous open's copy is gone.
        for (const QString& client : {kClient, walkIn, kOther}) {
            Checkout co(t->fdm(), session());
            QVERIFY(co.open(client, "张三", QString()));
            QStringList expected;
            Money due;
            for (int i = 0; i < lines.size(); ++i) {
                const Line& l = lines.at(i);
                if (l.client != client || l.amount.isEmpty())
                    continue;
                expected << ids.at(i);
                due += Money::fromString(l.amount);
                db::Sql q(con, "SELECT dzbl, dqdj, xfje FROM LS001 WHERE Pkid=:id");
                q.bind(":id", ids.at(i)).exec();
                QVERIFY2(q.next(), qPrintable(client + " " + l.item));
                QCOMPARE(q.toDouble("dzbl"), l.ratio);
                QCOMPARE(q.toDouble("dqdj"), l.unitPrice);
                QCOMPARE(q.money("xfje").toString(), l.amount);
            }
            // The ids come back in the order the lines were added, skipping other clients and the
            // uncopied line.
            QCOMPARE(co.lineIds(), expected);
            QCOMPARE(count(con, "SELECT COUNT(*) FROM LS001"), int(expected.size()));
            QCOMPARE(co.totals().dueBefore, due);
        }
    }

    // The receipt of a checkout and the reprint of its bill print the same figures in the same
    // form, whatever the operator typed (a tendered "100" is booked and shown as "100.00").
    void receiptAndReprintShowTheSameFigures_data() { testdb::addEngineRows(); }
    void receiptAndReprintShowTheSameFigures()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        addLine(t->fdm(), kClient, "S1", "2", "20");
        addLine(t->fdm(), kClient, "S3", "1", "10.35");
        Checkout co(t->fdm(), session());
        // Spaces around the client id do not stop the open; the receipt still carries the trimmed
        // id.
        QVERIFY(co.open(" " + kClient + " ", "张三", "王医生"));
        // Due is 34 + 10.35 = 44.35 with no rounding parameter, and change is 100 − 44.35 = 55.65.
        const Checkout::Outcome done = co.settle(pay("0", "44.35", "100"), false);
        QVERIFY2(done.ok(), qPrintable(done.message));

        const TFDMRep::ReceiptArgs fresh = receipts::ofCheckout(done);
        // The reprint looks the bill up by its number, and a trailing space still finds it.
        const std::optional<TFDMRep::ReceiptArgs> reprint = receipts::ofBill(con, done.billNo + " ");
        QVERIFY(reprint.has_value());
        const auto figures = [](const TFDMRep::ReceiptArgs& a) {
            return QStringList{a.BillNo, a.Time, a.Payable, a.Paid, a.Change, a.Scheme, a.Discount, a.HandTag, a.ClientId};
        };
        // Payable shows the list total 40 + 10.35 = 50.35 and Discount the 6.00 off S1. HandTag is
        // the third argument given to open, and Time uses the "MM-dd HH:mm" form.
        QCOMPARE(figures(fresh), (QStringList{done.billNo, done.billTime.toString("MM-dd HH:mm"), "50.35", "100.00",
                                              "55.65", "", "6.00", "王医生", kClient}));
        QCOMPARE(figures(*reprint), figures(fresh));
        QCOMPARE(fresh.Type, QStringLiteral("结账单"));
        QCOMPARE(reprint->Type, QStringLiteral("补打单"));
        // An unknown bill number yields no receipt rather than an empty one.
        QVERIFY(!receipts::ofBill(con, "NOBILL").has_value());
    }

    // A long bill is priced in several statements: every line past each statement's bound gets
    // its own rule, and the lines without one keep the list price.
    void longBillPricedLineByLine_data() { testdb::addEngineRows(); }
    void longBillPricedLineByLine()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        QHash<QString, QString> expected;   // line -> amount
        const struct { const char* item; const char* price; const char* amount; } kinds[] = {
            {"S1", "20", "17.00"}, {"S2", "50", "40.00"}, {"S3", "10.35", "10.35"}};
        // 130 lines cycling through S1, S2, S3: indices 0, 3, …, 129 give S1 44 times, and S2 and
        // S3 43 times each.
        for (int i = 0; i < 130; ++i) {
            const auto& k = kinds[i % 3];
            expected.insert(addLine(t->fdm(), kClient, k.item, "1", k.price), k.amount);
        }
        Checkout co(t->fdm(), session());
        QVERIFY(co.open(kClient, "张三", "王医生"));
        QCOMPARE(co.lineIds().size(), 130);
        db::Sql q(con, "SELECT Pkid, xfje FROM LS001");
        q.exec();
        int rows = 0;
        while (q.next()) {
            // Each scratch row is matched to its own expected amount through its trimmed Pkid.
            QCOMPARE(q.money("xfje").toString(), expected.value(q.trimmed("Pkid")));
            ++rows;
        }
        QCOMPARE(rows, 130);
        QCOMPARE(co.totals().dueBefore.toString(), QStringLiteral("2913.05"));   // 44 x 17 + 43 x 40 + 43 x 10.35
    }

    // Count lines of several operators for one item are debited by their summed quantity on one
    // package row; a bill of count lines only is due 0 and needs no payment.
    void countsBySummedQuantity_data() { testdb::addEngineRows(); }
    void countsBySummedQuantity()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        // Quantities 1 and 2 of C1; the second is then moved to operator 002, so the package debit
        // has to add quantities across operators.
        addLine(t->fdm(), kClient, "C1", "1", "30", chargeline::kCount);
        addLine(t->fdm(), kClient, "C1", "2", "30", chargeline::kCount);
        db::exec(con, "UPDATE Tlbxf SET Users='002' WHERE xssl=2");
        Checkout co(t->fdm(), session());
        QVERIFY(co.open(kClient, "张三", QString()));
        // Count lines are paid by uses, so due is 0 while the list total is 3 × 30 = 90.
        QCOMPARE(co.totals().due.toString(), QStringLiteral("0.00"));
        QCOMPARE(co.totals().total.toString(), QStringLiteral("90.00"));
        // All payment amounts are zero, yet the bill is written: one Jzzd row, no Fkmx row, and
        // the package goes from 5 to 2.
        const Checkout::Outcome r = co.settle(pay("0", "0", "0"), false);
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(db::scalar(con, "SELECT JcXmcm FROM Emp_JcXm WHERE Jckhid=:k", {{":k", kClient}}).toDouble(), 2.0);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Fkmx"), 0);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Jzzd"), 1);
    }

    // Payments are checked before anything is written; the payments recorded add up to the
    // amount due, change is not a payment; card, a configured method and cash in their order.
    void paymentValidation_data() { testdb::addEngineRows(); }
    void paymentValidation()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        addMethod(con, "02", "扫码付", 3, "启用");
        addMethod(con, "03", "手机钱包", 4, "禁用");
        // Three slots: the enabled method first, the disabled one left out, and the rest empty.
        QCOMPARE(checkout::methodSlots(con), QStringList({"扫码付", "", ""}));
        addLine(t->fdm(), kClient, "S9", "1", "250");

        Checkout co(t->fdm(), session());
        QVERIFY(co.open(kClient, "张三", QString()));
        QCOMPARE(co.totals().due.toString(), QStringLiteral("250.00"));
        struct Case { const char* name; CheckoutPayments p; QString message; Checkout::Field field; };
        // 50 in the second slot, which has no method configured, is refused on Method2 before the
        // sums are compared.
        CheckoutPayments unnamed = pay("0", "200", "200");
        unnamed.methods[1] = Money::fromString("50");
        // Due is 250. 200 is short; 300 cash, or 250 cash plus 10 by method, is over; cash 250
        // with only 200 tendered is short on Tendered; a negative card is a bad amount.
        const QList<Case> refusals{
            {"short", pay("0", "200", "200"), Checkout::msgPaymentShort(), Checkout::Field::None},
            {"over", pay("0", "300", "300"), Checkout::msgPaymentOver(), Checkout::Field::Cash},
            {"over by a method", pay("0", "250", "250", "10"), Checkout::msgPaymentOver(), Checkout::Field::Cash},
            {"tendered short", pay("0", "250", "200"), Checkout::msgTenderedShort(), Checkout::Field::Tendered},
            {"negative card", pay("-50", "300", "300"), Checkout::msgBadAmount(), Checkout::Field::Card},
            {"slot without method", unnamed, Checkout::msgUnnamedMethod(), Checkout::Field::Method2},
        };
        for (const Case& c : refusals) {
            // Settling with the overdraft confirmed, so every refusal here comes from the payment
            // checks.
            const Checkout::Outcome o = co.settle(c.p, true);
            QVERIFY2(o.status == Checkout::Outcome::Refused, c.name);
            QCOMPARE(o.message, c.message);
            QCOMPARE(int(o.field), int(c.field));
        }
        // No refusal wrote a bill or moved the pending line.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Jzzd"), 0);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf"), 1);

        // 50 by card, 100 by QR code, 100 cash from 150 tendered.
        const Checkout::Outcome ok = co.settle(pay("50", "100", "150", "100"), false);
        QVERIFY2(ok.ok(), qPrintable(ok.message));
        db::Sql q(con, "SELECT fkmc, fkje FROM Fkmx WHERE fkZdh=:z ORDER BY Id");
        q.bind(":z", ok.billNo).exec();
        QStringList rows;
        while (q.next())
            rows << q.trimmed("fkmc") + "=" + q.money("fkje").toString();
        // Ordered by Id, the rows show card, method and cash in that order, each at the amount
        // applied (the 150 tendered is not recorded).
        QCOMPARE(rows, QStringList({"储值卡=50.00", "扫码付=100.00", "现金=100.00"}));
        // Change is 150 tendered − 100 cash = 50, and the card balance drops from 100 to 50.
        QCOMPARE(money(con, "SELECT zlje FROM Jzzd").toString(), QStringLiteral("50.00"));
        QCOMPARE(money(con, "SELECT Empje FROM Emp_jbzl WHERE Empid=:k", {{":k", kClient}}).toString(), QStringLiteral("50.00"));
        QVERIFY(!text(con, "SELECT Empxfsj FROM Emp_jbzl WHERE Empid=:k", {{":k", kClient}}).isEmpty());

        // The walk-in client cannot pay by card and has no client row to check.
        addLine(t->fdm(), chargeline::kWalkInId, "S3", "1", "10.35");
        Checkout walkIn(t->fdm(), session());
        QVERIFY(walkIn.open(chargeline::kWalkInId, chargeline::kWalkInName, QString()));
        QVERIFY(walkIn.isWalkIn());
        // The card is refused for the walk-in client even with the overdraft confirmed.
        const Checkout::Outcome card = walkIn.settle(pay("10.35", "0", "0"), true);
        QCOMPARE(card.message, Checkout::msgWalkInCard());
        const Checkout::Outcome cash = walkIn.settle(pay("0", "10.35", "20"), false);
        QVERIFY2(cash.ok(), qPrintable(cash.message));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Fkmx WHERE fkZdh=:z", {{":z", cash.billNo}}), 1);
    }

    // Points: rate 100 and 250 due give 2 points with their entry, only for a client who earns
    // them; a card beyond the balance needs the confirmation, goes negative and is logged.
    void pointsAndOverdraft_data() { testdb::addEngineRows(); }
    void pointsAndOverdraft()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        Session s = session();
        s.PointsOn = true;
        s.PointsRate = 100;
        addLine(t->fdm(), kClient, "S9", "1", "250");

        Checkout co(t->fdm(), s);
        QVERIFY(co.open(kClient, "张三", QString()));
        // Card 150 against a 100 balance plus 100 cash; validate reports the confirmation without
        // writing.
        const CheckoutPayments p = pay("150", "100", "100");
        QCOMPARE(co.validate(p).status, Checkout::Outcome::NeedsOverdraftConfirm);
        // Settling unconfirmed stops at the same question, and no bill is written.
        const Checkout::Outcome asked = co.settle(p, false);
        QCOMPARE(asked.status, Checkout::Outcome::NeedsOverdraftConfirm);
        QCOMPARE(asked.message, QStringLiteral("储值卡金额不足，是否继续结账?"));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Jzzd"), 0);

        // Confirmed: points 250 / 100 = 2, and the balance goes to 100 − 150 = −50.
        const Checkout::Outcome r = co.settle(p, true);
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(r.points, 2);
        QCOMPARE(money(con, "SELECT Empje FROM Emp_jbzl WHERE Empid=:k", {{":k", kClient}}).toString(), QStringLiteral("-50.00"));
        QCOMPARE(money(con, "SELECT Empjf FROM Emp_jbzl WHERE Empid=:k", {{":k", kClient}}).toString(), QStringLiteral("2.00"));
        db::Sql j(con, "SELECT * FROM jfmx");
        j.exec();
        QVERIFY(j.next());
        QCOMPARE(j.trimmed("jfzdh"), r.billNo);
        QCOMPARE(j.trimmed("Hyid"), kClient);
        QCOMPARE(j.money("zdjf").toString(), QStringLiteral("2.00"));
        QCOMPARE(j.trimmed("jfbm"), QStringLiteral("结账积分"));
        QCOMPARE(j.trimmed("Jfjbbc"), QStringLiteral("*"));
        QCOMPARE(j.trimmed("jfsyd"), QStringLiteral("000"));
        QVERIFY(!j.next());
        // The overdraft leaves exactly one TZ log row, and its text contains the bill number.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM xtrz WHERE xtrz_lb='TZ'"), 1);
        QVERIFY(text(con, "SELECT xtrz_nr FROM xtrz WHERE xtrz_lb='TZ'").contains(r.billNo));

        // A client who does not earn points gets none, and without a card no log row.
        db::exec(con, "UPDATE Emp_jbzl SET EmpKJF=FALSE WHERE Empid='0000000202'");
        addLine(t->fdm(), kOther, "S9", "1", "250");
        Checkout other(t->fdm(), s);
        QVERIFY(other.open(kOther, "李四", QString()));
        const Checkout::Outcome none = other.settle(pay("0", "250", "250"), false);
        QVERIFY2(none.ok(), qPrintable(none.message));
        QCOMPARE(none.points, 0);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM jfmx"), 1);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM xtrz WHERE xtrz_lb='TZ'"), 1);
    }

    // A card balance beyond the largest amount fails the bill alike on both engines, from the
    // window and from the rule, with "结账失败！" and why; nothing is written.
    void balanceBeyondLargestAmountFailsAlike_data() { testdb::addEngineRows(); }
    void balanceBeyondLargestAmountFailsAlike()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        // 99,999,999,999,999.00 has one digit more than the largest amount 9,999,999,999,999.99.
        db::exec(con, "UPDATE Emp_jbzl SET Empje=99999999999999.00 WHERE Empid='0000000201'");
        addLine(t->fdm(), kClient, "S9", "1", "250");
        const QStringList before = snapshot(con);
        // The answerer records the messages shown and supplies confirmation answers for the
        // duration of the scope.
        ui::ScopedAnswerer ans;
        // The window takes its client from the session's current patient when it is built.
        Sess().CurrentPatient.ClientId = kClient;
        {
            TFsfjz w;
            // The settle button reports the out-of-range balance and stays enabled.
            w.RzBitBtn2->click();
            QCOMPARE(ans->last(), Checkout::msgBalanceOutOfRange());
            QVERIFY(w.RzBitBtn2->isEnabled());
        }
        Checkout co(t->fdm(), session());
        QVERIFY(co.open(kClient, "张三", QString()));
        // Cash-only and card-only payments both fail with Failed, not Refused, because the balance
        // itself is out of range.
        for (const CheckoutPayments& p : {pay("0", "250", "250"), pay("250", "0", "0")}) {
            const Checkout::Outcome o = co.settle(p, true);
            QCOMPARE(o.status, Checkout::Outcome::Failed);
            QCOMPARE(o.message, Checkout::msgBalanceOutOfRange());
        }
        QCOMPARE(snapshot(con), before);
        // The stored balance still starts with its 14 integer digits.
        QCOMPARE(text(con, "SELECT Empje FROM Emp_jbzl WHERE Empid='0000000201'").left(14), QStringLiteral("99999999999999"));
    }

    // Balances and points at the edge of the largest amount (9,999,999,999,999.99): a card
    // payment, overdraft confirmed or not, or a bill's points that would take the client's row
    // beyond it are refused with the reason and write nothing; up to it they are booked, and
    // points past 2^31 are booked whole, due divided by the rate, truncated.
    void balanceAndPointsAtTheLargestAmount_data()
    {
        // Rows are built here for each engine rather than through testdb::addEngineRows, one per
        // case and engine.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("points");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("balanceAfter");
        QTest::addColumn<QString>("pointsAfter");
        const struct {
            const char* name;
            const char* balance;
            const char* points;
            int rate;
            const char* price;
            const char* card;
            QString refusal;
            const char* balanceAfter;
            const char* pointsAfter;
        } cases[] = {
            {"card overdraft past the largest amount", "-9999999999000", "0", 0, "1000", "1000",
             Checkout::msgCardBeyondRange(), "", ""},
            {"card overdraft to the largest amount", "-9999999998999.99", "0", 0, "1000", "1000", QString(),
             "-9999999999999.99", "0.00"},
            {"points of 3,000,000,000.00 at 1 yuan a point", "0", "0", 1, "3000000000.99", "0", QString(), "0.00",
             "3000000000.00"},
            {"points past the largest amount", "0", "9999999999999", 1, "1", "0", Checkout::msgPointsBeyondRange(), "", ""},
        };
        for (const char* engine : {"sqlite", "postgres"})
            for (const auto& c : cases)
                QTest::addRow("%s: %s", engine, c.name)
                    << QString::fromLatin1(engine) << QString::fromLatin1(c.balance) << QString::fromLatin1(c.points)
                    << c.rate << QString::fromLatin1(c.price) << QString::fromLatin1(c.card) << c.refusal
                    << QString::fromLatin1(c.balanceAfter) << QString::fromLatin1(c.pointsAfter);
    }
    void balanceAndPointsAtTheLargestAmount()
    {
        QUVELA_TEST_DB(t);
        QFETCH(QString, balance);
        QFETCH(QString, points);
        QFETCH(int, rate);
        QFETCH(QString, price);
        QFETCH(QString, card);
        QFETCH(QString, refusal);
        QFETCH(QString, balanceAfter);
        QFETCH(QString, pointsAfter);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        db::Sql(con, "UPDATE Emp_jbzl SET Empje=:je, Empjf=:jf WHERE Empid=:k")
            .bind(":je", Money::fromString(balance)).bind(":jf", Money::fromString(points)).bind(":k", kClient).exec();
        addLine(t->fdm(), kClient, "S9", "1", price);
        Session s = session();
        // A rate of 0 also switches points off, so the card rows book 0.00 points.
        s.PointsOn = rate > 0;
        s.PointsRate = rate;
        Checkout co(t->fdm(), s);
        QVERIFY(co.open(kClient, "张三", QString()));
        const Money due = co.totals().due;
        CheckoutPayments p;
        p.card = Money::fromString(card);
        // Cash and tendered cover exactly what the card leaves of due, so the payment checks pass.
        p.cash = p.tendered = due - p.card;
        const QStringList before = snapshot(con);
        // Tries unconfirmed first, then confirmed. A refusal must come back both ways with nothing
        // written; the overdraft row asks the first time and books the second.
        for (bool confirmed : {false, true}) {
            const Checkout::Outcome o = co.settle(p, confirmed);
            if (!refusal.isEmpty()) {
                QCOMPARE(o.status, Checkout::Outcome::Refused);
                QCOMPARE(o.message, refusal);
                QCOMPARE(snapshot(con), before);
                continue;
            }
            if (o.status == Checkout::Outcome::NeedsOverdraftConfirm && !confirmed)
                continue;
            QVERIFY2(o.ok(), qPrintable(o.message));
            QCOMPARE(o.points, checkout::pointsFor(due, rate > 0, rate));
            QCOMPARE(money(con, "SELECT Empje FROM Emp_jbzl WHERE Empid=:k", {{":k", kClient}}).toString(), balanceAfter);
            QCOMPARE(money(con, "SELECT Empjf FROM Emp_jbzl WHERE Empid=:k", {{":k", kClient}}).toString(), pointsAfter);
            // The booked rows start at 0 points, so the jfmx total equals the client's new points.
            QCOMPARE(money(con, "SELECT COALESCE(SUM(zdjf),0) FROM jfmx").toString(), pointsAfter);
            break;
        }
    }

    // A failure at the last insert of the settlement leaves every table as it was, and the
    // same checkout settles once the failure is gone.
    void failureAtLastInsertChangesNothing_data() { testdb::addEngineRows(); }
    void failureAtLastInsertChangesNothing()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        Session s = session();
        s.PointsOn = true;
        s.PointsRate = 100;
        addLine(t->fdm(), kClient, "S9", "1", "250");
        addLine(t->fdm(), kClient, "C1", "2", "30", chargeline::kCount);
        Checkout co(t->fdm(), s);
        QVERIFY(co.open(kClient, "张三", QString()));
        const QStringList before = snapshot(con);

        // The points entry is the settlement's last insert.
        db::exec(con, "ALTER TABLE jfmx RENAME TO jfmx_away");
        const Checkout::Outcome failed = co.settle(pay("150", "100", "100"), true);
        db::exec(con, "ALTER TABLE jfmx_away RENAME TO jfmx");
        QCOMPARE(failed.status, Checkout::Outcome::Failed);
        QCOMPARE(failed.message, QStringLiteral("结账失败！"));
        QCOMPARE(snapshot(con), before);
        // The scratch copy is not stamped with a bill number either.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM LS001 WHERE JZdh IS NOT NULL AND JZdh<>''"), 0);

        const Checkout::Outcome again = co.settle(pay("150", "100", "100"), true);
        QVERIFY2(again.ok(), qPrintable(again.message));
        // The retry still gets the day's first number, so the failed attempt used up no bill
        // number.
        QCOMPARE(again.billNo, QDate::currentDate().toString("yyMMdd") + "0000");
        QCOMPARE(count(con, "SELECT COUNT(*) FROM jfmx"), 1);
        // Uses are debited once: 5 − 2 = 3.
        QCOMPARE(db::scalar(con, "SELECT JcXmcm FROM Emp_JcXm WHERE Jckhid=:k", {{":k", kClient}}).toDouble(), 3.0);
    }

    // Two stations check the same client out from two connections: each line is billed once,
    // the later settlement fails without writing, and a line added meanwhile stays pending.
    void concurrentCheckoutBillsEachLineOnce_data() { testdb::addEngineRows(); }
    void concurrentCheckoutBillsEachLineOnce()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        const QString a = addLine(t->fdm(), kClient, "S1", "1", "20");
        const QString b = addLine(t->fdm(), kClient, "S3", "1", "10.35");

        // A second data module with its own connection to the same database stands in for the
        // other station.
        TFdm second(t->appDir());
        QVERIFY(second.Connect(t->params()));
        Checkout one(t->fdm(), session("000"));
        Checkout two(second, session("001"));
        QVERIFY(one.open(kClient, "张三", QString()));
        QVERIFY(two.open(kClient, "张三", QString()));
        QCOMPARE(two.lineIds().size(), 2);
        // A third line arrives after both copies were made.
        const QString late = addLine(t->fdm(), kClient, "S2", "1", "50");

        // Due is 17 + 10.35 = 27.35; this settlement moves both copied lines.
        const Checkout::Outcome first = one.settle(pay("0", "27.35", "27.35"), false);
        QVERIFY2(first.ok(), qPrintable(first.message));
        const QStringList afterFirst = snapshot(con);
        // The second station's copy no longer matches the pending lines, so it fails with nothing
        // written.
        const Checkout::Outcome later = two.settle(pay("0", "27.35", "27.35"), false);
        QCOMPARE(later.status, Checkout::Outcome::Failed);
        QCOMPARE(later.message, Checkout::msgLinesChanged());
        QCOMPARE(snapshot(con), afterFirst);

        for (const QString& id : {a, b})
            QCOMPARE(count(con, "SELECT COUNT(*) FROM lbxf WHERE Pkid=:p", {{":p", id}}), 1);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Jzzd"), 1);
        // The line added after both copies stays pending and is the only row left in Tlbxf.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf"), 1);
        QCOMPARE(text(con, "SELECT Pkid FROM Tlbxf"), late);

        // A line that changed meanwhile also fails the bill.
        Checkout three(second, session("001"));
        QVERIFY(three.open(kClient, "张三", QString()));
        // The remaining pending line's quantity changes after the copy was made, which fails the
        // bill in the same way.
        db::exec(con, "UPDATE Tlbxf SET xssl=3");
        QCOMPARE(three.settle(pay("0", "40", "40"), false).message, Checkout::msgLinesChanged());
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf"), 1);
    }

    // The window: the amounts shown, the card slot closed to the walk-in client, the method slot
    // rule, the change, the card question answered no then yes, and the bill written on "结账".
    void checkoutWindow_data() { testdb::addEngineRows(); }
    void checkoutWindow()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        addMethod(con, "02", "扫码付", 3, "启用");
        ui::ScopedAnswerer ans;
        // Registers the window openers, which are then checked by name.
        RegisterOpeners_checkout();
        for (const char* name : {"TFsfjz", "TFhycz", "TFjccz", "TFcjjf"})
            QVERIFY(HasOpener(QString::fromLatin1(name)));

        addLine(t->fdm(), chargeline::kWalkInId, "S3", "1", "10.35");
        Sess().CurrentPatient.ClientId = chargeline::kWalkInId;
        {
            TFsfjz w;
            // For the walk-in client the card field is disabled. The first method slot is labelled
            // with the configured method and enabled; the second is disabled under its default
            // label.
            QVERIFY(!w.RzEdit6->isEnabled());
            QCOMPARE(w.edDqys->text(), QStringLiteral("10.35"));
            QCOMPARE(w.labFkfs[0]->text(), QStringLiteral("扫码付"));
            QVERIFY(w.RzEdit7->isEnabled());
            QVERIFY(!w.RzEdit8->isEnabled());
            QCOMPARE(w.labFkfs[1]->text(), QStringLiteral("自定义付款"));
        }

        addLine(t->fdm(), kClient, "S9", "1", "250");
        Sess().CurrentPatient.ClientId = kClient;
        TFsfjz w;
        QVERIFY(w.RzEdit6->isEnabled());
        // Total, cash and tendered all start at the 250.00 due.
        QCOMPARE(w.edXfzj->text(), QStringLiteral("250.00"));
        QCOMPARE(w.RzEdit10->text(), QStringLiteral("250.00"));
        QCOMPARE(w.RzEdit11->text(), QStringLiteral("250.00"));
        w.RzEdit7->setText("300");          // above what is due: the slot goes back to 0
        QCOMPARE(w.RzEdit7->text(), QStringLiteral("0"));
        QCOMPARE(w.RzEdit10->text(), QStringLiteral("0.00"));
        w.RzEdit7->setText("100");
        // Cash takes what the method slot leaves: 250 − 100 = 150.
        QCOMPARE(w.RzEdit10->text(), QStringLiteral("150.00"));
        w.RzEdit6->setText("120");          // the card beyond the 100.00 balance
        // 250 − 100 − 120 = 30 in cash; the window accepts the 120 on the card even though it
        // exceeds the 100.00 balance.
        QCOMPARE(w.RzEdit10->text(), QStringLiteral("30.00"));
        w.RzEdit11->setText("50");
        // Change is 50 tendered − 30 cash = 20.
        QCOMPARE(w.labZl->text(), QStringLiteral("20.00"));

        // Answering no to the overdraft question writes nothing and leaves the button enabled.
        ans->confirmAnswers << false;
        w.RzBitBtn2->click();
        QCOMPARE(ans->last(), QStringLiteral("储值卡金额不足，是否继续结账?"));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Jzzd"), 0);
        QVERIFY(w.RzBitBtn2->isEnabled());

        ans->confirmAnswers << true;
        w.RzBitBtn2->click();
        // Answering yes settles and accepts the dialog, and the balance becomes 100 − 120 = −20.
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(!w.LastBillNo().isEmpty());
        QCOMPARE(money(con, "SELECT Empje FROM Emp_jbzl WHERE Empid=:k", {{":k", kClient}}).toString(), QStringLiteral("-20.00"));
        QCOMPARE(money(con, "SELECT SUM(fkje) FROM Fkmx WHERE fkZdh=:z", {{":z", w.LastBillNo()}}).toString(),
                 QStringLiteral("250.00"));
        // The payments add up to 120 + 100 + 30 = 250, while ssje holds the 50 tendered.
        QCOMPARE(money(con, "SELECT ssje FROM Jzzd").toString(), QStringLiteral("50.00"));
        // After the bill, the session's current patient is the walk-in client again.
        QCOMPARE(Sess().CurrentPatient.ClientId, chargeline::kWalkInId);
    }

    // Round trips to the database: a line add (a batch line, a count line) in one and a whole
    // checkout (made, opened, checked, settled) in at most 6 on the server, where each costs a
    // network delay; the embedded engine's counts are only reported. Measured after a first line
    // and bill, whose statements are prepared once per connection.
    void roundTripsOfLineAddAndSettlement_data() { testdb::addEngineRows(); }
    void roundTripsOfLineAddAndSettlement()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        addMethod(con, "02", "扫码付", 3, "启用");
        // Set on the global session because the settle helper builds its Checkout from Sess().
        Sess().PointsOn = true;
        Sess().PointsRate = 10;
        // Stock of 50 for S1; its kcid becomes the batch of each S1 line, and the two S1 lines
        // bring it to 48.
        db::Sql(con, "INSERT INTO kcmx(bh,CkNum,kc) VALUES('S1','01',50)").exec();
        const QString batch = text(con, "SELECT kcid FROM kcmx WHERE bh='S1'");
        struct Add {
            const char* item;
            QString kind;
            QString batch;
        };
        const Add adds[] = {{"S1", chargeline::kNormal, batch}, {"C1", chargeline::kCount, "-1"}};
        // Counts the round trips from building the Checkout through open, validate and settle. It
        // returns an empty Outcome on a failed open or a refusal, leaving the trip count
        // unchanged.
        auto settle = [&](const CheckoutPayments& p, qint64* trips) {
            const qint64 before = db::roundTrips(con);
            Checkout co(t->fdm(), Sess());
            QString error;
            if (!co.open(kClient, "张三", "001", &error) || co.validate(p).status == Checkout::Outcome::Refused)
                return Checkout::Outcome();
            const Checkout::Outcome o = co.settle(p, true);
            *trips = db::roundTrips(con) - before;
            return o;
        };
        // The first round prepares the statements on this connection; only the second round is
        // reported and, on the server, checked.
        for (int round = 0; round < 2; ++round) {
            for (const Add& a : adds) {
                NewChargeLine l;
                l.itemCode = a.item;
                l.quantity = "1";
                l.kind = a.kind;
                l.unitRatio = "1";
                l.baseQuantity = "1";
                l.batchId = a.batch;
                l.unitPrice = "20";
                l.clientId = kClient;
                l.clientName = "张三";
                l.operatorCode = "001";
                const qint64 before = db::roundTrips(con);
                const ChargeLineResult r = ChargeLines(DeskContext(t->fdm(), Sess())).addLine(l);
                const qint64 trips = db::roundTrips(con) - before;
                QVERIFY2(r.ok, qPrintable(r.message));
                if (round == 1) {
                    qInfo("%s: line add (%s) in %lld round trips", qPrintable(engine), a.item, trips);
                    if (t->isPostgres())
                        QVERIFY2(trips == 1, qPrintable(QString::number(trips)));
                }
            }
            // 17.00 due: card, a payment method and cash, points booked; the second time the card
            // goes beyond the balance, which is logged.
            if (round == 1)
                db::Sql(con, "UPDATE Emp_jbzl SET Empje=5 WHERE Empid=:k").bind(":k", kClient).exec();
            qint64 trips = 0;
            // Due 17.00 is S1 at 20 × 0.85 plus C1 at 0. Card 10 + method 5 + cash 2 = 17, and
            // points 17 / 10 = 1 per bill.
            const Checkout::Outcome o = settle(pay("10", "2", "2", "5"), &trips);
            QVERIFY2(o.ok(), qPrintable(o.message));
            QVERIFY(o.points > 0);
            if (round == 1) {
                qInfo("%s: checkout in %lld round trips", qPrintable(engine), trips);
                if (t->isPostgres())
                    QVERIFY2(trips <= 6, qPrintable(QString::number(trips)));
                QCOMPARE(text(con, "SELECT xtrz_nr FROM xtrz WHERE xtrz_lb='TZ'"),
                         QStringLiteral("账单%1客户张三[%2]储值卡余额5.00,刷卡10.00,透支5.00").arg(o.billNo, kClient));
                // Two bills of 1 point each.
                QCOMPARE(text(con, "SELECT SUM(zdjf) FROM jfmx"), QStringLiteral("2"));
            }
        }
        // All four lines were billed and moved, and nothing is left pending.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Tlbxf"), 0);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM lbxf"), 4);
        QCOMPARE(money(con, "SELECT kc FROM kcmx").toString(), QStringLiteral("48.00"));
    }
};

// Generates main() for the test class; the moc include supplies its meta-object code.
QTEST_MAIN(TestCheckout)
#include "tst_checkout.moc"
