#pragma once
// The only place that knows the SQL differences between the embedded engine (SQLite)
// and the server engine (PostgreSQL). Everything else writes portable SQL.

#include <QString>
#include <QVariant>

class QSqlDatabase;
class QSqlError;

namespace db {

enum class RowLock;

enum class Engine { Sqlite, Postgres };

// What a backup of the engine's database is, and so how it is checked and restored.
enum class BackupForm {
    DatabaseFile,  // a copy of the embedded database file, copied back page by page
    DumpArchive,   // a pg_dump archive, replayed into the server's database
};

class Dialect {
public:
    virtual ~Dialect() = default;
    virtual Engine engine() const = 0;
    // Expression for the server's local clock, to the second.
    virtual QString nowExpr() const = 0;
    // A case-insensitive LIKE test of a column (%1) against a pattern (%2), without its ESCAPE
    // clause; patterns use '\' as their escape character.
    virtual QString likeCi() const = 0;
    virtual QString dateTimeType() const = 0;
    virtual QString identityType() const = 0;
    // Opens a transaction that already holds the write lock where the engine needs it,
    // so that "read the maximum, insert the next" cannot interleave.
    virtual QString beginSql() const = 0;
    // SQL that creates a per-connection scratch table with the columns of `source`, no rows, unless
    // the connection has it already.
    virtual QString createTempLike(const QString& name, const QString& source) const = 0;
    // The value to bind for an exact decimal given as text ("12.50"): the server keeps decimal
    // text exact in its NUMERIC columns; the embedded engine stores them as numbers either way,
    // and a number compares correctly there.
    virtual QVariant exactDecimal(const QString& text) const = 0;
    virtual bool isUniqueViolation(const QSqlError& e) const = 0;
    virtual bool isConnectionLost(const QSqlError& e) const = 0;
    // SQL that creates a database (server engine only).
    virtual QString createDatabaseSql(const QString& name) const = 0;
    virtual BackupForm backupForm() const = 0;
    // The clause after a SELECT that locks the rows it reads (empty where the engine locks no rows).
    virtual QString rowLockClause(RowLock lock) const = 0;
    // Whether a table of that name exists on this connection.
    virtual QString tableExistsSql() const = 0;
    // What brings the planner's picture of a table up to date after a bulk write (empty: the
    // engine keeps none that matters). Outside a transaction it may also refresh what the
    // engine knows of the rows that every reader sees (the server's visibility map, without
    // which its index-only reads visit the table row by row).
    virtual QString refreshStatisticsSql(const QString& table, bool inTransaction) const = 0;
    // Whether the frequent saves run as one call of a routine stored in the database, each of
    // their statements otherwise being a trip over the network (the server engine); the
    // embedded engine runs the statements in-process.
    virtual bool runsSavesAsRoutines() const = 0;
    // " LEFT JOIN LATERAL (<select>) <alias> ON TRUE" where the engine joins a sub-select run for
    // each row (the server); empty where it has none (the embedded engine, which folds a
    // sub-select of the same table into the statement instead).
    virtual QString lateralJoin(const QString& select, const QString& alias) const = 0;
};

const Dialect& dialectFor(const QSqlDatabase& db);
const Dialect& dialectFor(Engine e);
// The one switch between the two forms of the frequent saves: on, the connection runs them
// statement by statement as on the embedded engine (runsSavesAsRoutines() false) although its
// engine keeps routines for them. The program never sets it; a test that runs both forms of a
// rule on one server and compares the rows they leave does.
void runSavesInProcess(const QSqlDatabase& db, bool on);
Engine engineOf(const QSqlDatabase& db);

// Identifiers built from data (scratch table names, column names given to helpers)
// are checked against [A-Za-z0-9_]+ before they reach SQL.
bool isSafeIdentifier(const QString& name);

// Escapes '%', '_' and '\' typed by an operator so that LIKE matches them literally.
QString escapeLike(const QString& text);
// "%" + escaped text + "%".
QString containsPattern(const QString& text);

} // namespace db
