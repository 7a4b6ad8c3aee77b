#pragma once
// Backups of the program's database in the engine's own form: a copy of the embedded database
// file, or a pg_dump archive of the server's database.

#include <QSqlDatabase>
#include <QString>

namespace db {

// Writes a consistent backup of the connected database to `file`; false when it fails (the
// reason goes to the log on standard error).
bool backupDatabase(const QSqlDatabase& con, const QString& file);

// A connection under `name` to an embedded database file (":memory:" for one in memory), not
// yet opened; with readOnly nothing can write through it. Backups of the embedded engine and the
// checks made before a restore read such files.
QSqlDatabase addEmbeddedConnection(const QString& name, const QString& file, bool readOnly = false);

} // namespace db
