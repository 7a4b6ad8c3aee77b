#include "dbsetup/Setup.h"

#include "core/DataMaintenance.h"
#include "core/IniFile.h"
#include "core/SettingsKeys.h"
#include "platform/db/Dialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QUuid>

namespace kelvary {

namespace {

const QString kIniName = QStringLiteral("System.ini");
const QString kDefaultHost = QStringLiteral("127.0.0.1");
const QString kDefaultServerLogin = QStringLiteral("postgres");

QString probeName()
{
    return QStringLiteral("kelvary_") + QUuid::createUuid().toString(QUuid::Id128);
}

bool canOpen(const db::ConnParams& p, QString* error)
{
    const QString conn = probeName();
    const bool ok = db::openDatabase(p, conn, error).isOpen();
    db::closeDatabase(conn);
    return ok;
}

} // namespace

Setup::Setup(const QString& appDir) : m_appDir(appDir)
{
    if (!m_appDir.isEmpty() && !m_appDir.endsWith(QLatin1Char('/')))
        m_appDir += QLatin1Char('/');
}

QString Setup::SettingsPath() const { return m_appDir + kIniName; }

bool Setup::UpdaterPresent() const
{
    const QFileInfo fi(maint::updaterPath(m_appDir));
    return fi.isFile() && fi.isExecutable();
}

bool Setup::StartUpdater() const { return maint::startUpdater(m_appDir) == maint::UpdaterStart::Started; }

QString Setup::EmbeddedFile(const QString& database) const
{
    db::ConnParams p;
    p.appDir = m_appDir;
    p.database = database.trimmed();
    return p.embeddedFile();
}

bool Setup::settingsWritable() const
{
    const QFileInfo ini(SettingsPath());
    if (ini.exists())
        return ini.isFile() && ini.isWritable();
    const QFileInfo dir(QDir(m_appDir).absolutePath());
    return dir.isDir() && dir.isWritable();
}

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
        if (QFile::exists(EmbeddedFile(database))) {
            c.log << QStringLiteral("检测到安装目录下数据库文件为") + name + QStringLiteral("！")
                  << QStringLiteral("该数据库已经存在,不会被覆盖,请在下一步换一个数据库名称！");
        } else {
            c.log << QStringLiteral("安装目录下未发现数据库文件") + name + QStringLiteral(",将创建新的数据库！");
        }
    } else {
        c.log << QStringLiteral("数据库将创建在 PostgreSQL 服务器上,请在下一步填写服务器机器、登录名和口令！")
              << QStringLiteral("该登录名需要有创建数据库的权限！");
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
    o.database = ini.readString(cfg::Dbname, cfg::kDefaultDbname).trimmed();
    if (kind == DbKind::Server) {
        const QString server = ini.readString(cfg::ServerIP, cfg::kDefaultServer).trimmed();
        o.server = server.isEmpty() || server == cfg::kDefaultServer ? kDefaultHost : server;
        o.user = ini.hasKey(QLatin1String(cfg::ServerUser.section), QLatin1String(cfg::ServerUser.key))
            ? ini.readString(cfg::ServerUser, kDefaultServerLogin).trimmed()
            : kDefaultServerLogin;
        // The password is never shown again: the operator types it.
    } else {
        o.server = cfg::kDefaultServer;
    }
    return o;
}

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
        p.user = o.user.trimmed();
        p.password = o.password.trimmed();
    }
    return p;
}

bool Setup::exists(const db::ConnParams& p) const
{
    if (p.isEmbedded())
        return QFile::exists(p.embeddedFile());
    // A database that opens with this login is there already; any other failure is left to
    // the creation, which reports the server's reason.
    return canOpen(p, nullptr);
}

InstallResult Setup::Install(const InstallOptions& o) const
{
    InstallResult r;
    QString name = o.database.trimmed();
    if (!db::isSafeIdentifier(name)) {
        r.message = QStringLiteral("数据库名称只能由字母、数字和下划线组成！");
        return r;
    }
    if (o.kind == DbKind::Server) {
        const QString server = o.server.trimmed();
        if (server.isEmpty() || server == cfg::kDefaultServer) {
            r.message = QStringLiteral("请输入服务器机器！");
            return r;
        }
        if (o.user.trimmed().isEmpty()) {
            r.message = QStringLiteral("请输入数据库登录名！");
            return r;
        }
        // The server keeps unquoted names in lower case; the settings name it the same way,
        // so that every program connects to the database that was made.
        name = name.toLower();
    }
    r.database = name;
    if (!settingsWritable()) {
        r.message = QStringLiteral("安装目录不能写入配置文件System.ini,请确认后继续！");
        return r;
    }

    const db::ConnParams p = params(o, name);
    if (exists(p)) {
        r.message = QStringLiteral("数据库") + name + QStringLiteral("已经存在,不能重复创建！");
        return r;
    }
    QString error;
    if (!db::createDatabase(p, &error)) {
        r.message = QStringLiteral("数据库") + name + QStringLiteral("创建失败！");
        r.detail = error;
        return r;
    }
    r.created = true;
    r.creationText = QStringLiteral("恭喜你，数据库") + name + QStringLiteral("创建成功！");

    IniFile ini(SettingsPath());
    bool written = ini.writeString(cfg::Dbname, name);
    written = written && ini.writeString(cfg::ServerIP, p.server);
    if (o.kind == DbKind::Server)
        written = written && ini.writeString(cfg::ServerUser, p.user);
    written = written && ini.writeString(cfg::ServerPass, p.password);
    written = written && ini.writeInteger(cfg::ServerPort, cfg::kDefaultPort);
    if (!written) {
        r.message = QStringLiteral("配置文件System.ini写入失败！");
        r.connectionText = kConnectionFailed;
        return r;
    }

    // The test connection takes what the programs will read.
    db::ConnParams back;
    back.appDir = m_appDir;
    back.server = ini.readString(cfg::ServerIP, cfg::kDefaultServer);
    back.user = ini.readString(cfg::ServerUser, cfg::kDefaultUser);
    back.password = ini.readString(cfg::ServerPass, QString());
    back.database = ini.readString(cfg::Dbname, cfg::kDefaultDbname);
    r.connected = canOpen(back, &error);
    r.connectionText = r.connected ? kConnectionOk : kConnectionFailed;
    if (!r.connected)
        r.detail = error;
    return r;
}

} // namespace kelvary
