// A database that is not there is never replaced by an empty one: the program's start and
// quvela-makedb (run by scripts/run) name the missing or empty file and stop; only the first
// set-up of a fresh program folder (no settings, no database) creates one.

#include "common/TestDb.h"
#include "core/IniFile.h"
#include "system/PSqlServer.h"
#include "core/Pdm.h"
#include "core/SettingsKeys.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

namespace {

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

struct Run {
    int code = -1;
    QString err;
};

} // namespace

class TestMissingDatabase : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_makedb;

    // quvela-makedb as scripts/run starts it, from a copy in its own program folder.
    Run makedb() { return makedbIn(m_makedb); }
    static Run makedbIn(const QString& program)
    {
        QProcess p;
        p.start(program, {});
        Run r;
        if (!p.waitForFinished(60000))
            return r;
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }
    QString appDir() const { return m_dir.path() + QLatin1Char('/'); }
    QString dbFile() const { return appDir() + QStringLiteral("Quvela.db"); }

private slots:
    void initTestCase()
    {
        TFSqlServer::setProgramEnder([] {});
        const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/quvela-makedb");
        QVERIFY2(QFile::exists(built), qPrintable(built));
        m_makedb = appDir() + QStringLiteral("quvela-makedb");
        QVERIFY(QFile::copy(built, m_makedb));
        QVERIFY(QFile::setPermissions(m_makedb, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }

    void makedbCreatesOnlyOnTheFirstSetUp()
    {
        // First set-up: no settings, no database.
        Run r = makedb();
        QCOMPARE(r.code, 0);
        QVERIFY(QFileInfo(dbFile()).size() > 0);
        QVERIFY(QFile::exists(appDir() + QStringLiteral("System.ini")));
        {
            TFdm fdm(appDir());
            QVERIFY(fdm.DataModuleCreate());
            db::exec(fdm.ADOCon, QStringLiteral("INSERT INTO ygzl(yggh) VALUES('KEEP')"));
        }
        // Every later run leaves the database as it is.
        r = makedb();
        QCOMPARE(r.code, 0);
        {
            TFdm fdm(appDir());
            QVERIFY(fdm.DataModuleCreate());
            QCOMPARE(db::scalar(fdm.ADOCon, QStringLiteral("SELECT COUNT(*) FROM ygzl WHERE yggh='KEEP'")).toInt(), 1);
        }

        // The configured file missing, empty, or the settings damaged: named, nothing made.
        const QString ini = appDir() + QStringLiteral("System.ini");
        const QString kept = appDir() + QStringLiteral("kept.db");
        QVERIFY(QFile::rename(dbFile(), kept));
        for (const QString& f : {QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(dbFile() + f);
        struct Case {
            const char* label;
            QByteArray dbBytes;  // empty: no file
            bool zeroByteFile;
            QByteArray iniText;  // empty: keep the settings written above
        };
        const Case cases[] = {
            {"missing", {}, false, {}},
            {"zero bytes", {}, true, {}},
            {"settings damaged", {}, false, QByteArray("\xff\xfe garbage [[[", 15)},
        };
        const QByteArray goodIni = [&] {
            QFile f(ini);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        for (const Case& c : cases) {
            QFile::remove(dbFile());
            if (c.zeroByteFile)
                writeFile(dbFile(), QByteArray());
            writeFile(ini, c.iniText.isEmpty() ? goodIni : c.iniText);
            r = makedb();
            QVERIFY2(r.code == 1, c.label);
            QVERIFY2(r.err.contains(dbFile()), qPrintable(r.err));
            QVERIFY2(QFileInfo::exists(dbFile()) == c.zeroByteFile, c.label);
            if (c.zeroByteFile)
                QCOMPARE(QFileInfo(dbFile()).size(), 0);
        }
        writeFile(ini, goodIni);
        QFile::remove(dbFile());
        QVERIFY(QFile::rename(kept, dbFile()));
    }

    // Settings lost in a folder that holds the clinic's database under another name: no new
    // database is made beside it and no settings point at one; what was found is named with the
    // settings that take it. Another program's SQLite file is no such database.
    void makedbNeverShadowsTheClinicsDatabase()
    {
        const struct {
            const char* label;
            bool clinicsOwn;
        } cases[] = {{"the clinic's database as Clinic.db", true}, {"another program's SQLite file", false}};
        for (const auto& c : cases) {
            QTemporaryDir dir;
            const QString folder = dir.path() + QLatin1Char('/');
            const QString program = folder + QStringLiteral("quvela-makedb");
            QVERIFY(QFile::copy(m_makedb, program));
            QVERIFY(QFile::setPermissions(program, QFile::permissions(m_makedb)));
            const QString clinic = folder + QStringLiteral("Clinic.db");
            if (c.clinicsOwn) {
                // Made by an earlier set-up, then renamed, and the settings lost.
                QCOMPARE(makedbIn(program).code, 0);
                QVERIFY(QFile::rename(folder + QStringLiteral("Quvela.db"), clinic));
                QVERIFY(QFile::remove(folder + QStringLiteral("System.ini")));
            } else {
                {
                    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
                    other.setDatabaseName(clinic);
                    QVERIFY(other.open());
                    db::exec(other, QStringLiteral("CREATE TABLE notes(id INTEGER, body TEXT)"));
                    db::exec(other, QStringLiteral("INSERT INTO notes VALUES(1, 'x')"));
                    other.close();
                }
                QSqlDatabase::removeDatabase(QStringLiteral("other"));
            }
            const QStringList before = QDir(folder).entryList(QDir::Files);
            const Run r = makedbIn(program);
            if (c.clinicsOwn) {
                QVERIFY2(r.code == 1, qPrintable(r.err));
                QVERIFY2(r.err.contains(clinic) && r.err.contains(QStringLiteral("Dbname1=Clinic")), qPrintable(r.err));
                QCOMPARE(QDir(folder).entryList(QDir::Files), before);   // no -wal or -shm either
            } else {
                QVERIFY2(r.code == 0, qPrintable(r.err));
                QVERIFY(QFileInfo(folder + QStringLiteral("Quvela.db")).size() > 0);
                QCOMPARE(IniFile(folder + QStringLiteral("System.ini")).readString(cfg::Dbname, QString()),
                         QStringLiteral("Quvela"));
            }
        }
    }

    // The program's start opens the configured database or names it; it never makes one.
    void startNamesAMissingOrEmptyDatabase()
    {
        auto t = testdb::TestDatabase::make(QStringLiteral("sqlite"));
        const QString file = t->params().embeddedFile();
        t->fdm().ADOCon.close();
        for (const bool empty : {false, true}) {
            QFile::remove(file);
            for (const QString& f : {QStringLiteral("-wal"), QStringLiteral("-shm")})
                QFile::remove(file + f);
            if (empty)
                writeFile(file, QByteArray());
            TFdm fdm(t->appDir());
            QString told;
            fdm.ConnectFailed = [&told](TFdm*, const db::ConnParams&, const QString& error) { told = error; };
            QVERIFY(!fdm.DataModuleCreate());
            QVERIFY2(told.contains(file), qPrintable(told));
            QCOMPARE(QFileInfo::exists(file), empty);
            if (empty)
                QCOMPARE(QFileInfo(file).size(), 0);
        }
    }

    // At the start the connection dialog tells the operator which database did not open and
    // why; trying it again as it is names both in the failure message.
    void dialogNamesTheDatabaseAndTheReason()
    {
        auto t = testdb::TestDatabase::make(QStringLiteral("sqlite"));
        const QString file = t->params().embeddedFile();
        t->fdm().ADOCon.close();
        const struct {
            const char* label;
            bool present;
            QByteArray bytes;
            const char* reason;   // a word of the reason the dialog shows
        } cases[] = {
            {"missing", false, {}, "不存在"},
            {"zero bytes", true, {}, "空的"},
            {"not a database", true, QByteArray(4096, 'x'), "not a database"},
        };
        for (const auto& c : cases) {
            QFile::remove(file);
            for (const QString& f : {QStringLiteral("-wal"), QStringLiteral("-shm")})
                QFile::remove(file + f);
            if (c.present)
                writeFile(file, c.bytes);
            TFdm fdm(t->appDir());
            InstallConnectionDialog(&fdm);
            ui::ScopedAnswerer ans;
            QString shown;
            ans->onModal = [&](QDialog* d) {
                auto* dlg = qobject_cast<TFSqlServer*>(d);
                if (!dlg)
                    return 0;
                shown = dlg->labReason->isVisibleTo(dlg) ? dlg->labReason->text() : QString();
                QTest::mouseClick(dlg->RzBitBtn1, Qt::LeftButton);
                return 0;
            };
            QVERIFY(!fdm.DataModuleCreate());
            QVERIFY2(shown.contains(file) && shown.contains(QString::fromUtf8(c.reason)),
                     qPrintable(QStringLiteral("%1: %2").arg(c.label, shown)));
            QCOMPARE(ans->messages.size(), 1);
            QVERIFY(ans->last().startsWith(QStringLiteral("服务器连接出错，请重新启动软件重试！")));
            QVERIFY2(ans->last().contains(file) && ans->last().contains(QString::fromUtf8(c.reason)),
                     qPrintable(ans->last()));
            QCOMPARE(QFileInfo(file).size(), c.bytes.size());
        }
    }
};

QTEST_MAIN(TestMissingDatabase)
#include "tst_missingdatabase.moc"
