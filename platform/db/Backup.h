#pragma once
// Backups of the program's database in the engine's own form: a copy of the embedded database
// file, or a pg_dump archive of the server's database.

#include <QSqlDatabase>
#include <QString>

class QDeadlineTimer;
class QSqlError;

namespace db {

// Writes a consistent backup of the connected database to `file`; false when it fails (the
// reason goes to the log on standard error).
bool backupDatabase(const QSqlDatabase& con, const QString& file);

// A connection under `name` to an embedded database file (":memory:" for one in memory), not
// yet opened; with readOnly nothing can write through it. Backups of the embedded engine and the
// checks made before a restore read such files.
QSqlDatabase addEmbeddedConnection(const QString& name, const QString& file, bool readOnly = false);

// Statements on an embedded connection are interrupted once `deadline` has passed (a file from
// outside may make any read endless); null ends the limit. False when the connection is not an
// open embedded one.
bool setReadDeadline(const QSqlDatabase& con, QDeadlineTimer* deadline);

// What a failed read of an embedded database file says about the file.
enum class FileReadFailure {
    TimedOut,      // interrupted at the read deadline
    NotADatabase,  // the file is no database at all
    Damaged,       // anything else: a database that cannot be read
};
FileReadFailure fileReadFailure(const QSqlError& e);

enum class FileCopy { Done, Busy, Failed };
// Copies the embedded database file `file` into the connected embedded database, page by page
// in one write transaction that holds the database's write lock from the first page to the
// last (the connection's busy timeout lets another program's save finish first). Every
// connection to the target reads the copied data from its next statement on. The caller ends
// its statements on `target` first. *detail gets the reason when it fails.
FileCopy copyDatabaseFile(const QSqlDatabase& target, const QString& file, QString* detail);

} // namespace db
