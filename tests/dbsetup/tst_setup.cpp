// The set-up wizard: a new database at the current version with the connection keys written
// owner-only, and only after a test connection on them passed; an existing database taken as it
// is (a second run, a second program folder), never a new one beside it; on a server a login of
// the programs' own that owns the database, alone may connect to it and has no further rights
// (a login with more is refused), its password prepared as the server does; the administrator's
// login used for the set-up only; never without the updater beside it.

#include "common/TestDb.h"
#include "core/IniFile.h"
#include "db/Versions.h"
#include "core/SettingsKeys.h"
#include "dbsetup/Pmain.h"
#include "dbsetup/Setup.h"
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMessageAuthenticationCode>
#include <QPasswordDigestor>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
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
// The connection the programs make from the settings in appDir.
db::ConnParams paramsFromSettings(const QString& appDir)
{
    IniFile ini(appDir + "System.ini");
    db::ConnParams p;
    p.appDir = appDir;
    p.server = ini.readString(cfg::ServerIP, "?");
    p.user = ini.readString(cfg::ServerUser, cfg::kDefaultUser);
    p.password = ini.readString(cfg::ServerPass, QString());
    p.database = ini.readString(cfg::Dbname, "?");
    return p;
}

QString versionFromSettings(const QString& appDir)
{
    QString version;
    {
        const QSqlDatabase con = db::openDatabase(paramsFromSettings(appDir), "setup_check");
        if (con.isOpen() && db::scalar(con, "SELECT COUNT(*) FROM Users WHERE user_bh='Admin'").toInt() == 1)
            version = schema::storedSchemaVersion(con);
    }
    db::closeDatabase("setup_check");
    return version;
}

// Admin's name as the settings in appDir reach it; `rename` changes it first.
QString adminName(const QString& appDir, const QString& rename = QString())
{
    QString name;
    {
        const QSqlDatabase con = db::openDatabase(paramsFromSettings(appDir), "setup_name");
        if (con.isOpen()) {
            if (!rename.isEmpty()) {
                db::Sql q(con, "UPDATE Users SET user_mc=:n WHERE user_bh='Admin'");
                q.bind(":n", rename).exec();
            }
            name = db::scalar(con, "SELECT user_mc FROM Users WHERE user_bh='Admin'").toString();
        }
    }
    db::closeDatabase("setup_name");
    return name;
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

// The server's administrator as the wizard's set-up uses it (QUVELA_TEST_PG_ADMIN, "postgres" by
// default, which the test server of .ci/run trusts on loopback), connected as "setup_admin".
// False when there is none here that may create logins.
bool openAdmin(db::ConnParams* admin)
{
    const auto pg = pgSettings();
    admin->server = pg.value("host", "127.0.0.1") + "," + pg.value("port", "5432");
    admin->user = qEnvironmentVariable("QUVELA_TEST_PG_ADMIN", "postgres");
    admin->password = "adm1n-pw";   // the test server trusts loopback: any text will do
    admin->database = "postgres";
    bool there = false;
    {
        const QSqlDatabase adm = db::openDatabase(*admin, "setup_admin");
        there = adm.isOpen()
            && db::scalar(adm, "SELECT rolcreaterole FROM pg_roles WHERE rolname=current_user").toBool();
    }
    if (!there)
        db::closeDatabase("setup_admin");
    return there;
}

const char* const kNoAdmin = "No PostgreSQL administrator here (postgres trusted on loopback, as the test server of "
                             ".ci/run has): the wizard's server path needs a login that may create logins";

// In a test on the server's path: skipped without PostgreSQL or its administrator; otherwise
// the administrator's values in `admin` and its connection `adm`.
#define SETUP_ADMIN(admin, adm)                                                                      \
    if (!testdb::postgresAvailable())                                                               \
        QSKIP("PostgreSQL not configured (QUVELA_TEST_PG)");                                        \
    db::ConnParams admin;                                                                           \
    if (!openAdmin(&admin))                                                                         \
        QSKIP(kNoAdmin);                                                                            \
    const QSqlDatabase adm = QSqlDatabase::database("setup_admin", false)

// The wizard's server options page filled in, with the new login's password typed twice.
void fillServerPage(kelvary::TFmain& w, const db::ConnParams& admin, const QString& login, const QString& password,
                    const QString& database)
{
    w.RzEdit2->setText(admin.server);
    w.RzEditUser->setText(admin.user);
    w.RzEdit3->setText(admin.password);
    w.RzEditLogin->setText(login);
    w.RzEditLoginPass->setText(password);
    w.RzEditLoginPass2->setText(password);
    w.RzEditDbname->setText(database);
}

// Enter pressed on the focused field until a button has the keyboard (a few steps at most):
// the button an operator who types through the page with Enter reaches.
QPushButton* enterToButton()
{
    for (int step = 0; step < 10; ++step) {
        QWidget* f = QApplication::focusWidget();
        if (!f)
            return nullptr;
        if (auto* b = qobject_cast<QPushButton*>(f))
            return b;
        QTest::keyClick(f, Qt::Key_Return);
    }
    return nullptr;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Drops what a test made on the server and closes the administrator's connection.
void dropOnServer(const QStringList& databases, const QStringList& roles)
{
    const QSqlDatabase adm = QSqlDatabase::database("setup_admin", false);
    try {
        for (const QString& d : databases)
            db::exec(adm, QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(d));
        for (const QString& r : roles)
            db::exec(adm, QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(r));
    } catch (const db::DbError& e) {
        qWarning("%s", e.what());
    }
    db::closeDatabase("setup_admin");
}

// The options of a server set-up by the administrator in `admin`.
InstallOptions serverOptions(const db::ConnParams& admin, const QString& login, const QString& password,
                             const QString& database)
{
    InstallOptions o;
    o.kind = DbKind::Server;
    o.server = admin.server;
    o.user = admin.user;
    o.password = admin.password;
    o.login = login;
    o.loginPassword = password;
    o.loginPasswordAgain = password;
    o.database = database;
    return o;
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
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("update-ran")), 120000);
    }

    void embeddedDatabaseIsMadeOnceThenTakenAsItIs()
    {
        QTemporaryDir dir;
        const Setup s(dir.path());
        QVERIFY(s.CheckEnvironment(DbKind::Embedded, "Quvela").canContinue);

        InstallOptions o = s.Defaults(DbKind::Embedded);
        QCOMPARE(o.database, QStringLiteral("Quvela"));
        const InstallResult r = s.Install(o);
        QVERIFY2(r.created && !r.existed && r.connected && r.message.isEmpty(), qPrintable(r.message + r.detail));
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

        // Again: the database is taken as it is, the settings are written again and tested.
        QCOMPARE(adminName(dir.path() + "/", QStringLiteral("改过的名字")), QStringLiteral("改过的名字"));
        ini.writeString(cfg::ServerIP, "127.0.0.1,1");
        QVERIFY(s.CheckEnvironment(DbKind::Embedded, "Quvela").log.join('\n').contains("Quvela.db"));
        const InstallResult again = s.Install(o);
        QVERIFY2(!again.created && again.existed && again.connected && again.message.isEmpty(),
                 qPrintable(again.message + again.detail));
        QCOMPARE(again.creationText, QStringLiteral("恭喜你，数据库Quvela创建成功！"));
        QCOMPARE(IniFile(iniPath).readString(cfg::ServerIP, "?"), QStringLiteral("."));
        QCOMPARE(adminName(dir.path() + "/"), QStringLiteral("改过的名字"));
        QCOMPARE(versionFromSettings(dir.path() + "/"), QStringLiteral("1.3"));

        // A name that is not one: nothing is made or written.
        const QByteArray iniBefore = fileBytes(iniPath);
        o.database = QStringLiteral("a-b;");
        const InstallResult bad = s.Install(o);
        QVERIFY(!bad.created && !bad.existed);
        QCOMPARE(bad.message, QStringLiteral("数据库名称只能由字母、数字和下划线组成！"));
        QCOMPARE(fileBytes(iniPath), iniBefore);
    }

    // A folder that already holds the clinic's database under another name: the wizard names it
    // and makes no second database beside it; with its name the wizard takes it.
    void embeddedNeverBesideTheClinicsDatabase()
    {
        QTemporaryDir dir;
        const Setup s(dir.path());
        InstallOptions o = s.Defaults(DbKind::Embedded);
        o.database = QStringLiteral("Clinic");
        QVERIFY(s.Install(o).created);
        QVERIFY(QFile::remove(dir.filePath("System.ini")));

        o.database = QStringLiteral("Quvela");
        QVERIFY(s.CheckEnvironment(DbKind::Embedded, o.database).log.join('\n').contains("Clinic.db"));
        const InstallResult r = s.Install(o);
        QVERIFY(!r.created && !r.existed && !r.connected);
        QVERIFY2(r.message.contains("Clinic.db") && r.message.contains(QStringLiteral("填写为Clinic")),
                 qPrintable(r.message));
        QVERIFY(!QFile::exists(dir.filePath("Quvela.db")));
        QVERIFY(!QFile::exists(dir.filePath("System.ini")));

        o.database = QStringLiteral("Clinic");
        const InstallResult taken = s.Install(o);
        QVERIFY2(taken.existed && taken.connected && taken.message.isEmpty(), qPrintable(taken.message + taken.detail));
        QCOMPARE(IniFile(dir.filePath("System.ini")).readString(cfg::Dbname, "?"), QStringLiteral("Clinic"));
    }

    // Through the window into a fresh database, then from a second program folder into the same
    // one: the administrator's login makes the programs' login and the database and is written
    // nowhere; the programs' login owns database and tables and has no further rights.
    void serverDatabaseWithTheProgramsOwnLogin()
    {
        SETUP_ADMIN(admin, adm);
        const auto pg = pgSettings();
        const QString unique = QUuid::createUuid().toString(QUuid::Id128).left(12);
        const QString login = "kv_login_" + unique;
        const QString other = "kv_other_" + unique;   // another clinic's login on the same server
        const QString name = "Kv_" + unique;   // mixed case on purpose: made and written in lower case
        const QString stored = name.toLower();
        const QString loginPassword = QStringLiteral("程序pw_1");
        const auto dropIt = qScopeGuard([&] { dropOnServer({stored}, {login, other}); });

        QTemporaryDir dir;
        writeUpdater(dir.path(), true);
        ui::ScopedAnswerer ans;
        kelvary::TFmain w(dir.path());
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.RadioServer->setChecked(true);
        QTest::mouseClick(w.RzBitBtn2, Qt::LeftButton);
        QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet2);
        QTest::mouseClick(w.RzBitBtn5, Qt::LeftButton);
        QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet3);
        QCOMPARE(w.RzEditUser->text(), QStringLiteral("postgres"));
        QCOMPARE(w.RzEditLogin->text(), QStringLiteral("quvela"));
        fillServerPage(w, admin, login, loginPassword, name);
        // The page says how a port is given; the new login's password is asked twice.
        QVERIFY(w.labPortHint->isVisible());
        QVERIFY(w.labPortHint->text().contains(QStringLiteral("主机,端口")));
        QCOMPARE(w.RzEditLoginPass2->echoMode(), QLineEdit::Password);
        w.RzEditLoginPass2->setText(loginPassword + "x");
        QTest::mouseClick(w.RzBitBtn7, Qt::LeftButton);
        QCOMPARE(ans->last(), QStringLiteral("两次输入的程序登录口令不一致,请重新输入！"));
        QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet3);
        QVERIFY(!QFile::exists(dir.filePath("System.ini")));
        QVERIFY(!db::scalar(adm, "SELECT 1 FROM pg_roles WHERE rolname=:n", {{":n", login}}).isValid());
        ans->messages.clear();
        w.RzEditLoginPass2->setText(loginPassword);
        // Enter in the last option goes on to "下一步" (never back a page), and a second Enter
        // sets up the database.
        w.RzEditDbname->setFocus();
        QCOMPARE(enterToButton(), w.RzBitBtn7);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY2(ans->messages.isEmpty(), qPrintable(ans->messages.join('\n')));
        QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet4);
        QCOMPARE(w.labCJ->text(), QStringLiteral("恭喜你，数据库%1创建成功！").arg(stored));
        QCOMPARE(w.lablj->text(), QStringLiteral("恭喜你，数据库测试连接成功！"));

        const QString iniPath = dir.filePath("System.ini");
        QCOMPARE(modeOf(iniPath), 0600);
        IniFile ini(iniPath);
        QCOMPARE(ini.readString(cfg::ServerIP, "?"), admin.server);
        QCOMPARE(ini.readString(cfg::ServerUser, "?"), login);
        QCOMPARE(ini.readString(cfg::ServerPass, "?"), loginPassword);
        QCOMPARE(ini.readString(cfg::Dbname, "?"), stored);
        QCOMPARE(ini.readInteger(cfg::ServerPort, 0), 80);
        const QByteArray iniBytes = fileBytes(iniPath);
        QVERIFY(!iniBytes.contains("adm1n-pw") && !iniBytes.contains("postgres"));
        QCOMPARE(versionFromSettings(dir.path() + "/"), QStringLiteral("1.3"));

        {
            db::Sql role(adm, "SELECT rolsuper, rolcreaterole, rolcreatedb, rolcanlogin FROM pg_roles WHERE rolname=:n");
            role.bind(":n", login).exec();
            QVERIFY(role.next());
            QVERIFY(!role.value(0).toBool() && !role.value(1).toBool() && !role.value(2).toBool());
            QVERIFY(role.value(3).toBool());
        }
        QCOMPARE(db::scalar(adm, "SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname=:d", {{":d", stored}})
                     .toString(),
                 login);
        {
            const QSqlDatabase con = db::openDatabase(paramsFromSettings(dir.path() + "/"), "setup_owner");
            QVERIFY(con.isOpen());
            QVERIFY(db::scalar(con, "SELECT COUNT(*) FROM pg_tables WHERE schemaname='public'").toInt() > 10);
            QCOMPARE(db::scalar(con, "SELECT COUNT(*) FROM pg_tables WHERE schemaname='public' AND tableowner<>:l",
                                {{":l", login}})
                         .toInt(),
                     0);
        }
        db::closeDatabase("setup_owner");

        // Only the programs' login may open the database: another login on the server is refused.
        db::exec(adm, QStringLiteral("CREATE ROLE \"%1\" LOGIN").arg(other));
        {
            db::ConnParams p = paramsFromSettings(dir.path() + "/");
            p.user = other;
            QString error;
            QVERIFY(!db::openDatabase(p, "setup_other", &error).isOpen());
            QVERIFY2(error.contains("permission denied"), qPrintable(error));
        }
        db::closeDatabase("setup_other");

        // A second program folder: the database and the login are there; the data stays.
        QCOMPARE(adminName(dir.path() + "/", QStringLiteral("改过的名字")), QStringLiteral("改过的名字"));
        QTemporaryDir second;
        const Setup s(second.path());
        // Names are taken in lower case.
        const InstallOptions o = serverOptions(admin, login.toUpper(), loginPassword, name);
        const InstallResult again = s.Install(o);
        QVERIFY2(!again.created && again.existed && again.connected && again.message.isEmpty(),
                 qPrintable(again.message + again.detail));
        QCOMPARE(again.creationText, QStringLiteral("恭喜你，数据库%1创建成功！").arg(stored));
        QCOMPARE(IniFile(second.filePath("System.ini")).readString(cfg::ServerUser, "?"), login);
        QCOMPARE(adminName(second.path() + "/"), QStringLiteral("改过的名字"));
        QCOMPARE(versionFromSettings(second.path() + "/"), QStringLiteral("1.3"));

        // Refused before anything is made or written (the message starts so): a login with an
        // administrator's rights, a login without a password or with a name that is not one, an
        // administrator that cannot log in.
        const struct {
            QString login, loginPassword;
            bool unreachable;
            QString message;
        } refusals[] = {
            {admin.user, "x", false, "登录名" + admin.user + "的权限超过程序所需(SUPERUSER"},
            {login, " ", false, "请输入程序登录口令！"},
            {"a-b", "x", false, "程序登录名只能由字母、数字和下划线组成！"},
            {login, "x", true, "数据库管理员登录失败！"},
        };
        for (const auto& f : refusals) {
            QTemporaryDir third;
            InstallOptions bad = o;
            bad.login = f.login;
            bad.loginPassword = f.loginPassword;
            bad.loginPasswordAgain = f.loginPassword;
            if (f.unreachable)
                bad.server = pg.value("host", "127.0.0.1") + ",1";
            bad.database = "kv_never_" + unique;
            const InstallResult r = Setup(third.path()).Install(bad);
            QVERIFY(!r.created && !r.existed);
            QVERIFY2(r.message.startsWith(f.message), qPrintable(r.message));
            QVERIFY(!QFile::exists(third.filePath("System.ini")));
            QVERIFY(!db::scalar(adm, "SELECT 1 FROM pg_database WHERE datname=:d", {{":d", bad.database}}).isValid());
        }
    }

    // Logins with more than the programs need are refused, whatever gives it to them: an
    // attribute of their own or a role they belong to, directly or through another role. A
    // programs' login is a member of no role at all: not of another clinic's programs' login
    // (whose tables it could then read), nor of a server role without attributes; and no role is
    // a member of it, directly or through another role (that role could read the clinic's rows).
    void serverRefusesLoginsWithMoreRights()
    {
        SETUP_ADMIN(admin, adm);
        const QString u = QUuid::createUuid().toString(QUuid::Id128).left(10);
        const QString group = "kv_grp_" + u;   // a role that belongs to the server-file readers
        const QString superGroup = "kv_sgrp_" + u;   // a superuser role, no login
        const QString otherClinic = "kv_oth_" + u;   // another clinic's programs' login
        const struct {
            QString login;
            QString setUp;   // what the administrator made; %1 is the login
            QString shown;   // named in the refusal
        } cases[] = {
            {"kv_cdb_" + u, "CREATE ROLE %1 LOGIN CREATEDB", "CREATEDB"},
            {"kv_repl_" + u, "CREATE ROLE %1 LOGIN REPLICATION BYPASSRLS", "REPLICATION、BYPASSRLS"},
            {"kv_exec_" + u, "CREATE ROLE %1 LOGIN IN ROLE pg_execute_server_program", "pg_execute_server_program"},
            {"kv_wrf_" + u, "CREATE ROLE %1 LOGIN IN ROLE pg_write_server_files", "pg_write_server_files"},
            {"kv_via_" + u, "CREATE ROLE %1 LOGIN IN ROLE " + group, "pg_read_server_files"},
            {"kv_sup_" + u, "CREATE ROLE %1 LOGIN IN ROLE " + superGroup, superGroup + "(SUPERUSER)"},
            {"kv_mem_" + u, "CREATE ROLE %1 LOGIN IN ROLE " + otherClinic, otherClinic},
            {"kv_sig_" + u, "CREATE ROLE %1 LOGIN IN ROLE pg_signal_backend", "pg_signal_backend"},
            {"kv_tgt_" + u, "CREATE ROLE %1 LOGIN;CREATE ROLE kv_spy_" + u + " LOGIN IN ROLE %1",
             "kv_spy_" + u + "(成员)"},
            {"kv_tg2_" + u, "CREATE ROLE %1 LOGIN;CREATE ROLE kv_mid_" + u + " IN ROLE %1;CREATE ROLE kv_sp2_" + u
                 + " LOGIN IN ROLE kv_mid_" + u,
             "kv_mid_" + u + "(成员)、kv_sp2_" + u + "(成员)"},
        };
        QStringList roles{"kv_spy_" + u, "kv_sp2_" + u, "kv_mid_" + u};
        for (const auto& c : cases)
            roles << c.login;
        const auto dropIt = qScopeGuard([&] { dropOnServer({"kv_never_" + u}, roles + QStringList{group, superGroup, otherClinic}); });
        db::exec(adm, QStringLiteral("CREATE ROLE %1 IN ROLE pg_read_server_files").arg(group));
        db::exec(adm, QStringLiteral("CREATE ROLE %1 LOGIN").arg(otherClinic));
        db::exec(adm, QStringLiteral("CREATE ROLE %1 SUPERUSER").arg(superGroup));
        for (const auto& c : cases) {
            for (const QString& statement : c.setUp.split(QLatin1Char(';')))
                db::exec(adm, statement.arg(c.login));
            QTemporaryDir dir;
            const InstallResult r = Setup(dir.path()).Install(serverOptions(admin, c.login, "pw", "kv_never_" + u));
            QVERIFY(!r.created && !r.existed && !r.connected);
            QVERIFY2(r.message.startsWith(QStringLiteral("登录名%1的权限超过程序所需(").arg(c.login))
                         && r.message.contains(c.shown),
                     qPrintable(r.message));
            QVERIFY(!QFile::exists(dir.filePath("System.ini")));
        }
        QVERIFY(!db::scalar(adm, "SELECT 1 FROM pg_database WHERE datname=:d", {{":d", "kv_never_" + u}}).isValid());
    }

    // A database an earlier set-up made under another login: the programs' login cannot read its
    // tables, so the test fails with the server's reason on the page and the settings that
    // worked before stay as they were. The same on the embedded engine with a file that is no
    // database.
    void failedTestLeavesTheSettingsAndShowsWhy()
    {
        const QByteArray working("[ServerIP]\nServerIP1=192.0.2.7\n[ServerPass]\nServerPass1=working-pw\n"
                                 "[Dbname]\nDbname1=clinic\n");
        {
            // Embedded: a file of that name that is no database.
            QTemporaryDir dir;
            writeUpdater(dir.path(), true);
            writeFile(dir.filePath("Broken.db"), QByteArray(4096, 'x'));
            writeFile(dir.filePath("System.ini"), working);
            ui::ScopedAnswerer ans;
            kelvary::TFmain w(dir.path());
            w.show();
            QTest::mouseClick(w.RzBitBtn2, Qt::LeftButton);
            QTest::mouseClick(w.RzBitBtn17, Qt::LeftButton);
            w.RzEditDbname2->setText("Broken");
            QTest::mouseClick(w.RzBitBtn12, Qt::LeftButton);
            QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet6);
            QVERIFY2(ans->last().startsWith(QStringLiteral("非常遗憾，数据库测试连接失败！\n"))
                         && ans->last().contains("not a database"),
                     qPrintable(ans->last()));
            QCOMPARE(fileBytes(dir.filePath("System.ini")), working);
        }

        SETUP_ADMIN(admin, adm);
        const QString u = QUuid::createUuid().toString(QUuid::Id128).left(10);
        const QString earlier = "kv_early_" + u;
        const QString login = "kv_now_" + u;
        const QString name = "kv_old_" + u;
        const auto dropIt = qScopeGuard([&] { dropOnServer({name}, {login, earlier}); });
        db::exec(adm, QStringLiteral("CREATE ROLE %1 LOGIN").arg(earlier));
        db::exec(adm, QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(name, earlier));
        {
            db::ConnParams p = admin;
            p.user = earlier;
            p.database = name;
            QString error;
            const QSqlDatabase con = db::openDatabase(p, "setup_earlier", &error);
            QVERIFY2(con.isOpen() && schema::buildSchema(con, &error), qPrintable(error));
        }
        db::closeDatabase("setup_earlier");

        QTemporaryDir dir;
        writeUpdater(dir.path(), true);
        writeFile(dir.filePath("System.ini"), working);
        ui::ScopedAnswerer ans;
        kelvary::TFmain w(dir.path());
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.RadioServer->setChecked(true);
        QTest::mouseClick(w.RzBitBtn2, Qt::LeftButton);
        QTest::mouseClick(w.RzBitBtn5, Qt::LeftButton);
        fillServerPage(w, admin, login, "new-pw", name);
        QTest::mouseClick(w.RzBitBtn7, Qt::LeftButton);
        QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet3);
        QVERIFY2(ans->last().startsWith(QStringLiteral("非常遗憾，数据库测试连接失败！\n"))
                     && ans->last().contains("permission denied"),
                 qPrintable(ans->last()));
        QCOMPARE(fileBytes(dir.filePath("System.ini")), working);
        // Taken as it is: still the earlier login's.
        QCOMPARE(db::scalar(adm, "SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname=:d", {{":d", name}})
                     .toString(),
                 earlier);
    }

    // A password with a character that the server's preparation maps to nothing (a soft hyphen):
    // the stored verifier is the one a client computes for what it sends, so the login connects.
    void softHyphenPasswordConnects()
    {
        SETUP_ADMIN(admin, adm);
        const QString u = QUuid::createUuid().toString(QUuid::Id128).left(10);
        const QString login = "kv_sh_" + u;
        const QString name = "kv_sh_" + u;
        const auto dropIt = qScopeGuard([&] { dropOnServer({name}, {login}); });
        const QString password = QStringLiteral("pass\u00ADword-1");
        QTemporaryDir dir;
        const InstallResult r = Setup(dir.path()).Install(serverOptions(admin, login, password, name));
        QVERIFY2(r.created && r.connected && r.message.isEmpty(), qPrintable(r.message + r.detail));
        QCOMPARE(IniFile(dir.filePath("System.ini")).readString(cfg::ServerPass, "?"), password);

        // The test server trusts loopback, so a connection alone proves nothing here: the verifier
        // is checked against the key a client derives from the prepared text "password-1".
        const QString verifier =
            db::scalar(adm, "SELECT rolpassword FROM pg_authid WHERE rolname=:n", {{":n", login}}).toString();
        static const QRegularExpression scram(QStringLiteral("^SCRAM-SHA-256\\$(\\d+):([^$]+)\\$([^:]+):(.+)$"));
        const auto m = scram.match(verifier);
        QVERIFY2(m.hasMatch(), qPrintable(verifier));
        const auto storedKey = [&](const QByteArray& text) {
            const QByteArray salted = QPasswordDigestor::deriveKeyPbkdf2(
                QCryptographicHash::Sha256, text, QByteArray::fromBase64(m.captured(2).toLatin1()),
                m.captured(1).toInt(), 32);
            return QCryptographicHash::hash(
                       QMessageAuthenticationCode::hash("Client Key", salted, QCryptographicHash::Sha256),
                       QCryptographicHash::Sha256)
                .toBase64();
        };
        QCOMPARE(storedKey("password-1"), m.captured(3).toLatin1());
        QVERIFY(storedKey(password.toUtf8()) != m.captured(3).toLatin1());
        QCOMPARE(versionFromSettings(dir.path() + "/"), QStringLiteral("1.3"));
    }

    // The window on the file path: pages in order, each with the keyboard where the operator
    // goes on (Enter through the options reaches the way on), the result page after creation and again on a second run, and Enter on it
    // finishing (never going back) and starting the updater.
    void wizardEmbeddedPath()
    {
        QTemporaryDir dir;
        writeUpdater(dir.path(), true);
        ui::ScopedAnswerer ans;
        kelvary::TFmain w(dir.path());
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("服务器数据库配置工具"));
        QVERIFY(w.RadioFile->isChecked());
        QTest::mouseClick(w.RzBitBtn2, Qt::LeftButton);
        QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet5);
        QVERIFY(w.RzRichEdit2->toPlainText().startsWith(QStringLiteral("软件环境开始检测,请等待......")));
        QVERIFY(w.RzBitBtn17->isEnabled());
        QCOMPARE(w.focusWidget(), w.RzBitBtn17);
        QTest::mouseClick(w.RzBitBtn17, Qt::LeftButton);
        QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet6);
        QCOMPARE(w.focusWidget(), w.RzEditDbname2);
        QCOMPARE(w.RzEdit8->text(), QStringLiteral("本机"));
        QCOMPARE(w.RzEdit12->text(), dir.filePath("Quvela.db"));
        // Enter through the options reaches "下一步", never "上一步"; Enter on it makes the file.
        QCOMPARE(enterToButton(), w.RzBitBtn12);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet7);
        QCOMPARE(w.RzLabel15->text(), QStringLiteral("恭喜你，数据库Quvela创建成功！"));
        QCOMPARE(w.RzLabel16->text(), QStringLiteral("恭喜你，数据库测试连接成功！"));
        QVERIFY(ans->messages.isEmpty());
        QCOMPARE(w.focusWidget(), w.RzBitBtn21);

        // A second run reaches the end too, on the database that is there.
        w.PageControl1->setCurrentWidget(w.TabSheet6);
        w.RzLabel15->clear();
        QTest::mouseClick(w.RzBitBtn12, Qt::LeftButton);
        QVERIFY(ans->messages.isEmpty());
        QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet7);
        QCOMPARE(w.RzLabel15->text(), QStringLiteral("恭喜你，数据库Quvela创建成功！"));

        QCOMPARE(w.focusWidget(), w.RzBitBtn21);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!w.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("update-ran")), 120000);
    }

    // A refused option puts the keyboard on its box, its text selected to be typed over: two
    // program login passwords that differ, the first of them. No server is asked.
    void wizardRefusalFocusesTheOption()
    {
        QTemporaryDir dir;
        writeUpdater(dir.path(), true);
        ui::ScopedAnswerer ans;
        kelvary::TFmain w(dir.path());
        w.show();
        w.PageControl1->setCurrentWidget(w.TabSheet3);
        w.RzEdit2->setText(QStringLiteral("127.0.0.1"));
        w.RzEditUser->setText(QStringLiteral("postgres"));
        w.RzEditLogin->setText(QStringLiteral("clinic"));
        w.RzEditLoginPass->setText(QStringLiteral("one"));
        w.RzEditLoginPass2->setText(QStringLiteral("two"));
        w.RzEditDbname->setText(QStringLiteral("clinic_db"));
        QTest::mouseClick(w.RzBitBtn7, Qt::LeftButton);
        QCOMPARE(ans->last(), QStringLiteral("两次输入的程序登录口令不一致,请重新输入！"));
        QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet3);
        QCOMPARE(w.focusWidget(), w.RzEditLoginPass);
        QCOMPARE(w.RzEditLoginPass->selectedText(), QStringLiteral("one"));
        // A database name that cannot be one: its box, its text selected to be typed over.
        w.RzEditDbname->setText(QStringLiteral("bad name"));
        QTest::mouseClick(w.RzBitBtn7, Qt::LeftButton);
        QCOMPARE(ans->last(), QStringLiteral("数据库名称只能由字母、数字和下划线组成！"));
        QCOMPARE(w.focusWidget(), w.RzEditDbname);
        QCOMPARE(w.RzEditDbname->selectedText(), QStringLiteral("bad name"));
    }
};

QTEST_MAIN(TestSetup)
#include "tst_setup.moc"
