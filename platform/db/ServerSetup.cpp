#include "platform/db/ServerSetup.h"

#include "platform/db/Dialect.h"
#include "platform/db/Sql.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QUuid>

#include <dlfcn.h>

namespace db {

namespace {

QString quoted(const QString& name)
{
    if (!isSafeIdentifier(name))
        throw DbError(QStringLiteral("bad identifier %1").arg(name), QSqlError(), false, false);
    return QLatin1Char('"') + name + QLatin1Char('"');
}

DbError setupError(const QString& text) { return DbError(text, QSqlError(), false, false); }

} // namespace

ServerSetup::ServerSetup(const ConnParams& admin)
    : m_conn(QStringLiteral("serversetup_") + QUuid::createUuid().toString(QUuid::Id128))
{
    ConnParams p = admin;
    p.database = QStringLiteral("postgres");
    openDatabase(p, m_conn, &m_error);
}

ServerSetup::~ServerSetup() { closeDatabase(m_conn); }

bool ServerSetup::isOpen() const { return QSqlDatabase::database(m_conn, false).isOpen(); }

ServerSetup::LoginState ServerSetup::loginState(const QString& login, QStringList* excess) const
{
    quoted(login);
    const QSqlDatabase con = QSqlDatabase::database(m_conn, false);
    if (!scalar(con, QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname=:n"), {{QStringLiteral(":n"), login}})
             .isValid())
        return LoginState::Absent;
    // The login itself and every role it belongs to, directly or through other roles: a member
    // may SET ROLE to any of them and act with its rights. pg_database_owner holds only the
    // owner of the database the query runs in, as the owner itself.
    Sql q(con, QStringLiteral("SELECT r.rolname, r.rolsuper, r.rolcreatedb, r.rolcreaterole, r.rolreplication, "
                              "r.rolbypassrls FROM pg_roles r "
                              "WHERE pg_has_role(:n, r.oid, 'MEMBER') AND r.rolname<>'pg_database_owner' "
                              "AND (r.rolname<>:m OR r.rolsuper OR r.rolcreatedb OR r.rolcreaterole "
                              "OR r.rolreplication OR r.rolbypassrls) ORDER BY r.rolname"));
    q.bind(QStringLiteral(":n"), login).bind(QStringLiteral(":m"), login).exec();
    static const char* const attributes[] = {"SUPERUSER", "CREATEDB", "CREATEROLE", "REPLICATION", "BYPASSRLS"};
    QStringList own;
    QStringList through;
    while (q.next()) {
        const QString role = q.value(0).toString();
        QStringList what;
        for (int i = 0; i < 5; ++i)
            if (q.value(i + 1).toBool())
                what << QLatin1String(attributes[i]);
        if (role == login)
            own = what;
        else if (what.isEmpty())
            through << role;
        else
            through << role + QLatin1Char('(') + what.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    // The other direction: every role that is a member of the login, directly or through other
    // roles, may act as it and read its database. Superusers belong to every role and are the
    // server's own administrators: not counted.
    Sql m(con, QStringLiteral("SELECT r.rolname FROM pg_roles r WHERE r.rolname<>:n AND NOT r.rolsuper "
                              "AND pg_has_role(r.oid, :m, 'MEMBER') ORDER BY r.rolname"));
    m.bind(QStringLiteral(":n"), login).bind(QStringLiteral(":m"), login).exec();
    QStringList members;
    while (m.next())
        members << m.value(0).toString() + QStringLiteral("(成员)");
    // A superuser belongs to every role: its own attribute says all.
    const QStringList found = own.contains(QLatin1String("SUPERUSER")) ? own : own + through + members;
    if (excess)
        *excess = found;
    return found.isEmpty() ? LoginState::Usable : LoginState::TooPowerful;
}

QString ServerSetup::databaseOwner(const QString& database) const
{
    quoted(database);
    return scalar(QSqlDatabase::database(m_conn, false),
                  QStringLiteral("SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname=:n"),
                  {{QStringLiteral(":n"), database}})
        .toString();
}

void ServerSetup::createLogin(const QString& login, const QString& password) const
{
    const QString verifier = scramVerifier(login, password);
    // Base64, digits, "$" and ":" only: it cannot end the literal.
    static const QRegularExpression safe(QStringLiteral("^SCRAM-SHA-256\\$[A-Za-z0-9+/=$:]+$"));
    if (!safe.match(verifier).hasMatch())
        throw setupError(QStringLiteral("bad password verifier"));
    // A utility statement takes no parameters; the statement is kept out of the error text,
    // which only says why the server refused.
    QSqlQuery q(QSqlDatabase::database(m_conn, false));
    if (!q.exec(QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS "
                               "PASSWORD '%2'")
                    .arg(quoted(login), verifier)))
        throw DbError(q.lastError().text(), q.lastError(), false, false);
}

void ServerSetup::createDatabase(const QString& database, const QString& owner) const
{
    quoted(database);
    exec(QSqlDatabase::database(m_conn, false),
         dialectFor(Engine::Postgres).createDatabaseSql(database) + QStringLiteral(" OWNER ") + quoted(owner));
    limitToOwner(database, owner);
}

void ServerSetup::limitToOwner(const QString& database, const QString& owner) const
{
    const QSqlDatabase con = QSqlDatabase::database(m_conn, false);
    exec(con, QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE %1 FROM PUBLIC").arg(quoted(database)));
    exec(con, QStringLiteral("GRANT CONNECT, TEMPORARY ON DATABASE %1 TO %2").arg(quoted(database), quoted(owner)));
}

void ServerSetup::dropDatabase(const QString& database) const
{
    exec(QSqlDatabase::database(m_conn, false),
         QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoted(database)));
}

void ServerSetup::dropLogin(const QString& login) const
{
    exec(QSqlDatabase::database(m_conn, false), QStringLiteral("DROP ROLE IF EXISTS %1").arg(quoted(login)));
}

QString ServerSetup::scramVerifier(const QString& login, const QString& password) const
{
    if (password.contains(QChar(0)))
        throw setupError(QStringLiteral("口令不能包含空字符"));
    // libpq is loaded already (Qt's PostgreSQL driver runs on it); its PQencryptPasswordConn is
    // what psql's \password uses, with the server's own SASLprep.
    using Encrypt = char* (*)(void*, const char*, const char*, const char*);
    using FreeMem = void (*)(void*);
    static void* const lib = dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
    const auto encrypt = lib ? reinterpret_cast<Encrypt>(dlsym(lib, "PQencryptPasswordConn")) : nullptr;
    const auto freeMem = lib ? reinterpret_cast<FreeMem>(dlsym(lib, "PQfreemem")) : nullptr;
    const QVariant handle = QSqlDatabase::database(m_conn, false).driver()->handle();
    const char* const type = handle.typeName();
    void* const pg = handle.isValid() && (qstrcmp(type, "pg_conn*") == 0 || qstrcmp(type, "PGconn*") == 0)
        ? *static_cast<void* const*>(handle.constData())
        : nullptr;
    if (!encrypt || !freeMem || !pg)
        throw setupError(QStringLiteral("libpq不能生成口令校验值"));
    char* made = encrypt(pg, password.toUtf8().constData(), login.toUtf8().constData(), "scram-sha-256");
    if (!made)
        throw setupError(QStringLiteral("libpq不能生成口令校验值"));
    const QString verifier = QString::fromLatin1(made);
    freeMem(made);
    return verifier;
}

} // namespace db
