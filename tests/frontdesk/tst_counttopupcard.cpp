// A count top-up paid with "储值卡" takes the amount received off the client's balance in its own
// transaction; a balance short of it refuses the whole top-up. On both engines.
#include "common/TestDb.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "frontdesk/TopUps.h"
#include "platform/db/Sql.h"

#include <QTest>

using testdb::TestDatabase;

namespace {

// Client seeded below with a balance of 10.5 and a package of 2 uses of item C1.
const QString kClient = QStringLiteral("0000000301");

} // namespace

class TestCountTopUpCard : public QObject {
    Q_OBJECT
private slots:
    void cardPays_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("received");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<int>("uses");
        struct Row { const char* name; const char* method; const char* received; bool saved; const char* balance; int uses; };
        // Refused rows expect the seeded balance 10.50 and 2 uses left untouched. Saved rows
        // expect 2+3=5 uses. Paying by card takes the amount off the balance, e.g.
        // 10.50-8.20=2.30, while cash leaves it as it was.
        const Row rows[] = {
            {"cash leaves the card", "现金", "30", true, "10.50", 5},
            {"card pays part", "储值卡", "8.20", true, "2.30", 5},
            {"card pays all", "储值卡", "10.50", true, "0.00", 5},
            {"card short by a cent", "储值卡", "10.51", false, "10.50", 2},
            {"card negative amount", "储值卡", "-1", false, "10.50", 2},
        };
        // Every row runs once per engine, so ten cases named like "sqlite: card pays part".
        for (const char* engine : {"sqlite", "postgres"})
            for (const Row& r : rows)
                QTest::addRow("%s: %s", engine, r.name) << QString::fromLatin1(engine) << QString::fromUtf8(r.method)
                                                        << QString::fromLatin1(r.received) << r.saved
                                                        << QString::fromLatin1(r.balance) << r.uses;
    }
    void cardPays()
    {
        QUVELA_TEST_DB(t);
        QFETCH(QString, method);
        QFETCH(QString, received);
        QFETCH(bool, saved);
        QFETCH(QString, balance);
        QFETCH(int, uses);
        const QSqlDatabase con = t->con();
        db::Sql(con, "INSERT INTO Emp_jbzl(Empid,EmpCard,Empcode,Empname,Empje,Empjf) VALUES(:k,'K301','C301','王五',10.5,0)")
            .bind(":k", kClient).exec();
        db::Sql(con, "INSERT INTO product(Proid,name,xsj,xmkc,xmJC) VALUES('C1','洗澡',30,:f,:t)")
            .bind(":f", false).bind(":t", true).exec();
        // The client's existing package; a saved top-up of 3 uses must raise it to 5.
        db::Sql(con, "INSERT INTO Emp_JcXm(JcXmbm,JcXmmc,JcXmcm,Jckhid) VALUES('C1','洗澡',2,:k)").bind(":k", kClient).exec();

        Session s;
        // All rights are granted, so any refusal comes from the amount or balance, not from
        // permissions.
        s.Rights.grantAll();
        s.OperatorCode = "001";
        s.StationCode = "000";
        topups::CountInput in;
        in.clientId = kClient;
        in.itemCode = "C1";
        in.itemName = "洗澡";
        in.receivedText = received;
        in.usesText = "3";
        in.method = method;
        const topups::Result r = topups::saveCount(t->fdm(), s, in);
        QCOMPARE(r.ok, saved);
        // A negative amount is refused with the received-amount message rather than the card-short
        // one, even when paid by card.
        if (!saved && received.startsWith('-'))
            QCOMPARE(r.message, QStringLiteral("实收金额有误！"));
        else if (!saved)
            QCOMPARE(r.message, topups::msgCardShort());
        // Money::toString gives two decimals, so 10.5 compares equal to the text "10.50".
        QCOMPARE(Money::fromVariant(db::scalar(con, "SELECT Empje FROM Emp_jbzl WHERE Empid=:k", {{":k", kClient}})).toString(),
                 balance);
        QCOMPARE(db::scalar(con, "SELECT JcXmcm FROM Emp_JcXm WHERE Jckhid=:k", {{":k", kClient}}).toInt(), uses);
        // Only a saved top-up writes a row to EMP_Cz, and its CZfs, trimmed, holds the payment
        // method.
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM EMP_Cz").toInt(), saved ? 1 : 0);
        if (saved)
            QCOMPARE(db::scalar(con, "SELECT CZfs FROM EMP_Cz").toString().trimmed(), method);
    }
};

QTEST_MAIN(TestCountTopUpCard)
#include "tst_counttopupcard.moc"
