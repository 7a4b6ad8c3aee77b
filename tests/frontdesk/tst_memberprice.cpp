// A "价" rule prices a line per base unit: a line sold in another unit pays the member price
// times the base units that unit holds, on both engines, through the checkout's pricing.
#include "common/TestDb.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "model/ChargeLine.h"
#include "model/ChargeLines.h"
#include "frontdesk/Checkout.h"
#include "platform/db/Sql.h"

#include <QTest>

using testdb::TestDatabase;

namespace {

const QString kClient = QStringLiteral("0000000301");

// Ampoules at 14.00 each (base unit "支"), sold also by the box of ten at 140.00 (0.1 box per
// ampoule) and by the half ampoule at 7.00 (2 per ampoule). Level "0001" has the member price
// 12.00 per ampoule on A1 and the ratio 0.85 on A2 (the same item twice over).
void seed(const QSqlDatabase& con)
{
    db::Sql(con, "INSERT INTO zkfs(zkfsbm,zkfsmc,zkbl,djLb,Visible) VALUES('0001','金卡',1,'VIP',1)").exec();
    for (const char* code : {"A1", "A2"})
        db::Sql(con, "INSERT INTO product(Proid,name,brife,Skinid,degree,xsj,xmkc,xmJC,Usesl) "
                     "VALUES(:a,'安瓿','',:k,'支',14,:s,:s,0)")
            .bind(":a", code).bind(":k", "0000SFXM").bind(":s", false).exec();
    db::Sql(con, "INSERT INTO zkmx(zklbbm,xmcode,xmbl,xmhyj,xmdzzt) VALUES('0001','A1',1,12,'价')").exec();
    db::Sql(con, "INSERT INTO zkmx(zklbbm,xmcode,xmbl,xmhyj,xmdzzt) VALUES('0001','A2',0.85,0,'折')").exec();
    db::Sql(con, "INSERT INTO Emp_jbzl(Empid,EmpCard,Empcode,Empname,Empdj,Empje,Empjf,EmpKJF) "
                 "VALUES(:k,'K301','301','张三','0001',0,0,:f)")
        .bind(":k", kClient).bind(":f", false).exec();
}

} // namespace

class TestMemberPrice : public QObject {
    Q_OBJECT
private slots:
    void perBaseUnit_data() { testdb::addEngineRows(); }
    void perBaseUnit()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seed(con);
        struct Case {
            QString item, unit, ratio, quantity, listPrice;
            double unitPrice;
            QString amount;
        };
        const QList<Case> cases{
            {"A1", "支", "1", "3", "14", 12, "36.00"},        // base unit: 3 x 12
            {"A1", "盒", "0.1", "2", "140", 120, "240.00"},   // 2 boxes of 10: 2 x 10 x 12
            {"A1", "半支", "2", "3", "7", 6, "18.00"},        // 3 halves: 1.5 x 12
            {"A2", "盒", "0.1", "1", "140", 119, "119.00"},   // a ratio rule keeps the unit's price
        };
        QStringList ids;
        for (const Case& c : cases) {
            NewChargeLine l;
            l.itemCode = c.item;
            l.quantity = c.quantity;
            l.kind = chargeline::kNormal;
            l.unitRatio = c.ratio;
            l.baseUnit = "支";
            l.saleUnit = c.unit;
            l.batchId = "-1";
            l.unitPrice = c.listPrice;
            l.clientId = kClient;
            l.clientName = "张三";
            l.operatorCode = "001";
            Sess().Rights.grantAll();
            const ChargeLineResult r = ChargeLines(DeskContext(t->fdm(), Sess())).addLine(l);
            QVERIFY2(r.ok, qPrintable(r.message));
            ids << r.pkid;
        }
        Session s;
        s.Rights.grantAll();
        s.OperatorCode = "001";
        s.StationCode = "000";
        s.ScratchTable = "LS001";
        Checkout co(t->fdm(), s);
        QVERIFY(co.open(kClient, "张三", QString()));
        for (int i = 0; i < cases.size(); ++i) {
            db::Sql q(con, "SELECT dqdj, xfje FROM LS001 WHERE Pkid=:id");
            q.bind(":id", ids[i]).exec();
            QVERIFY(q.next());
            QCOMPARE(q.toDouble("dqdj"), cases[i].unitPrice);
            QCOMPARE(q.money("xfje").toString(), cases[i].amount);
        }
        // 42 + 280 + 21 + 140 listed, 36 + 240 + 18 + 119 due.
        QCOMPARE(co.totals().total.toString(), QStringLiteral("483.00"));
        QCOMPARE(co.totals().dueBefore.toString(), QStringLiteral("413.00"));
        QCOMPARE(co.totals().discount.toString(), QStringLiteral("70.00"));
    }
};

QTEST_MAIN(TestMemberPrice)
#include "tst_memberprice.moc"
