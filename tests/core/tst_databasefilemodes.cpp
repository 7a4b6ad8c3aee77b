// The rights on the embedded database file as the program opens it: others lose theirs, a file
// an administrator made read-only is never made writable, side files left read-only by a run on
// such a file are given back, and a read-only file the program cannot share says so by name.

#include "common/TestDb.h"
#include "core/Pdm.h"
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* kChildEnv = "QUVELA_TEST_OPEN_FILE";
constexpr uid_t kNobody = 65534;

int modeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

void setMode(const QString& path, int mode) { QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0); }

// Opens the file as the program does and prints the error.
int openAndSay(const QString& file)
{
    db::ConnParams p;
    p.appDir = QFileInfo(file).absolutePath() + QLatin1Char('/');
    p.database = QFileInfo(file).completeBaseName();
    QString error;
    const bool open = db::openDatabase(p, QStringLiteral("child"), &error).isOpen();
    std::fputs(qPrintable(open ? QStringLiteral("OPEN") : error), stdout);
    return 0;
}

} // namespace

class TestDatabaseFileModes : public QObject {
    Q_OBJECT
private slots:
    void openingOnlyTakesRightsAway_data()
    {
        QTest::addColumn<int>("dbMode");
        QTest::addColumn<int>("sideMode");  // of -wal and -shm left from before; 0: none
        QTest::addColumn<int>("dbAfter");
        QTest::addColumn<int>("sideAfter");
        QTest::newRow("readable by all") << 0644 << 0 << 0600 << 0;
        QTest::newRow("read-only for all") << 0444 << 0 << 0400 << 0;
        QTest::newRow("side files left read-only") << 0600 << 0400 << 0600 << 0600;
        QTest::newRow("side files readable by all") << 0600 << 0644 << 0600 << 0600;
        QTest::newRow("read-only with side files") << 0400 << 0600 << 0400 << 0400;
    }
    void openingOnlyTakesRightsAway()
    {
        QFETCH(int, dbMode);
        QFETCH(int, sideMode);
        QFETCH(int, dbAfter);
        QFETCH(int, sideAfter);
        auto t = testdb::TestDatabase::make(QStringLiteral("sqlite"));
        const QString file = t->params().embeddedFile();
        t->fdm().ADOCon.close();
        setMode(file, dbMode);
        for (const QString& side : {file + QStringLiteral("-wal"), file + QStringLiteral("-shm")}) {
            if (!sideMode)
                continue;
            QFile f(side);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            setMode(side, sideMode);
        }
        t->fdm().DataModuleCreate();
        QCOMPARE(modeOf(file), dbAfter);
        if (sideAfter) {
            QCOMPARE(modeOf(file + QStringLiteral("-wal")), sideAfter);
            QCOMPARE(modeOf(file + QStringLiteral("-shm")), sideAfter);
        }
    }

    // A database that cannot be written, not yet in write-ahead-log mode: the reason names the
    // file when the file is read-only, and the folder when only the folder is (it cannot take
    // the log beside the file). Run as a user the rights bind (root is not bound by them).
    void readOnlyFileOrFolderSaysWhich_data()
    {
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<int>("dirMode");
        QTest::addColumn<bool>("folderNamed");
        QTest::newRow("read-only file") << 0400 << 0755 << false;
        QTest::newRow("read-only folder") << 0600 << 0555 << true;
    }
    void readOnlyFileOrFolderSaysWhich()
    {
        QFETCH(int, fileMode);
        QFETCH(int, dirMode);
        QFETCH(bool, folderNamed);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Quvela.db"));
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
            c.setDatabaseName(file);
            QVERIFY(c.open());
            db::exec(c, QStringLiteral("PRAGMA journal_mode=DELETE"));
            db::exec(c, QStringLiteral("CREATE TABLE ver (ver1 VARCHAR(10))"));
            c.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("plain"));
        setMode(file, fileMode);
        const bool root = ::geteuid() == 0;
        if (root) {
            QCOMPARE(::chown(QFile::encodeName(dir.path()).constData(), kNobody, kNobody), 0);
            QCOMPARE(::chown(QFile::encodeName(file).constData(), kNobody, kNobody), 0);
        }
        setMode(dir.path(), dirMode);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildEnv), file);
        child.setProcessEnvironment(env);
        if (root)
            child.setChildProcessModifier([] {
                if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                    ::_exit(9);
            });
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(30000));
        setMode(dir.path(), 0700);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()),
                 folderNamed ? QStringLiteral("数据库文件所在的文件夹是只读的，不能写入：%1").arg(dir.path())
                             : QStringLiteral("数据库文件是只读的，不能写入：%1").arg(file));
        QCOMPARE(modeOf(file), fileMode);
    }

    // The embedded database stays in the program's folder: a name that holds a path is refused
    // with the reason, and the file it names is neither opened, made nor changed.
    void databaseNameWithAPathIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent folder") << QStringLiteral("../other/X");
        QTest::newRow("absolute") << QStringLiteral("/tmp/X");
        QTest::newRow("backslash") << QStringLiteral("..\\X");
        QTest::newRow("dot dot") << QStringLiteral("..");
    }
    void databaseNameWithAPathIsRefused()
    {
        QFETCH(QString, name);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("app")) && QDir(root.path()).mkpath(QStringLiteral("other")));
        const QString outside = root.filePath(QStringLiteral("other/X.db"));
        {
            QFile f(outside);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        setMode(outside, 0644);
        db::ConnParams p;
        p.appDir = root.filePath(QStringLiteral("app")) + QLatin1Char('/');
        p.database = name;
        const QString reason = QStringLiteral("数据库名称不能含有路径，本机数据库只能放在程序文件夹中：%1").arg(name);
        QString error;
        QVERIFY(!db::openDatabase(p, QStringLiteral("pathname"), &error).isOpen());
        QCOMPARE(error, reason);
        error.clear();
        QVERIFY(!db::createDatabase(p, [](const QSqlDatabase&, QString*) { return true; }, &error));
        QCOMPARE(error, reason);
        QCOMPARE(modeOf(outside), 0644);
        QCOMPARE(QDir(root.filePath(QStringLiteral("app"))).entryList(QDir::Files), QStringList());
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(kChildEnv)) {
        QCoreApplication app(argc, argv);
        return openAndSay(qEnvironmentVariable(kChildEnv));
    }
    QCoreApplication app(argc, argv);
    TestDatabaseFileModes tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_databasefilemodes.moc"
