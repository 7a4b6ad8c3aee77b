// The days a stay or boarding is charged, on both engines: a stay counts from its admission to
// its leaving date and at least one day (a same-day stay is one day, not free); a boarding its
// days as entered, at least one; and the admission form opens at one day, through its list.
#include "common/TestDb.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "frontdesk/Pcwjy.h"
#include "frontdesk/Pryxxdj.h"
#include "frontdesk/Pzygl.h"
#include "frontdesk/Stays.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QLineEdit>
#include <QTest>

using namespace stays;

namespace {

const QString kClient = QStringLiteral("0000000301");

void seed(TFdm& dm)
{
    const QSqlDatabase con = dm.ADOCon;
    db::Sql(con, "INSERT INTO Emp_jbzl(Empid,EmpCard,Empcode,Empname,Empje,Empjf) VALUES(:k,'K301','301','安娜',0,0)")
        .bind(":k", kClient).exec();
    db::Sql(con, "INSERT INTO product(Proid,name,brife,Skinid,degree,xsj,xmkc,xmJC,Usesl) "
                 "VALUES('JY01','寄养费','JYF','0000SFXM','天',55,:f,:f2,0),('ZY01','住院费','ZYF','0000SFXM','天',60,:f,:f2,0)")
        .bind(":f", false).bind(":f2", false).exec();
    FeeStandard s;
    s.name = "普通";
    s.price = "30";
    s.itemCode = "ZY01";
    s.itemName = "住院费";
    QVERIFY(saveStandard(dm, Kind::Stay, s, true, "001").ok);
    s.itemCode = "JY01";
    s.itemName = "寄养费";
    QVERIFY(saveStandard(dm, Kind::Boarding, s, true, "001").ok);
}

} // namespace

class TestStayDays : public QObject {
    Q_OBJECT
private slots:
    void chargedDays_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("boarding");
        QTest::addColumn<int>("leaveAfter");   // stays: days from admission to leaving
        QTest::addColumn<int>("typedDays");    // boarding: the days box
        QTest::addColumn<int>("days");         // charged; -1 refused
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QDate>("leave");
        struct Row { const char* name; bool boarding; int leaveAfter, typed, days; const char* amount; int leaveDays; };
        const Row rows[] = {
            {"stay leaving the same day", false, 0, 0, 1, "30.00", 0},
            {"stay of three nights", false, 3, 0, 3, "90.00", 3},
            {"stay leaving before it came", false, -1, 0, -1, "", 0},
            {"boarding of three days", true, 0, 3, 3, "90.00", 3},
            {"boarding of no days", true, 0, 0, 1, "30.00", 1},
        };
        const QDate start(2024, 5, 6);
        for (const char* engine : {"sqlite", "postgres"})
            for (const Row& r : rows)
                QTest::addRow("%s: %s", engine, r.name)
                    << QString::fromLatin1(engine) << r.boarding << r.leaveAfter << r.typed << r.days
                    << QString::fromLatin1(r.amount) << start.addDays(r.leaveDays);
    }
    void chargedDays()
    {
        QUVELA_TEST_DB(t);
        QFETCH(bool, boarding);
        QFETCH(int, leaveAfter);
        QFETCH(int, typedDays);
        QFETCH(int, days);
        QFETCH(QString, amount);
        QFETCH(QDate, leave);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(t->fdm());
        const Kind kind = boarding ? Kind::Boarding : Kind::Stay;
        StayInput in;
        in.number = "N1";
        in.clientId = kClient;
        in.pet = "小白";
        in.standard = "普通";
        in.operatorCode = "001";
        in.start = QDate(2024, 5, 6);
        in.leave = boarding ? QDate() : in.start.addDays(leaveAfter);
        in.days = typedDays;
        const SaveResult r = saveStay(t->fdm(), kind, in, true);
        if (days < 0) {
            QVERIFY(!r.ok);
            QCOMPARE(r.message, msgBadDays());
            QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM Tlbxf").toInt(), 0);
            return;
        }
        QVERIFY2(r.ok, qPrintable(r.message));
        StayRow row;
        QVERIFY(loadStay(con, kind, r.id, &row));
        QCOMPARE(row.days, days);
        QCOMPARE(row.leave, leave);
        db::Sql q(con, "SELECT xssl, xfje, xmbm, lbbm FROM Tlbxf WHERE Pkid=:p");
        q.bind(":p", r.lineId).exec();
        QVERIFY(q.next());
        QCOMPARE(q.toDouble("xssl"), double(days));
        QCOMPARE(q.money("xfje").toString(), amount);
        // The standard's item gives the line its item and category, for stays as for boarding.
        QCOMPARE(q.trimmed("xmbm"), boarding ? QStringLiteral("JY01") : QStringLiteral("ZY01"));
        QCOMPARE(q.trimmed("lbbm"), QStringLiteral("0000SFXM"));
    }

    // The admission form opened from the stays list starts at one day, and the boarding form's
    // days box takes the days.
    void formsOpenAtOneDay_data() { testdb::addEngineRows(); }
    void formsOpenAtOneDay()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        seed(t->fdm());
        ui::ScopedAnswerer ans;
        QString days;
        bool daysTyped = false;
        ans->onModal = [&](QDialog* d) {
            if (auto* form = qobject_cast<TFryxxdj*>(d)) {
                days = form->RzEdit2->text();
                daysTyped = !form->RzEdit2->isReadOnly();
            }
            return 0;
        };
        TFzygl stays;
        stays.RzBitBtn1Click();
        QCOMPARE(days, QStringLiteral("1"));
        QVERIFY(!daysTyped);
        TFcwjy boardings;
        boardings.RzBitBtn1Click();
        QCOMPARE(days, QStringLiteral("1"));
        QVERIFY(daysTyped);
    }
};

QTEST_MAIN(TestStayDays)
#include "tst_staydays.moc"
