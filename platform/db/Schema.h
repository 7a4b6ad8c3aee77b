#pragma once
// The delivered database (version "1.0" with its seed rows) and the schema steps that take
// any database to the current version.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace db {

inline constexpr const char* kCurrentSchemaVersion = "1.3";

// Creates every table of version "1.0" and inserts the seed rows, in one transaction.
// Throws DbError on failure (nothing remains).
void createSchema(const QSqlDatabase& db);

// The statements of one file of the delivered schema, with the engine's types filled in.
QStringList schemaStatements(const QSqlDatabase& db, const QString& resource);

// The version stored in table ver.
QString storedSchemaVersion(const QSqlDatabase& db);

struct SchemaStep {
    QString from;
    QString to;
    QString failureMessage; // shown when the step fails and is rolled back
    QStringList statements;
};
// The steps "1.0" -> "1.1" -> "1.2" -> "1.3" in the form this engine takes.
QList<SchemaStep> schemaSteps(const QSqlDatabase& db);

struct UpgradeResult {
    bool ok = true;
    int failedStep = 0;   // 1..3 when a step failed
    bool unknownVersion = false;   // the stored version is none this program knows: nothing was run
    QString message;      // the step's failure message (with the database's reason appended in `detail`)
    QString detail;
};
// Runs each step whose "from" equals the stored version exactly, each in its own transaction.
// A failing step is rolled back and the later steps are not tried. A stored version that is
// neither a step's "from" nor the current one (a newer program's, or text such as "1.0 ") is
// reported and nothing is run.
UpgradeResult upgradeSchema(const QSqlDatabase& db);

// Fills an empty database: the delivered schema at "1.0", then the steps to the current
// version. False with the reason in *error when any of it fails.
bool buildSchema(const QSqlDatabase& db, QString* error = nullptr);

} // namespace db
