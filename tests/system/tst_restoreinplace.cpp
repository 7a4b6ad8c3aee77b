// The restore from the maintenance window while another workstation works on the same
// database: the restored data is what every connection sees afterwards, nothing another
// program saves is reported done and then lost (while the restore runs other desks read on and
// their saves are refused with the reason), the server sessions keep to the program's own
// schema, and the restore asks the operator's password.

#include "common/TestDb.h"
#include "core/DataMaintenance.h"
#include "core/Dictionaries.h"
#include "core/Operators.h"
#include "core/Pdm.h"
#include "core/ProgramQuit.h"
#include "system/Pxtsjwh.h"
#include "core/Services.h"
#include "core/Session.h"
#include "frontdesk/Checkout.h"
#include "model/ChargeLine.h"
#include "model/ChargeLines.h"
#include "platform/db/ScratchName.h"
#include "platform/db/Failure.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QString kKind = QStringLiteral("JLDW");

QString findBackup(const QString& appDir)
{
    QDirIterator it(appDir + QStringLiteral("autobak"), {QStringLiteral("*.bak")}, QDir::Files,
                    QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

// Answers the restore's password prompt with `password`; counts the prompts.
void answerPassword(ui::ScriptedAnswerer& ans, const QString& password, int* prompts)
{
    ans.onModal = [password, prompts](QDialog* d) {
        if (auto* p = qobject_cast<TFhfyz*>(d)) {
            ++*prompts;
            p->RzEdit1->setText(password);
            p->checkPassword();
        }
        return d->result();
    };
}

void loginAdmin()
{
    Sess() = Session();
    Sess().OperatorCode = QStringLiteral("Admin");
    Sess().StationCode = QStringLiteral("000");
    Sess().Rights.set(QStringLiteral("WH_SJ"), true);
}

// Every row of the server's database, as pg_dump gives them (numbering positions included),
// in one order.
QStringList rowsOf(const db::ConnParams& p)
{
    QProcess dump;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), p.password);
    dump.setProcessEnvironment(env);
    dump.start(QStringLiteral("pg_dump"), {QStringLiteral("-w"), QStringLiteral("--data-only"), QStringLiteral("-h"), p.host(),
                                           QStringLiteral("-p"), QString::number(p.port()), QStringLiteral("-U"), p.user,
                                           p.database});
    if (!dump.waitForFinished(-1) || dump.exitCode() != 0)
        return {QStringLiteral("pg_dump failed: ") + QString::fromLocal8Bit(dump.readAllStandardError())};
    QStringList lines = QString::fromUtf8(dump.readAllStandardOutput()).split(QLatin1Char('\n'));
    // Comments, and the dump's random key of \restrict.
    lines.removeIf([](const QString& l) {
        return l.startsWith(QLatin1String("--")) || l.isEmpty() || l.startsWith(QLatin1String("\\restrict"))
            || l.startsWith(QLatin1String("\\unrestrict"));
    });
    lines.sort();
    return lines;
}

const char* kDeskEnv = "QUVELA_TEST_RESTORE_DESK";

// A desk at work while the restore runs: short saves over two tables, taken in either order,
// until the stop file appears. Refused saves (busy) are part of the run.
int runDesk(const QString& appDir, int desk)
{
    TFdm dm(appDir);
    if (!dm.DataModuleCreate())
        return 2;
    const QSqlDatabase con = dm.ADOCon;
    const QString stop = appDir + QStringLiteral("stop");
    for (int i = 0; !QFile::exists(stop); ++i) {
        try {
            db::Transaction t(con);
            const QString counter = QStringLiteral("UPDATE LbOrder SET code=code WHERE lb='ZJXF'");
            db::Sql add(con, QStringLiteral("INSERT INTO ygzl(yggh) VALUES(:v)"));
            add.bind(QStringLiteral(":v"), QStringLiteral("D%1-%2").arg(desk).arg(i));
            // A desk's save spends a moment between its steps (the network, the next row).
            const QString pause = QStringLiteral("SELECT pg_sleep(0.02)");
            if (i % 2) {
                db::exec(con, counter);
                db::exec(con, pause);
                add.exec();
            } else {
                add.exec();
                db::exec(con, pause);
                db::exec(con, counter);
            }
            t.commit();
        } catch (const db::DbError& e) {
            if (e.isConnectionLost() && !dm.DataModuleCreate())
                return 3;
        }
    }
    return 0;
}

const char* kSellerEnv = "QUVELA_TEST_RESTORE_SELLER";

// A desk at its counter, one walk-in sale of item S1 per line on its input, billed at once,
// then a read of the bills. Answers "billed <bill number> <bills read>" or
// "refused <bills read> <the message shown>" ("-" for bills that could not be read).
int runSeller(const QString& appDir)
{
    TFdm dm(appDir);
    if (!dm.DataModuleCreate())
        return 2;
    Fdm = &dm;
    Session s;
    s.OperatorCode = s.StationCode = QStringLiteral("001");
    s.ScratchTable = db::scratchTableName(s.OperatorCode);
    s.Rights.grantAll();
    Sess() = s;
    char buf[16];
    while (std::fgets(buf, sizeof buf, stdin)) {
        NewChargeLine l;
        l.itemCode = QStringLiteral("S1");
        l.quantity = l.unitRatio = QStringLiteral("1");
        l.kind = chargeline::kNormal;
        l.baseUnit = l.saleUnit = QStringLiteral("次");
        l.batchId = QStringLiteral("-1");
        l.unitPrice = QStringLiteral("10.01");
        l.clientId = chargeline::kWalkInId;
        l.clientName = chargeline::kWalkInName;
        l.operatorCode = s.OperatorCode;
        QString refused;
        QString bill;
        const ChargeLineResult added = ChargeLines(DeskContext(dm, s)).addLine(l);
        if (!added.ok) {
            refused = added.message;
        } else {
            Checkout co(dm, s);
            if (!co.open(chargeline::kWalkInId, chargeline::kWalkInName, QString(), &refused)) {
                if (refused.isEmpty())
                    refused = QStringLiteral("not opened");
            } else {
                CheckoutPayments p;
                p.cash = p.tendered = co.totals().due;
                const Checkout::Outcome o = co.settle(p, false);
                if (o.ok())
                    bill = o.billNo;
                else
                    refused = o.message;
            }
        }
        QString read = QStringLiteral("-");
        try {
            read = db::scalar(dm.ADOCon, QStringLiteral("SELECT COUNT(*) FROM Jzzd")).toString();
        } catch (const db::DbError&) {
        }
        const QString answer = bill.isEmpty() ? QStringLiteral("refused %1 %2").arg(read, refused)
                                              : QStringLiteral("billed %1 %2").arg(bill, read);
        std::printf("%s\n", answer.simplified().toUtf8().constData());
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

class TestRestoreInPlace : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        loginAdmin();
        QuitHook() = [] {};
    }

    // Another program keeps its connection open through the restore (embedded engine: the
    // same file; server: the same database) and goes on working on the restored data.
    void secondConnectionWorksOnTheRestoredData_data() { testdb::addEngineRows(); }
    void secondConnectionWorksOnTheRestoredData()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        QSqlDatabase other = t->second();
        QVERIFY(other.isOpen());
        QCOMPARE(dict::add(t->con(), kKind, QStringLiteral("备份前")), dict::Result::Done);
        QCOMPARE(BackupDatabase(), 1);
        const QString backup = findBackup(Fdm->AppDir);
        QVERIFY(!backup.isEmpty());
        // Work of the other program after the backup: the restore takes it back.
        QCOMPARE(dict::add(other, kKind, QStringLiteral("备份后")), dict::Result::Done);
        QCOMPARE(dict::names(other, kKind), QStringList({QStringLiteral("备份前"), QStringLiteral("备份后")}));

        ui::ScopedAnswerer ans;
        int prompts = 0;
        answerPassword(ans.get(), QString(), &prompts);
        ans->nextOpenFile = backup;
        TFxtsjwh w;
        w.RzBitBtn4Click();
        QCOMPARE(prompts, 1);
        QCOMPARE(ans->messages.value(0), QStringLiteral("数据恢复成功！"));

        // The other program reads the restored data and what it saves now is kept: this program's
        // connection sees it.
        QCOMPARE(dict::names(other, kKind), QStringList({QStringLiteral("备份前")}));
        QCOMPARE(dict::add(other, kKind, QStringLiteral("恢复后")), dict::Result::Done);
        QCOMPARE(dict::names(Fdm->ADOCon, kKind), QStringList({QStringLiteral("备份前"), QStringLiteral("恢复后")}));
        if (!t->isPostgres()) {
            // Restored in the live file: no file beside it was swapped in.
            QCOMPARE(QDir(Fdm->AppDir).entryList({QStringLiteral("Quvela.db*")}, QDir::Files).first(),
                     QStringLiteral("Quvela.db"));
            QCOMPARE(QDir(Fdm->AppDir).entryList({QStringLiteral("*.old*"), QStringLiteral("*.restore*")}),
                     QStringList());
        }
    }

    // A save of the other program that began before the restore and commits after it is refused
    // (the caller's failure message shows) instead of being reported done and lost.
    void aSaveOpenDuringTheRestoreIsNotLost()
    {
        auto t = testdb::TestDatabase::make(QStringLiteral("sqlite"));
        Fdm = &t->fdm();
        QSqlDatabase other = t->second();
        QCOMPARE(dict::add(t->con(), kKind, QStringLiteral("备份前")), dict::Result::Done);
        QCOMPARE(BackupDatabase(), 1);
        const QString backup = findBackup(Fdm->AppDir);

        // The other program has read inside its transaction and is about to write.
        QVERIFY(other.transaction());
        QCOMPARE(db::scalar(other, QStringLiteral("SELECT COUNT(*) FROM ver")).toInt(), 1);
        QString detail;
        QCOMPARE(maint::restore(*Fdm, backup, &detail), maint::RestoreResult::Restored);
        bool saved = true;
        try {
            db::Sql q(other, QStringLiteral("INSERT INTO ygzl(yggh) VALUES('LATE')"));
            q.exec();
            saved = other.commit();
        } catch (const db::DbError&) {
            saved = false;
        }
        if (!saved)
            other.rollback();
        const int rows = db::scalar(Fdm->ADOCon, QStringLiteral("SELECT COUNT(*) FROM ygzl WHERE yggh='LATE'")).toInt();
        // Either it was refused, or it is there: never done and gone.
        QCOMPARE(rows, saved ? 1 : 0);
        QCOMPARE(dict::names(Fdm->ADOCon, kKind), QStringList({QStringLiteral("备份前")}));
    }

    // A desk sells through a whole restore, one sale at each step of the restore's progress:
    // every sale inside it is refused with the reason while its reads go on, and every sale it
    // was told is billed (before the backup, after the restore) is there afterwards, no bill
    // number twice.
    void aDeskSellingThroughTheRestoreKeepsEverySaleItWasTold_data() { testdb::addEngineRows(); }
    void aDeskSellingThroughTheRestoreKeepsEverySaleItWasTold()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        db::Sql(con, "INSERT INTO product(Proid,name,brife,degree,xsj,xmkc,Usesl) VALUES('S1','挂号','','次',10.01,:f,0)")
            .bind(":f", false).exec();
        {
            // Rows enough for the restore to report its progress several times on either engine.
            db::Transaction tr(con);
            db::Sql add(con, "INSERT INTO ygzl(yggh) VALUES(:v)");
            for (int i = 0; i < 1600; ++i)
                add.bind(":v", QStringLiteral("Y%1").arg(i)).exec();
            tr.commit();
        }
        QProcess seller;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kSellerEnv), t->appDir());
        seller.setProcessEnvironment(env);
        // Its refusals are logged by the program: not shown here.
        seller.setStandardErrorFile(QProcess::nullDevice());
        seller.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(seller.waitForStarted());
        auto sell = [&seller]() -> QString {
            seller.write("sell\n");
            while (!seller.canReadLine())
                if (!seller.waitForReadyRead(120000))
                    return QStringLiteral("no answer");
            return QString::fromUtf8(seller.readLine()).trimmed();
        };
        QStringList billed;
        for (int i = 0; i < 2; ++i) {
            const QString o = sell();
            QVERIFY2(o.startsWith(QLatin1String("billed ")), qPrintable(o));
            billed << o.section(QLatin1Char(' '), 1, 1);
        }
        QCOMPARE(BackupDatabase(), 1);
        const QString backup = findBackup(Fdm->AppDir);

        QStringList inside;
        QString detail;
        const maint::RestoreResult r = maint::restore(*Fdm, backup, &detail, nullptr, [&] {
            if (inside.size() < 6)
                inside << sell();
        });
        QVERIFY2(r == maint::RestoreResult::Restored, qPrintable(detail));
        QVERIFY(!inside.isEmpty());
        const QString why = db::failureReason(db::FailureKind::Restoring);
        for (const QString& o : std::as_const(inside))
            QVERIFY2(o.startsWith(QLatin1String("refused 2 ")) && o.contains(why), qPrintable(o));

        for (int i = 0; i < 3; ++i) {
            const QString o = sell();
            QVERIFY2(o.startsWith(QLatin1String("billed ")), qPrintable(o));
            billed << o.section(QLatin1Char(' '), 1, 1);
        }
        seller.closeWriteChannel();
        QVERIFY(seller.waitForFinished(30000));
        QCOMPARE(QSet<QString>(billed.cbegin(), billed.cend()).size(), billed.size());
        for (const QString& bill : std::as_const(billed))
            QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM Jzzd WHERE Zdh=:b", {{":b", bill}}).toInt(), 1);
        QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM Jzzd").toInt(), billed.size());
    }

    // Another program in the middle of a save past the wait: the restore is refused as busy and
    // changes nothing; once the save is over it goes through.
    // On the server the other desk keeps working inside its save (a statement running) for
    // longer than the restore waits.
    void restoreWhileAnotherProgramWritesIsRefusedAsBusy_data() { testdb::addEngineRows(); }
    void restoreWhileAnotherProgramWritesIsRefusedAsBusy()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        QCOMPARE(BackupDatabase(), 1);
        const QString backup = findBackup(Fdm->AppDir);
        QCOMPARE(dict::add(t->con(), kKind, QStringLiteral("备份后")), dict::Result::Done);
        QSqlDatabase other = t->second();
        QProcess working;
        if (t->isPostgres()) {
            // The other program's save stays open until the test lets it end, however long
            // the restore takes to give up on a loaded machine.
            db::exec(other, QStringLiteral("SELECT pg_advisory_lock(4242)"));
            const db::ConnParams& p = t->params();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("PGPASSWORD"), p.password);
            working.setProcessEnvironment(env);
            working.start(QStringLiteral("psql"),
                          {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), p.host(), QStringLiteral("-p"),
                           QString::number(p.port()), QStringLiteral("-U"), p.user, QStringLiteral("-d"), p.database,
                           QStringLiteral("-c"),
                           QStringLiteral("BEGIN; INSERT INTO ygzl(yggh) VALUES('BUSY'); SELECT pg_advisory_lock(4242);"
                                          " COMMIT;")});
            QVERIFY(working.waitForStarted());
            QElapsedTimer clock;
            clock.start();
            while (db::scalar(other, QStringLiteral("SELECT COUNT(*) FROM pg_locks l JOIN pg_class c ON c.oid=l.relation"
                                                    " WHERE c.relname='ygzl' AND l.pid<>pg_backend_pid()"))
                           .toInt() == 0
                   && clock.elapsed() < 120000)
                QTest::qWait(50);
        } else {
            QVERIFY(other.transaction());
            db::exec(other, QStringLiteral("INSERT INTO ygzl(yggh) VALUES('BUSY')"));
        }

        ui::ScopedAnswerer ans;
        int prompts = 0;
        answerPassword(ans.get(), QString(), &prompts);
        ans->nextOpenFile = backup;
        TFxtsjwh w;
        w.RzBitBtn4Click();
        QCOMPARE(ans->messages, QStringList({QStringLiteral("数据恢复失败！\n")
                                             + db::failureReason(db::FailureKind::Busy)}));
        if (t->isPostgres()) {
            db::exec(other, QStringLiteral("SELECT pg_advisory_unlock(4242)"));
            QVERIFY(working.waitForFinished(30000));
            QCOMPARE(working.exitCode(), 0);
        } else {
            QVERIFY(other.commit());
        }
        QCOMPARE(dict::names(Fdm->ADOCon, kKind), QStringList({QStringLiteral("备份后")}));
        QCOMPARE(db::scalar(Fdm->ADOCon, QStringLiteral("SELECT COUNT(*) FROM ygzl WHERE yggh='BUSY'")).toInt(), 1);

        QString detail;
        QCOMPARE(maint::restore(*Fdm, backup, &detail), maint::RestoreResult::Restored);
        QCOMPARE(dict::names(Fdm->ADOCon, kKind), QStringList());
    }

    // A desk stopped inside its save (server): the restore waits until the server has ended
    // that desk's session, then completes; the stalled desk's save is gone with its session.
    void restoreOutlastsAStalledDesk()
    {
        auto t = testdb::TestDatabase::make(QStringLiteral("postgres"));
        if (!t)
            QSKIP("PostgreSQL not configured (QUVELA_TEST_PG)");
        Fdm = &t->fdm();
        QCOMPARE(BackupDatabase(), 1);
        const QString backup = findBackup(Fdm->AppDir);
        QCOMPARE(dict::add(t->con(), kKind, QStringLiteral("备份后")), dict::Result::Done);
        QSqlDatabase stalled = t->second();
        QVERIFY(stalled.transaction());
        db::exec(stalled, QStringLiteral("INSERT INTO ygzl(yggh) VALUES('STALLED')"));

        QString detail;
        QCOMPARE(maint::restore(*Fdm, backup, &detail), maint::RestoreResult::Restored);
        QCOMPARE(dict::names(Fdm->ADOCon, kKind), QStringList());
        QCOMPARE(db::scalar(Fdm->ADOCon, QStringLiteral("SELECT COUNT(*) FROM ygzl WHERE yggh='STALLED'")).toInt(), 0);
        try {
            db::exec(stalled, QStringLiteral("SELECT 1"));
            QFAIL("the stalled desk's session is still there");
        } catch (const db::DbError& e) {
            QVERIFY(e.isConnectionLost());
        }
    }

    // On the server the restored database is built beside the live one: while the restore
    // builds and fills it another desk reads on and its saves are refused with the reason.
    // Afterwards every row is the backup's, numbering goes on, and no schema of a restore is left,
    // neither this one's nor the one a restore killed before its swap left.
    void otherDesksSaveWhileTheRestoreBuildsBesideTheLiveData()
    {
        auto t = testdb::TestDatabase::make(QStringLiteral("postgres"));
        if (!t)
            QSKIP("PostgreSQL not configured (QUVELA_TEST_PG)");
        Fdm = &t->fdm();
        const QSqlDatabase con = t->con();
        // Rows for several batches of the copy.
        db::exec(con, QStringLiteral("INSERT INTO ygzl(yggh) SELECT 'Y' || g FROM generate_series(1, 1600) g"));
        QCOMPARE(dict::add(con, kKind, QStringLiteral("备份前")), dict::Result::Done);
        QCOMPARE(BackupDatabase(), 1);
        const QString backup = findBackup(Fdm->AppDir);
        QVERIFY(!backup.isEmpty());
        const QStringList backedUp = rowsOf(t->params());
        QVERIFY(backedUp.size() > 1600);
        const QString killed = QStringLiteral("quvela_restore_0123456789abcdef01234567");
        db::exec(con, QStringLiteral("CREATE SCHEMA %1").arg(killed));
        db::exec(con, QStringLiteral("CREATE TABLE %1.ygzl(yggh VARCHAR(10))").arg(killed));

        // Another desk on the program's settings reads and tries to save whenever the window's
        // events run while the restore's own session is inside its build (the only transaction
        // of another session).
        const QSqlDatabase other = t->second();
        int saves = 0;
        int refused = 0;
        QStringList reasons;
        QTimer desk;
        connect(&desk, &QTimer::timeout, this, [&] {
            if (db::scalar(other, QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname=current_database()"
                                                 " AND pid<>pg_backend_pid() AND xact_start IS NOT NULL"))
                    .toInt()
                == 0)
                return;
            QCOMPARE(dict::names(other, kKind), QStringList({QStringLiteral("备份前")}));
            try {
                db::Sql(other, QStringLiteral("INSERT INTO ygzl(yggh) VALUES('INSIDE')")).exec();
                ++saves;
            } catch (const db::DbError& e) {
                ++refused;
                reasons << db::failureReason(db::failureKind(other, e.sqlError()));
            }
        });
        ui::ScopedAnswerer ans;
        int prompts = 0;
        answerPassword(ans.get(), QString(), &prompts);
        ans->nextOpenFile = backup;
        desk.start(0);
        TFxtsjwh w;
        w.RzBitBtn4Click();
        desk.stop();
        QCOMPARE(ans->messages.value(0), QStringLiteral("数据恢复成功！"));
        QCOMPARE(saves, 0);
        QVERIFY(refused > 0);
        QCOMPARE(reasons.first(), db::failureReason(db::FailureKind::Restoring));
        QCOMPARE(reasons.count(reasons.first()), reasons.size());

        QCOMPARE(rowsOf(t->params()), backedUp);
        QCOMPARE(db::scalar(other, QStringLiteral("SELECT COUNT(*) FROM pg_namespace WHERE nspname LIKE 'quvela!_restore!_%' ESCAPE '!'"))
                     .toInt(),
                 0);
        QCOMPARE(dict::add(other, kKind, QStringLiteral("恢复后")), dict::Result::Done);
        QCOMPARE(dict::names(Fdm->ADOCon, kKind), QStringList({QStringLiteral("备份前"), QStringLiteral("恢复后")}));
    }

    // Desks keep saving while the restore runs on the server, again and again: each restore
    // either completes or says the database is busy (never a deadlock half-way), and the
    // database is whole afterwards.
    void restoreWithDesksAtWorkCompletesOrIsBusy()
    {
        auto t = testdb::TestDatabase::make(QStringLiteral("postgres"));
        if (!t)
            QSKIP("PostgreSQL not configured (QUVELA_TEST_PG)");
        Fdm = &t->fdm();
        QCOMPARE(dict::add(t->con(), kKind, QStringLiteral("备份前")), dict::Result::Done);
        QCOMPARE(BackupDatabase(), 1);
        const QString backup = findBackup(Fdm->AppDir);
        std::vector<std::unique_ptr<QProcess>> desks;
        for (int d = 0; d < 3; ++d) {
            desks.push_back(std::make_unique<QProcess>());
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kDeskEnv), QStringLiteral("%1|%2").arg(t->appDir()).arg(d));
            desks.back()->setProcessEnvironment(env);
            desks.back()->setProcessChannelMode(QProcess::ForwardedChannels);
            desks.back()->start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(desks.back()->waitForStarted());
        }
        // Until every desk is at work (its first save done).
        QTRY_VERIFY_WITH_TIMEOUT(db::scalar(Fdm->ADOCon, QStringLiteral("SELECT COUNT(DISTINCT SUBSTR(yggh, 1, 3)) FROM ygzl"
                                                                        " WHERE yggh LIKE 'D%-%'"))
                                         .toInt()
                                     == 3,
                                 120000);
        // Rounds until two restores went through: on a machine short of processor time a try
        // can meet the desks' saves again and again and come back busy, which is an answer; a
        // restore that deadlocked with them came back busy every time.
        int restored = 0;
        for (int round = 0; round < 12 && restored < 2; ++round) {
            QCOMPARE(dict::add(Fdm->ADOCon, kKind, QStringLiteral("第%1次").arg(round)), dict::Result::Done);
            const QStringList before = dict::names(Fdm->ADOCon, kKind);
            QString detail;
            const maint::RestoreResult r = maint::restore(*Fdm, backup, &detail);
            QVERIFY2(r == maint::RestoreResult::Restored || r == maint::RestoreResult::Busy, qPrintable(detail));
            if (r == maint::RestoreResult::Restored)
                ++restored;
            else
                qInfo("round %d: busy: %s", round, qPrintable(detail));
            QCOMPARE(dict::names(Fdm->ADOCon, kKind),
                     r == maint::RestoreResult::Restored ? QStringList({QStringLiteral("备份前")}) : before);
        }
        QFile stop(t->appDir() + QStringLiteral("stop"));
        QVERIFY(stop.open(QIODevice::WriteOnly));
        stop.close();
        for (auto& d : desks) {
            QVERIFY(d->waitForFinished(30000));
            QCOMPARE(d->exitCode(), 0);
        }
        // Desks at ordinary work are held off, not a reason to give up.
        QVERIFY2(restored >= 2, qPrintable(QString::number(restored)));
        QCOMPARE(db::scalar(Fdm->ADOCon, QStringLiteral("SELECT COUNT(*) FROM Users WHERE user_bh='Admin'")).toInt(), 1);
        QVERIFY(db::scalar(Fdm->ADOCon, QStringLiteral("SELECT ver1 FROM ver")).isValid());
    }

    // Another login with CREATE on the database made a schema named like the program's login,
    // open to it, with a table of the program's name in it: the program's sessions, their saves
    // and reads, a backup and a restore neither read nor write anything of it.
    void aSchemaNamedLikeTheLoginIsLeftUnused()
    {
        auto t = testdb::TestDatabase::make(QStringLiteral("postgres"));
        if (!t)
            QSKIP("PostgreSQL not configured (QUVELA_TEST_PG)");
        const db::ConnParams& p = t->params();
        db::ConnParams admin = p;
        admin.user = qEnvironmentVariable("QUVELA_TEST_PG_ADMIN", "postgres");
        const QSqlDatabase adm = db::openDatabase(admin, QStringLiteral("planter_admin"));
        if (!adm.isOpen() || !db::scalar(adm, "SELECT rolcreaterole FROM pg_roles WHERE rolname=current_user").toBool())
            QSKIP("no PostgreSQL administrator here to make another login");
        const QString planter = QStringLiteral("kv_planter_") + QString::number(QCoreApplication::applicationPid());
        const QString login = p.user;
        QVERIFY(db::isSafeIdentifier(login));
        const auto cleanUp = qScopeGuard([&] {
            for (const QString& sql : {QStringLiteral("DROP SCHEMA IF EXISTS \"%1\" CASCADE").arg(login),
                                       QStringLiteral("DROP OWNED BY %1").arg(planter), QStringLiteral("DROP ROLE %1").arg(planter)})
                db::exec(adm, sql);
            db::closeDatabase(QStringLiteral("planter_admin"));
        });
        for (const QString& sql :
             {QStringLiteral("CREATE ROLE %1 LOGIN").arg(planter),
              QStringLiteral("GRANT CREATE ON DATABASE %1 TO %2").arg(p.database, planter), QStringLiteral("SET ROLE %1").arg(planter),
              QStringLiteral("CREATE SCHEMA \"%1\"").arg(login), QStringLiteral("CREATE TABLE \"%1\".ygzl(yggh VARCHAR(10))").arg(login),
              QStringLiteral("INSERT INTO \"%1\".ygzl VALUES('PLANTED')").arg(login),
              QStringLiteral("GRANT USAGE, CREATE ON SCHEMA \"%1\" TO \"%1\"").arg(login),
              QStringLiteral("GRANT ALL ON \"%1\".ygzl TO \"%1\"").arg(login), QStringLiteral("RESET ROLE")})
            db::exec(adm, sql);

        Fdm = &t->fdm();
        const QSqlDatabase session = t->second();
        for (const QSqlDatabase& c : {Fdm->ADOCon, session}) {
            QCOMPARE(db::scalar(c, "SELECT current_schema()").toString(), QStringLiteral("public"));
            QCOMPARE(db::scalar(c, "SELECT COUNT(*) FROM ygzl WHERE yggh='PLANTED'").toInt(), 0);
        }
        QCOMPARE(dict::add(session, kKind, QStringLiteral("备份前")), dict::Result::Done);
        QCOMPARE(BackupDatabase(), 1);
        const QString backup = findBackup(Fdm->AppDir);
        QCOMPARE(dict::add(session, kKind, QStringLiteral("备份后")), dict::Result::Done);
        QString detail;
        QCOMPARE(maint::restore(*Fdm, backup, &detail), maint::RestoreResult::Restored);
        QCOMPARE(dict::names(session, kKind), QStringList({QStringLiteral("备份前")}));
        QVERIFY(db::scalar(adm, "SELECT COUNT(*) FROM pg_tables WHERE schemaname='public'").toInt() > 50);

        // The planted schema holds its one table and its one row, nothing more.
        const QVariantMap schema{{":s", login}};
        QCOMPARE(db::scalar(adm, "SELECT COUNT(*) FROM pg_class c JOIN pg_namespace n ON n.oid=c.relnamespace"
                                 " WHERE n.nspname=:s", schema).toInt(), 1);
        QCOMPARE(db::scalar(adm, "SELECT COUNT(*) FROM pg_proc f JOIN pg_namespace n ON n.oid=f.pronamespace"
                                 " WHERE n.nspname=:s", schema).toInt(), 0);
        QCOMPARE(db::scalar(adm, QStringLiteral("SELECT string_agg(yggh, ',') FROM \"%1\".ygzl").arg(login)).toString(),
                 QStringLiteral("PLANTED"));
    }

    // The restore replaces everything: only the operator's own password lets it go on.
    void restoreAsksTheOperatorsPassword_data() { testdb::addEngineRows(); }
    void restoreAsksTheOperatorsPassword()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        QCOMPARE(operators::changePassword(t->con(), QStringLiteral("Admin"), QString(), QStringLiteral("pw1"),
                                           QStringLiteral("pw1")),
                 operators::PasswordChange::Changed);
        QCOMPARE(dict::add(t->con(), kKind, QStringLiteral("备份前")), dict::Result::Done);
        QCOMPARE(BackupDatabase(), 1);
        const QString backup = findBackup(Fdm->AppDir);
        QCOMPARE(dict::add(t->con(), kKind, QStringLiteral("备份后")), dict::Result::Done);
        int quits = 0;
        QuitHook() = [&quits] { ++quits; };

        struct Case {
            const char* typed;
            bool restored;
        };
        for (const Case& c : {Case{"", false}, Case{"pw2", false}, Case{"pw1", true}}) {
            ui::ScopedAnswerer ans;
            int prompts = 0;
            answerPassword(ans.get(), QString::fromUtf8(c.typed), &prompts);
            ans->nextOpenFile = backup;
            TFxtsjwh w;
            w.RzBitBtn4Click();
            QCOMPARE(prompts, 1);
            if (!c.restored)
                QCOMPARE(ans->messages, QStringList({QStringLiteral("用户密码错误！")}));
            QCOMPARE(quits, c.restored ? 1 : 0);
            QCOMPARE(dict::names(Fdm->ADOCon, kKind).size(), c.restored ? 1 : 2);
        }
    }
};

// The test program doubles as the desks at work.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(kSellerEnv)) {
        QApplication app(argc, argv);
        return runSeller(qEnvironmentVariable(kSellerEnv));
    }
    if (qEnvironmentVariableIsSet(kDeskEnv)) {
        QApplication app(argc, argv);
        const QStringList a = qEnvironmentVariable(kDeskEnv).split(QLatin1Char('|'));
        return runDesk(a.value(0), a.value(1).toInt());
    }
    QApplication app(argc, argv);
    TestRestoreInPlace tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_restoreinplace.moc"
