#pragma once
// Whether a failed statement means the database is gone (the global handler then ends the
// program) rather than a refused row. The embedded engine's driver reports every failed step,
// a refused unique key among them, as a connection error, so there only a closed connection
// counts as lost.

#include "platform/db/Sql.h"

#include <QSqlDatabase>

namespace storelook {

inline bool isLostConnection(const QSqlDatabase& con, const db::DbError& e)
{
    if (!con.isOpen())
        return true;
    if (db::engineOf(con) == db::Engine::Sqlite)
        return false;
    return e.isConnectionLost() && !e.isUniqueViolation();
}

} // namespace storelook
