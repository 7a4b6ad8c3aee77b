#pragma once
// Setting up the clinic's database on a PostgreSQL server through an administrator's login (one
// that may create databases and logins): the programs' own login, and the database that login
// owns. The administrator's connection does nothing else and its login is never kept.

#include "platform/db/Connection.h"

#include <QString>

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
    // A login that is a superuser or may create logins is too powerful for the programs.
    LoginState loginState(const QString& login) const;
    bool databaseExists(const QString& database) const;
    // A login without superuser, CREATEDB and CREATEROLE; only a salted verifier of the
    // password reaches the server, never the text.
    void createLogin(const QString& login, const QString& password) const;
    void createDatabase(const QString& database, const QString& owner) const;
    // Undoing a set-up that failed half-way.
    void dropDatabase(const QString& database) const;
    void dropLogin(const QString& login) const;

    // The SCRAM-SHA-256 verifier of a password, as the server keeps it.
    static QString scramVerifier(const QString& password);

private:
    QString m_conn;
    QString m_error;
};

} // namespace db
