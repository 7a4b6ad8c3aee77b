#pragma once
// Opening the program's database: the embedded file when the server is ".", a PostgreSQL
// server otherwise ("host" or "host,port").

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace db {

// How long a statement waits for a lock another connection holds before it fails as busy
// (both engines).
constexpr int kLockWaitMs = 3000;
// A server session that stays this long inside a transaction without a statement is ended by
// the server and its locks are released.
constexpr int kIdleInTransactionMs = 10000;
// The server schema that holds the program's tables: every session of the program names it as
// its only one from connection start, so no schema of another login (one named like the
// program's login, say) is ever read or written.
inline constexpr const char* kProgramSchema = "public";

struct ConnParams {
    QString server = QStringLiteral(".");
    QString user = QStringLiteral("sa");
    QString password;
    QString database = QStringLiteral("Quvela");
    // Folder of the embedded database file, with a trailing separator.
    QString appDir;

    bool isEmbedded() const { return server.trimmed() == QLatin1String(".") || server.trimmed().isEmpty(); }
    QString embeddedFile() const { return appDir + database.trimmed() + QStringLiteral(".db"); }
    QString host() const;
    int port() const;
};

// Opens a connection under `name` (replacing one of that name). A missing embedded file is a
// failure, never a fresh empty database; the embedded file is always in appDir, and a database
// name that holds a path is refused with the reason. A file that cannot be written, or a
// folder that cannot take its side files, is named in the reason. On failure returns an invalid/closed database and
// fills *error.
QSqlDatabase openDatabase(const ConnParams& p, const QString& name, QString* error = nullptr);
void closeDatabase(const QString& name);

// Whether `path` names (by its file, whatever the name or link) an embedded database file this
// process has open, or one of its side files (-wal, -shm, -journal). Only SQLite may open
// those: locks on a file belong to the process, and closing any other descriptor of the file
// drops SQLite's locks on it.
bool isOpenDatabaseFile(const QString& path);
// Whether the folder holds (directly) an embedded database file this process has open.
bool holdsOpenDatabase(const QString& folder);

// Fills a new, empty database with its tables and rows; false with the reason in *error.
using SchemaBuilder = std::function<bool(const QSqlDatabase&, QString*)>;

// Makes a new database and fills it with `build`: the embedded file, or a database on the
// server (created through its "postgres" database). Refuses when the embedded file already
// exists or its name holds a path; an embedded file that cannot be filled is removed again.
bool createDatabase(const ConnParams& p, const SchemaBuilder& build, QString* error = nullptr);

} // namespace db
