#pragma once
// The clinic's database: the delivered schema (version "1.0" with its seed rows, the files
// beside this one) and the steps that take any database to the current version.

#include "platform/db/Connection.h"
#include "platform/db/Schema.h"

#include <QSqlDatabase>
#include <QString>

namespace schema {

// The version every step leads to in the end.
inline constexpr const char* kCurrentSchemaVersion = "1.3";

// The version stored in table ver.
QString storedSchemaVersion(const QSqlDatabase& db);

// Creates every table of version "1.0" and inserts the seed rows, in one transaction.
// Throws DbError on failure (nothing remains).
void createSchema(const QSqlDatabase& db);

// The steps "1.0" -> "1.1" -> "1.2" -> "1.3" in the form this engine takes.
QList<db::SchemaStep> schemaSteps(const QSqlDatabase& db);

// Runs each step whose "from" equals the stored version exactly, each in its own transaction
// (db::applySchemaSteps), then adds to a database at the current version what it lacks
// without a version of its own (the clients' search text, the stay fee standard's charge item).
db::UpgradeResult upgradeSchema(const QSqlDatabase& db);

// The versions this program knows, oldest first: every step's "from" and the current one.
QStringList knownSchemaVersions();

// Columns that no version of their own brings (added to any database that lacks them): table,
// then (name, SQL type) of each.
QList<QPair<QString, QList<QPair<QString, QString>>>> unversionedColumns();

// Fills an empty database with the schema as it stands at `version` (one of
// knownSchemaVersions()): the delivered schema at "1.0", the steps up to that version, and the
// unversioned columns; no search text, no server routines. upgradeSchema() takes it on from
// there. Throws DbError on failure.
void buildSchemaAt(const QSqlDatabase& db, const QString& version);

// Fills an empty database: the delivered schema at "1.0", then the steps to the current
// version. False with the reason in *error when any of it fails.
bool buildSchema(const QSqlDatabase& db, QString* error = nullptr);

// Makes a new database (db::createDatabase) and builds the schema in it.
bool createDatabase(const db::ConnParams& p, QString* error = nullptr);

} // namespace schema
