// The line add and the checkout's opening and settlement are written twice: as the desk's own
// statements (the embedded engine) and as routines of the server (db/server_routines.sql). One
// scripted day of a clinic runs through each form on its own fresh PostgreSQL database, ending
// with voids of the bills it wrote; every answer the desk gets and every row left in every table
// must be the same.

#include "common/TestDb.h"
#include "core/DeskContext.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "frontdesk/BillVoid.h"
#include "frontdesk/Checkout.h"
#include "model/ChargeLine.h"
#include "model/ChargeLines.h"
#include "platform/db/Dialect.h"
#include "platform/db/Sql.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QTest>

#include <array>
#include <functional>

using testdb::TestDatabase;

namespace {

const QString kA = QStringLiteral("0000000201");  // level 0001, 100.00 on the card, earns points, two C1 packages
const QString kB = QStringLiteral("0000000202");  // no level, no balance (NULL), earns no points
const QString kC = QStringLiteral("0000000203");  // deleted while its checkout is open
const QString kD = QStringLiteral("0000000204");  // 1,000.00 above the lowest balance there is
const QString kE = QStringLiteral("0000000205");  // earns points: a bill of 3,000,000,000 of them
const QString kF = QStringLiteral("0000000206");  // earns points, within a point of the most there are
const QString kScratch = QStringLiteral("LS001");

void seed(const QSqlDatabase& con)
{
    db::exec(con, "INSERT INTO zkfs(zkfsbm,zkfsmc,zkbl,djLb,Visible) VALUES('0001','金卡',1,'VIP',1)");
    const struct {
        const char* code;
        const char* name;
        const char* price;
        bool counted;
        bool stocked;
    } items[] = {
        {"S1", "洗牙", "20", false, false}, {"S2", "体检", "50", false, false}, {"S3", "挂号", "10.35", false, false},
        {"C1", "洗澡", "30", true, false},  {"D1", "药品", "12.34", false, true},
    };
    for (const auto& i : items)
        db::Sql(con, "INSERT INTO product(Proid,name,brife,Skinid,degree,xsj,xmkc,xmJC,Usesl) "
                     "VALUES(:a,:b,'',:k,'次',:p,:s,:jc,0)")
            .bind(":a", i.code).bind(":b", QString::fromUtf8(i.name)).bind(":k", "0000SFXM")
            .bind(":p", Money::fromString(i.price)).bind(":s", i.stocked).bind(":jc", i.counted)
            .exec();
    for (const char* rule : {"'S1',0.85,0,'折'", "'S2',1,40,'价'", "'C1',0.5,0,'折'"})
        db::exec(con, QStringLiteral("INSERT INTO zkmx(zklbbm,xmcode,xmbl,xmhyj,xmdzzt) VALUES('0001',%1)").arg(rule));
    db::exec(con, "INSERT INTO kcmx(bh,CkNum,kc) VALUES('D1','000',10)");
    db::exec(con, "INSERT INTO kcmx(bh,CkNum,kc) VALUES('S3','000',10)");
    db::Sql(con, "INSERT INTO Emp_jbzl(Empid,EmpCard,Empcode,Empname,Empdj,Empje,Empjf,EmpKJF) "
                 "VALUES(:k,'K201','201','张三','0001',100,0,TRUE)").bind(":k", kA).exec();
    db::Sql(con, "INSERT INTO Emp_jbzl(Empid,EmpCard,Empcode,Empname,Empdj,Empje,Empjf,EmpKJF) "
                 "VALUES(:k,'K202','202','李四','',NULL,0,FALSE)").bind(":k", kB).exec();
    db::Sql(con, "INSERT INTO Emp_jbzl(Empid,EmpCard,Empcode,Empname,Empdj,Empje,Empjf,EmpKJF) "
                 "VALUES(:k,'K203','203','王五','0001',0,0,TRUE)").bind(":k", kC).exec();
    const struct {
        const QString& id;
        const char* balance;
        const char* points;
        bool earns;
    } edges[] = {{kD, "-9999999999000", "0", false}, {kE, "0", "0", true}, {kF, "0", "9999999999999", true}};
    for (const auto& e : edges)
        db::Sql(con, "INSERT INTO Emp_jbzl(Empid,EmpCard,Empcode,Empname,Empdj,Empje,Empjf,EmpKJF) "
                     "VALUES(:k,:c,:n,'赵六','',:je,:jf,:kjf)")
            .bind(":k", e.id).bind(":c", QStringLiteral("K") + e.id.right(3)).bind(":n", e.id.right(3))
            .bind(":je", Money::fromString(e.balance)).bind(":jf", Money::fromString(e.points)).bind(":kjf", e.earns)
            .exec();
    for (int uses : {2, 3})
        db::Sql(con, "INSERT INTO Emp_JcXm(JcXmbm,JcXmmc,JcXmcm,Jckhid) VALUES('C1','洗澡',:n,:k)")
            .bind(":n", uses).bind(":k", kA).exec();
    const char* methods[] = {"扫码付", "手机钱包", "转账"};
    for (int i = 0; i < 3; ++i)
        db::Sql(con, "INSERT INTO Fkfs(FKbm,Fkfsmc,fkfspl,Status,Fkfsqy,xtmr) VALUES(:c,:n,:o,FALSE,'启用',FALSE)")
            .bind(":c", QStringLiteral("0%1").arg(i + 2)).bind(":n", QString::fromUtf8(methods[i])).bind(":o", i + 1)
            .exec();
    // The amount due rounded to whole yuan, upwards.
    db::exec(con, "INSERT INTO xtcs(code,Zmvalue,Zmvalue1) VALUES('JZYSJE','+','0')");
}

Session session(const QString& op)
{
    Session s;
    s.Rights.grantAll();
    s.OperatorCode = op;
    s.StationCode = QStringLiteral("000");
    s.ScratchTable = QStringLiteral("LS") + op;
    s.PointsOn = true;
    s.PointsRate = 10;
    return s;
}

struct Line {
    const char* client;
    const char* item;
    const char* qty;
    const char* price;
    const char* kind;
    const char* batch;   // "-1", or "D1"/"S3": the item's batch
    const char* op;
};

CheckoutPayments pay(const char* card, std::array<const char*, 3> m, const char* cash, const char* tendered)
{
    CheckoutPayments p;
    p.card = Money::fromString(card);
    for (int i = 0; i < 3; ++i)
        p.methods[i] = Money::fromString(m[i]);
    p.cash = Money::fromString(cash);
    p.tendered = Money::fromString(tendered);
    return p;
}

// A value as compared: a date-time by what it is (empty, the time of the row's own bill, a day,
// or the same as an earlier column of its row), never by the clock's reading, which differs
// between the two runs.
QString shown(const QVariant& v, const QSqlRecord& rec, int col, const QHash<QString, QDateTime>& billTimes)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    if (v.metaType().id() != QMetaType::QDateTime && v.metaType().id() != QMetaType::QDate) {
        // A void's texts carry the clock's reading.
        static const QRegularExpression clock(QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d"));
        return v.toString().trimmed().replace(clock, QStringLiteral("<a time>"));
    }
    const QDateTime t = v.toDateTime();
    QString ownBill;
    for (int i = 0; i < rec.count(); ++i)
        if (billTimes.contains(rec.value(i).toString().trimmed()))
            ownBill = rec.value(i).toString().trimmed();
    if (!ownBill.isEmpty() && billTimes.value(ownBill) == t)
        return QStringLiteral("<bill time>");
    if (t.time() == QTime(0, 0))
        return QStringLiteral("<a day>");
    for (int i = 0; i < col; ++i)
        if (rec.value(i).toDateTime() == t)
            return QStringLiteral("<as %1>").arg(rec.fieldName(i));
    return QStringLiteral("<a time>");
}

QStringList rowsOf(const QSqlDatabase& con, const QString& table)
{
    QHash<QString, QDateTime> billTimes;
    {
        db::Sql q(con, "SELECT Zdh, jzsj FROM Jzzd");
        q.exec();
        while (q.next())
            billTimes.insert(q.trimmed("Zdh"), q.value("jzsj").toDateTime());
    }
    QStringList rows;
    db::Sql q(con, QStringLiteral("SELECT * FROM %1").arg(table));
    q.exec();
    while (q.next()) {
        const QSqlRecord rec = q.query().record();
        QStringList values;
        for (int i = 0; i < rec.count(); ++i)
            values << rec.fieldName(i) + "=" + shown(rec.value(i), rec, i, billTimes);
        rows << values.join(QLatin1Char('|'));
    }
    rows.sort();
    return rows;
}

// One day at the front desk; what each step answered, and the scratch copy of each checkout.
QStringList runDay(TestDatabase& t)
{
    QStringList said;
    const QSqlDatabase con = t.con();
    const Session s1 = session("001"), s2 = session("002");
    const QString d1 = db::scalar(con, "SELECT kcid FROM kcmx WHERE bh='D1'").toString();
    const QString s3 = db::scalar(con, "SELECT kcid FROM kcmx WHERE bh='S3'").toString();
    const Line lines[] = {
        {"A", "S1", "2", "20", "正常", "-1", "001"},
        {"A", "S2", "1", "50", "正常", "-1", "001"},
        {"A", "C1", "3", "30", "计次", "-1", "001"},   // over both packages: 5 uses
        {"A", "C1", "3", "30", "计次", "-1", "001"},   // 2 left: refused
        {"A", "D1", "1.5", "12.34", "正常", "D1", "001"},
        {"A", "D1", "1", "12.34", "正常", "S3", "001"}, // another item's batch: refused
        {"A", "X9", "1", "1", "正常", "-1", "001"},     // no such item
        {"Z", "S1", "1", "20", "正常", "-1", "001"},    // no such client
        {"W", "S3", "1", "10.35", "正常", "S3", "001"},
        {"W", "S3", "2", "10.35", "正常", "-1", "002"}, // another desk's walk-in line
        {"B", "S2", "1", "50", "正常", "-1", "001"},
        {"C", "S3", "1", "10.35", "正常", "-1", "001"},
    };
    auto clientOf = [](const char* c) {
        const QString k = QString::fromLatin1(c);
        return k == "A" ? kA : k == "B" ? kB : k == "C" ? kC : k == "D" ? kD : k == "E" ? kE : k == "F" ? kF
             : k == "W" ? chargeline::kWalkInId : QStringLiteral("0000009999");
    };
    auto add = [&](const Line& l) {
        NewChargeLine n;
        n.clientId = clientOf(l.client);
        n.clientName = QStringLiteral("客户") + QString::fromLatin1(l.client);
        n.itemCode = QString::fromLatin1(l.item);
        n.quantity = n.baseQuantity = QString::fromLatin1(l.qty);
        n.unitPrice = QString::fromLatin1(l.price);
        n.kind = QString::fromUtf8(l.kind);
        const QString batch = QString::fromLatin1(l.batch);
        n.batchId = batch == "D1" ? d1 : batch == "S3" ? s3 : batch;
        n.unitRatio = "1";
        n.baseUnit = n.saleUnit = QStringLiteral("次");
        n.doctorCode = "Y01";
        n.nurseCode = "H01";
        n.petName = QStringLiteral("小白");
        n.operatorCode = QString::fromLatin1(l.op);
        const ChargeLineResult r = ChargeLines(DeskContext(t.fdm(), l.op == QLatin1String("002") ? s2 : s1)).addLine(n);
        said << QStringLiteral("add %1 %2: %3 %4").arg(l.client, l.item).arg(r.ok).arg(r.ok ? r.pkid : r.message);
    };
    for (const Line& l : lines)
        add(l);
    // Every bill is settled in a later second than any line it takes: until the server's clock
    // has passed the second of the last line.
    const qint64 linesDone = t.fdm().ServerNow().toSecsSinceEpoch();
    if (!QTest::qWaitFor([&] { return t.fdm().ServerNow().toSecsSinceEpoch() > linesDone; }, 60000))
        said << QStringLiteral("the server's clock stood still");

    // Each checkout's bill number, the last one settled for a client.
    QHash<QString, QString> bills;
    auto checkout = [&](const QString& client, const CheckoutPayments& p, bool confirmed,
                        const std::function<void()>& meanwhile = {}) {
        Checkout co(t.fdm(), s1);
        QString error;
        const bool opened = co.open(client, QStringLiteral("客户"), QStringLiteral("赵医生"), &error);
        const CheckoutTotals& s = co.totals();
        said << QStringLiteral("open %1: %2 %3 lines %4 total %5 discount %6 due %7 (%8) rounding %9")
                    .arg(client).arg(opened).arg(error, co.lineIds().join(','), s.total.toString(),
                                                  s.discount.toString(), s.due.toString(), s.dueText,
                                                  s.rounding.toString());
        said << rowsOf(con, kScratch);
        if (meanwhile)
            meanwhile();
        for (bool answer : {false, confirmed}) {
            const Checkout::Outcome o = co.settle(p, answer);
            said << QStringLiteral("settle %1: %2 %3 bill %4 points %5 balance %6 change %7")
                        .arg(client).arg(int(o.status)).arg(o.message, o.billNo).arg(o.points)
                        .arg(o.balance.toString(), o.change.toString());
            if (o.ok())
                bills.insert(client, o.billNo);
            if (o.status != Checkout::Outcome::NeedsOverdraftConfirm)
                break;
        }
    };
    // A: due 34 + 40 + 18.51 = 92.51, rounded up to 93; every kind of payment.
    checkout(kA, pay("50", {"10", "5.5", "7"}, "20.5", "30"), false);
    // The walk-in client of this desk only, paid by method and cash.
    checkout(chargeline::kWalkInId, pay("0", {"0", "0", "5"}, "6", "10"), false);
    // B has no balance at all: the card asks first, then overdraws and is logged.
    checkout(kB, pay("50", {"0", "0", "0"}, "0", "0"), true);
    // C is deleted while its checkout is open.
    checkout(kC, pay("0", {"0", "0", "0"}, "11", "11"), false,
             [&] { db::Sql(con, "DELETE FROM Emp_jbzl WHERE Empid=:k").bind(":k", kC).exec(); });
    // A line of A's is deleted at another desk while A's second checkout is open.
    add({"A", "S3", "1", "10.35", "正常", "-1", "001"});
    add({"A", "S1", "1", "20", "正常", "-1", "001"});
    checkout(kA, pay("0", {"0", "0", "0"}, "28", "28"), false,
             [&] { db::exec(con, "DELETE FROM Tlbxf WHERE xmbm='S3' AND khbh='0000000201'"); });
    // At the largest amount: D's overdraft, confirmed, would take the balance past it; E's bill
    // earns 3,000,000,000 points (10 yuan a point); F's points would pass it.
    add({"D", "S1", "50", "20", "正常", "-1", "001"});
    add({"E", "S3", "1", "30000000000", "正常", "-1", "001"});
    add({"F", "S2", "1", "50", "正常", "-1", "001"});
    checkout(kD, pay("1000", {"0", "0", "0"}, "0", "0"), true);
    checkout(kE, pay("0", {"0", "0", "0"}, "30000000000", "30000000000"), false);
    checkout(kF, pay("0", {"0", "0", "0"}, "50", "50"), false);
    // Voids of bills either form wrote: E's points were lowered near the least there are since
    // its bill, so taking the bill's 3,000,000,000 back is refused; A's last bill goes back.
    db::Sql(con, "UPDATE Emp_jbzl SET Empjf=-9999999999000 WHERE Empid=:k").bind(":k", kE).exec();
    for (const QString& client : {kE, kA}) {
        const billvoid::BillVoid::Outcome o = billvoid::BillVoid(t.fdm(), s1).voidBill(bills.value(client));
        said << QStringLiteral("void %1: %2 %3 lines %4 payments %5")
                    .arg(client).arg(int(o.status)).arg(o.message).arg(o.linesReturned).arg(o.paymentsReversed);
    }
    return said;
}

} // namespace

class TestRoutineTwins : public QObject {
    Q_OBJECT
private slots:
    void bothFormsLeaveTheSameRows()
    {
        if (!testdb::postgresAvailable())
            QSKIP("PostgreSQL not configured (QUVELA_TEST_PG)");
        struct Run {
            QStringList said;
            QHash<QString, QStringList> rows;
        } runs[2];
        QStringList tables;
        for (int form = 0; form < 2; ++form) {
            auto t = TestDatabase::make(QStringLiteral("postgres"));
            QVERIFY(t);
            Fdm = &t->fdm();
            const QSqlDatabase con = t->con();
            seed(con);
            // The second run takes the desk's own statements on the same engine.
            db::runSavesInProcess(con, form == 1);
            QCOMPARE(db::dialectFor(con).runsSavesAsRoutines(), form == 0);
            runs[form].said = runDay(*t);
            if (tables.isEmpty()) {
                db::Sql q(con, "SELECT table_name FROM information_schema.tables WHERE table_schema=current_schema()"
                               " AND table_type='BASE TABLE' ORDER BY table_name");
                q.exec();
                while (q.next())
                    tables << q.trimmed("table_name");
                tables << kScratch;
            }
            for (const QString& table : tables)
                runs[form].rows.insert(table, rowsOf(con, table));
            Fdm = nullptr;
        }
        // The script did what it meant to: bills written, refusals met, the overdraft logged.
        const QString said = runs[0].said.join('\n');
        for (const QString& seen : {Checkout::msgNoClient(), Checkout::msgLinesChanged(), Checkout::msgOverdraft(),
                                    ChargeLines::msgNoStock(), ChargeLines::msgNoClient(),
                                    Checkout::msgCardBeyondRange(), Checkout::msgPointsBeyondRange(),
                                    QStringLiteral("points 3000000000 "), billvoid::msgPointsOutOfRange(),
                                    billvoid::msgVoided()})
            QVERIFY2(said.contains(seen), qPrintable(seen));
        QCOMPARE(runs[0].rows.value("jzzd").size(), 4);
        QCOMPARE(runs[0].rows.value("xtrz").size(), 2);  // the overdraft and the void

        for (int i = 0; i < std::max(runs[0].said.size(), runs[1].said.size()); ++i)
            QCOMPARE(runs[1].said.value(i), runs[0].said.value(i));
        for (const QString& table : tables) {
            const QStringList& server = runs[0].rows[table];
            const QStringList& desk = runs[1].rows[table];
            for (int i = 0; i < std::max(server.size(), desk.size()); ++i)
                QVERIFY2(desk.value(i) == server.value(i),
                         qPrintable(QStringLiteral("%1 row %2\n  server: %3\n  desk:   %4")
                                        .arg(table).arg(i).arg(server.value(i), desk.value(i))));
        }
    }
};

QTEST_MAIN(TestRoutineTwins)
#include "tst_routinetwins.moc"
