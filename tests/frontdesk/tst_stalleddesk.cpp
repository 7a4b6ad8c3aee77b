// A desk that stops in the middle of a save (a hung program, a sleeping PC) holds what it has
// locked. The other desks' line add, record save and checkout come back within a few seconds
// with the window's message and the busy reason and write nothing, with the connection as the
// program opens it; a desk that idles inside its transaction loses its session and its locks.

#include "clients/Records.h"
#include "common/TestDb.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "frontdesk/Checkout.h"
#include "model/ChargeLine.h"
#include "model/ChargeLines.h"
#include "platform/db/Connection.h"
#include "platform/db/Failure.h"
#include "platform/db/ScratchName.h"
#include "platform/db/Sql.h"

#include <QDate>
#include <QElapsedTimer>
#include <QTest>

namespace {

const QString kClient = QStringLiteral("0000000301");

// How long a desk waits for what another desk holds before its save comes back busy.
constexpr qint64 kLockWaitMs = 3000;

Session desk()
{
    Session s;
    s.OperatorCode = QStringLiteral("001");
    s.StationCode = QStringLiteral("001");
    s.ScratchTable = db::scratchTableName(s.OperatorCode);
    s.Rights.grantAll();
    return s;
}

void seed(const QSqlDatabase& con)
{
    db::exec(con, QStringLiteral("INSERT INTO ProdKind(kinid,kindname) VALUES('0001YPFL','药品')"));
    db::Sql(con, "INSERT INTO product(Proid,name,brife,Skinid,degree,xsj,xmkc,xmJC,Usesl)"
                 " VALUES('S1','挂号','','0001YPFL','次',2,:kc,:jc,0)")
        .bind(":kc", false)
        .bind(":jc", false)
        .exec();
    db::Sql(con, "INSERT INTO Emp_jbzl(Empid,EmpCard,Empname,Empje,Empjf,EmpKJF) VALUES(:id,'KD1','客户',100,0,:f)")
        .bind(":id", kClient)
        .bind(":f", false)
        .exec();
}

NewChargeLine serviceLine()
{
    NewChargeLine l;
    l.itemCode = QStringLiteral("S1");
    l.quantity = QStringLiteral("1");
    l.kind = chargeline::kNormal;
    l.unitRatio = QStringLiteral("1");
    l.baseQuantity = QStringLiteral("1");
    l.baseUnit = l.saleUnit = QStringLiteral("次");
    l.batchId = QStringLiteral("-1");
    l.unitPrice = QStringLiteral("2");
    l.clientId = kClient;
    l.clientName = QStringLiteral("客户");
    l.operatorCode = QStringLiteral("001");
    return l;
}

// Adds a line; its message when refused.
QString addLine(TFdm& dm)
{
    const ChargeLineResult r = ChargeLines(DeskContext(dm, Sess()), desk().Rights).addLine(serviceLine());
    return r.ok ? QString() : r.message;
}

QString saveRecord(TFdm& dm)
{
    records::RecordDraft d;
    d.clientId = kClient;
    d.clientName = QStringLiteral("客户");
    d.petName = QStringLiteral("豆豆");
    d.operatorCode = QStringLiteral("001");
    d.storeCode = QStringLiteral("000");
    d.onsetDate = QDate::currentDate();
    d.prescribedAt = QDateTime::currentDateTime();
    records::PrescriptionLine l;
    l.order = 1;
    l.code = l.name = QStringLiteral("S1");
    l.quantity = QStringLiteral("1");
    l.price = QStringLiteral("2");
    l.unit = QStringLiteral("次");
    d.lines << l;
    const records::SaveOutcome o = records::RecordStore(dm).saveNew(d);
    return o.ok ? QString() : o.message;
}

QString checkOut(TFdm& dm)
{
    const Session s = desk();
    Checkout co(dm, s);
    QString error;
    if (!co.open(kClient, QStringLiteral("客户"), QString(), &error))
        return error;
    CheckoutPayments p;
    p.card = co.totals().due;
    const Checkout::Outcome o = co.settle(p, true);
    return o.ok() ? QString() : o.message;
}

// Everything the three saves write.
QString written(const QSqlDatabase& con)
{
    return db::scalar(con, QStringLiteral("SELECT (SELECT COUNT(*) FROM Tlbxf) || '/' || (SELECT COUNT(*) FROM lbxf)"
                                          " || '/' || (SELECT COUNT(*) FROM Jzzd) || '/' || (SELECT COUNT(*) FROM EMpBLJB)"
                                          " || '/' || (SELECT COALESCE(MAX(code),'') FROM LbOrder WHERE lb='ZJXF')"
                                          " || '/' || (SELECT Empje FROM Emp_jbzl WHERE Empid='0000000301')"))
        .toString();
}

} // namespace

class TestStalledDesk : public QObject {
    Q_OBJECT
private slots:
    void othersComeBackBusyAndWriteNothing_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("save");
        QTest::addColumn<QString>("held");  // what the stalled desk has written in its open save
        for (const char* e : {"sqlite", "postgres"}) {
            // A desk stopped in the middle of its own line add holds the line counter.
            const QString counter = QStringLiteral("UPDATE LbOrder SET code=code WHERE lb='ZJXF'");
            QTest::addRow("%s line add", e) << QString::fromLatin1(e) << "line add" << counter;
            QTest::addRow("%s record save", e) << QString::fromLatin1(e) << "record save" << counter;
            // A desk stopped in the middle of a top-up of the same client holds the client.
            QTest::addRow("%s checkout", e) << QString::fromLatin1(e) << "checkout"
                                            << QStringLiteral("UPDATE Emp_jbzl SET Empje=Empje WHERE Empid='0000000301'");
        }
    }
    void othersComeBackBusyAndWriteNothing()
    {
        QUVELA_TEST_DB(t);
        QFETCH(QString, save);
        QFETCH(QString, held);
        Fdm = &t->fdm();
        Sess() = desk();
        const QSqlDatabase con = t->con();
        seed(con);
        QCOMPARE(addLine(t->fdm()), QString());  // a pending line for the checkout
        const QString before = written(con);
        // On the server the wait is the lock timeout of the desk's session, as the session reports it.
        if (t->isPostgres())
            QCOMPARE(db::scalar(con, QStringLiteral("SELECT current_setting('lock_timeout')")).toString(),
                     QStringLiteral("%1s").arg(kLockWaitMs / 1000));

        // The stalled desk holds its rows until the test releases them, however slow the machine.
        QSqlDatabase stalled = t->holdingTransaction();
        db::exec(stalled, held);

        QElapsedTimer clock;
        clock.start();
        const QString message = save == QLatin1String("line add") ? addLine(t->fdm())
            : save == QLatin1String("record save")                ? saveRecord(t->fdm())
                                                                  : checkOut(t->fdm());
        // The hold never ends by itself: a save that did not give up would stay here for ever. A
        // load only lengthens a wait: one shorter than stated is the program's doing, and one ten
        // times as long would take the machine stalled for half a minute (a wait made ten times
        // longer fails here whatever the load).
        const qint64 waited = clock.elapsed();
        QVERIFY2(waited >= kLockWaitMs && waited < 10 * kLockWaitMs,
                 qPrintable(QStringLiteral("the %1 waited %2 ms for the stalled desk: it must give up after %3 ms")
                                .arg(save).arg(waited).arg(kLockWaitMs)));
        QVERIFY2(message.endsWith(QLatin1Char('\n') + db::failureReason(db::FailureKind::Busy)), qPrintable(message));
        QCOMPARE(written(con), before);

        // Once the other desk's save ends, the same save goes through.
        QVERIFY(stalled.rollback());
        QCOMPARE(save == QLatin1String("line add") ? addLine(t->fdm())
                 : save == QLatin1String("record save") ? saveRecord(t->fdm())
                                                        : checkOut(t->fdm()),
                 QString());
    }

    // The stalled desk never comes back: the server ends its session and its locks go with it.
    void aDeskIdleInItsSaveLosesItsLocks()
    {
        auto t = testdb::TestDatabase::make(QStringLiteral("postgres"));
        if (!t)
            QSKIP("PostgreSQL not configured (QUVELA_TEST_PG)");
        Fdm = &t->fdm();
        Sess() = desk();
        seed(t->con());
        QSqlDatabase stalled = t->second();
        const int stalledPid = db::scalar(stalled, QStringLiteral("SELECT pg_backend_pid()")).toInt();
        QVERIFY(stalled.transaction());
        db::exec(stalled, QStringLiteral("UPDATE LbOrder SET code=code WHERE lb='ZJXF'"));
        // Until the server has ended the stalled session (its limit plus as long as a loaded
        // machine may take).
        QTRY_VERIFY_WITH_TIMEOUT(db::scalar(t->con(), QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid=:p"),
                                            {{QStringLiteral(":p"), stalledPid}})
                                         .toInt()
                                     == 0,
                                 db::kIdleInTransactionMs + 120000);

        // Its locks went with it: the line add goes through instead of coming back busy.
        QCOMPARE(addLine(t->fdm()), QString());
        QCOMPARE(db::scalar(t->con(), QStringLiteral("SELECT COUNT(*) FROM Tlbxf")).toInt(), 1);
        // The stalled desk's session is gone: its next step fails as a lost connection.
        try {
            db::exec(stalled, QStringLiteral("SELECT 1"));
            QFAIL("the stalled session is still there");
        } catch (const db::DbError& e) {
            QVERIFY(e.isConnectionLost());
        }
    }
};

QTEST_MAIN(TestStalledDesk)
#include "tst_stalleddesk.moc"
