// The program's file dialogs leave SQLite's locks on the embedded database standing: they open in
// the operator's documents folder, and a dialog browsed to the program folder beside the live
// database reads no file there. Another program that opens and closes the database afterwards
// must not take itself for the last one on the file and delete the live -wal.

#include "common/TestDb.h"
#include "core/Pdm.h"
#include "core/Services.h"
#include "core/Session.h"
#include "core/SettingsKeys.h"
#include "system/Pxtsjwh.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QProcess>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

const char* kChildEnv = "QUVELA_TEST_OTHER_READER";

// Another program on the same file: opens it, reads and closes. When it finds no other
// connection's lock, SQLite checkpoints and deletes the -wal and -shm as it closes.
int otherReader(const QString& file)
{
    int rows = -1;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        c.setDatabaseName(file);
        if (!c.open())
            return 3;
        rows = db::scalar(c, QStringLiteral("SELECT COUNT(*) FROM ver")).toInt();
        c.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    return rows > 0 ? 0 : 4;
}

void runOtherReader(const QString& file)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildEnv), file);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
}

} // namespace

class TestFileDialogLocks : public QObject {
    Q_OBJECT
private slots:
    void dialogsStartInDocumentsAndKeepTheDatabaseLocks_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("open") << false;
        QTest::newRow("save") << true;
    }
    void dialogsStartInDocumentsAndKeepTheDatabaseLocks()
    {
        QFETCH(bool, save);
        // The operator's home, with the documents folder of a desktop. It outlives the
        // application: Qt writes the file dialog's settings there as the application ends.
        static QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("Documents")));
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        auto t = testdb::TestDatabase::make(QStringLiteral("sqlite"));
        Fdm = &t->fdm();
        const QString file = t->params().embeddedFile();
        db::exec(t->con(), QStringLiteral("CREATE TABLE note (n INTEGER)"));
        db::exec(t->con(), QStringLiteral("INSERT INTO note VALUES (1)"));
        QVERIFY(QFile::exists(file + QStringLiteral("-wal")));
        // The program is started from its own folder.
        const QString before = QDir::currentPath();
        QDir::setCurrent(t->appDir());

        QString startedIn;
        bool browsed = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!d)
                return;
            startedIn = d->directory().absolutePath();
            // The operator browses to the program folder and looks at the files there.
            auto* model = d->findChild<QFileSystemModel*>();
            const QString programFolder = QDir(t->appDir()).absolutePath();
            d->setDirectory(programFolder);
            const QModelIndex dir = model ? model->index(programFolder) : QModelIndex();
            // Until the folder's files are listed (the database, its -wal and -shm) and each
            // one's icon and kind have been asked for and found.
            browsed = model && QTest::qWaitFor([&] { return model->rowCount(dir) >= 3; }, 120000)
                && QTest::qWaitFor(
                       [&] {
                           bool known = true;
                           for (int r = 0; r < model->rowCount(dir); ++r) {
                               model->data(model->index(r, 0, dir), Qt::DecorationRole);
                               known = !model->data(model->index(r, 2, dir), Qt::DisplayRole).toString().isEmpty() && known;
                           }
                           return known;
                       },
                       120000);
            QTest::qWait(0);
            d->reject();
        });
        // Asked to open beside the live database, the open dialog starts in the documents too.
        const QString chosen = save ? ui::GetSaveFileName(nullptr, QStringLiteral("导出"), QString())
                                    : ui::GetOpenFileName(nullptr, QStringLiteral("选择"), QString(), QString(),
                                                          t->appDir());
        QDir::setCurrent(before);
        const QString documents = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).absolutePath();
        qputenv("HOME", oldHome);
        QVERIFY(chosen.isEmpty());
        QVERIFY(browsed);

        runOtherReader(file);
        QVERIFY2(QFile::exists(file + QStringLiteral("-wal")), "another program deleted the live -wal");
        QCOMPARE(startedIn, documents);
        QCOMPARE(documents, QDir(home.path() + QStringLiteral("/Documents")).absolutePath());
        db::exec(t->con(), QStringLiteral("INSERT INTO note VALUES (2)"));
        t->fdm().ADOCon.close();
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reread"));
            c.setDatabaseName(file);
            QVERIFY(c.open());
            QCOMPARE(db::scalar(c, QStringLiteral("SELECT COUNT(*) FROM note")).toInt(), 2);
            c.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("reread"));
    }

    // The restore opens at the newest backup the program wrote (a real dialog starts there), and
    // in the documents when the backup folder is the program folder.
    void restoreOpensAtTheNewestBackup()
    {
        auto t = testdb::TestDatabase::make(QStringLiteral("sqlite"));
        Fdm = &t->fdm();
        Sess() = Session();
        Sess().OperatorCode = QStringLiteral("Admin");
        Sess().Rights.set(QStringLiteral("WH_SJ"), true);
        QVERIFY(QDir().mkpath(t->appDir() + QStringLiteral("autobak/BAK2020_01_01 00_00_00")));
        QCOMPARE(BackupDatabase(), 1);
        const QStringList made = QDir(t->appDir() + QStringLiteral("autobak"))
                                     .entryList({QStringLiteral("BAK*")}, QDir::Dirs, QDir::Name);
        QCOMPARE(made.size(), 2);
        const QString newest = t->appDir() + QStringLiteral("autobak/") + made.last();
        {
            ui::ScopedAnswerer ans;
            ans->onModal = [](QDialog* d) {
                if (auto* p = qobject_cast<TFhfyz*>(d)) {
                    p->RzEdit1->clear();   // Admin's password is still empty
                    p->checkPassword();
                }
                return d->result();
            };
            TFxtsjwh w;
            w.RzBitBtn4Click();
            QCOMPARE(QDir(ans->openFolder).absolutePath(), QDir(newest).absolutePath());
            QVERIFY(ans->messages.isEmpty());   // cancelled: nothing restored
            Fdm->SettingsFile->writeString(cfg::Dbpth, t->appDir());
            ans->openFolder = QStringLiteral("-");
            w.RzBitBtn4Click();
            QVERIFY(ans->openFolder.isEmpty());
        }
        QString startedIn;
        QTimer::singleShot(0, [&] {
            if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                startedIn = d->directory().absolutePath();
                d->reject();
            }
        });
        QVERIFY(ui::GetOpenFileName(nullptr, QStringLiteral("选择"), QString(), QString(), newest).isEmpty());
        QCOMPARE(startedIn, QDir(newest).absolutePath());
        Sess() = Session();
        Fdm = nullptr;
    }

    // A choice of the database in use or one of its side files (under any name) is refused with
    // a message: the program would read, copy or overwrite it behind SQLite.
    void theDatabaseInUseCannotBeChosen()
    {
        auto t = testdb::TestDatabase::make(QStringLiteral("sqlite"));
        Fdm = &t->fdm();
        const QString file = t->params().embeddedFile();
        db::exec(t->con(), QStringLiteral("CREATE TABLE note (n INTEGER)"));
        const QString link = t->appDir() + QStringLiteral("link.bak");
        QVERIFY(QFile::link(file + QStringLiteral("-shm"), link));
        const QString other = t->appDir() + QStringLiteral("other.bak");
        QVERIFY(QFile::copy(file, other));
        ui::ScopedAnswerer ans;
        for (const QString& chosen : {file, file + QStringLiteral("-wal"), link}) {
            ans->messages.clear();
            ans->nextOpenFile = chosen;
            QCOMPARE(ui::GetOpenFileName(nullptr, QStringLiteral("选择"), QString()), QString());
            QCOMPARE(ans->messages, QStringList{QStringLiteral("不能选择正在使用的数据库文件：%1").arg(chosen)});
        }
        ans->messages.clear();
        ans->nextOpenFile = other;
        QCOMPARE(ui::GetOpenFileName(nullptr, QStringLiteral("选择"), QString()), other);
        QVERIFY(ans->messages.isEmpty());
    }
};

// The test program doubles as the other program that reads the database.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(kChildEnv)) {
        QCoreApplication app(argc, argv);
        return otherReader(qEnvironmentVariable(kChildEnv));
    }
    QApplication app(argc, argv);
    TestFileDialogLocks tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_filedialoglocks.moc"
