#pragma once
// Setting up the clinic's database on a PostgreSQL server through an administrator's login (one
// that may create databases and logins): the programs' own login, and the database that login
// owns. The administrator's connection does nothing else and its login is never kept.

#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>

namespace db {

class ServerSetup {
public:
    enum class LoginState { Absent, Usable, TooPowerful };

    // Connects as the administrator to the server's "postgres" database.
    explicit ServerSetup(const ConnParams& admin);
    ~ServerSetup();
    ServerSetup(const ServerSetup&) = delete;
    ServerSetup& operator=(const ServerSetup&) = delete;

    bool isOpen() const;
    const QString& error() const { return m_error; }

    // Names are checked against [A-Za-z0-9_]+ and quoted; a bad name throws DbError.
    // The programs need a login that can log in and own its database, nothing more: one that is
    // a superuser, may create databases or logins, replicate or bypass row security, or is a
    // member of any role at all (a member may act as that role: the server's own roles that
    // read its files or signal its sessions, another clinic's programs' login) or has any role
    // as its member (that role could act as the programs and read the clinic's data) is too
    // powerful; *excess then lists what it has and its members, each as "name(成员)".
    LoginState loginState(const QString& login, QStringList* excess = nullptr) const;
    // The login that owns the database; empty when there is no such database.
    QString databaseOwner(const QString& database) const;
    // A login with none of the rights above. libpq prepares the password as the server does
    // (SASLprep) and only its salted SCRAM-SHA-256 verifier reaches the server, never the text.
    void createLogin(const QString& login, const QString& password) const;
    // A database owned by `owner` that only its owner may connect to (see limitToOwner).
    void createDatabase(const QString& database, const QString& owner) const;
    // Takes CONNECT and TEMPORARY away from everyone but the owner: the login of another clinic
    // on the same server cannot open this clinic's database.
    void limitToOwner(const QString& database, const QString& owner) const;
    // Undoing a set-up that failed half-way.
    void dropDatabase(const QString& database) const;
    void dropLogin(const QString& login) const;

private:
    QString scramVerifier(const QString& login, const QString& password) const;

    QString m_conn;
    QString m_error;
};

} // namespace db
