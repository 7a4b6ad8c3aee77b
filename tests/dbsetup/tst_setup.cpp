// The set-up wizard: a new database at the current version with the connection keys written
// owner-only, never over an existing database, and never without the updater beside it.

#include "common/TestDb.h"
#include "core/IniFile.h"
#include "core/SettingsKeys.h"
#include "dbsetup/Pmain.h"
#include "dbsetup/Setup.h"
#include "platform/db/Connection.h"
#include "platform/db/Schema.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <sys/stat.h>

using kelvary::DbKind;
using kelvary::InstallOptions;
using kelvary::InstallResult;
using kelvary::Setup;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// An updater that only leaves a mark that it ran.
void writeUpdater(const QString& dir, bool executable)
{
    QFile f(dir + "/update");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\ntouch \"$(dirname \"$0\")/update-ran\"\n");
    f.close();
    QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        perms |= QFile::ExeOwner;
    f.setPermissions(perms);
}

// The version and the seed operator of the database the settings in dir point at.
QString versionFromSettings(const QString& appDir)
{
    IniFile ini(appDir + "System.ini");
    db::ConnParams p;
    p.appDir = appDir;
    p.server = ini.readString(cfg::ServerIP, "?");
    p.user = ini.readString(cfg::ServerUser, cfg::kDefaultUser);
    p.password = ini.readString(cfg::ServerPass, QString());
    p.database = ini.readString(cfg::Dbname, "?");
    QString version;
    {
        const QSqlDatabase con = db::openDatabase(p, "setup_check");
        if (con.isOpen() && db::scalar(con, "SELECT COUNT(*) FROM Users WHERE user_bh='Admin'").toInt() == 1)
            version = db::storedSchemaVersion(con);
    }
    db::closeDatabase("setup_check");
    return version;
}

QHash<QString, QString> pgSettings()
{
    QHash<QString, QString> out;
    for (const QString& part : qEnvironmentVariable("QUVELA_TEST_PG").split(' ', Qt::SkipEmptyParts)) {
        const int eq = part.indexOf('=');
        if (eq > 0)
            out.insert(part.left(eq), part.mid(eq + 1));
    }
    return out;
}

} // namespace

class TestSetup : public QObject {
    Q_OBJECT
private slots:
    void refusesWithoutTheUpdaterAndStartsIt()
    {
        QTemporaryDir dir;
        const Setup s(dir.path());
        QVERIFY(!s.UpdaterPresent());
        QVERIFY(!s.StartUpdater());
        writeUpdater(dir.path(), false);   // there, but not a program
        QVERIFY(!s.UpdaterPresent());
        writeUpdater(dir.path(), true);
        QVERIFY(s.UpdaterPresent());
        QVERIFY(s.StartUpdater());
        QTRY_VERIFY(QFile::exists(dir.filePath("update-ran")));
    }

    void createsTheEmbeddedDatabaseOnce()
    {
        QTemporaryDir dir;
        const Setup s(dir.path());
        QVERIFY(s.CheckEnvironment(DbKind::Embedded, "Quvela").canContinue);

        InstallOptions o = s.Defaults(DbKind::Embedded);
        QCOMPARE(o.database, QStringLiteral("Quvela"));
        const InstallResult r = s.Install(o);
        QVERIFY2(r.created && r.connected && r.message.isEmpty(), qPrintable(r.message + r.detail));
        QCOMPARE(r.creationText, QStringLiteral("恭喜你，数据库Quvela创建成功！"));
        QCOMPARE(r.connectionText, QStringLiteral("恭喜你，数据库测试连接成功！"));
        QVERIFY(QFile::exists(dir.filePath("Quvela.db")));

        const QString iniPath = dir.filePath("System.ini");
        QCOMPARE(modeOf(iniPath), 0600);
        IniFile ini(iniPath);
        QCOMPARE(ini.readString(cfg::Dbname, "?"), QStringLiteral("Quvela"));
        QCOMPARE(ini.readString(cfg::ServerIP, "?"), QStringLiteral("."));
        QCOMPARE(ini.readString(cfg::ServerPass, "?"), QString());
        QCOMPARE(ini.readInteger(cfg::ServerPort, 0), 80);
        QCOMPARE(versionFromSettings(dir.path() + "/"), QStringLiteral("1.3"));

        // Again, and with a name that is not one: nothing is made, touched or written.
        const QByteArray iniBefore = fileBytes(iniPath);
        const QByteArray dbBefore = fileBytes(dir.filePath("Quvela.db"));
        struct Case {
            const char* name;
            const char* message;
        };
        const Case cases[] = {
            {"Quvela", "数据库Quvela已经存在,不能重复创建！"},
            {"a-b;", "数据库名称只能由字母、数字和下划线组成！"},
        };
        for (const Case& c : cases) {
            o.database = QString::fromUtf8(c.name);
            const InstallResult again = s.Install(o);
            QVERIFY(!again.created);
            QCOMPARE(again.message, QString::fromUtf8(c.message));
        }
        QCOMPARE(fileBytes(iniPath), iniBefore);
        QCOMPARE(fileBytes(dir.filePath("Quvela.db")), dbBefore);
        QVERIFY(s.CheckEnvironment(DbKind::Embedded, "Quvela").log.join('\n').contains("Quvela.db"));
    }

    void createsTheDatabaseOnTheServerWithTheLoginGiven()
    {
        if (!testdb::postgresAvailable())
            QSKIP("PostgreSQL not configured (QUVELA_TEST_PG)");
        const auto pg = pgSettings();
        QTemporaryDir dir;
        const Setup s(dir.path());
        InstallOptions o;
        o.kind = DbKind::Server;
        o.server = pg.value("host", "127.0.0.1") + "," + pg.value("port", "5432");
        o.user = pg.value("user");
        o.password = pg.value("password");
        // Mixed case on purpose: the server keeps the name in lower case and so do the settings.
        const QString name = "Kv_" + QUuid::createUuid().toString(QUuid::Id128).left(12);
        o.database = name;
        const InstallResult r = s.Install(o);
        const QString stored = name.toLower();

        db::ConnParams admin;
        admin.server = o.server;
        admin.user = o.user;
        admin.password = o.password;
        admin.database = "postgres";
        const auto dropIt = qScopeGuard([&] {
            {
                QSqlDatabase adm = db::openDatabase(admin, "setup_admin");
                if (adm.isOpen())
                    db::exec(adm, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(stored));
            }
            db::closeDatabase("setup_admin");
        });

        QVERIFY2(r.created && r.connected && r.message.isEmpty(), qPrintable(r.message + r.detail));
        QCOMPARE(r.database, stored);
        QCOMPARE(r.creationText, QStringLiteral("恭喜你，数据库%1创建成功！").arg(stored));
        const QString iniPath = dir.filePath("System.ini");
        QCOMPARE(modeOf(iniPath), 0600);
        IniFile ini(iniPath);
        QCOMPARE(ini.readString(cfg::ServerIP, "?"), o.server);
        QCOMPARE(ini.readString(cfg::ServerUser, "?"), o.user);
        QCOMPARE(ini.readString(cfg::ServerPass, "?"), o.password);
        QCOMPARE(ini.readString(cfg::Dbname, "?"), stored);
        QCOMPARE(ini.readInteger(cfg::ServerPort, 0), 80);
        QCOMPARE(versionFromSettings(dir.path() + "/"), QStringLiteral("1.3"));

        const QByteArray iniBefore = fileBytes(iniPath);
        const InstallResult again = s.Install(o);
        QVERIFY(!again.created);
        QCOMPARE(again.message, QStringLiteral("数据库%1已经存在,不能重复创建！").arg(stored));
        QCOMPARE(fileBytes(iniPath), iniBefore);
    }

    // The window on the file path: pages in order, the result page only after creation, a
    // second attempt refused on its page, and the finish button starting the updater.
    void wizardEmbeddedPath()
    {
        QTemporaryDir dir;
        writeUpdater(dir.path(), true);
        ui::ScopedAnswerer ans;
        kelvary::TFmain w(dir.path());
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("服务器数据库配置工具"));
        QVERIFY(w.RadioFile->isChecked());
        QTest::mouseClick(w.RzBitBtn2, Qt::LeftButton);
        QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet5);
        QVERIFY(w.RzRichEdit2->toPlainText().startsWith(QStringLiteral("软件环境开始检测,请等待......")));
        QVERIFY(w.RzBitBtn17->isEnabled());
        QTest::mouseClick(w.RzBitBtn17, Qt::LeftButton);
        QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet6);
        QCOMPARE(w.RzEdit8->text(), QStringLiteral("本机"));
        QCOMPARE(w.RzEdit12->text(), dir.filePath("Quvela.db"));
        QTest::mouseClick(w.RzBitBtn12, Qt::LeftButton);
        QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet7);
        QCOMPARE(w.RzLabel15->text(), QStringLiteral("恭喜你，数据库Quvela创建成功！"));
        QCOMPARE(w.RzLabel16->text(), QStringLiteral("恭喜你，数据库测试连接成功！"));
        QVERIFY(ans->messages.isEmpty());

        w.PageControl1->setCurrentWidget(w.TabSheet6);
        QTest::mouseClick(w.RzBitBtn12, Qt::LeftButton);
        QCOMPARE(ans->last(), QStringLiteral("数据库Quvela已经存在,不能重复创建！"));
        QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet6);

        w.PageControl1->setCurrentWidget(w.TabSheet7);
        QTest::mouseClick(w.RzBitBtn21, Qt::LeftButton);
        QVERIFY(!w.isVisible());
        QTRY_VERIFY(QFile::exists(dir.filePath("update-ran")));
    }
};

QTEST_MAIN(TestSetup)
#include "tst_setup.moc"
