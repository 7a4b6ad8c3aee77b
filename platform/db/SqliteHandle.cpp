/*
 * Reads the raw SQLite handle out of Qt's driver handle, giving null when there is no driver or it
 * reports another type.
 */
#include "platform/db/SqliteHandle.h"

#include <QSqlDriver>
#include <QVariant>

namespace db {

sqlite3* sqliteHandle(const QSqlDatabase& con)
{
    const QVariant v = con.driver() ? con.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.data());
}

} // namespace db
