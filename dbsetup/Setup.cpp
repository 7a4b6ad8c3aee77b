/*
 * Runs the set-up wizard's work on the program folder held in m_appDir, which always ends in "/"
 * unless it is empty. CheckEnvironment and Defaults fill the first two pages. Install then checks
 * the options and puts the database in place: for the server kind through prepareServer, and for
 * the embedded kind by creating or keeping the file. After that it opens a test connection with
 * the values to be written, and only when that test reads the database does writeSettings put them
 * into System.ini. Every connection the wizard opens gets its own name from probeName, and the
 * handle is let go before db::closeDatabase.
 */
#include "dbsetup/Setup.h"

#include "db/Versions.h"
#include "core/DataMaintenance.h"
#include "core/IniFile.h"
#include "core/SettingsKeys.h"
#include "platform/db/Dialect.h"
#include "platform/db/FolderDatabases.h"
#include "platform/db/ServerSetup.h"
#include "platform/db/Sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QUuid>

#include <cstdio>

namespace kelvary {

namespace {

const QString kIniName = QStringLiteral("System.ini");
// Offered by Defaults for the server kind: the host when the settings hold none or only the
// default server marker, the administrator login, and the programs' login when System.ini has no
// ServerUser key.
const QString kDefaultHost = QStringLiteral("127.0.0.1");
const QString kDefaultAdminLogin = QStringLiteral("postgres");
const QString kDefaultProgramLogin = QStringLiteral("quvela");

// The system's databases lying in the program folder, for the operator: what was found and the
// name that takes it. Empty when there are none.
QString foundDatabasesText(const QString& appDir)
{
    // Only the first file found decides the suggested name, and only when its suffix is "db". For
    // example, found "/app/clinic.db" gives the names list "clinic.db" and the suggestion "clinic"
    // (completeBaseName).
    const QStringList found = db::systemDatabasesIn(appDir);
    if (found.isEmpty())
        return QString();
    QStringList names;
    for (const QString& f : found)
        names << QFileInfo(f).fileName();
    const QFileInfo first(found.first());
    QString text = QStringLiteral("安装目录下已有本系统的数据库文件") + names.join(QStringLiteral("、"))
        + QStringLiteral(",不会在这里再创建新的数据库！");
    if (first.suffix() == QLatin1String("db"))
        text += QStringLiteral("要使用它,请把数据库名称填写为") + first.completeBaseName() + QStringLiteral("！");
    return text;
}

// Gives a connection name that no other connection uses, so a probe never clashes with one already
// open. Id128 gives 32 hex digits with no braces or dashes.
QString probeName()
{
    return QStringLiteral("kelvary_") + QUuid::createUuid().toString(QUuid::Id128);
}

// Takes back what a set-up that failed half-way made on the server.
void undo(const db::ServerSetup& server, const QString& database, const QString& login)
{
    // The database is dropped before the login, because PostgreSQL refuses to drop a role that
    // still owns a database. An empty argument skips that step. Errors only go to stderr, so the
    // caller's own message and detail stay as they were.
    try {
        if (!database.isEmpty())
            server.dropDatabase(database);
        if (!login.isEmpty())
            server.dropLogin(login);
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "Kelvary: %s\n", e.what());
    }
}

} // namespace

// The trailing "/" lets SettingsPath and the embedded file path be formed by plain concatenation.
// An empty folder stays empty, so SettingsPath is then just "System.ini".
Setup::Setup(const QString& appDir) : m_appDir(appDir)
{
    if (!m_appDir.isEmpty() && !m_appDir.endsWith(QLatin1Char('/')))
        m_appDir += QLatin1Char('/');
}

QString Setup::SettingsPath() const { return m_appDir + kIniName; }

bool Setup::UpdaterPresent() const
{
    const QFileInfo fi(maint::updaterPath(m_appDir));
    // Both conditions are needed: a folder or a non-executable file with the updater's name does
    // not count.
    return fi.isFile() && fi.isExecutable();
}

// Any start result other than Started, including a missing updater, gives false.
bool Setup::StartUpdater() const { return maint::startUpdater(m_appDir) == maint::UpdaterStart::Started; }

QString Setup::EmbeddedFile(const QString& database) const
{
    db::ConnParams p;
    p.appDir = m_appDir;
    // Trimmed here so that the page's check and Install look at the same file for a name typed
    // with spaces.
    p.database = database.trimmed();
    return p.embeddedFile();
}

// An existing System.ini must itself be a writable file. Otherwise the folder must be writable,
// since writeSettings would create the file there.
bool Setup::settingsWritable() const
{
    const QFileInfo ini(SettingsPath());
    if (ini.exists())
        return ini.isFile() && ini.isWritable();
    const QFileInfo dir(QDir(m_appDir).absolutePath());
    return dir.isDir() && dir.isWritable();
}

// Only the writability test can clear canContinue. Database findings are only logged, because
// Install decides later whether to create or reuse.
EnvironmentCheck Setup::CheckEnvironment(DbKind kind, const QString& database) const
{
    EnvironmentCheck c;
    c.log << QStringLiteral("软件环境开始检测,请等待......");
    if (settingsWritable()) {
        c.log << QStringLiteral("安装目录可以写入配置文件System.ini！");
    } else {
        c.log << QStringLiteral("安装目录不能写入配置文件System.ini,请确认后继续！");
        c.canContinue = false;
    }
    if (kind == DbKind::Embedded) {
        const QString name = QFileInfo(EmbeddedFile(database)).fileName();
        // The existing file is reused as it is. When it is absent but other system databases lie
        // in the folder, the log says so, since Install will then refuse to create a new one.
        if (QFile::exists(EmbeddedFile(database))) {
            c.log << QStringLiteral("检测到安装目录下数据库文件为") + name + QStringLiteral("！")
                  << QStringLiteral("该数据库已经存在,不会被覆盖,程序将直接连接该数据库！");
        } else if (const QString found = foundDatabasesText(m_appDir); !found.isEmpty()) {
            c.log << QStringLiteral("安装目录下未发现数据库文件") + name + QStringLiteral("！") << found;
        } else {
            c.log << QStringLiteral("安装目录下未发现数据库文件") + name + QStringLiteral(",将创建新的数据库！");
        }
    } else {
        // Nothing is checked on the server here; the server step happens in Install, once the
        // credentials are known.
        c.log << QStringLiteral("数据库将创建在 PostgreSQL 服务器上,请在下一步填写服务器机器、管理员登录名和口令,以及程序登录名和口令！")
              << QStringLiteral("管理员登录名需要有创建数据库和登录名的权限,只在配置时使用,不会写入配置文件！")
              << QStringLiteral("服务器上已有该数据库时,程序直接连接它,不会改动其中的数据！");
    }
    if (c.canContinue)
        c.log << QStringLiteral("以上检测结果显示可以继续配置！");
    return c;
}

InstallOptions Setup::Defaults(DbKind kind) const
{
    const IniFile ini(SettingsPath());
    InstallOptions o;
    o.kind = kind;
    // The database name comes from the settings for both kinds; passwords are left empty, so the
    // operator types them again.
    o.database = ini.readString(cfg::Dbname, cfg::kDefaultDbname).trimmed();
    if (kind == DbKind::Server) {
        const QString server = ini.readString(cfg::ServerIP, cfg::kDefaultServer).trimmed();
        o.server = server.isEmpty() || server == cfg::kDefaultServer ? kDefaultHost : server;
        o.user = kDefaultAdminLogin;
        // The programs' login is the one the settings name; passwords are never shown again.
        o.login = ini.hasKey(QLatin1String(cfg::ServerUser.section), QLatin1String(cfg::ServerUser.key))
            ? ini.readString(cfg::ServerUser, kDefaultProgramLogin).trimmed()
            : kDefaultProgramLogin;
    } else {
        // The embedded kind carries the default server marker, which Install treats as "no server"
        // when the server kind is chosen.
        o.server = cfg::kDefaultServer;
    }
    return o;
}

// Builds the connection that will be tested and written. The embedded kind gets the default server
// and user and no password. The server kind gets the programs' login, lower-cased exactly as
// Install lower-cases it, and that login's password. The administrator's credentials never enter
// these parameters, so they are never written.
db::ConnParams Setup::params(const InstallOptions& o, const QString& database) const
{
    db::ConnParams p;
    p.appDir = m_appDir;
    p.database = database;
    if (o.kind == DbKind::Embedded) {
        p.server = cfg::kDefaultServer;
        p.user = cfg::kDefaultUser;
    } else {
        p.server = o.server.trimmed();
        p.user = o.login.trimmed().toLower();
        p.password = o.loginPassword.trimmed();
    }
    return p;
}

bool Setup::prepareServer(const InstallOptions& o, const QString& database, const QString& login,
                          InstallResult* r) const
{
    // The administrator connection is used only to create and inspect the login and the database;
    // the schema is built later over the programs' own login.
    db::ConnParams admin;
    admin.server = o.server.trimmed();
    admin.user = o.user.trimmed();
    admin.password = o.password.trimmed();
    const db::ServerSetup server(admin);
    if (!server.isOpen()) {
        r->message = QStringLiteral("数据库管理员登录失败！");
        // A failed administrator login points the window at the password box.
        r->field = InstallField::Password;
        r->detail = server.error();
        return false;
    }
    // madeLogin lets undo drop only a login this run created, never one that was there before.
    // loginReady chooses between the login message and the database message when an error is
    // thrown.
    bool madeLogin = false;
    bool loginReady = false;
    try {
        QStringList excess;
        switch (server.loginState(login, &excess)) {
        // Refused before anything is made on the server; excess lists the rights the login has
        // beyond what the programs need.
        case db::ServerSetup::LoginState::TooPowerful:
            r->message = QStringLiteral("登录名") + login + QStringLiteral("的权限超过程序所需(")
                + excess.join(QStringLiteral("、")) + QStringLiteral("),不能作为程序登录名,请换一个登录名！");
            r->field = InstallField::Login;
            return false;
        case db::ServerSetup::LoginState::Absent:
            // Only an absent login gets the typed password. A usable existing login keeps its own
            // password, so the later test connection fails if the typed one differs.
            server.createLogin(login, o.loginPassword.trimmed());
            madeLogin = true;
            break;
        case db::ServerSetup::LoginState::Usable:
            break;
        }
        loginReady = true;
        // A non-empty owner means the database exists. It is reported as existing and its tables
        // are not touched. Access is narrowed only when the programs' login owns it.
        if (const QString owner = server.databaseOwner(database); !owner.isEmpty()) {
            // The programs' own database, made by an earlier set-up: only its login may open it.
            if (owner == login)
                server.limitToOwner(database, login);
            r->existed = true;
            return true;
        }
        // The programs' login becomes the owner of the new database.
        server.createDatabase(database, login);
    } catch (const db::DbError& e) {
        r->message = loginReady ? QStringLiteral("数据库") + database + QStringLiteral("创建失败！")
                               : QStringLiteral("程序登录名") + login + QStringLiteral("创建失败！");
        r->detail = e.message();
        // Only the login is taken back, because the database either was not made by this run or
        // its creation is what failed.
        if (madeLogin)
            undo(server, QString(), login);
        return false;
    }

    // The tables are made by their owner, the programs' login, so that the updater can change them.
    QString error;
    const QString conn = probeName();
    bool built = false;
    {
        // The handle lives in this inner scope, so no copy of the connection is alive when
        // db::closeDatabase runs.
        const QSqlDatabase con = db::openDatabase(params(o, database), conn, &error);
        built = con.isOpen() && schema::buildSchema(con, &error);
    }
    db::closeDatabase(conn);
    if (!built) {
        r->message = QStringLiteral("数据库") + database + QStringLiteral("创建失败！");
        r->detail = error;
        // A database made now but left without tables is dropped, together with the login when
        // this run made it.
        undo(server, database, madeLogin ? login : QString());
        return false;
    }
    r->created = true;
    return true;
}

// The checks run in a fixed order and stop at the first failure, each naming the box to correct.
// Nothing is created before all of them and the settings check pass, so a refusal leaves both the
// server and the folder unchanged.
InstallResult Setup::Install(const InstallOptions& o) const
{
    InstallResult r;
    QString name = o.database.trimmed();
    if (!db::isSafeIdentifier(name)) {
        r.message = QStringLiteral("数据库名称只能由字母、数字和下划线组成！");
        r.field = InstallField::Database;
        return r;
    }
    QString login;
    if (o.kind == DbKind::Server) {
        const QString server = o.server.trimmed();
        // The default server marker counts as empty, because Defaults puts it there for the
        // embedded kind.
        if (server.isEmpty() || server == cfg::kDefaultServer) {
            r.message = QStringLiteral("请输入服务器机器！");
            r.field = InstallField::Server;
            return r;
        }
        if (o.user.trimmed().isEmpty()) {
            r.message = QStringLiteral("请输入数据库管理员登录名！");
            r.field = InstallField::User;
            return r;
        }
        // The server keeps unquoted names in lower case; the names are made and written in
        // lower case, so that every program and every tool finds them as they were made.
        login = o.login.trimmed().toLower();
        if (!db::isSafeIdentifier(login)) {
            r.message = QStringLiteral("程序登录名只能由字母、数字和下划线组成！");
            r.field = InstallField::Login;
            return r;
        }
        if (o.loginPassword.trimmed().isEmpty()) {
            r.message = QStringLiteral("请输入程序登录口令！");
            r.field = InstallField::LoginPassword;
            return r;
        }
        if (o.loginPassword.trimmed() != o.loginPasswordAgain.trimmed()) {
            r.message = QStringLiteral("两次输入的程序登录口令不一致,请重新输入！");
            r.field = InstallField::LoginPassword;
            return r;
        }
        // The database name is lower-cased only on a server; the embedded file keeps the name as
        // typed.
        name = name.toLower();
    }
    r.database = name;
    // Checked again just before creating anything, so that no database is made whose settings
    // could not then be saved.
    if (!settingsWritable()) {
        r.message = QStringLiteral("安装目录不能写入配置文件System.ini,请确认后继续！");
        return r;
    }

    const db::ConnParams p = params(o, name);
    if (o.kind == DbKind::Server) {
        if (!prepareServer(o, name, login, &r))
            return r;
    } else if (QFile::exists(p.embeddedFile())) {
        r.existed = true;
    } else {
        // A new database never goes beside the clinic's own under another name.
        if (const QString found = foundDatabasesText(m_appDir); !found.isEmpty()) {
            r.message = found;
            return r;
        }
        QString error;
        if (!schema::createDatabase(p, &error)) {
            r.message = QStringLiteral("数据库") + name + QStringLiteral("创建失败！");
            r.detail = error;
            return r;
        }
        r.created = true;
    }
    // Made now or there already: the database is in place either way.
    r.creationText = QStringLiteral("恭喜你，数据库") + name + QStringLiteral("创建成功！");

    // The settings change only once a connection on what is to be written has opened and read
    // the database: a failed test leaves System.ini as it was, a working password included.
    QString error;
    // The test uses exactly the parameters that writeSettings would write.
    r.connected = testConnection(p, &error);
    r.connectionText = r.connected ? kConnectionOk : kConnectionFailed;
    if (!r.connected) {
        r.detail = error;
        return r;
    }
    // The programs' login is written only for the server kind; the embedded kind leaves any
    // ServerUser key as it was.
    if (!writeSettings(p, o.kind == DbKind::Server)) {
        // A database that is in place but not written into the settings is reported as not
        // connected, so the page stays.
        r.connected = false;
        r.connectionText = kConnectionFailed;
        r.message = QStringLiteral("配置文件System.ini写入失败！");
        return r;
    }
    return r;
}

// Uses a separate probe connection named by probeName, closed whether the test passes or fails. A
// connection that fails to open leaves the reason from db::openDatabase in *error.
bool Setup::testConnection(const db::ConnParams& p, QString* error) const
{
    // Reads the database's version: a login that opens the database but cannot read its tables
    // is no use to the programs.
    bool ok = false;
    const QString conn = probeName();
    {
        const QSqlDatabase con = db::openDatabase(p, conn, error);
        try {
            // An empty stored version means no version record, so the test fails. A DbError from
            // reading the version puts its message in *error and leaves ok false.
            ok = con.isOpen() && !schema::storedSchemaVersion(con).isEmpty();
            if (con.isOpen() && !ok)
                *error = QStringLiteral("数据库中没有版本记录(表ver)");
        } catch (const db::DbError& e) {
            *error = e.message();
        }
    }
    db::closeDatabase(conn);
    return ok;
}

// Writes the keys in order, and the && chain skips every later write once one fails. The values
// are then read back and compared with what was tested. On any failure, a file that did not exist
// before is removed, and one that did is rewritten from its earlier bytes.
bool Setup::writeSettings(const db::ConnParams& p, bool withUser) const
{
    // What the file held before, put back whole when any key fails to be written or read back.
    QFile old(SettingsPath());
    const bool existed = old.exists();
    const QByteArray before = existed && old.open(QIODevice::ReadOnly) ? old.readAll() : QByteArray();
    old.close();

    IniFile ini(SettingsPath());
    bool ok = ini.writeString(cfg::Dbname, p.database);
    ok = ok && ini.writeString(cfg::ServerIP, p.server);
    if (withUser)
        ok = ok && ini.writeString(cfg::ServerUser, p.user);
    ok = ok && ini.writeString(cfg::ServerPass, p.password);
    // The port key is always written with the default; a server on another port is carried in the
    // host string as "host,port".
    ok = ok && ini.writeInteger(cfg::ServerPort, cfg::kDefaultPort);
    // The programs connect on what they read back; it must be what was tested.
    ok = ok && ini.readString(cfg::Dbname, QString()) == p.database
        && ini.readString(cfg::ServerIP, QString()) == p.server
        && (!withUser || ini.readString(cfg::ServerUser, QString()) == p.user)
        && ini.readString(cfg::ServerPass, QString()) == p.password;
    if (ok)
        return true;
    // QSaveFile writes the old content through a temporary file that replaces System.ini only on
    // commit. Permissions are set to owner read and write only after a successful commit, since
    // the file holds a password.
    if (!existed) {
        QFile::remove(SettingsPath());
    } else {
        QSaveFile back(SettingsPath());
        if (back.open(QIODevice::WriteOnly) && back.write(before) == before.size() && back.commit())
            QFile::setPermissions(SettingsPath(), QFile::ReadOwner | QFile::WriteOwner);
    }
    return false;
}

} // namespace kelvary
