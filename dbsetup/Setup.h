#pragma once
// The set-up wizard's work: check the program folder, create a new database at the current
// schema version (the embedded file beside the program, or a database on a PostgreSQL server
// owned by the programs' own login, which an administrator's login creates), or take the one
// that is there already without touching it, test a connection on the connection keys and only
// then write them into "System.ini", and start the schema updater beside the program.
// Never opens a window; the wizard shows what it returns.

#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>

namespace kelvary {

inline const QString kUpdaterMissing = QStringLiteral("安装目录下未发现升级程序update,请确认后再运行本程序！");
inline const QString kUpdaterNotStarted = QStringLiteral("升级程序update启动失败！");
inline const QString kConnectionOk = QStringLiteral("恭喜你，数据库测试连接成功！");
inline const QString kConnectionFailed = QStringLiteral("非常遗憾，数据库测试连接失败！");
inline const QString kPortHint = QStringLiteral("端口不是5432时写成“主机,端口”,例如127.0.0.1,5433");

enum class DbKind { Embedded, Server };

struct InstallOptions {
    DbKind kind = DbKind::Embedded;
    QString server;     // server kind: host, or "host,port" when the port is not 5432 (kPortHint)
    QString user;       // server kind: an administrator's login that may create databases and logins
    QString password;   // server kind: its password; used for the set-up only, never written
    QString login;      // server kind: the programs' own login (letters, digits and "_"), written
    QString loginPassword;   // server kind: its password, written
    QString loginPasswordAgain;   // server kind: the same password typed a second time
    QString database;   // letters, digits and "_"
};

struct EnvironmentCheck {
    QStringList log;
    bool canContinue = true;
};

// The option a refusal is about, so that the window can put the keyboard on its box.
enum class InstallField { None, Server, User, Password, Login, LoginPassword, Database };

struct InstallResult {
    bool created = false;     // the database was made by this run
    bool existed = false;     // the database was there already and was left as it was
    bool connected = false;   // the test connection on the written settings opened
    QString database;         // the name used (on a server: as the server keeps it, lower case)
    QString creationText;     // "恭喜你，数据库…创建成功！"
    QString connectionText;   // kConnectionOk / kConnectionFailed
    QString message;          // why the page stays (nothing in place, or settings not written)
    QString detail;           // the database's reason (a failed step or test), shown with the message
    InstallField field = InstallField::None;   // the option the message asks to correct
};

class Setup {
public:
    // appDir: the program folder, with or without a trailing separator.
    explicit Setup(const QString& appDir);

    const QString& AppDir() const { return m_appDir; }
    QString SettingsPath() const;

    // The updater must lie beside the wizard as an executable file.
    bool UpdaterPresent() const;
    // Starts the updater (not awaited); false when it is missing or does not start.
    bool StartUpdater() const;

    // The environment check of the first page for the chosen kind of database.
    EnvironmentCheck CheckEnvironment(DbKind kind, const QString& database) const;
    // What the options page shows first, from "System.ini" where it has values.
    InstallOptions Defaults(DbKind kind) const;
    // The embedded database file that a name gives in the program folder.
    QString EmbeddedFile(const QString& database) const;

    // Creates the database unless it is there already (an existing one is neither changed nor
    // refused: a second program folder or a second run connects to it), tests a connection on
    // the values to be written, and only then writes [Dbname] Dbname1, [ServerIP] ServerIP1,
    // [ServerUser] ServerUser1 (server kind: the programs' own login), [ServerPass] ServerPass1
    // and [ServerPort] ServerPort1 := 80 and checks them read back; a failed test or write leaves
    // "System.ini" as it was. On a server the programs' login is created when absent (owner of
    // a database made now, which only it may connect to, and no further rights); an existing
    // one keeps its password, and one with more rights than that is refused.
    InstallResult Install(const InstallOptions& options) const;

private:
    bool settingsWritable() const;
    // A connection on p that reads the database's version; false with the reason in *error.
    bool testConnection(const db::ConnParams& p, QString* error) const;
    // The connection keys of p, checked read back; on any failure the file is put back as it was.
    bool writeSettings(const db::ConnParams& p, bool withUser) const;
    db::ConnParams params(const InstallOptions& o, const QString& database) const;
    // The server's part: the login and the database in place, or *r tells why not.
    bool prepareServer(const InstallOptions& o, const QString& database, const QString& login,
                       InstallResult* r) const;

    QString m_appDir;
};

} // namespace kelvary
