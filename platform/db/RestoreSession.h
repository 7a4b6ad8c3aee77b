#pragma once
// The server restore's own session: a connection of its own, opened by openDatabase on the
// settings of the program's connection (server, login, database), so that nothing of the
// restore (its transactions, the schema it builds in) is seen by, or waits on, the program's
// connection and the windows that use it.

#include <QSqlDatabase>
#include <QString>

namespace db {

// How long the restore's session may stay inside a transaction without a statement before the
// server ends it. Between two statements the restore reads one bounded batch from its work file
// and lets the progress dialog paint: far less than this on any machine, where a desk's save is
// held to kIdleInTransactionMs; a restore that hangs still loses its session and what it holds.
constexpr int kRestoreIdleInTransactionMs = 120000;

class RestoreSession {
public:
    // Opens the session like `program` (a server connection); isOpen() false, with error(), when
    // it cannot.
    explicit RestoreSession(const QSqlDatabase& program);
    ~RestoreSession();
    RestoreSession(const RestoreSession&) = delete;
    RestoreSession& operator=(const RestoreSession&) = delete;

    bool isOpen() const { return m_con.isOpen(); }
    const QSqlDatabase& con() const { return m_con; }
    const QString& error() const { return m_error; }

private:
    QString m_name;
    QSqlDatabase m_con;
    QString m_error;
};

} // namespace db
