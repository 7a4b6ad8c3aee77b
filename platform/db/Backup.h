#pragma once
// Backups of the program's database in the engine's own form: a copy of the embedded database
// file, or a pg_dump archive of the server's database.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QDeadlineTimer;
class QSqlError;

namespace db {

// Writes a consistent backup of the connected database to `file`; false when it fails (the
// reason goes to the log on standard error). The server's archive leaves out the rows of
// `derivedTables` (tables the program fills from others and makes again after a restore; their
// definitions stay in the archive); the embedded engine's copy of the file holds everything.
bool backupDatabase(const QSqlDatabase& con, const QString& file, const QStringList& derivedTables = {});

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
    TooBig,        // a value longer than the connection lets SQLite load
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

// A restore on the server runs in transactions of its own session (RestoreSession.h); these run
// inside them (the embedded engine builds a new file instead and needs none of them).
// Takes every table of the program's schema (db::kProgramSchema) at once, in tries of `tryMs`
// (shorter than the server's deadlock check, so that a desk crossed is left to finish) until
// `waitMs` have passed;
// then throws the lock timeout (55P03). The rest of the transaction waits up to `waitMs` for a
// lock and is not ended as idle while the restore reads its file.
void lockAllTables(const QSqlDatabase& con, int waitMs, int tryMs);
// Drops every table, view, sequence and routine of the program's schema that no extension
// owns: the schema is then built again by the program.
void clearSchema(const QSqlDatabase& con);
// Sets each identity column's counter after the highest value its table holds (the embedded
// engine's AUTOINCREMENT keeps after inserted values by itself).
void continueIdentities(const QSqlDatabase& con);

// The server restore builds the restored database beside the live one, in a schema of its own
// ("quvela_restore_" and 24 hex digits), and holds the desks' reads only while it swaps it in.
// Inside the caller's transaction: makes that schema and the only one that unqualified names
// reach (the server's catalog aside) until the transaction ends, so that nothing the program
// builds finds or touches a live object; answers its name, or an empty name when the login may
// not create schemas in the database.
QString beginSideSchema(const QSqlDatabase& con);
// Inside the transaction that holds every table (lockAllTables) and has cleared the live schema
// (clearSchema): moves every table (its indexes, triggers and identity sequences with it),
// sequence, view, routine and extension of `side` into the program's schema, then drops the
// empty `side`; anything left in it fails the swap.
void swapInSideSchema(const QSqlDatabase& con, const QString& side);
// Drops the schema `side` with all it holds; with no name, every schema a restore left (one
// killed between its build and its swap) that this login may drop. Outside a transaction.
void dropSideSchemas(const QSqlDatabase& con, const QString& side = QString());

} // namespace db
