#include "platform/db/ServerSetup.h"

#include "platform/db/Dialect.h"
#include "platform/db/Sql.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUuid>

namespace db {

namespace {

QString quoted(const QString& name)
{
    if (!isSafeIdentifier(name))
        throw DbError(QStringLiteral("bad identifier %1").arg(name), QSqlError(), false, false);
    return QLatin1Char('"') + name + QLatin1Char('"');
}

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

ServerSetup::LoginState ServerSetup::loginState(const QString& login) const
{
    quoted(login);
    Sql q(QSqlDatabase::database(m_conn, false),
          QStringLiteral("SELECT rolsuper, rolcreaterole FROM pg_roles WHERE rolname=:n"));
    q.bind(QStringLiteral(":n"), login).exec();
    if (!q.next())
        return LoginState::Absent;
    return q.value(0).toBool() || q.value(1).toBool() ? LoginState::TooPowerful : LoginState::Usable;
}

bool ServerSetup::databaseExists(const QString& database) const
{
    quoted(database);
    return scalar(QSqlDatabase::database(m_conn, false), QStringLiteral("SELECT 1 FROM pg_database WHERE datname=:n"),
                  {{QStringLiteral(":n"), database}})
        .isValid();
}

void ServerSetup::createLogin(const QString& login, const QString& password) const
{
    const QString verifier = scramVerifier(password);
    // Base64, digits, "$" and ":" only: it cannot end the literal.
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9+/=$:-]+$"));
    if (!safe.match(verifier).hasMatch())
        throw DbError(QStringLiteral("bad password verifier"), QSqlError(), false, false);
    // A utility statement takes no parameters; the statement is kept out of the error text,
    // which only says why the server refused.
    QSqlQuery q(QSqlDatabase::database(m_conn, false));
    if (!q.exec(QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION PASSWORD '%2'")
                    .arg(quoted(login), verifier)))
        throw DbError(q.lastError().text(), q.lastError(), false, false);
}

void ServerSetup::createDatabase(const QString& database, const QString& owner) const
{
    quoted(database);
    exec(QSqlDatabase::database(m_conn, false),
         dialectFor(Engine::Postgres).createDatabaseSql(database) + QStringLiteral(" OWNER ") + quoted(owner));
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

QString ServerSetup::scramVerifier(const QString& password)
{
    // The server prepares a password that is not plain ASCII by compatibility normalisation.
    const QByteArray text = password.normalized(QString::NormalizationForm_KC).toUtf8();
    QByteArray salt(16, '\0');
    for (char& c : salt)
        c = char(QRandomGenerator::system()->bounded(256));
    constexpr int iterations = 4096;
    const QByteArray salted =
        QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, text, salt, iterations, 32);
    const QByteArray clientKey =
        QMessageAuthenticationCode::hash(QByteArrayLiteral("Client Key"), salted, QCryptographicHash::Sha256);
    const QByteArray storedKey = QCryptographicHash::hash(clientKey, QCryptographicHash::Sha256);
    const QByteArray serverKey =
        QMessageAuthenticationCode::hash(QByteArrayLiteral("Server Key"), salted, QCryptographicHash::Sha256);
    return QStringLiteral("SCRAM-SHA-256$%1:%2$%3:%4")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(storedKey.toBase64()),
             QString::fromLatin1(serverKey.toBase64()));
}

} // namespace db
