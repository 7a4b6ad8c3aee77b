// A restore on the embedded engine killed half-way leaves its half-built copy in the temporary
// folder; the program's next start and the next restore remove it, and only what a killed
// restore left: a restore under way in another program, a folder of that name without its lock
// and anything else in the temporary folder stay as they are. A server restore killed while it
// reads the archive leaves nothing outside its own work folder.

#include "common/TestDb.h"
#include "core/DataMaintenance.h"
#include "core/IniFile.h"
#include "core/Pdm.h"
#include "core/Services.h"
#include "core/SettingsKeys.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"
#include "system/Plogin.h"
#include "system/ProgramStart.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

const char* kChildEnv = "QUVELA_TEST_RESTORE_CHILD";  // "<program folder>|<backup file>"

// The backup BackupDatabase() wrote in the program folder.
QString latestBackup(const QString& appDir)
{
    QDirIterator it(appDir + QStringLiteral("autobak"), {QStringLiteral("*.bak")}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

// The restores' work folders in the temporary folder.
QStringList workFolders()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("quvela-restore-*")}, QDir::Dirs | QDir::NoDotAndDotDot,
                                            QDir::Name);
}

// A restore that already writes `file` in its work folder (the embedded engine's copy, the
// server archive's rows).
bool copyUnderWay(const QStringList& known, const QString& file)
{
    for (const QString& f : workFolders())
        if (!known.contains(f) && QFileInfo(QDir::temp().filePath(f + QLatin1Char('/') + file)).size() > 0)
            return true;
    return false;
}

// Another copy of the program restores `backup` and is killed while it writes `file`; answers
// the work folder it left.
QString killedRestore(testdb::TestDatabase& t, const QString& backup, const QString& file = QStringLiteral("restore.db"))
{
    const QStringList before = workFolders();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildEnv), t.appDir() + QLatin1Char('|') + backup);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForStarted())
        return QString();
    QElapsedTimer guard;  // only against a child that hangs
    guard.start();
    while (!copyUnderWay(before, file) && child.state() == QProcess::Running && guard.elapsed() < 120000)
        QThread::msleep(1);
    if (child.state() != QProcess::Running) {
        qWarning("the restore finished before it could be cut off");
        return QString();
    }
    child.kill();
    child.waitForFinished();
    QStringList left = workFolders();
    for (const QString& f : before)
        left.removeAll(f);
    return left.size() == 1 ? left.first() : QString();
}

} // namespace

class TestRestoreKilled : public QObject {
    Q_OBJECT
    QByteArray m_tmpdir;
private slots:
    void initTestCase() { m_tmpdir = qgetenv("TMPDIR"); }
    // Each test points TMPDIR at a folder of its own, gone when it ends.
    void cleanup()
    {
        if (m_tmpdir.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_tmpdir);
    }
    void killedRestoreLeavesNothingBehindTheNextStartOrRestore()
    {
        QTemporaryDir tmp;
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        auto t = testdb::TestDatabase::make(QStringLiteral("sqlite"));
        Fdm = &t->fdm();
        // Enough clients that copying them takes a moment.
        db::exec(t->con(), QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<25000) "
                                          "INSERT INTO Emp_jbzl(Empid,Empname,Empdz) "
                                          "SELECT printf('%010d',i),'客户'||i,hex(randomblob(40)) FROM n"));
        QCOMPARE(BackupDatabase(), 1);
        const QString backup = latestBackup(t->appDir());
        QVERIFY(!backup.isEmpty());

        // What is not a killed restore's: one under way here, one without its lock, another name.
        const QDir temp(tmp.path());
        QVERIFY(temp.mkdir(QStringLiteral("quvela-restore-live0001")));
        QLockFile held(temp.filePath(QStringLiteral("quvela-restore-live0001.lock")));
        QVERIFY(held.tryLock(0));
        QVERIFY(temp.mkdir(QStringLiteral("quvela-restore-nolock01")));
        QVERIFY(temp.mkdir(QStringLiteral("quvela-other-1")));
        QFile(temp.filePath(QStringLiteral("quvela-other-1.lock"))).open(QIODevice::WriteOnly);
        const QStringList others{QStringLiteral("quvela-other-1"), QStringLiteral("quvela-other-1.lock"),
                                 QStringLiteral("quvela-restore-live0001"), QStringLiteral("quvela-restore-live0001.lock"),
                                 QStringLiteral("quvela-restore-nolock01")};
        // (The test's own program folder and run-time folder are there too.)
        auto allInTemp = [&] {
            return temp.entryList({QStringLiteral("quvela-*")}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                  QDir::Name);
        };

        // Killed, then the program starts again (the login cancelled).
        const QString first = killedRestore(*t, backup);
        QVERIFY(!first.isEmpty());
        QVERIFY(allInTemp().contains(first));
        {
            ui::ScopedAnswerer ans;
            ans->onModal = [](QDialog* d) { return qobject_cast<TFlogin*>(d) ? int(QDialog::Rejected) : 0; };
            IniFile(t->appDir() + QStringLiteral("System.ini")).writeString(cfg::Broadcast, QStringLiteral("127.0.0.1"));
            ProgramStart start;
            start.appDir = t->appDir();
            start.udpAddress = QHostAddress(QHostAddress::LocalHost);
            QCOMPARE(RunProgram(start), 0);
        }
        QCOMPARE(allInTemp(), others);

        // Killed again, then the next restore.
        Fdm = &t->fdm();
        const QString second = killedRestore(*t, backup);
        QVERIFY(!second.isEmpty());
        QVERIFY(allInTemp().contains(second));
        QString detail;
        QCOMPARE(maint::restore(t->fdm(), backup, &detail), maint::RestoreResult::Restored);
        QCOMPARE(allInTemp(), others);
        QCOMPARE(db::scalar(t->con(), QStringLiteral("SELECT COUNT(*) FROM Emp_jbzl")).toInt(), 25000);
    }

    // A server restore killed while it reads the archive leaves its work folder and nothing else;
    // the next restore removes it, and the folder of the archive's list that older builds left.
    void killedServerRestoreLeavesOnlyItsWorkFolder()
    {
        QTemporaryDir tmp;
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        auto t = testdb::TestDatabase::make(QStringLiteral("postgres"));
        if (!t)
            QSKIP("PostgreSQL not configured (QUVELA_TEST_PG)");
        Fdm = &t->fdm();
        db::exec(t->con(), QStringLiteral("INSERT INTO Emp_jbzl(Empid,Empname,Empdz) SELECT lpad(i::text,10,'0'),"
                                          " '客户'||i, md5(i::text)||md5((-i)::text) FROM generate_series(1,25000) i"));
        QCOMPARE(BackupDatabase(), 1);
        const QString backup = latestBackup(t->appDir());
        QVERIFY(!backup.isEmpty());
        const QDir temp(tmp.path());
        // Everything there but the run-time folder Qt makes for a program started without one.
        const auto inTemp = [&] {
            QStringList all = temp.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
            all.removeIf([](const QString& f) { return f.startsWith(QLatin1String("runtime-")); });
            return all;
        };
        const QStringList before = inTemp();

        const QString work = killedRestore(*t, backup, QStringLiteral("rows.db"));
        QVERIFY(!work.isEmpty());
        QStringList left = inTemp();
        for (const QString& f : before)
            left.removeAll(f);
        QVERIFY2(left == (QStringList{work, work + QStringLiteral(".lock")}), qPrintable(left.join(QLatin1Char(' '))));

        // What an older build's killed restore left: its list in a folder of its own.
        const QString older = QCoreApplication::applicationName() + QStringLiteral("-Ab12Cd");
        QVERIFY(temp.mkdir(older));
        QFile list(temp.filePath(older + QStringLiteral("/data.list")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.close();
        QString detail;
        QCOMPARE(maint::restore(t->fdm(), backup, &detail), maint::RestoreResult::Restored);
        QCOMPARE(inTemp(), before);
        QCOMPARE(db::scalar(t->con(), QStringLiteral("SELECT COUNT(*) FROM Emp_jbzl")).toInt(), 25000);
    }
};

// The test program doubles as the other copy of the program whose restore is killed.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildEnv)) {
        const QStringList arg = qEnvironmentVariable(kChildEnv).split(QLatin1Char('|'));
        TFdm fdm(arg.value(0));
        if (!fdm.DataModuleCreate())
            return 3;
        Fdm = &fdm;
        return maint::restore(fdm, arg.value(1)) == maint::RestoreResult::Restored ? 0 : 4;
    }
    TestRestoreKilled tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_restorekilled.moc"
