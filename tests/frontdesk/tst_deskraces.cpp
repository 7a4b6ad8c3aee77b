// Several desks on one client, or on the walk-in client, never bill, void or delete for one
// another: two desks selling to walk-in customers each bill only their own lines; a record void
// and a checkout of its lines, and a client delete and a line add for that client, race in lock
// step from two processes, each with its own connection as the program opens it, and so do a
// client delete and the record, vaccination, stay and grooming saves for that client; a pricing
// screen older than a restore deletes nothing of another client's or another desk's walk-in
// line; the checkout's scratch table
// is emptied, not dropped, so a list window's open statement does not stop it; two desks saving
// the same stocktake sheet move each batch once; a count top-up and a delete of its item, from
// two desks, never leave a package of a deleted item.

#include "clients/ClientList.h"
#include "clients/Records.h"
#include "clients/Vaccinations.h"
#include "common/ShownLines.h"
#include "common/TestDb.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "frontdesk/Checkout.h"
#include "frontdesk/Grooming.h"
#include "frontdesk/Stays.h"
#include "frontdesk/TopUps.h"
#include "model/ChargeLine.h"
#include "model/ChargeLines.h"
#include "model/ItemStore.h"
#include "platform/db/KeysetModel.h"
#include "platform/db/ScratchName.h"
#include "platform/db/Sql.h"
#include "storeroom/Stocktake.h"

#include <QCoreApplication>
#include <QDate>
#include <QMap>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <cstring>

using testdb::TestDatabase;

namespace {

const QString kStore = QStringLiteral("000");
const QString kVoided = QStringLiteral("撤销");
constexpr int kRounds = 75;
constexpr double kBatchStock = 1000;

Session deskSession(const QString& operatorCode)
{
    Session s;
    s.OperatorCode = operatorCode;
    s.StationCode = operatorCode;
    s.ScratchTable = db::scratchTableName(operatorCode);
    s.Rights.grantAll();
    return s;
}

void seedItems(const QSqlDatabase& con)
{
    db::Sql(con, "INSERT INTO ProdKind(kinid,kindname) VALUES('0001YPFL','药品')").exec();
    db::Sql(con, "INSERT INTO product(Proid,name,brife,Skinid,degree,xsj,xmkc,Usesl) VALUES('D1','阿莫西林','',"
                 "'0001YPFL','盒',2,:t,0),('S1','挂号','','0001YPFL','次',10.01,:f,0)")
        .bind(":t", true).bind(":f", false).exec();
    db::Sql(con, "INSERT INTO kcmx(bh,ph,yxq,CkNum,kc) VALUES('D1','L1',:y,:ck,:kc)")
        .bind(":y", QDate(2030, 1, 1).startOfDay()).bind(":ck", kStore).bind(":kc", kBatchStock).exec();
}

QString clientId(int i) { return QStringLiteral("00001%1").arg(i, 5, 10, QLatin1Char('0')); }

void addClient(const QSqlDatabase& con, const QString& id)
{
    db::Sql(con, "INSERT INTO Emp_jbzl(Empid,EmpCard,Empname,Empje,Empjf,EmpKJF) VALUES(:id,:id2,'客户',0,0,:f)")
        .bind(":id", id).bind(":id2", id).bind(":f", false).exec();
}

NewChargeLine lineFor(const QString& client, const QString& item, const QString& qty, const QString& price,
                      const QString& operatorCode)
{
    NewChargeLine l;
    l.itemCode = item;
    l.quantity = qty;
    l.kind = chargeline::kNormal;
    l.unitRatio = "1";
    l.baseUnit = l.saleUnit = QStringLiteral("盒");
    l.batchId = "-1";
    l.unitPrice = price;
    l.clientId = client;
    l.clientName = client == chargeline::kWalkInId ? chargeline::kWalkInName : QStringLiteral("客户");
    l.operatorCode = operatorCode;
    return l;
}

double num(const QSqlDatabase& con, const QString& sql, const QVariantMap& p = {})
{
    return db::scalar(con, sql, p).toDouble();
}

// ---- the desks of a race: each reads a round number, does its step, answers with the outcome ----

enum class Race { VoidCheckout, DeleteAdd, SameCount, DeleteSave, ItemDeleteTopUp };

// The saves that write a client's pending line besides the pricing screen, one after another
// by round: a record with a prescription line of a stock-kept item, a vaccination, a stay and
// a grooming job.
enum class Save { Record, Vaccination, Stay, Grooming };
constexpr int kSaveKinds = 4;
Save saveOfRound(int round) { return Save(round % kSaveKinds); }
const char* const kSaveNames[kSaveKinds] = {"record", "vaccination", "stay", "grooming"};
const QString kStayStandard = QStringLiteral("普通");

records::RecordDraft recordFor(const QString& client)
{
    records::RecordDraft d;
    d.clientId = client;
    d.clientName = QStringLiteral("客户");
    d.operatorCode = "001";
    d.storeCode = kStore;
    d.onsetDate = QDate::currentDate();
    d.prescribedAt = QDateTime::currentDateTime();
    records::PrescriptionLine l;
    l.order = 1;
    l.code = l.name = "D1";
    l.quantity = "1";
    l.price = "2";
    l.unit = QStringLiteral("盒");
    d.lines << l;
    return d;
}

// The save of its round for the round's client: its refusal, empty when it was written.
QString saveFor(TFdm& dm, const Session& s, Save save, int round)
{
    const QString client = clientId(round);
    switch (save) {
    case Save::Record:
        return records::RecordStore(dm).saveNew(recordFor(client)).message;
    case Save::Vaccination: {
        vaccines::Draft v;
        v.itemCode = "S1";
        v.quantity = "1";
        v.clientId = client;
        v.ownerName = QStringLiteral("客户");
        v.petName = QStringLiteral("豆豆");
        v.operatorCode = s.OperatorCode;
        return vaccines::VaccinationStore(DeskContext(dm, s)).save(v).message;
    }
    case Save::Stay: {
        stays::StayInput in;
        in.number = QStringLiteral("ZY%1").arg(round);
        in.clientId = client;
        in.pet = QStringLiteral("豆豆");
        in.standard = kStayStandard;
        in.operatorCode = s.OperatorCode;
        in.start = in.leave = QDate::currentDate();
        return stays::saveStay(dm, stays::Kind::Stay, in, true).message;
    }
    case Save::Grooming: {
        grooming::JobInput job;
        job.itemCode = "S1";
        job.quantity = "1";
        job.clientId = client;
        job.ownerName = QStringLiteral("客户");
        job.petName = QStringLiteral("豆豆");
        job.operatorCode = s.OperatorCode;
        return grooming::saveJob(dm, job).message;
    }
    }
    return QStringLiteral("no such save");
}

QString raceStep(TFdm& dm, const Session& s, Race race, int desk, int round)
{
    const QSqlDatabase con = dm.ADOCon;
    const QString client = clientId(round);
    if (race == Race::SameCount) {
        // Both desks save the same sheet: batch R<round> read with 10 on the books, counted 8.
        const QString batch = QStringLiteral("R%1").arg(round);
        Stocktake::Line l;
        l.code = QStringLiteral("D1");
        l.name = QStringLiteral("阿莫西林");
        l.counted = QStringLiteral("8");
        l.system = QStringLiteral("10");
        l.unit = QStringLiteral("盒");
        l.batch = batch;
        l.batchId = db::scalar(con, "SELECT kcid FROM kcmx WHERE bh='D1' AND ph=:ph", {{":ph", batch}}).toString();
        l.readAt = QStringLiteral("2000-01-01 00:00:00");
        Stocktake::Count c;
        c.warehouseCode = kStore;
        c.warehouseName = QStringLiteral("默认库房");
        c.operatorCode = s.OperatorCode;
        c.lines = {l};
        const Stocktake::Result r = Stocktake::Save(dm, c, QDate::currentDate());
        return r.ok ? QStringLiteral("saved") : QStringLiteral("error ") + r.message;
    }
    if (race == Race::ItemDeleteTopUp) {
        // The round's counted item: desk 0 tops up 5 uses of it, desk 1 deletes it.
        const QString item = QStringLiteral("J%1").arg(round);
        if (desk == 0) {
            const topups::Result r = topups::saveCount(dm, s, {clientId(0), item, QStringLiteral("洗澡"), "10", "5",
                                                               QStringLiteral("现金"), ""});
            if (r.ok)
                return QStringLiteral("topped up");
            return r.message == topups::msgItemGone() ? QStringLiteral("refused") : QStringLiteral("error ") + r.message;
        }
        try {
            const QString refusal = ItemStore::remove(con, item);
            if (refusal.isEmpty())
                return QStringLiteral("deleted");
            return refusal.contains(QStringLiteral("计次")) ? QStringLiteral("refused") : QStringLiteral("error ") + refusal;
        } catch (const db::DbError& e) {
            return QStringLiteral("error ") + e.what();
        }
    }
    if (race == Race::VoidCheckout && desk == 0) {
        Checkout co(dm, s);
        QString error;
        if (!co.open(client, QStringLiteral("客户"), QString(), &error))
            return QStringLiteral("error ") + error;
        if (co.lineIds().isEmpty())
            return QStringLiteral("nothing");
        CheckoutPayments p;
        p.cash = p.tendered = co.totals().due;
        const Checkout::Outcome o = co.settle(p, false);
        if (o.ok())
            return QStringLiteral("billed");
        return o.message == Checkout::msgLinesChanged() ? QStringLiteral("lost") : QStringLiteral("error ") + o.message;
    }
    if (race == Race::VoidCheckout) {
        const QString record = db::scalar(con, "SELECT BL_id FROM EMpBLJB WHERE BL_Empid=:k", {{":k", client}}).toString();
        const QString refusal = ClientList::voidRecord(con, record);
        if (refusal.isEmpty())
            return QStringLiteral("voided");
        return refusal == QStringLiteral("对不起，该方已经进行收费，不能进行该操作！") ? QStringLiteral("refused")
                                                                                     : QStringLiteral("error ") + refusal;
    }
    if (race == Race::DeleteSave && desk == 0) {
        const QString refusal = saveFor(dm, s, saveOfRound(round), round);
        if (refusal.isEmpty())
            return QStringLiteral("saved");
        // A record says it in its own words; the saves of a line, in the line add's.
        const QString gone = saveOfRound(round) == Save::Record ? records::RecordStore::msgClientGone()
                                                                : ChargeLines::msgNoClient();
        return refusal == gone ? QStringLiteral("refused") : QStringLiteral("error ") + refusal;
    }
    if (desk == 0) {
        const ChargeLineResult r = ChargeLines(DeskContext(dm, s)).addLine(lineFor(client, "S1", "1", "10.01", s.OperatorCode));
        if (r.ok)
            return QStringLiteral("added");
        return r.message == ChargeLines::msgNoClient() ? QStringLiteral("refused") : QStringLiteral("error ") + r.message;
    }
    const QString refusal = ClientList::deleteClient(con, client);
    if (refusal.isEmpty())
        return QStringLiteral("deleted");
    return refusal.contains(QStringLiteral("未结账")) ? QStringLiteral("refused") : QStringLiteral("error ") + refusal;
}

int runRaceDesk(const QString& appDir, Race race, int desk)
{
    TFdm dm(appDir);
    if (!dm.DataModuleCreate())
        return 2;
    Fdm = &dm;
    Sess() = deskSession(desk == 0 ? QStringLiteral("001") : QStringLiteral("002"));
    const Session s = Sess();
    char buf[64];
    while (std::fgets(buf, sizeof buf, stdin)) {
        const int round = std::atoi(buf);
        if (round < 0)
            break;
        const QString outcome = raceStep(dm, s, race, desk, round).simplified();
        std::printf("%d %s\n", round, outcome.toUtf8().constData());
        std::fflush(stdout);
    }
    return 0;
}

// Runs the two desks of a race round by round, both released at once each round; the outcomes
// of each desk, by round.
bool runRace(const QString& appDir, Race race, QStringList outcomes[2], QString* failure, int rounds = kRounds)
{
    QProcess desks[2];
    for (int d = 0; d < 2; ++d) {
        desks[d].start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--race"), appDir, QString::number(int(race)), QString::number(d)});
        if (!desks[d].waitForStarted()) {
            *failure = QStringLiteral("desk did not start");
            return false;
        }
    }
    for (int r = 0; r < rounds; ++r) {
        for (QProcess& p : desks)
            p.write(QByteArray::number(r) + '\n');
        for (QProcess& p : desks)
            p.waitForBytesWritten(1000);
        for (int d = 0; d < 2; ++d) {
            while (!desks[d].canReadLine()) {
                if (!desks[d].waitForReadyRead(30000)) {
                    *failure = QStringLiteral("desk %1 stopped at round %2: %3")
                                   .arg(d).arg(r).arg(QString::fromLocal8Bit(desks[d].readAllStandardError()));
                    return false;
                }
            }
            const QString line = QString::fromUtf8(desks[d].readLine()).trimmed();
            outcomes[d] << line.section(QLatin1Char(' '), 1);
        }
    }
    for (const QStringList& o : {outcomes[0], outcomes[1]}) {
        QMap<QString, int> tally;
        for (const QString& s : o)
            ++tally[s];
        QStringList shown;
        for (auto it = tally.cbegin(); it != tally.cend(); ++it)
            shown << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        qInfo("%s", qPrintable(shown.join(QStringLiteral(", "))));
    }
    for (QProcess& p : desks) {
        p.write("-1\n");
        p.closeWriteChannel();
        p.waitForFinished(10000);
    }
    return true;
}

} // namespace

class TestDeskRaces : public QObject {
    Q_OBJECT
private slots:
    // Two desks sell to walk-in customers at once: each desk's pricing screen shows, and its
    // checkout bills, only the walk-in lines that desk added.
    void walkInSalesOfTwoDesksStayApart_data() { testdb::addEngineRows(); }
    void walkInSalesOfTwoDesksStayApart()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        seedItems(con);
        TFdm& dm1 = t->fdm();
        TFdm dm2(t->appDir());
        QVERIFY(dm2.DataModuleCreate());
        const Session s1 = deskSession("001"), s2 = deskSession("002");
        const QString walkIn = chargeline::kWalkInId;
        QVERIFY(ChargeLines(DeskContext(dm1, s1)).addLine(lineFor(walkIn, "S1", "1", "10.01", "001")).ok);
        QVERIFY(ChargeLines(DeskContext(dm2, s2)).addLine(lineFor(walkIn, "S1", "1", "100", "002")).ok);
        QVERIFY(ChargeLines(DeskContext(dm1, s1)).addLine(lineFor(walkIn, "S1", "2", "10.01", "001")).ok);
        QCOMPARE(testlines::listed(ChargeLines(DeskContext(dm1, s1)), walkIn).size(), 2);
        QCOMPARE(testlines::listed(ChargeLines(DeskContext(dm2, s2)), walkIn).size(), 1);

        struct Desk {
            TFdm& dm;
            Session s;
            const char* due;
        } desks[] = {{dm1, s1, "30.03"}, {dm2, s2, "100.00"}};
        for (const Desk& d : desks) {
            Checkout co(d.dm, d.s);
            QVERIFY(co.open(walkIn, chargeline::kWalkInName, QString()));
            QCOMPARE(co.totals().due.toString(), QString::fromLatin1(d.due));
            CheckoutPayments p;
            p.cash = p.tendered = co.totals().due;
            const Checkout::Outcome o = co.settle(p, false);
            QVERIFY2(o.ok(), qPrintable(o.message));
            const QVariantMap bill{{":z", o.billNo}};
            QCOMPARE(num(con, "SELECT COUNT(*) FROM lbxf WHERE JZdh=:z AND Users<>:u",
                         {{":z", o.billNo}, {":u", d.s.OperatorCode}}), 0.0);
            QCOMPARE(Money::fromVariant(db::scalar(con, "SELECT SUM(xfje) FROM lbxf WHERE JZdh=:z", bill)).toString(),
                     QString::fromLatin1(d.due));
            QCOMPARE(db::scalar(con, "SELECT zdkhbh FROM Jzzd WHERE Zdh=:z", bill).toString().trimmed(), walkIn);
            QCOMPARE(db::scalar(con, "SELECT zdkhxm FROM Jzzd WHERE Zdh=:z", bill).toString().trimmed(),
                     chargeline::kWalkInName);
        }
        QCOMPARE(num(con, "SELECT COUNT(*) FROM Tlbxf"), 0.0);
        // A client's own lines stay one bill whichever desk added them.
        addClient(con, clientId(1));
        QVERIFY(ChargeLines(DeskContext(dm1, s1)).addLine(lineFor(clientId(1), "S1", "1", "10.01", "001")).ok);
        QVERIFY(ChargeLines(DeskContext(dm2, s2)).addLine(lineFor(clientId(1), "S1", "1", "10.01", "002")).ok);
        QCOMPARE(testlines::listed(ChargeLines(DeskContext(dm1, s1)), clientId(1)).size(), 2);
    }

    // A record void and a checkout of the record's lines, from two desks released together, a
    // hundred times: a record is either voided (its stock back, its lines gone) or billed,
    // never both.
    void recordVoidAndCheckoutExcludeEachOther_data() { testdb::addEngineRows(); }
    void recordVoidAndCheckoutExcludeEachOther()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seedItems(con);
        for (int i = 0; i < kRounds; ++i) {
            addClient(con, clientId(i));
            const records::SaveOutcome o = records::RecordStore(t->fdm()).saveNew(recordFor(clientId(i)));
            QVERIFY2(o.ok, qPrintable(o.message));
        }
        QStringList outcomes[2];
        QString failure;
        QVERIFY2(runRace(t->appDir(), Race::VoidCheckout, outcomes, &failure), qPrintable(failure));
        int voided = 0;
        for (int i = 0; i < kRounds; ++i) {
            const QString checkout = outcomes[0][i], voiding = outcomes[1][i];
            QVERIFY2(!checkout.startsWith("error") && !voiding.startsWith("error"),
                     qPrintable(checkout + " / " + voiding));
            const QVariantMap k{{":k", clientId(i)}};
            const bool isVoided = db::scalar(con, "SELECT BL_Lx FROM EMpBLJB WHERE BL_Empid=:k", k).toString().trimmed() == kVoided;
            const double billed = num(con, "SELECT COUNT(*) FROM lbxf WHERE khbh=:k", k);
            const double pending = num(con, "SELECT COUNT(*) FROM Tlbxf WHERE khbh=:k", k);
            QVERIFY2(isVoided != (billed > 0), qPrintable(QStringLiteral("round %1: %2 / %3").arg(i).arg(checkout, voiding)));
            QCOMPARE(isVoided, voiding == QLatin1String("voided"));
            QCOMPARE(billed > 0, checkout == QLatin1String("billed"));
            QCOMPARE(pending, 0.0);
            voided += isVoided ? 1 : 0;
        }
        // Stock: one unit out for every record that stands.
        QCOMPARE(num(con, "SELECT kc FROM kcmx WHERE bh='D1'"), kBatchStock - (kRounds - voided));
    }

    // A client delete and a line add for that client, from two desks released together, a
    // hundred times: no line is left for a client that is gone.
    void lineAddAndClientDeleteExcludeEachOther_data() { testdb::addEngineRows(); }
    void lineAddAndClientDeleteExcludeEachOther()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        seedItems(con);
        for (int i = 0; i < kRounds; ++i)
            addClient(con, clientId(i));
        QStringList outcomes[2];
        QString failure;
        QVERIFY2(runRace(t->appDir(), Race::DeleteAdd, outcomes, &failure), qPrintable(failure));
        int added = 0;
        for (int i = 0; i < kRounds; ++i) {
            const QString add = outcomes[0][i], del = outcomes[1][i];
            added += add == QLatin1String("added") ? 1 : 0;
            QVERIFY2(!add.startsWith("error") && !del.startsWith("error"), qPrintable(add + " / " + del));
            QVERIFY2((add == QLatin1String("added")) != (del == QLatin1String("deleted")),
                     qPrintable(QStringLiteral("round %1: %2 / %3 client %4 lines %5").arg(i).arg(add, del)
                     .arg(num(con, "SELECT COUNT(*) FROM Emp_jbzl WHERE Empid=:k", {{":k", clientId(i)}}))
                     .arg(num(con, "SELECT COUNT(*) FROM Tlbxf WHERE khbh=:k", {{":k", clientId(i)}}))));
        }
        QCOMPARE(num(con, "SELECT COUNT(*) FROM Tlbxf l WHERE NOT EXISTS (SELECT 1 FROM Emp_jbzl e WHERE e.Empid=l.khbh)"),
                 0.0);
        QCOMPARE(num(con, "SELECT COUNT(*) FROM Tlbxf"), double(added));
    }

    // A client delete and a save that writes for that client (a record with a prescription of
    // a stock-kept item, a vaccination, a stay, a grooming job, by turns), from two desks
    // released together, several hundred times on the server and a hundred of each on the
    // embedded file: either the save is refused as the client is gone (a record says so in its
    // own words) and nothing of it is written (no record, no line, no stock taken), or the delete
    // is refused for the lines.
    void clientDeleteAndItsSavesExcludeEachOther_data() { testdb::addEngineRows(); }
    void clientDeleteAndItsSavesExcludeEachOther()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seedItems(con);
        stays::FeeStandard standard;
        standard.name = kStayStandard;
        standard.price = "30";
        standard.itemCode = "S1";
        standard.itemName = QStringLiteral("挂号");
        QVERIFY(stays::saveStandard(t->fdm(), stays::Kind::Stay, standard, true, "001").ok);
        const int rounds = kSaveKinds * (t->isPostgres() ? 200 : 100);
        for (int i = 0; i < rounds; ++i)
            addClient(con, clientId(i));
        QStringList outcomes[2];
        QString failure;
        QVERIFY2(runRace(t->appDir(), Race::DeleteSave, outcomes, &failure, rounds), qPrintable(failure));
        int records = 0;
        int saved[kSaveKinds] = {};
        for (int i = 0; i < rounds; ++i) {
            const QString save = outcomes[0][i], del = outcomes[1][i];
            const QVariantMap k{{":k", clientId(i)}};
            const QString round = QStringLiteral("round %1 (%2): %3 / %4").arg(i).arg(kSaveNames[i % kSaveKinds], save, del);
            QVERIFY2(!save.startsWith("error") && !del.startsWith("error"), qPrintable(round));
            QVERIFY2((save == QLatin1String("saved")) != (del == QLatin1String("deleted")), qPrintable(round));
            const double written = num(con, "SELECT COUNT(*) FROM EMpBLJB WHERE BL_Empid=:k", k)
                                   + num(con, "SELECT COUNT(*) FROM YmZs WHERE ZsZrid=:k", k)
                                   + num(con, "SELECT COUNT(*) FROM EMP_ZY WHERE zykhid=:k", k)
                                   + num(con, "SELECT COUNT(*) FROM Xzmr WHERE MrZrid=:k", k);
            const double lines = num(con, "SELECT COUNT(*) FROM Tlbxf WHERE khbh=:k", k);
            const double takes = num(con, "SELECT COUNT(*) FROM Emp_CF_KC WHERE Cfkhid=:k", k);
            if (save == QLatin1String("saved")) {
                QVERIFY2(written == 1 && lines == 1, qPrintable(round));
                ++saved[i % kSaveKinds];
            } else {
                QVERIFY2(written == 0 && lines == 0 && takes == 0, qPrintable(round));
            }
            records += saveOfRound(i) == Save::Record && save == QLatin1String("saved") ? 1 : 0;
        }
        for (int kind = 0; kind < kSaveKinds; ++kind)
            qInfo("%s saved in %d of %d rounds", kSaveNames[kind], saved[kind], rounds / kSaveKinds);
        QCOMPARE(num(con, "SELECT COUNT(*) FROM Tlbxf l WHERE NOT EXISTS (SELECT 1 FROM Emp_jbzl e WHERE e.Empid=l.khbh)"),
                 0.0);
        // Stock: one unit out for every record written, none for a refused one.
        QCOMPARE(num(con, "SELECT kc FROM kcmx WHERE bh='D1'"), kBatchStock - records);
    }

    // A count top-up of an item and the item's delete, from two desks released together: either
    // the uses are added and the delete is refused for them, or the item is gone and the top-up
    // refused; no package is ever left for a deleted item.
    void countTopUpAndItemDeleteExcludeEachOther_data() { testdb::addEngineRows(); }
    void countTopUpAndItemDeleteExcludeEachOther()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        addClient(con, clientId(0));
        for (int i = 0; i < kRounds; ++i)
            db::Sql(con, "INSERT INTO product(Proid,name,brife,degree,xsj,xmkc,xmJC,Usesl) VALUES(:c,'洗澡','','次',30,:f,:t,0)")
                .bind(":c", QStringLiteral("J%1").arg(i)).bind(":f", false).bind(":t", true).exec();
        QStringList outcomes[2];
        QString failure;
        QVERIFY2(runRace(t->appDir(), Race::ItemDeleteTopUp, outcomes, &failure), qPrintable(failure));
        for (int i = 0; i < kRounds; ++i) {
            const QString topUp = outcomes[0][i], del = outcomes[1][i];
            const QString round = QStringLiteral("round %1: %2 / %3").arg(i).arg(topUp, del);
            QVERIFY2(!topUp.startsWith("error") && !del.startsWith("error"), qPrintable(round));
            QVERIFY2((topUp == QLatin1String("topped up")) != (del == QLatin1String("deleted")), qPrintable(round));
        }
        QCOMPARE(num(con, "SELECT COUNT(*) FROM Emp_JcXm j WHERE NOT EXISTS (SELECT 1 FROM product p WHERE p.Proid=j.JcXmbm)"),
                 0.0);
        QCOMPARE(num(con, "SELECT COUNT(*) FROM Emp_JcXm"), num(con, "SELECT COUNT(*) FROM EMP_Cz"));
    }

    // Two desks save the same stocktake sheet at once, round after round: each batch stands at
    // the count, never moved twice by the difference.
    void sameCountSavedByTwoDesksStandsOnce_data() { testdb::addEngineRows(); }
    void sameCountSavedByTwoDesksStandsOnce()
    {
        QUVELA_TEST_DB(t);
        const QSqlDatabase con = t->con();
        seedItems(con);
        for (int i = 0; i < kRounds; ++i)
            db::Sql(con, "INSERT INTO kcmx(bh,ph,dw,CkNum,kc,Kcbszt) VALUES('D1',:ph,'盒',:ck,10,:f)")
                .bind(":ph", QStringLiteral("R%1").arg(i)).bind(":ck", kStore).bind(":f", false).exec();
        QStringList outcomes[2];
        QString failure;
        QVERIFY2(runRace(t->appDir(), Race::SameCount, outcomes, &failure), qPrintable(failure));
        for (int i = 0; i < kRounds; ++i) {
            QVERIFY2(!outcomes[0][i].startsWith("error") && !outcomes[1][i].startsWith("error"),
                     qPrintable(outcomes[0][i] + " / " + outcomes[1][i]));
            QCOMPARE(num(con, "SELECT kc FROM kcmx WHERE bh='D1' AND ph=:ph", {{":ph", QStringLiteral("R%1").arg(i)}}), 8.0);
        }
    }

    // After a restore the line counter starts again from the backup's: the id a stale pricing
    // screen shows now names another line, another client's or another desk's walk-in line of
    // the same item and quantity, which its delete must leave alone.
    void staleScreenAfterRestoreDeletesNothingElse_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("walkIn");
        for (const char* engine : {"sqlite", "postgres"}) {
            QTest::addRow("%s: another client's line", engine) << QString::fromLatin1(engine) << false;
            QTest::addRow("%s: another desk's walk-in line, same item and quantity", engine)
                << QString::fromLatin1(engine) << true;
        }
    }
    void staleScreenAfterRestoreDeletesNothingElse()
    {
        QUVELA_TEST_DB(t);
        QFETCH(bool, walkIn);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seedItems(con);
        addClient(con, clientId(1));
        addClient(con, clientId(2));
        ChargeLines desk(DeskContext(t->fdm(), deskSession("001")));
        ChargeLines otherDesk(DeskContext(t->fdm(), deskSession("002")));
        const QString shownClient = walkIn ? chargeline::kWalkInId : clientId(1);
        const QString otherClient = walkIn ? chargeline::kWalkInId : clientId(2);
        const QString otherQty = walkIn ? QStringLiteral("1") : QStringLiteral("3");
        const int batch = db::scalar(con, "SELECT kcid FROM kcmx").toInt();
        QVERIFY(desk.addLine(lineFor(shownClient, "S1", "1", "10.01", "001")).ok); // in the backup
        const QVariant counter = db::scalar(con, "SELECT code FROM LbOrder WHERE lb=:lb", {{":lb", chargeline::kLineCounter}});
        NewChargeLine shownOnScreen = lineFor(shownClient, "D1", "1", "2", "001");
        shownOnScreen.batchId = QString::number(batch);
        const ChargeLineResult a = desk.addLine(shownOnScreen);
        QVERIFY(a.ok);
        ShownLine shown;
        QVERIFY(testlines::shown(desk, shownClient, a.pkid, &shown));

        // The restore: the line added after the backup is gone, so is the stock it took, and the
        // counter is the backup's; another desk then adds a line.
        db::Sql(con, "DELETE FROM Tlbxf WHERE Pkid=:p").bind(":p", a.pkid).exec();
        db::Sql(con, "UPDATE kcmx SET kc=:kc").bind(":kc", kBatchStock).exec();
        db::Sql(con, "UPDATE LbOrder SET code=:c WHERE lb=:lb").bind(":c", counter).bind(":lb", chargeline::kLineCounter).exec();
        NewChargeLine other = lineFor(otherClient, "D1", otherQty, "2", "002");
        other.batchId = QString::number(batch);
        const ChargeLineResult b = otherDesk.addLine(other);
        QVERIFY(b.ok);
        QCOMPARE(b.pkid, a.pkid);

        const ChargeLineResult stale = desk.deleteLine(shown);
        QVERIFY(!stale.ok);
        QCOMPARE(stale.message, ChargeLines::msgLineChanged());
        QCOMPARE(num(con, "SELECT COUNT(*) FROM Tlbxf WHERE Pkid=:p AND khbh=:k AND Users='002'",
                     {{":p", b.pkid}, {":k", otherClient}}),
                 1.0);
        QCOMPARE(num(con, "SELECT kc FROM kcmx"), kBatchStock - otherQty.toDouble());
        // The line as it is now shown goes.
        ShownLine now;
        QVERIFY(testlines::shown(otherDesk, otherClient, b.pkid, &now));
        QVERIFY(otherDesk.deleteLine(now).ok);
        QCOMPARE(num(con, "SELECT kc FROM kcmx"), kBatchStock);
    }

    // The client list keeps its statement open while the operator scrolls; checkouts on the same
    // connection still open and settle, one after another.
    void checkoutWithAClientListOpen_data() { testdb::addEngineRows(); }
    void checkoutWithAClientListOpen()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        seedItems(con);
        for (int i = 0; i < db::KeysetModel::kPageRows + 50; ++i)
            addClient(con, clientId(i));
        db::KeysetModel list;
        ClientList::search(&list, con, ClientList::Filter());
        QVERIFY(list.rowCount() > 0);
        QVERIFY(list.canFetchMore());
        const Session s = deskSession("001");
        for (int round = 0; round < 2; ++round) {
            QVERIFY(ChargeLines(DeskContext(t->fdm(), s)).addLine(lineFor(clientId(1), "S1", "1", "10.01", "001")).ok);
            Checkout co(t->fdm(), s);
            QString error;
            QVERIFY2(co.open(clientId(1), QStringLiteral("客户"), QString(), &error), qPrintable(error));
            CheckoutPayments p;
            p.cash = p.tendered = co.totals().due;
            const Checkout::Outcome o = co.settle(p, false);
            QVERIFY2(o.ok(), qPrintable(o.message));
        }
        QVERIFY(list.canFetchMore());
        QCOMPARE(num(con, "SELECT COUNT(*) FROM Jzzd"), 2.0);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "--race") == 0)
        return runRaceDesk(QString::fromLocal8Bit(argv[2]), Race(std::atoi(argv[3])), std::atoi(argv[4]));
    TestDeskRaces t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_deskraces.moc"
