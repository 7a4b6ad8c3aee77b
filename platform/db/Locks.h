#pragma once
// Row locks on the server engine: the clause that locks the rows a SELECT reads, and running a
// locking statement that the caller writes. The order in which saves take their locks is the
// clinic's (db/LockOrder.h).
//
// The embedded engine opens every save with the write lock held (BEGIN IMMEDIATE), so saves
// there run one after another and takes no row locks: its clauses are empty.

#include <QSqlDatabase>
#include <QString>

namespace db {

class Sql;

enum class RowLock {
    // Others may read and change the rows but not delete them or change their keys.
    KeyShare,
    // Every other locking reader and writer of the rows waits.
    Update,
};

// " FOR UPDATE" / " FOR KEY SHARE" where the engine locks rows read by a SELECT (server
// engine), else empty.
QString rowLockClause(const QSqlDatabase& con, RowLock lock);
// rowLockClause(con, RowLock::Update).
QString forUpdate(const QSqlDatabase& con);
// Whether the engine locks single rows (false: a save holds the whole database).
bool locksRows(const QSqlDatabase& con);

// Runs a locking SELECT the caller has bound and reads all its rows, so that every row it
// names is held until the caller's transaction ends.
void holdRows(Sql& q);

} // namespace db
