// A backup cut off half-way (the program killed while it writes) never passes for a backup:
// it is not counted among the 19 kept and pushes no good one out. Backups, their folder and
// the database file are readable by their owner only.

#include "common/TestDb.h"
#include "core/Pdm.h"
#include "core/Services.h"
#include "core/SettingsKeys.h"
#include "platform/db/Sql.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTest>
#include <QThread>

namespace {

const char* kChildEnv = "QUVELA_TEST_BACKUP_CHILD";
const QFileDevice::Permissions kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
const QFileDevice::Permissions kOwnerOnlyDir = kOwnerOnlyFile | QFileDevice::ExeOwner;
const QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
    | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// The folders counted as backups: "BAK" + date-time.
QStringList backupFolders(const QString& folder)
{
    static const QRegularExpression re(QStringLiteral("^BAK\\d{4}_\\d{2}_\\d{2} \\d{2}_\\d{2}_\\d{2}$"));
    QStringList out;
    for (const QString& n : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (re.match(n).hasMatch())
            out << n;
    return out;
}

// Any file in a folder under `folder` that is not one of `known` and already holds data.
bool backupUnderWay(const QString& folder, const QStringList& known)
{
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        const QString sub = QDir(folder).relativeFilePath(fi.absolutePath()).section(QLatin1Char('/'), 0, 0);
        if (sub != QLatin1String(".") && !known.contains(sub)
            && fi.size() > 0)
            return true;
    }
    return false;
}

} // namespace

class TestBackupKilled : public QObject {
    Q_OBJECT
private slots:
    void killedBackupIsNotCountedAmongTheKept()
    {
        auto t = testdb::TestDatabase::make(QStringLiteral("sqlite"));
        Fdm = &t->fdm();
        // Large enough that the copy takes a moment to write.
        db::exec(t->con(), QStringLiteral("CREATE TABLE bulk (b BLOB)"));
        db::exec(t->con(), QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<64) "
                                          "INSERT INTO bulk SELECT randomblob(1048576) FROM n"));
        const QString folder = t->appDir() + QStringLiteral("autobak");
        QStringList good;
        for (int i = 0; i < 19; ++i) {
            good << QStringLiteral("BAK2020_01_%1 08_00_00").arg(i + 1, 2, 10, QLatin1Char('0'));
            QVERIFY(QDir(folder).mkpath(good.last()));
            QFile f(folder + QLatin1Char('/') + good.last() + QStringLiteral("/Quvela.bak"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }

        // Another copy of the program backs up and is killed while it writes.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildEnv), t->appDir());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QElapsedTimer clock;
        clock.start();
        while (!backupUnderWay(folder, good) && child.state() == QProcess::Running && clock.elapsed() < 60000)
            QThread::msleep(1);
        QVERIFY2(child.state() == QProcess::Running, "the backup finished before it could be cut off");
        child.kill();
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(backupFolders(folder), good);
        const QStringList partial{QStringLiteral("BAK*.part-*")};
        QCOMPARE(QDir(folder).entryList(partial, QDir::Dirs).size(), 1);
        // A backup another program is writing at this moment.
        const QString underWay = QStringLiteral("BAK2020_02_01 08_00_00.part-live0001");
        QVERIFY(QDir(folder).mkdir(underWay));
        QLockFile held(folder + QLatin1Char('/') + underWay + QStringLiteral(".lock"));
        QVERIFY(held.tryLock(0));

        // The next backup keeps the 18 newest good ones and itself, and removes the one cut off
        // (folder and lock) but not the one under way.
        QCOMPARE(BackupDatabase(), 1);
        QCOMPARE(QDir(folder).entryList(partial, QDir::Dirs | QDir::Files), QStringList({underWay, underWay + QStringLiteral(".lock")}));
        const QStringList kept = backupFolders(folder);
        QCOMPARE(kept.size(), 19);
        QCOMPARE(kept.mid(0, 18), good.mid(1));
        const QString fresh = folder + QLatin1Char('/') + kept.last();
        const QString file = fresh + QStringLiteral("/Quvela.bak");
        {
            QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("freshcopy"));
            copy.setDatabaseName(file);
            QVERIFY(copy.open());
            QCOMPARE(db::scalar(copy, QStringLiteral("SELECT COUNT(*) FROM bulk")).toInt(), 64);
            copy.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("freshcopy"));

        // Owner-only: the backup and its folder.
        QCOMPARE(QFile::permissions(file) & kOthers, QFileDevice::Permissions());
        QCOMPARE(QFile::permissions(fresh) & kOthers, QFileDevice::Permissions());
    }

    // The folder of the backups, when the backup makes it, and a new database file are owner-only.
    void newBackupFolderAndDatabaseAreOwnerOnly()
    {
        auto t = testdb::TestDatabase::make(QStringLiteral("sqlite"));
        Fdm = &t->fdm();
        QCOMPARE(QFile::permissions(t->params().embeddedFile()) & kOthers, QFileDevice::Permissions());
        QCOMPARE(BackupDatabase(), 1);
        QCOMPARE(QFile::permissions(t->appDir() + QStringLiteral("autobak")) & kOthers, QFileDevice::Permissions());
    }

    // A database file that others could read is made owner-only when the program opens it.
    void databaseFileBecomesOwnerOnly()
    {
        auto t = testdb::TestDatabase::make(QStringLiteral("sqlite"));
        const QString file = t->params().embeddedFile();
        t->fdm().ADOCon.close();
        QVERIFY(QFile::setPermissions(file, kOwnerOnlyFile | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        QVERIFY(t->fdm().DataModuleCreate());
        QCOMPARE(QFile::permissions(file) & kOthers, QFileDevice::Permissions());
    }
};

// The test program doubles as the other copy of the program that is killed mid-backup.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(kChildEnv)) {
        QApplication app(argc, argv);
        TFdm fdm(qEnvironmentVariable(kChildEnv));
        if (!fdm.DataModuleCreate())
            return 3;
        Fdm = &fdm;
        return BackupDatabase() == 1 ? 0 : 4;
    }
    QApplication app(argc, argv);
    TestBackupKilled tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_backupkilled.moc"
