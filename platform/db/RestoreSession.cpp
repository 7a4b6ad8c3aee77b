/*
 * Opens a connection under a unique name, using the host, port, login and database of the
 * program's connection. It then limits how long that connection may idle inside a transaction. If
 * that setting fails, the connection is dropped and the error is kept.
 */
#include "platform/db/RestoreSession.h"

#include "platform/db/Connection.h"
#include "platform/db/Sql.h"

#include <QUuid>

namespace db {

RestoreSession::RestoreSession(const QSqlDatabase& program)
    : m_name(QStringLiteral("restore_") + QUuid::createUuid().toString(QUuid::Id128))
{
    ConnParams p;
    p.server = program.hostName();
    // Host "db" with port 5432 becomes "db,5432"; a port of zero or less leaves the host alone.
    if (program.port() > 0)
        p.server += QLatin1Char(',') + QString::number(program.port());
    p.user = program.userName();
    p.password = program.password();
    p.database = program.databaseName();
    m_con = openDatabase(p, m_name, &m_error);
    if (!m_con.isOpen())
        return;
    try {
        exec(m_con, QStringLiteral("SET idle_in_transaction_session_timeout = %1").arg(kRestoreIdleInTransactionMs));
    } catch (const DbError& e) {
        m_error = e.message();
        m_con = QSqlDatabase();
        closeDatabase(m_name);
    }
}

RestoreSession::~RestoreSession()
{
    // The member's handle is released before the named connection is closed.
    m_con = QSqlDatabase();
    closeDatabase(m_name);
}

} // namespace db
