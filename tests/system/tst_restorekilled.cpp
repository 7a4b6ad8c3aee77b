// A restore on the embedded engine killed half-way leaves its half-built copy in the temporary
// folder; the program's next start and the next restore remove it, and only what a killed
// restore left: a restore under way in another program, a folder of that name without its lock
// and anything else in the temporary folder stay as they are.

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

// The restores' work folders in the temporary folder.
QStringList workFolders()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("quvela-restore-*")}, QDir::Dirs | QDir::NoDotAndDotDot,
                                            QDir::Name);
}

// A restore that already writes its copy.
bool copyUnderWay(const QStringList& known)
{
    for (const QString& f : workFolders())
        if (!known.contains(f) && QFileInfo(QDir::temp().filePath(f + QStringLiteral("/restore.db"))).size() > 0)
            return true;
    return false;
}

// Another copy of the program restores `backup` and is killed while it writes the copy; answers
// the work folder it left.
QString killedRestore(testdb::TestDatabase& t, const QString& backup)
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
    while (!copyUnderWay(before) && child.state() == QProcess::Running && guard.elapsed() < 120000)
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
private slots:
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
        QDirIterator it(t->appDir() + QStringLiteral("autobak"), {QStringLiteral("*.bak")}, QDir::Files,
                        QDirIterator::Subdirectories);
        QVERIFY(it.hasNext());
        const QString backup = it.next();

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
