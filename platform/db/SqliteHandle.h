#pragma once
// The SQLite handle under an embedded connection, for what Qt's driver does not offer.

#include <QSqlDatabase>

struct sqlite3;

namespace db {

// Null when `con` is no open embedded connection.
sqlite3* sqliteHandle(const QSqlDatabase& con);

} // namespace db
