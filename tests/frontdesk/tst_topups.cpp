/*
 * Tests three kinds of top-up, each through its save function and its window: a prepaid card
 * credit, a counted-service package and a points adjustment. seed adds two clients whose cards
 * overlap as text, a level, a counted service, a counted stocked item and one staff member. Every
 * test points Fdm at its own test database and sets Sess to an all-rights session. The checks
 * cover refusal messages with nothing written, the "CZ" and "CJ" numbering of EMP_Cz and jfmx
 * rows, and the change to Emp_jbzl's balance or points. They also cover the limits on typed
 * amounts: two decimals and at most 9999999999999.99 in either direction.
 */
#include "common/TestDb.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "frontdesk/Pcjjf.h"
#include "frontdesk/Phycz.h"
#include "frontdesk/Pjccz.h"
#include "frontdesk/TopUps.h"
#include "model/ItemStore.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTest>

using testdb::TestDatabase;

namespace {

// The first client: card K301, balance 10 and points 100.
const QString kClient = QStringLiteral("0000000301");

// Two clients with cards K301 and K3012 (so that "K301" is part of both), a level, a counted
// service and a staff member.
void seed(const QSqlDatabase& con)
{
    // Level 0001, which findByCard reports by its name.
    db::Sql(con, "INSERT INTO zkfs(zkfsbm,zkfsmc,zkbl,djLb,Visible) VALUES('0001','金卡',1,'VIP',1)").exec();
    db::Sql(con, "INSERT INTO Emp_jbzl(Empid,EmpCard,Empcode,Empname,EmpSex,EmpPhone,Empdj,Empje,Empjf) "
                 "VALUES(:k,'K301','C301','王五','男','13900000001','0001',10,100)")
        .bind(":k", kClient).exec();
    db::Sql(con, "INSERT INTO Emp_jbzl(Empid,EmpCard,Empcode,Empname,EmpSex,EmpPhone,Empdj,Empje,Empjf) "
                 "VALUES('0000000302','K3012','C302','王六','女','13900000002','0001',0,0)")
        .exec();
    // C1 is counted and not stocked, while D1 is both. countItems lists only C1 and the count
    // window's combo shows one item.
    db::Sql(con, "INSERT INTO product(Proid,name,xsj,xmkc,xmJC) VALUES('C1','洗澡',30,:f,:t)")
        .bind(":f", false).bind(":t", true).exec();
    db::Sql(con, "INSERT INTO product(Proid,name,xsj,xmkc,xmJC) VALUES('D1','药品',30,:f,:t)")
        .bind(":f", true).bind(":t", true).exec();
    // The only staff member, so staffEntries gives an empty entry followed by Y01.
    db::Sql(con, "INSERT INTO ygzl(yggh,ygxm,ygzw) VALUES('Y01','赵医生','JS')").exec();
}

// Used both as Sess and as the session passed to the save functions. Station 000 and operator 001
// appear on saved rows.
Session session()
{
    Session s;
    s.Rights.grantAll();
    s.OperatorCode = "001";
    s.StationCode = "000";
    return s;
}

// Compared through toString, which gives two decimals.
Money money(const QSqlDatabase& con, const QString& sql, const QVariantMap& p = {})
{
    return Money::fromVariant(db::scalar(con, sql, p));
}

int count(const QSqlDatabase& con, const QString& sql, const QVariantMap& p = {})
{
    return db::scalar(con, sql, p).toInt();
}

} // namespace

class TestTopUps : public QObject {
    Q_OBJECT
private slots:
    void init() { Sess() = session(); }

    // Prepaid top-up: refusals before anything is written, then the balance and the EMP_Cz row
    // in one transaction, numbered "CZ" + date + four digits; a negative credit is accepted.
    void prepaidTopUp_data() { testdb::addEngineRows(); }
    void prepaidTopUp()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);

        topups::CardClient c;
        // The partial card "K30" finds nothing, while the full card with spaces is trimmed and
        // found.
        QVERIFY(!topups::findByCard(con, "K30", &c));
        QVERIFY(topups::findByCard(con, " K301 ", &c));
        QCOMPARE(c.id, kClient);
        QCOMPARE(c.name, QStringLiteral("王五"));
        QCOMPARE(c.level, QStringLiteral("金卡"));
        QCOMPARE(c.balance.toString(), QStringLiteral("10.00"));

        struct Case { topups::PrepaidInput in; QString message; };
        // Refused before anything is written: an empty id, an unknown id, received text that is no
        // number, an empty credit and a zero credit.
        const QList<Case> refusals{
            {{"", "100", "100", ""}, "充值的客户信息不存在！"},
            {{"0000009999", "100", "100", ""}, "客户信息不存在,充值失败！"},
            {{kClient, "1x", "100", ""}, "实收金额有误！"},
            {{kClient, "100", "", ""}, "卡内充值有误！"},
            {{kClient, "100", "0", ""}, "卡内充值不能为零！"},
        };
        for (const Case& r : refusals)
            QCOMPARE(topups::savePrepaid(t->fdm(), session(), r.in).message, r.message);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM EMP_Cz"), 0);

        // 100 received and 120 credited give a bonus of 120 − 100 = 20 and a balance of 10 + 120 =
        // 130. The first number of the day ends in 0000.
        const topups::Result r = topups::savePrepaid(t->fdm(), session(), {kClient, "100", "120", "Y01"});
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.message, QStringLiteral("储值成功！"));
        QCOMPARE(r.bonus.toString(), QStringLiteral("20.00"));
        QCOMPARE(r.number, "CZ" + r.time.toString("yyMMdd") + "0000");
        QCOMPARE(money(con, "SELECT Empje FROM Emp_jbzl WHERE Empid=:k", {{":k", kClient}}).toString(), QStringLiteral("130.00"));
        // A prepaid row has '*' in CzRemark (a count row has the item code there), staff in Czbm,
        // station in CZsyd and operator in CzUser.
        db::Sql q(con, "SELECT * FROM EMP_Cz WHERE Czdh=:n");
        q.bind(":n", r.number).exec();
        QVERIFY(q.next());
        QCOMPARE(q.trimmed("CzHyId"), kClient);
        QCOMPARE(q.money("Czssje").toString(), QStringLiteral("100.00"));
        QCOMPARE(q.money("Czczje").toString(), QStringLiteral("120.00"));
        QCOMPARE(q.trimmed("CzRemark"), QStringLiteral("*"));
        QCOMPARE(q.trimmed("Czbm"), QStringLiteral("Y01"));
        QCOMPARE(q.trimmed("CZsyd"), QStringLiteral("000"));
        QCOMPARE(q.trimmed("CzUser"), QStringLiteral("001"));
        QCOMPARE(q.trimmed("Czjbbc"), QStringLiteral("*"));

        // Nothing received and −30 credited is accepted. It takes the next sequence, 0001, and the
        // balance goes to 130 − 30 = 100.
        const topups::Result back = topups::savePrepaid(t->fdm(), session(), {kClient, "0", "-30", ""});
        QVERIFY2(back.ok, qPrintable(back.message));
        QCOMPARE(back.number, "CZ" + back.time.toString("yyMMdd") + "0001");
        QCOMPARE(money(con, "SELECT Empje FROM Emp_jbzl WHERE Empid=:k", {{":k", kClient}}).toString(), QStringLiteral("100.00"));
    }

    // Count top-up: the first creates the package row, the next adds to it; the row records
    // the item, the uses and the payment method.
    void countTopUp_data() { testdb::addEngineRows(); }
    void countTopUp()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        const QList<topups::CountItem> items = topups::countItems(con);
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].code, QStringLiteral("C1"));
        QCOMPARE(topups::paymentMethodNames(con), QStringList({"现金", "储值卡"}));
        QCOMPARE(topups::staffEntries(con), QStringList({"", "Y01"}));

        // The input holds the client, item code, item name, received amount, uses, payment method
        // and staff. The uses 1.5 are refused as not whole, and 0 is refused as zero.
        topups::CountInput in{kClient, "C1", "洗澡", "300", "1.5", "现金", ""};
        QCOMPARE(topups::saveCount(t->fdm(), session(), in).message, QStringLiteral("卡内充次有误！"));
        in.usesText = "0";
        QCOMPARE(topups::saveCount(t->fdm(), session(), in).message, QStringLiteral("卡内充次不能为零！"));
        in.usesText = "10";
        // 10 uses create the package row and −3 adds to it, so one row holds 10 − 3 = 7.
        const topups::Result first = topups::saveCount(t->fdm(), session(), in);
        QVERIFY2(first.ok, qPrintable(first.message));
        in.usesText = "-3";
        QVERIFY(topups::saveCount(t->fdm(), session(), in).ok);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Emp_JcXm"), 1);
        db::Sql p(con, "SELECT * FROM Emp_JcXm");
        p.exec();
        QVERIFY(p.next());
        QCOMPARE(p.toDouble("JcXmcm"), 7.0);
        QCOMPARE(p.trimmed("JcXmmc"), QStringLiteral("洗澡"));
        QCOMPARE(p.trimmed("Jckhid"), kClient);
        // The top-up row keeps the item code in CzRemark, the method in CZfs, the uses in Czczje
        // and the amount received in Czssje.
        db::Sql q(con, "SELECT * FROM EMP_Cz WHERE Czdh=:n");
        q.bind(":n", first.number).exec();
        QVERIFY(q.next());
        QCOMPARE(q.trimmed("CzRemark"), QStringLiteral("C1"));
        QCOMPARE(q.trimmed("CZfs"), QStringLiteral("现金"));
        QCOMPARE(q.toDouble("Czczje"), 10.0);
        QCOMPARE(q.money("Czssje").toString(), QStringLiteral("300.00"));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM EMP_Cz"), 2);
        // The card balance is not touched by a count top-up.
        QCOMPARE(money(con, "SELECT Empje FROM Emp_jbzl WHERE Empid=:k", {{":k", kClient}}).toString(), QStringLiteral("10.00"));

        // An item deleted since the window listed it gets no package: its code would be proposed
        // again and the next item saved under it would own the uses.
        db::Sql(con, "INSERT INTO product(Proid,name,xsj,xmkc,xmJC) VALUES('C2','美容',30,:f,:t)")
            .bind(":f", false).bind(":t", true).exec();
        // An empty message from remove means C2 is gone.
        QCOMPARE(ItemStore::remove(con, "C2"), QString());
        // A top-up for the removed item is refused on the item field and writes no package, no
        // EMP_Cz row and no balance change.
        const topups::Result gone = topups::saveCount(t->fdm(), session(), {kClient, "C2", "美容", "5", "5", "储值卡", ""});
        QCOMPARE(gone.message, topups::msgItemGone());
        QCOMPARE(gone.field, topups::Field::Item);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM Emp_JcXm"), 1);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM EMP_Cz"), 2);
        QCOMPARE(money(con, "SELECT Empje FROM Emp_jbzl WHERE Empid=:k", {{":k", kClient}}).toString(), QStringLiteral("10.00"));
    }

    // An amount typed with more than two decimals, or past the largest amount, is refused like
    // any other wrong amount with its box's message, never rounded into the books; two decimals
    // or fewer up to the largest amount are taken as typed.
    void typedAmountsTakeTwoDecimalsUpToTheLargest_data() { testdb::addEngineRows(); }
    void typedAmountsTakeTwoDecimalsUpToTheLargest()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        struct Case {
            const char* kind;      // "prepaid", "count" or "points"
            const char* received;  // received, or the points
            const char* credited;  // prepaid: the credit
            const char* message;   // empty: saved
            const char* stored;    // Czssje (or the points) as saved
        };
        // Three decimals are refused and two are kept as typed; 60.5 is stored as 60.50. The
        // largest amount is 9999999999999.99, and 10000000000000 is one past it. Prepaid received
        // amounts may be negative down to minus the largest.
        const Case cases[] = {
            {"count", "60.005", "", "实收金额有误！", ""},
            {"count", "60.01", "", "", "60.01"},
            {"prepaid", "60.005", "60", "实收金额有误！", ""},
            {"prepaid", "60", "60.005", "卡内充值有误！", ""},
            {"prepaid", "60.5", "60.50", "", "60.50"},
            {"points", "1.005", "", "请输入本次冲减积分！", ""},
            {"points", "-1.5", "", "", "-1.50"},
            {"count", "9999999999999.99", "", "", "9999999999999.99"},
            {"count", "10000000000000", "", "实收金额有误！", ""},
            {"prepaid", "9500000000000", "1", "", "9500000000000.00"},
            {"prepaid", "-9999999999999.99", "1", "", "-9999999999999.99"},
            {"prepaid", "1", "10000000000000.00", "卡内充值有误！", ""},
            {"points", "-9999999999999.99", "", "", "-9999999999999.99"},
            {"points", "-10000000000000", "", "请输入本次冲减积分！", ""},
        };
        // Count top-ups take 5 uses, prepaid ones the given credit, and points adjustments go
        // through card K301.
        for (const Case& c : cases) {
            const QString kind = QString::fromLatin1(c.kind);
            topups::Result r;
            if (kind == "count")
                r = topups::saveCount(t->fdm(), session(), {kClient, "C1", "洗澡", c.received, "5", "现金", ""});
            else if (kind == "prepaid")
                r = topups::savePrepaid(t->fdm(), session(), {kClient, c.received, c.credited, ""});
            else
                r = topups::savePoints(t->fdm(), session(), {"K301", kClient, c.received, "调整"});
            // A case succeeds exactly when its expected message is empty.
            QCOMPARE(r.ok, !*c.message);
            if (*c.message) {
                QCOMPARE(r.message, QString::fromUtf8(c.message));
                continue;
            }
            // The saved value is found by the returned number in jfmx or EMP_Cz.
            const Money saved = kind == "points"
                ? money(con, "SELECT zdjf FROM jfmx WHERE jfzdh=:n", {{":n", r.number}})
                : money(con, "SELECT Czssje FROM EMP_Cz WHERE Czdh=:n", {{":n", r.number}});
            QCOMPARE(saved.toString(), QString::fromLatin1(c.stored));
        }
        // Only the accepted ones were written.
        QCOMPARE(count(con, "SELECT COUNT(*) FROM EMP_Cz"), 5);
        QCOMPARE(count(con, "SELECT COUNT(*) FROM jfmx"), 2);
    }

    // A prepaid credit or a points adjustment that would take the balance (the points) past the
    // largest amount, either way, is refused with its message and writes nothing (a checkout
    // would then refuse the client's every bill); up to the limit it is booked.
    void changeKeepsBalanceAnAmount_data() { testdb::addEngineRows(); }
    void changeKeepsBalanceAnAmount()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        // Each case sets Empje or Empjf to "before" directly, applies the change, and expects
        // either a booking or a refusal that leaves the column unchanged.
        const struct {
            bool points;          // the points adjustment, else the prepaid credit
            const char* before;   // Empjf or Empje
            const char* change;
            bool booked;
            const char* after;
        } cases[] = {
            {false, "9999999999999.00", "0.99", true, "9999999999999.99"},
            {false, "9999999999999.99", "0.01", false, "9999999999999.99"},
            {false, "9999999999000.00", "99999", false, "9999999999000.00"},
            {false, "-9999999999999.99", "-0.01", false, "-9999999999999.99"},
            {false, "-9999999999999.99", "0.01", true, "-9999999999999.98"},
            {true, "9999999999999.00", "0.99", true, "9999999999999.99"},
            {true, "9999999999999.99", "0.01", false, "9999999999999.99"},
            {true, "-9999999999999.99", "-5", false, "-9999999999999.99"},
            {true, "-9999999999999.99", "0.99", true, "-9999999999999.00"},
        };
        int credits = 0, adjustments = 0;
        for (const auto& c : cases) {
            const QString column = c.points ? QStringLiteral("Empjf") : QStringLiteral("Empje");
            db::Sql(con, "UPDATE Emp_jbzl SET " + column + "=:b WHERE Empid=:k")
                .bind(":b", Money::fromString(QString::fromLatin1(c.before)))
                .bind(":k", kClient)
                .exec();
            // A prepaid change receives 0 and credits the change, so only the balance moves.
            const topups::Result r = c.points
                ? topups::savePoints(t->fdm(), session(), {"K301", kClient, c.change, "调整"})
                : topups::savePrepaid(t->fdm(), session(), {kClient, "0", c.change, ""});
            QCOMPARE(r.ok, c.booked);
            if (!c.booked) {
                QCOMPARE(r.message, c.points ? topups::msgPointsOutOfRange() : topups::msgBalanceOutOfRange());
                QCOMPARE(r.field, c.points ? topups::Field::Points : topups::Field::Credited);
            }
            (c.points ? adjustments : credits) += c.booked ? 1 : 0;
            QCOMPARE(money(con, "SELECT " + column + " FROM Emp_jbzl WHERE Empid=:k", {{":k", kClient}}).toString(),
                     QString::fromLatin1(c.after));
            QCOMPARE(count(con, "SELECT COUNT(*) FROM EMP_Cz"), credits);
            QCOMPARE(count(con, "SELECT COUNT(*) FROM jfmx"), adjustments);
        }
    }

    // Points: the look-up finds exactly one client or says how many; the adjustment changes
    // the points with its "CJ" entry.
    void pointsAdjustment_data() { testdb::addEngineRows(); }
    void pointsAdjustment()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        topups::PointsClient c;
        // A full card finds one client. "王" is in both names, so it finds several. "0002" is part
        // of only the second phone, and "%" is matched literally and finds nobody. "c30" matches
        // both codes C301 and C302 regardless of case.
        QCOMPARE(topups::findPointsClient(con, "K301", &c), topups::Lookup::Found);   // a card typed in full
        QCOMPARE(c.id, kClient);
        QCOMPARE(c.points.toString(), QStringLiteral("100.00"));
        QCOMPARE(topups::findPointsClient(con, "王", &c), topups::Lookup::Several);
        QCOMPARE(topups::findPointsClient(con, "0002", &c), topups::Lookup::Found);   // part of one phone
        QCOMPARE(c.id, QStringLiteral("0000000302"));
        QCOMPARE(topups::findPointsClient(con, "%", &c), topups::Lookup::None);
        QCOMPARE(topups::findPointsClient(con, "c30", &c), topups::Lookup::Several);

        struct Case { topups::PointsInput in; QString message; };
        // Refused: an empty card, zero or non-numeric points, a blank remark and an empty client
        // id.
        const QList<Case> refusals{
            {{"", kClient, "-10", "兑换"}, "请输入会员卡号后回车！"},
            {{"K301", kClient, "0", "兑换"}, "请输入本次冲减积分！"},
            {{"K301", kClient, "a", "兑换"}, "请输入本次冲减积分！"},
            {{"K301", kClient, "-10", " "}, "请输入备注信息！"},
            {{"K301", "", "-10", "兑换"}, "请输入会员卡号后回车！"},
        };
        for (const Case& r : refusals)
            QCOMPARE(topups::savePoints(t->fdm(), session(), r.in).message, r.message);

        // −30 from 100 leaves 70. The single jfmx row is numbered "CJ" + date + 0000, with −30 in
        // zdjf, a fixed type text in jfbm and the remark in jfbz.
        const topups::Result r = topups::savePoints(t->fdm(), session(), {"K301", kClient, "-30", "兑换礼品"});
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.message, QStringLiteral("操作成功！"));
        QCOMPARE(money(con, "SELECT Empjf FROM Emp_jbzl WHERE Empid=:k", {{":k", kClient}}).toString(), QStringLiteral("70.00"));
        db::Sql j(con, "SELECT * FROM jfmx");
        j.exec();
        QVERIFY(j.next());
        QCOMPARE(j.trimmed("jfzdh"), "CJ" + r.time.toString("yyMMdd") + "0000");
        QCOMPARE(j.money("zdjf").toString(), QStringLiteral("-30.00"));
        QCOMPARE(j.trimmed("jfbm"), QStringLiteral("冲减积分"));
        QCOMPARE(j.trimmed("jfbz"), QStringLiteral("兑换礼品"));
        QCOMPARE(j.trimmed("Hyid"), kClient);
        QVERIFY(!j.next());
    }

    // The prepaid window: the bonus follows the amounts, and a second "确定" after a top-up
    // does not top the same client up again.
    void prepaidWindowTopsUpOnce_data() { testdb::addEngineRows(); }
    void prepaidWindowTopsUpOnce()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        ui::ScopedAnswerer ans;
        TFhycz w;
        // RzCheckBox2 starts checked and is unchecked here.
        QVERIFY(w.RzCheckBox2->isChecked());
        w.RzCheckBox2->setChecked(false);
        // An unknown card shows the no-client message and returns false. A found card fills the
        // name and balance and empties the card box.
        w.hybh_ed->setText("NOPE");
        QVERIFY(!w.LookUpCardClient());
        QCOMPARE(ans->last(), QStringLiteral("没有可操作的客户信息！"));
        w.hybh_ed->setText("K301");
        QVERIFY(w.LookUpCardClient());
        QCOMPARE(w.edKhxm->text(), QStringLiteral("王五"));
        QCOMPARE(w.edKyye->text(), QStringLiteral("10.00"));
        QVERIFY(w.hybh_ed->text().isEmpty());
        // The received amount is copied into the credit box, with a bonus of 0.00; a credit of 120
        // then gives a bonus of 120 − 100 = 20.00.
        w.RzEdit1->setText("100");
        QCOMPARE(w.RzEdit2->text(), QStringLiteral("100"));
        QCOMPARE(w.edCzjl->text(), QStringLiteral("0.00"));
        w.RzEdit2->setText("120");
        QCOMPARE(w.edCzjl->text(), QStringLiteral("20.00"));

        // Two confirmations are queued. The click asks with the name and the 120, saves, then
        // clears the client. The second click finds no client and is refused, leaving one EMP_Cz
        // row and a balance of 130.
        ans->confirmAnswers << true << true;
        w.RzBitBtn1->click();
        QCOMPARE(ans->last(), QStringLiteral("储值成功！"));
        QVERIFY(ans->messages.contains(QStringLiteral("将会向会员王五的卡内充值120元,是否继续？")));
        QVERIFY(w.ClientId().isEmpty());
        QVERIFY(w.edKhxm->text().isEmpty());
        w.RzBitBtn1->click();
        QCOMPARE(ans->last(), QStringLiteral("充值的客户信息不存在！"));
        QCOMPARE(count(con, "SELECT COUNT(*) FROM EMP_Cz"), 1);
        QCOMPARE(money(con, "SELECT Empje FROM Emp_jbzl WHERE Empid=:k", {{":k", kClient}}).toString(), QStringLiteral("130.00"));
    }

    // The count window: the client's packages show on look-up, a refusal keeps the client, and a
    // save adds the uses, empties the client and closes the window as the option asks.
    void countWindowAddsUses_data() { testdb::addEngineRows(); }
    void countWindowAddsUses()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        ui::ScopedAnswerer ans;
        TFjccz w;
        // The combo lists the one counted item, C1, and the look-up labels the client's packages,
        // of which there are none yet.
        QCOMPARE(w.RzComboBox2->count(), 1);
        QVERIFY(w.RzCheckBox2->isChecked());
        w.hybh_ed->setText("K301");
        QVERIFY(w.LookUpCardClient());
        QCOMPARE(w.edKhxm->text(), QStringLiteral("王五"));
        QCOMPARE(w.labJcxm->text(), QStringLiteral("以下显示[ 王五 ] 可用的计次项目"));
        QCOMPARE(w.CountModel()->rowCount(), 0);

        // Zero uses are refused and the client stays, so the user can correct the entry.
        w.RzEdit1->setText("90");
        w.RzEdit2->setText("0");
        QVERIFY(!w.SaveCountTopUp());
        QCOMPARE(ans->last(), QStringLiteral("卡内充次不能为零！"));
        QCOMPARE(w.ClientId(), kClient);

        // With one confirmation the 3 uses are saved and the client is cleared. With RzCheckBox2
        // checked the window ends Accepted, and the package holds 3.
        w.RzEdit2->setText("3");
        ans->confirmAnswers << true;
        QVERIFY(w.SaveCountTopUp());
        QVERIFY(ans->messages.contains(QStringLiteral("将会向会员王五的卡内充3次,是否继续？")));
        QCOMPARE(ans->last(), QStringLiteral("储值成功！"));
        QVERIFY(w.ClientId().isEmpty());
        QVERIFY(w.edKhxm->text().isEmpty());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(count(con, "SELECT JcXmcm FROM Emp_JcXm WHERE Jckhid=:k AND JcXmbm='C1'", {{":k", kClient}}), 3);
    }

    // The points window refuses to guess between several clients and proposes deducting all.
    void pointsWindowLookUp_data() { testdb::addEngineRows(); }
    void pointsWindowLookUp()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        seed(t->con());
        ui::ScopedAnswerer ans;
        TFcjjf w;
        // The look-up shows the 100 points and proposes deducting all of them, −100.
        w.RzEdit1->setText("K301");
        QVERIFY(w.LookUpPointsClient());
        QCOMPARE(w.RzEdit3->text(), QStringLiteral("100"));
        QCOMPARE(w.RzEdit4->text(), QStringLiteral("-100"));
        // Two matches: the look-up refuses, clears the client and RzEdit2, and asks for a more
        // exact card or code.
        w.RzEdit1->setText("王");
        QVERIFY(!w.LookUpPointsClient());
        QVERIFY(w.ClientId().isEmpty());
        QVERIFY(w.RzEdit2->text().isEmpty());
        QCOMPARE(ans->last(), QStringLiteral("找到多个符合条件的客户,请输入更准确的卡号或编号！"));
    }

    // Typed in the points window: one past the largest amount is no amount (its message, the
    // focus back in the box); 9,500,000,000,000 points, below it, are deducted.
    void pointsWindowTakesAmountsUpToTheLargest_data() { testdb::addEngineRows(); }
    void pointsWindowTakesAmountsUpToTheLargest()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        seed(t->con());
        ui::ScopedAnswerer ans;
        TFcjjf w;
        // The window must be active so the focus checks work. Enter in the card box moves focus to
        // RzEdit4.
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.RzEdit1->setFocus();
        QTest::keyClicks(w.RzEdit1, "K301");
        QTest::keyClick(w.RzEdit1, Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.RzEdit4));
        w.Memo1->setPlainText(QStringLiteral("年终清零"));
        // One past the largest is refused with focus back in the box. Then −9500000000000 is
        // deducted, 100 − 9500000000000 = −9499999999900.00, and one jfmx row is written.
        for (const char* typed : {"-10000000000000", "-9500000000000"}) {
            w.RzEdit4->setFocus();
            w.RzEdit4->selectAll();
            QTest::keyClicks(w.RzEdit4, typed);
            w.RzBitBtn1->click();
            if (QByteArray(typed) == "-10000000000000") {
                QCOMPARE(ans->last(), QStringLiteral("请输入本次冲减积分！"));
                QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.RzEdit4));
            }
        }
        QCOMPARE(ans->last(), QStringLiteral("操作成功！"));
        QCOMPARE(money(t->con(), "SELECT Empjf FROM Emp_jbzl WHERE Empid=:k", {{":k", kClient}}).toString(),
                 QStringLiteral("-9499999999900.00"));
        QCOMPARE(count(t->con(), "SELECT COUNT(*) FROM jfmx"), 1);
    }
};

// The moc include is needed because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestTopUps)
#include "tst_topups.moc"
