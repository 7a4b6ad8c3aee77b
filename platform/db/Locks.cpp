/*
 * Each clause comes from the connection's dialect, and locksRows takes an empty Update clause to
 * mean the engine locks no single rows.
 */
#include "platform/db/Locks.h"

#include "platform/db/Dialect.h"
#include "platform/db/Sql.h"

namespace db {

QString rowLockClause(const QSqlDatabase& con, RowLock lock) { return dialectFor(con).rowLockClause(lock); }

QString forUpdate(const QSqlDatabase& con) { return rowLockClause(con, RowLock::Update); }

bool locksRows(const QSqlDatabase& con) { return !forUpdate(con).isEmpty(); }

void holdRows(Sql& q)
{
    q.exec();
    // The loop reads to the end so that every row the SELECT names has been read, and so locked.
    while (q.next()) {
    }
}

} // namespace db
