/*
 * Tests the shared services against a test database: the operation log, loading an operator's
 * rights and parameters into the session, the cash drawer pulse, and database backup with pruning.
 * Each test points the global Fdm at its database and sets the session fields that the service
 * reads. init resets the session and any pending program-end request, and cleanup clears Fdm and
 * the raw printer sink. Modal dialogs are answered by a ui::ScopedAnswerer, so failures show up as
 * recorded messages. Most tests run once per database engine row.
 */
#include "common/TestDb.h"
#include "core/Pdm.h"
#include "core/ProgramQuit.h"
#include "core/Services.h"
#include "core/Session.h"
#include "core/SettingsKeys.h"
#include "platform/db/ServerTools.h"
#include "platform/db/Sql.h"
#include "platform/print/RawPrint.h"
#include "platform/ui/Dialogs.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QUuid>

using testdb::TestDatabase;

namespace {

bool pgDumpAvailable()
{
    // pg_dump counts as available when serverTool returns a non-empty path for it.
    return !db::serverTool(QStringLiteral("pg_dump")).isEmpty();
}

QStringList backupFolders(const QString& folder)
{
    // Only subfolder names, sorted by name, so the comparison in backupAndPrune does not depend on
    // the order the file system returns.
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestServices : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // The session and the program-end flag are process-wide, so resetting them keeps one
        // test's operator or failed load from affecting the next test.
        Sess() = Session();
        ClearProgramEndRequest();
    }
    void cleanup()
    {
        // Fdm points into the test's database object, which is local to each test.
        Fdm = nullptr;
        print::setRawSink(nullptr);
    }

    // ---- WriteLog ----
    void writeLogKeepsQuotes_data() { testdb::addEngineRows(); }
    void writeLogKeepsQuotes()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        // The quote in the operator code and the SQL-like log text must both be stored verbatim.
        Sess().OperatorCode = QStringLiteral("O'Neil");
        const QString text = QStringLiteral("操作员O'Neil登录系统 -- 'x'); DROP TABLE xtrz; --");
        WriteLog(text, LogKind::Login);
        db::Sql q(t->con(), "SELECT xtrz_Czy, xtrz_nr, xtrz_lb, xtrz_sj FROM xtrz");
        q.exec();
        QVERIFY(q.next());
        QCOMPARE(q.str("xtrz_Czy"), QStringLiteral("O'Neil"));
        QCOMPARE(q.str("xtrz_nr"), text);
        // LogKind::Login is stored as the code DL.
        QCOMPARE(q.str("xtrz_lb"), QStringLiteral("DL"));
        // The timestamp must lie within two minutes of now, on either side.
        QVERIFY(qAbs(q.dateTime("xtrz_sj").secsTo(QDateTime::currentDateTime())) < 120);
        // Exactly one log row is written.
        QVERIFY(!q.next());
    }

    // ---- LoadRights: the rights row and the parameters ----
    void loadRights_data() { testdb::addEngineRows(); }
    void loadRights()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        ui::ScopedAnswerer ans;
        // op2 gets two rights set to true, one set to false and all others left NULL; only true
        // grants a right.
        db::exec(t->con(), "INSERT INTO UserQx(Usercode, CX_CSMX, JC_XMZL, KH_yfk) VALUES('op2', TRUE, FALSE, TRUE)");
        // This value is read back as Session::ExpiryReminderDays.
        t->fdm().SettingsFile->writeInteger(cfg::YXQTX, 30);

        Sess().OperatorCode = QStringLiteral("Admin");
        QVERIFY(LoadRights(QStringLiteral("Admin")));
        // Admin is granted every right name, whatever the UserQx table holds.
        for (const QString& r : Rights::names())
            QVERIFY2(Sess().Rights.has(r), qPrintable(r));
        QCOMPARE(Sess().ScratchTable, QStringLiteral("LSAdmin"));
        QVERIFY(Sess().LoggedIn);
        QCOMPARE(Sess().ExpiryReminderDays, 30);

        Sess().OperatorCode = QStringLiteral("op2");
        QVERIFY(LoadRights(QStringLiteral("op2")));
        QVERIFY(Sess().Rights.has("CX_CSMX") && Sess().Rights.has("KH_yfk"));
        QVERIFY(!Sess().Rights.has("JC_XMZL"));  // false
        QVERIFY(!Sess().Rights.has("QT_SFJZ"));  // NULL
        QVERIFY(!Sess().Rights.has("WH_SJ"));    // left over from Admin: cleared

        // The parameters, case by case: xtcs rows -> (rate, points on, boarding ends at checkout).
        struct Case {
            const char* what;
            QList<std::tuple<const char*, bool, int>> rows;
            int rate;
            bool pointsOn;
            bool boarding;
        };
        const QList<Case> cases = {
            {"no xtcs rows: rate 1, points off", {}, 1, false, false},
            {"YUAN_JF 0: rate 0, points off", {{"YUAN_JF", false, 0}}, 0, false, false},
            {"no YUAN_JF row: rate 1, points on", {{"CF_KFGL", true, 0}}, 1, true, false},
            {"YUAN_JF 10 and JY_HJSF", {{"YUAN_JF", false, 10}, {"JY_HJSF", true, 0}}, 10, true, true},
        };
        for (const Case& c : cases) {
            // Each case starts from an empty xtcs table, so rows from the previous case cannot
            // change the result.
            db::exec(t->con(), "DELETE FROM xtcs");
            for (const auto& [code, bit, value] : c.rows)
                db::Sql(t->con(), "INSERT INTO xtcs(code, Bitvalue, Intvalue) VALUES(:c, :b, :i)")
                    .bind(":c", code).bind(":b", bit).bind(":i", value).exec();
            QVERIFY2(LoadRights(QStringLiteral("op2")), c.what);
            QVERIFY2(Sess().PointsRate == c.rate, c.what);
            QVERIFY2(Sess().PointsOn == c.pointsOn, c.what);
            QVERIFY2(Sess().EndBoardingOnCheckout == c.boarding, c.what);
        }
        // None of the loads may show a message or ask the program to end.
        QVERIFY(ans->messages.isEmpty());
        QVERIFY(!ProgramEndRequested());
    }

    void loadRightsWithoutRow_data() { testdb::addEngineRows(); }
    void loadRightsWithoutRow()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        ui::ScopedAnswerer ans;
        QString tip;
        ans->onModal = [&](QDialog* d) {
            // The text shown to the operator is taken from the tip dialog's labtip label.
            tip = d->findChild<QLabel*>("labtip")->text();
            return 0;
        };
        // Starting with every right granted shows that a failed load clears the rights instead of
        // keeping the earlier set.
        Sess().Rights.grantAll();
        Sess().OperatorCode = QStringLiteral("ghost");
        QVERIFY(!LoadRights(QStringLiteral("ghost")));
        QCOMPARE(tip, QStringLiteral("加载参数失败,请与系统管理员联系！"));
        QVERIFY(ProgramEndRequested());
        QVERIFY(!Sess().Rights.has("JC_XMZL"));
    }

    // ---- the cash drawer ----
    void cashDrawer_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("printer");
        QTest::addColumn<bool>("sinkOk");
        QTest::addColumn<int>("jobs");
        QTest::addColumn<QString>("message");
        // A padded name is sent trimmed, an empty name still sends one job, and a refusing sink
        // gives one job plus the message; station 999 has no row, so nothing is sent.
        QTest::newRow("named printer") << "000" << "  Kasse 1 " << true << 1 << QString();
        QTest::newRow("empty name: default queue") << "000" << "" << true << 1 << QString();
        QTest::newRow("printer cannot be used") << "000" << "gone" << false << 1 << "不能启动打印机！";
        QTest::newRow("no station row: nothing") << "999" << "Kasse 1" << true << 0 << QString();
    }
    void cashDrawer()
    {
        QFETCH(QString, station);
        QFETCH(QString, printer);
        QFETCH(bool, sinkOk);
        QFETCH(int, jobs);
        QFETCH(QString, message);
        // This test runs on SQLite only, because the drawer lookup needs just the Syd row.
        auto t = TestDatabase::make(QStringLiteral("sqlite"));
        Fdm = &t->fdm();
        db::Sql(t->con(), "UPDATE Syd SET SYD_DYJMC=:p WHERE syd_bm='000'").bind(":p", printer).exec();
        Sess().StationCode = station;
        QList<std::pair<QString, QByteArray>> sent;
        print::setRawSink([&](const QString& name, const QByteArray& bytes) {
            sent.append({name, bytes});
            return sinkOk;
        });
        ui::ScopedAnswerer ans;
        OpenCashDrawer();
        QCOMPARE(sent.size(), jobs);
        if (jobs) {
            QCOMPARE(sent[0].first, printer.trimmed());
            QCOMPARE(sent[0].second, QByteArray::fromHex("1b70003cff"));
        }
        // last() is empty when no message was shown.
        QCOMPARE(ans->last(), message);
    }

    // ---- BackupDatabase: a consistent copy, then pruning to the newest 19 ----
    void backupAndPrune_data() { testdb::addEngineRows(); }
    void backupAndPrune()
    {
        QUVELA_TEST_DB(t);
        if (t->isPostgres() && !pgDumpAvailable())
            QSKIP("pg_dump is not installed");
        Fdm = &t->fdm();
        const QString folder = t->appDir() + QStringLiteral("backups/");
        t->fdm().SettingsFile->writeString(cfg::Dbpth, folder); // the trailing separator is dropped
        QDir().mkpath(folder);
        QStringList old;
        for (int i = 0; i < 25; ++i) {
            // Zero-padded days 01 to 25 make name order equal date order, so the oldest folders
            // come first.
            old << QStringLiteral("BAK2020_01_%1 08_00_00").arg(i + 1, 2, 10, QLatin1Char('0'));
            QVERIFY(QDir(folder).mkpath(old.last() + QStringLiteral("/inner")));
        }
        // Not made by this program: never pruned.
        QVERIFY(QDir(folder).mkpath(QStringLiteral("MyBAKfiles")));
        QFile other(folder + QStringLiteral("BAK notes.txt"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        // Another folder with backups: untouched.
        QVERIFY(QDir(t->appDir()).mkpath(QStringLiteral("autobak/BAK2019_01_01 00_00_00")));

        // BackupDatabase returns 1 on success.
        QCOMPARE(BackupDatabase(), 1);

        const QStringList after = backupFolders(folder);
        // Of the 25 old folders, the newest 18 (days 08 to 25) survive; together with the new
        // backup that makes 19 program folders.
        QStringList expected = old.mid(25 - 18);
        expected << QStringLiteral("MyBAKfiles");
        QStringList fresh;
        for (const QString& n : after)
            if (!old.contains(n) && n != QLatin1String("MyBAKfiles"))
                fresh << n;
        // Exactly one new folder, and it carries the BAK prefix.
        QCOMPARE(fresh.size(), 1);
        QVERIFY(fresh[0].startsWith(QStringLiteral("BAK")));
        expected << fresh[0];
        expected.sort();
        QCOMPARE(after, expected);
        // A file and a folder whose names merely contain BAK, and backups in a different folder,
        // are left untouched.
        QVERIFY(QFile::exists(folder + QStringLiteral("BAK notes.txt")));
        QVERIFY(QDir(t->appDir() + QStringLiteral("autobak/BAK2019_01_01 00_00_00")).exists());

        // The dump is written inside the new folder as the database name plus .bak.
        const QString file = folder + fresh[0] + QLatin1Char('/') + t->params().database + QStringLiteral(".bak");
        QVERIFY2(QFile::exists(file), qPrintable(file));
        if (t->isPostgres()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.read(5), QByteArray("PGDMP")); // pg_dump's custom format
        } else {
            // A unique connection name avoids clashing with other connections; the inner scope
            // drops the QSqlDatabase handle before removeDatabase, which Qt needs in order to
            // remove the connection cleanly.
            const QString name = QStringLiteral("bakcheck_") + QUuid::createUuid().toString(QUuid::Id128);
            {
                QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                copy.setDatabaseName(file);
                QVERIFY(copy.open());
                // The copy must open as a database that holds the version row and the Admin user.
                QCOMPARE(db::scalar(copy, "SELECT ver1 FROM ver").toString(), QStringLiteral("1.3"));
                QCOMPARE(db::scalar(copy, "SELECT COUNT(*) FROM Users WHERE user_bh='Admin'").toInt(), 1);
                copy.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
    }

    void backupFolderCannotBeMade_data() { testdb::addEngineRows(); }
    void backupFolderCannotBeMade()
    {
        QUVELA_TEST_DB(t);
        Fdm = &t->fdm();
        QFile plain(t->appDir() + QStringLiteral("plainfile"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        // A folder path below a plain file cannot be created, so the backup must fail.
        t->fdm().SettingsFile->writeString(cfg::Dbpth, plain.fileName() + QStringLiteral("/backups"));
        // The default folder holds old backups that a failed run must leave alone.
        for (int i = 0; i < 22; ++i)
            QVERIFY(QDir(t->appDir()).mkpath(QStringLiteral("autobak/BAK2020_01_%1 08_00_00").arg(i + 1, 2, 10, QLatin1Char('0'))));
        // A return of 0 reports the failure.
        QCOMPARE(BackupDatabase(), 0);
        // All 22 backups in the default folder remain; 22 is more than the 19 a successful run
        // keeps, so this shows no pruning happened there.
        QCOMPARE(backupFolders(t->appDir() + QStringLiteral("autobak")).size(), 22);
    }
};

QTEST_MAIN(TestServices)
#include "tst_services.moc"
