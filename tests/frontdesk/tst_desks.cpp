// Eight workstations on one database at once: each desk is a process of its own with its own
// connection, saving clients and clinical records, adding charge lines from shared batches,
// selling count-package uses, topping up cards and checking out the same two clients. Afterwards
// every figure is checked against what the desks report they did: no save failed, no number
// repeats, and stock, card balances and package uses are exact.

#include "clients/ClientEditor.h"
#include "clients/Records.h"
#include "common/TestDb.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "model/ChargeLine.h"
#include "model/ChargeLines.h"
#include "frontdesk/Checkout.h"
#include "frontdesk/TopUps.h"
#include "platform/db/ScratchName.h"
#include "platform/db/Sql.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <cstdio>

using testdb::TestDatabase;

namespace {

// Store code given to the batches and the clinical records.
const QString kStore = QStringLiteral("000");
// Both clients are shared by every desk, so their checkouts and top-ups race one another.
const QStringList kClients = {QStringLiteral("0000000301"), QStringLiteral("0000000302")};
// 8 desks × 40 rounds = 320 rounds of work against the one database.
constexpr int kDesks = 8;
constexpr int kRoundsPerDesk = 40;
// Starting stock of each of the two D1 batches.
constexpr double kBatchStock = 1000;
// Uses in each client's K1 package. Demand above this is expected to be refused.
constexpr int kPackageUses = 8;
// Operator codes of the desks: plain ones and ones that make no plain table name.
const QStringList kOperators = {"001", "A-01", QStringLiteral("收银1"), "002", "B 2", "003", QStringLiteral("前台"), "004"};

// What one desk did, as it reports it on its standard output.
struct Tally {
    // lost counts checkouts that found their lines already settled by another desk. errors counts
    // any other failure, and the parent requires 0 of them.
    int clients = 0, records = 0, adds = 0, countSales = 0, countRefused = 0, settles = 0, lost = 0, errors = 0;
    std::array<qint64, 2> cardPaid{};  // cents per shared client
    std::array<qint64, 2> toppedUp{};
    std::array<int, 2> batchTaken{};   // base units taken by added lines, per batch

    // One line holding "TALLY" and 14 numbers, in the order parse reads them back. A new field has
    // to be added to both functions and to the 15-field check.
    QString line() const
    {
        return QStringLiteral("TALLY %1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12 %13 %14")
            .arg(clients).arg(records).arg(adds).arg(countSales).arg(countRefused).arg(settles).arg(lost).arg(errors)
            .arg(cardPaid[0]).arg(cardPaid[1]).arg(toppedUp[0]).arg(toppedUp[1]).arg(batchTaken[0]).arg(batchTaken[1]);
    }
    // Skips every output line that is not 15 fields starting with TALLY, so stray prints do no
    // harm. The first match fills t, and false means no tally was found. A field that is not a
    // number reads as 0.
    static bool parse(const QString& text, Tally* t)
    {
        for (const QString& l : text.split(QLatin1Char('\n'))) {
            const QStringList f = l.trimmed().split(QLatin1Char(' '));
            if (f.size() != 15 || f[0] != QLatin1String("TALLY"))
                continue;
            int i = 1;
            for (int* v : {&t->clients, &t->records, &t->adds, &t->countSales, &t->countRefused, &t->settles, &t->lost,
                           &t->errors})
                *v = f[i++].toInt();
            for (qint64* v : {&t->cardPaid[0], &t->cardPaid[1], &t->toppedUp[0], &t->toppedUp[1]})
                *v = f[i++].toLongLong();
            t->batchTaken[0] = f[i++].toInt();
            t->batchTaken[1] = f[i++].toInt();
            return true;
        }
        return false;
    }
    // Sums another desk's tally into this one, field by field.
    void add(const Tally& o)
    {
        clients += o.clients, records += o.records, adds += o.adds, countSales += o.countSales;
        countRefused += o.countRefused, settles += o.settles, lost += o.lost, errors += o.errors;
        for (int k = 0; k < 2; ++k) {
            cardPaid[k] += o.cardPaid[k];
            toppedUp[k] += o.toppedUp[k];
            batchTaken[k] += o.batchTaken[k];
        }
    }
};

// The batch id for lot "L1" or "L2".
int batchId(const QSqlDatabase& con, int n)
{
    return db::scalar(con, "SELECT kcid FROM kcmx WHERE ph=:p", {{":p", QStringLiteral("L%1").arg(n)}}).toInt();
}

void seed(const QSqlDatabase& con)
{
    db::Sql(con, "INSERT INTO ProdKind(kinid,kindname) VALUES('0001YPFL','药品')").exec();
    // Level 0001 (普通) with a ratio of 1.
    db::Sql(con, "INSERT INTO zkfs(zkfsbm,zkfsmc,zkbl,djLb,Visible) VALUES('0001','普通',1,'VIP',1)").exec();
    const struct {
        const char* code;
        const char* name;
        bool stockKept;
        bool counted;
    } items[] = {{"D1", "阿莫西林", true, false}, {"S1", "挂号", false, false}, {"K1", "洗澡", false, true}};
    for (const auto& it : items)
        db::Sql(con, "INSERT INTO product(Proid,name,brife,Skinid,degree,xsj,xmkc,xmJC,Usesl)"
                     " VALUES(:p,:n,'','0001YPFL','盒',2,:kc,:jc,0)")
            .bind(":p", it.code).bind(":n", QString::fromUtf8(it.name)).bind(":kc", it.stockKept).bind(":jc", it.counted)
            .exec();
    // Two D1 batches in store 000, each holding kBatchStock, with differing expiry.
    for (int n = 1; n <= 2; ++n)
        db::Sql(con, "INSERT INTO kcmx(bh,ph,yxq,CkNum,kc) VALUES('D1',:ph,:y,:ck,:kc)")
            .bind(":ph", QStringLiteral("L%1").arg(n))
            .bind(":y", QDate(2030, n, 1).startOfDay())
            .bind(":ck", kStore)
            .bind(":kc", kBatchStock)
            .exec();
    // Each shared client starts with a card balance of 0, 0 points and a K1 package of
    // kPackageUses.
    for (int k = 0; k < 2; ++k) {
        db::Sql(con, "INSERT INTO Emp_jbzl(Empid,EmpCard,Empname,Empje,Empjf,EmpKJF) VALUES(:id,:card,'客户',0,0,:f)")
            .bind(":id", kClients[k]).bind(":card", QStringLiteral("KD%1").arg(k)).bind(":f", false).exec();
        db::Sql(con, "INSERT INTO Emp_JcXm(JcXmbm,JcXmmc,JcXmcm,Jckhid) VALUES('K1','洗澡',:n,:k)")
            .bind(":n", kPackageUses).bind(":k", kClients[k]).exec();
    }
    // The second client's level prices its bills: D1 at 9/10, S1 at a member price.
    db::Sql(con, "UPDATE Emp_jbzl SET Empdj='0001' WHERE Empid=:k").bind(":k", kClients[1]).exec();
    // Level 0001 applies a 0.9 ratio to D1 and a member price of 1.5 to S1. So D1 at 2 bills at
    // 1.80, and S1 bills at 1.50 per unit.
    db::exec(con, QStringLiteral("INSERT INTO zkmx(zklbbm,xmcode,xmbl,xmhyj,xmdzzt) VALUES('0001','D1',0.9,0,'折'),"
                                 "('0001','S1',1,1.5,'价')"));
}

// ---- one desk ----

int runDesk(const QString& appDir, int desk, int rounds)
{
    // Each desk opens its own data module from the shared app directory. Exit code 2 tells the
    // parent the connection could not be made.
    TFdm dm(appDir);
    if (!dm.DataModuleCreate())
        return 2;
    Fdm = &dm;
    Session s;
    // With 8 desks and 8 codes, each desk gets its own operator code and therefore its own scratch
    // table.
    s.OperatorCode = kOperators[desk % kOperators.size()];
    // The desk number padded to three digits, so desk 5 becomes "005".
    s.StationCode = QStringLiteral("%1").arg(desk, 3, 10, QLatin1Char('0'));
    s.ScratchTable = db::scratchTableName(s.OperatorCode);
    s.Rights.grantAll();
    const QSqlDatabase con = dm.ADOCon;
    // Batch ids are looked up once per desk, before the rounds start.
    const int batches[2] = {batchId(con, 1), batchId(con, 2)};
    Tally t;
    // Counts the failure and writes it to stderr, which the parent shows if the desk's tally is
    // rejected.
    auto fail = [&](const char* what, const QString& message) {
        ++t.errors;
        std::fprintf(stderr, "desk %d %s: %s\n", desk, what, qPrintable(message));
    };

    for (int r = 0; r < rounds; ++r) {
        // The client changes every two rounds, offset by desk. Desk 0 uses client 0 in rounds 0–1
        // and client 1 in rounds 2–3.
        const int k = (r / 2 + desk) % 2;
        const QString client = kClients[k];
        // r*3 mod 6 is 0 for even r and 3 for odd r, so desk d only ever does cases d%6 and
        // (d+3)%6. For example, desks 0, 3 and 6 create clients and check out, while desks 2 and 5
        // only add lines.
        switch ((r * 3 + desk) % 6) {
        case 0: { // a new client: the id drawn at the same moment as the other desks
            ClientRecord rec;
            // The card number is unique per desk and round. The client id itself is drawn by the
            // save while other desks are drawing theirs.
            rec.EmpCard = QStringLiteral("N%1-%2").arg(desk).arg(r);
            rec.Empname = QStringLiteral("新客户");
            rec.Empdj = "0001";
            const ClientSaveResult res = ClientEditor::save(con, rec, s.OperatorCode);
            res.ok ? void(++t.clients) : fail("client", res.message);
            break;
        }
        case 1: { // a clinical record: one stock line of D1 and a service
            records::RecordDraft d;
            d.clientId = client;
            d.clientName = QStringLiteral("客户");
            d.petName = QStringLiteral("豆豆");
            d.operatorCode = s.OperatorCode;
            d.storeCode = kStore;
            d.onsetDate = QDate::currentDate();
            d.prescribedAt = QDateTime::currentDateTime();
            // One D1 line and one S1 line, each 1 at 2. The final check expects each saved record
            // to take exactly one D1 unit from stock.
            for (const char* code : {"D1", "S1"}) {
                records::PrescriptionLine l;
                l.order = d.lines.size() + 1;
                l.code = QString::fromLatin1(code);
                l.name = l.code;
                l.quantity = "1";
                l.price = "2";
                l.unit = QStringLiteral("盒");
                d.lines << l;
            }
            const records::SaveOutcome o = records::RecordStore(dm).saveNew(d);
            o.ok ? void(++t.records) : fail("record", o.message);
            break;
        }
        case 2:
        case 5: { // a line from a shared batch, or a count-package use
            // About one line round in three sells a package use instead of taking D1 from a batch.
            const bool count = (r + desk) % 3 == 0;
            NewChargeLine l;
            l.itemCode = count ? "K1" : "D1";
            l.quantity = "1";
            l.kind = count ? chargeline::kCount : chargeline::kNormal;
            l.unitRatio = "1";
            // Ratio 1 and base quantity 1, so each added D1 line takes exactly one unit from batch
            // b, and batchTaken counts that unit.
            l.baseQuantity = "1";
            l.baseUnit = l.saleUnit = QStringLiteral("盒");
            const int b = r % 2;
            // Package uses carry no batch, so they never touch stock.
            l.batchId = count ? QStringLiteral("-1") : QString::number(batches[b]);
            l.unitPrice = "2";
            l.clientId = client;
            l.clientName = QStringLiteral("客户");
            l.operatorCode = s.OperatorCode;
            const ChargeLineResult res = ChargeLines(DeskContext(dm, Sess()), s.Rights).addLine(l);
            // Running out of package uses is expected, because demand exceeds 8 per client, so it
            // is counted as refused rather than as an error.
            if (res.ok && count)
                ++t.countSales;
            else if (res.ok)
                ++t.adds, ++t.batchTaken[b];
            else if (count && res.message.startsWith(QStringLiteral("计次项目可用次数不足")))
                ++t.countRefused;
            else
                fail("line", res.message);
            break;
        }
        case 3: { // checkout of everything pending, paid from the card
            Checkout co(dm, s);
            QString error;
            if (!co.open(client, QStringLiteral("客户"), QString(), &error)) {
                fail("checkout open", error);
                break;
            }
            // Lines already taken by another desk leave nothing to settle. That round counts
            // neither as a settle nor as a loss.
            if (co.lineIds().isEmpty())
                break; // another desk settled everything pending
            CheckoutPayments p;
            // The whole amount due is charged to the card, and the cents are added to cardPaid
            // only when the settle succeeds.
            p.card = co.totals().due;
            const Checkout::Outcome o = co.settle(p, true);
            if (o.ok()) {
                ++t.settles;
                t.cardPaid[k] += p.card.cents();
            } else if (o.message == Checkout::msgLinesChanged()) {
                ++t.lost; // another desk settled these lines first
            } else {
                fail("checkout", o.message);
            }
            break;
        }
        case 4: { // a card top-up
            topups::PrepaidInput in;
            in.clientId = client;
            in.receivedText = "10";
            // 10 is received and 10.01 credited. toppedUp adds the credited cents that the save
            // reports.
            in.creditedText = "10.01";
            const topups::Result res = topups::savePrepaid(dm, s, in);
            if (res.ok)
                t.toppedUp[k] += res.credited.cents();
            else
                fail("top-up", res.message);
            break;
        }
        }
    }
    // The tally goes to stdout, which is flushed so the parent can read it once the process ends.
    std::printf("%s\n", qPrintable(t.line()));
    std::fflush(stdout);
    return 0;
}

} // namespace

class TestDesks : public QObject {
    Q_OBJECT
private slots:
    void eightDesksAtOnceLoseNothing_data() { testdb::addEngineRows(); }
    void eightDesksAtOnceLoseNothing()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        seed(con);
        QElapsedTimer clock;
        clock.start();

        QList<QProcess*> desks;
        for (int i = 0; i < kDesks; ++i) {
            // Each desk runs this same executable with --desk, the app directory, its index and
            // the round count, which main hands to runDesk.
            auto* p = new QProcess(this);
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--desk"), t->appDir(), QString::number(i), QString::number(kRoundsPerDesk)});
            desks << p;
        }
        bool finished = true;
        for (QProcess* p : desks)
            finished = p->waitForFinished(120000) && finished;
        QVERIFY2(finished, "a desk did not finish");
        Tally all;
        for (int i = 0; i < kDesks; ++i) {
            QProcess* p = desks[i];
            // Each desk's stderr is read so that its failures appear in whichever check fails.
            const QString err = QString::fromLocal8Bit(p->readAllStandardError());
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, qPrintable(err));
            Tally d;
            QVERIFY2(Tally::parse(QString::fromLocal8Bit(p->readAllStandardOutput()), &d), qPrintable(err));
            QVERIFY2(d.errors == 0, qPrintable(err));
            all.add(d);
        }
        qInfo("%s in %lld ms", qPrintable(all.line()), qlonglong(clock.elapsed()));
        // Each kind of work must have happened at least once, so the totals below cover all of
        // them.
        QVERIFY(all.records > 0 && all.adds > 0 && all.countSales > 0 && all.settles > 0 && all.clients > 0);
        // Demand for package uses was above what the packages hold.
        QVERIFY(all.countRefused > 0);

        auto num = [&](const QString& sql, const QVariantMap& p = {}) { return db::scalar(con, sql, p).toDouble(); };
        auto money = [&](const QString& sql, const QVariantMap& p = {}) {
            return Money::fromVariant(db::scalar(con, sql, p)).cents();
        };

        // Every save the desks counted is there, each under a number of its own.
        const struct {
            const char* table;
            const char* key;
        } numbered[] = {{"Emp_jbzl", "Empid"}, {"EMpBLJB", "BL_id"}, {"Jzzd", "Zdh"}, {"EMP_Cz", "Czdh"}};
        for (const auto& n : numbered) {
            const QString sql = QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT %1) FROM %2").arg(n.key, n.table);
            QCOMPARE(num(sql), 0.0);
        }
        // The two seeded clients plus those the desks created.
        QCOMPARE(num("SELECT COUNT(*) FROM Emp_jbzl"), double(all.clients + 2));
        QCOMPARE(num("SELECT COUNT(*) FROM EMpBLJB"), double(all.records));
        QCOMPARE(num("SELECT COUNT(*) FROM Jzzd"), double(all.settles));
        // UNION drops repeats, so equal counts mean no Pkid appears twice, whether across pending
        // and settled lines or within either table.
        QCOMPARE(num("SELECT (SELECT COUNT(*) FROM Tlbxf) + (SELECT COUNT(*) FROM lbxf)"),
                 num("SELECT COUNT(*) FROM (SELECT Pkid FROM Tlbxf UNION SELECT Pkid FROM lbxf) u"));

        // Stock to the unit: each batch less what lines took from it and what records took from it.
        for (int b = 0; b < 2; ++b) {
            const int id = batchId(con, b + 1);
            // Units the saved records took from this batch.
            const double byRecords = num("SELECT COALESCE(SUM(CFsl),0) FROM Emp_CF_KC WHERE CFKCid=:id", {{":id", id}});
            // Each batch's stock must equal 1000 less the units lines took and the units records
            // took, to the unit.
            QCOMPARE(num("SELECT kc FROM kcmx WHERE kcid=:id", {{":id", id}}),
                     kBatchStock - all.batchTaken[b] - byRecords);
        }
        QCOMPARE(num("SELECT COALESCE(SUM(CFsl),0) FROM Emp_CF_KC"), double(all.records));

        for (int k = 0; k < 2; ++k) {
            const QVariantMap c{{":k", kClients[k]}};
            // Card balance: top-ups less card payments, to the cent.
            QCOMPARE(money("SELECT Empje FROM Emp_jbzl WHERE Empid=:k", c), all.toppedUp[k] - all.cardPaid[k]);
            // Bills are paid only by card here, so each client's billed total equals the card
            // payments.
            QCOMPARE(money("SELECT COALESCE(SUM(ysje),0) FROM Jzzd WHERE zdkhbh=:k", c), all.cardPaid[k]);
            // Uses: left + settled = the package, and what is pending is covered.
            const double left = num("SELECT JcXmcm FROM Emp_JcXm WHERE Jckhid=:k", c);
            const double settled = num("SELECT COALESCE(SUM(xssl),0) FROM lbxf WHERE khbh=:k AND xfjc='计次'", c);
            const double pending = num("SELECT COALESCE(SUM(xssl),0) FROM Tlbxf WHERE khbh=:k AND xfjc='计次'", c);
            // Remaining uses plus settled uses must give back the 8 in the package, and pending
            // uses must not exceed what remains.
            QCOMPARE(left + settled, double(kPackageUses));
            QVERIFY2(pending <= left, qPrintable(QStringLiteral("%1 uses pending, %2 left").arg(pending).arg(left)));
        }
        // Every line the level priced was billed at the level's price; the other client's at list price.
        const QVariantMap leveled{{":k", kClients[1]}};
        QVERIFY(num("SELECT COUNT(*) FROM lbxf WHERE khbh=:k AND xmbm IN ('D1','S1')", leveled) > 0);
        // For the level client, D1 lines carry a 0.9 ratio and an amount within half a cent of
        // quantity × price × 0.9, for example 1 × 2 × 0.9 = 1.80.
        QCOMPARE(num("SELECT COUNT(*) FROM lbxf WHERE khbh=:k AND xmbm='D1'"
                     " AND (ABS(dzbl-0.9)>0.00001 OR ABS(xfje-xssl*xsdj*0.9)>0.005)", leveled), 0.0);
        // S1 lines for the level client carry a price of 1.5 and an amount of quantity × 1.5.
        QCOMPARE(num("SELECT COUNT(*) FROM lbxf WHERE khbh=:k AND xmbm='S1'"
                     " AND (ABS(dqdj-1.5)>0.00001 OR ABS(xfje-xssl*1.5)>0.005)", leveled), 0.0);
        // The other client, who has no level, is billed at list price.
        QCOMPARE(num("SELECT COUNT(*) FROM lbxf WHERE khbh=:k AND xmbm IN ('D1','S1') AND ABS(xfje-xssl*xsdj)>0.005",
                     {{":k", kClients[0]}}), 0.0);
        // Each package use a desk sold is either still pending or settled, none lost or doubled.
        QCOMPARE(num("SELECT COALESCE(SUM(xssl),0) FROM Tlbxf WHERE xfjc='计次'")
                     + num("SELECT COALESCE(SUM(xssl),0) FROM lbxf WHERE xfjc='计次'"),
                 double(all.countSales));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A child started with "--desk" and three values runs one desk and exits with its code. Any
    // other start runs the tests.
    if (argc == 5 && QByteArray(argv[1]) == "--desk")
        return runDesk(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(), QByteArray(argv[4]).toInt());
    TestDesks t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_desks.moc"
