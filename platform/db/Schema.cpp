/*
 * Splits schema files into statements, with the engine's DATETIME and identity types filled in,
 * and runs them. It also moves a stored version through ordered steps. applySchemaSteps first
 * makes sure the stored version is one it knows, then reads it again inside each step's
 * transaction. addMissingColumns reads a table's present columns before altering it.
 */
#include "platform/db/Schema.h"

#include "platform/db/Dialect.h"
#include "platform/db/Sql.h"

#include <QFile>
#include <QRegularExpression>
#include <QPair>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace db {

QStringList schemaStatements(const QSqlDatabase& db, const QString& resource)
{
    QFile f(resource);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("missing schema file %1").arg(resource), QSqlError(), false, false);
    const Dialect& d = dialectFor(db);
    QString text = QString::fromUtf8(f.readAll());
    text.replace(QLatin1String("{DATETIME}"), d.dateTimeType());
    text.replace(QLatin1String("{IDENTITY}"), d.identityType());
    QStringList out;
    QString current;
    // A statement ends at a line whose trimmed text ends in ';', which is removed. A ';' inside a
    // line does not split, and only whole lines starting with "--" are skipped as comments.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1String("--")) || t.isEmpty())
            continue;
        current += line + QLatin1Char('\n');
        if (t.endsWith(QLatin1Char(';'))) {
            current = current.trimmed();
            current.chop(1);
            out << current;
            current.clear();
        }
    }
    // Text after the last ';' still becomes a final statement.
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

void applySchemaFiles(const QSqlDatabase& db, const QStringList& resources)
{
    // All files share one transaction: an exec that throws leaves before the commit.
    Transaction t(db);
    for (const QString& file : resources) {
        // A missing file is passed over, but a file that exists and cannot be opened throws in
        // schemaStatements.
        if (!QFile::exists(file))
            continue;
        for (const QString& s : schemaStatements(db, file))
            exec(db, s);
    }
    t.commit();
}

namespace {

// "major.minor" as two numbers, compared exactly as stored (no blanks); false when it is not one.
bool versionNumbers(const QString& text, int* major, int* minor)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,4})\\.(\\d{1,4})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    *major = m.captured(1).toInt();
    *minor = m.captured(2).toInt();
    return true;
}

} // namespace

bool isNewerVersion(const QString& stored, const QString& current)
{
    int major = 0, minor = 0, curMajor = 0, curMinor = 0;
    if (!versionNumbers(stored, &major, &minor)
        || !versionNumbers(current, &curMajor, &curMinor))
        return false;
    // Compared as numbers: "1.10" against "1.9" gives minor 10 > 9, so it is newer. "01.2" against
    // "1.2" is neither newer nor older.
    return major > curMajor || (major == curMajor && minor > curMinor);
}

void addMissingColumns(const QSqlDatabase& db, const QString& table, const QList<QPair<QString, QString>>& columns)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // The type must be in upper case with optional numbers in brackets: "NUMERIC(18,2)" passes and
    // "varchar(20)" does not. Both patterns guard text pasted into the ALTER.
    static const QRegularExpression type(QStringLiteral("^[A-Z]+(\\([0-9]+(,[0-9]+)?\\))?$"));
    // A statement of its own, not a kept one: the columns are read again after they change.
    QSqlQuery probe(db);
    // WHERE 1=0 returns the column list without reading any row.
    if (!probe.exec(QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(table)))
        throw DbError(probe.lastError().text(), probe.lastError(), false, false);
    const QSqlRecord have = probe.record();
    // The probe is finished before any ALTER runs on the same connection.
    probe.finish();
    for (const auto& [column, sqlType] : columns) {
        // A column already there is skipped before any check, so only missing ones are validated.
        if (have.indexOf(column) >= 0)
            continue;
        if (!name.match(table).hasMatch() || !name.match(column).hasMatch() || !type.match(sqlType).hasMatch())
            throw DbError(QStringLiteral("bad column definition %1.%2").arg(table, column), QSqlError(), false, false);
        Transaction t(db);
        exec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, sqlType));
        t.commit();
    }
}

UpgradeResult applySchemaSteps(const QSqlDatabase& db, const QList<SchemaStep>& steps, const SchemaVersions& versions)
{
    UpgradeResult result;
    // A version no step starts from and not the current one: a newer program's database or a
    // damaged row. It is reported as it stands and nothing runs. (A version that cannot be read
    // at all fails the first step, with that step's message.)
    QString stored;
    bool readable = true;
    try {
        stored = versions.stored(db);
    } catch (const DbError&) {
        readable = false;
    }
    // An unreadable version counts as known, so that the first step's own read fails and reports
    // it.
    bool known = !readable || stored == versions.current;
    for (const SchemaStep& step : steps)
        known = known || stored == step.from;
    if (!known) {
        result.ok = false;
        result.unknownVersion = true;
        result.message = isNewerVersion(stored, versions.current)
            ? QStringLiteral("数据库版本%1高于本程序的版本%2,未做任何升级！").arg(stored, versions.current)
            : QStringLiteral("数据库版本“%1”无法识别,未做任何升级！").arg(stored);
        return result;
    }
    for (int i = 0; i < steps.size(); ++i) {
        const SchemaStep& step = steps[i];
        try {
            Transaction t(db);
            // Compared exactly, without trimming: "1.0 " matches no step.
            if (versions.stored(db) == step.from) {
                for (const QString& s : step.statements)
                    exec(db, s);
            }
            t.commit();
        } catch (const DbError& e) {
            result.ok = false;
            // Numbered from one, matching UpgradeResult's range.
            result.failedStep = i + 1;
            result.message = step.failureMessage;
            result.detail = e.message();
            return result;
        }
    }
    // ok stays true when no step matched, as when the stored version is already current.
    return result;
}

} // namespace db
