#pragma once
// Schema machinery: the statements of a schema file in the engine's form, and a database taken
// from version to version by ordered steps, each in its own transaction. What the clinic's
// database holds and its steps are in db/Versions.h.

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace db {

// The statements of one schema file, with the engine's types filled in.
QStringList schemaStatements(const QSqlDatabase& db, const QString& resource);

// Runs the statements of these files (a file that is not there is passed over) in one
// transaction. Throws DbError on failure (nothing remains).
void applySchemaFiles(const QSqlDatabase& db, const QStringList& resources);

// A database's versions: the one every step leads to in the end, and how the stored one is read.
struct SchemaVersions {
    QString current;
    QString (*stored)(const QSqlDatabase& db) = nullptr;
};

struct SchemaStep {
    QString from;
    QString to;
    QString failureMessage; // shown when the step fails and is rolled back
    QStringList statements;
};

struct UpgradeResult {
    bool ok = true;
    int failedStep = 0;   // 1..n when a step failed
    bool unknownVersion = false;   // the stored version is none this program knows: nothing was run
    QString message;      // the step's failure message (with the database's reason appended in `detail`)
    QString detail;
};
// Runs each step whose "from" equals the stored version exactly, each in its own transaction.
// A failing step is rolled back and the later steps are not tried. A stored version that is
// neither a step's "from" nor the current one (a newer program's, or text such as "1.0 ") is
// reported and nothing is run.
UpgradeResult applySchemaSteps(const QSqlDatabase& db, const QList<SchemaStep>& steps, const SchemaVersions& versions);

// Whether a version text "major.minor" is newer than `current` (false when either is no such text).
bool isNewerVersion(const QString& stored, const QString& current);

// Adds the columns (name, SQL type) a table lacks, each in its own transaction. Names and types
// are checked all the same; throws DbError on failure.
void addMissingColumns(const QSqlDatabase& db, const QString& table, const QList<QPair<QString, QString>>& columns);

} // namespace db
