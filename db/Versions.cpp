#include "db/Versions.h"

#include "db/ClientSearch.h"
#include "platform/db/Dialect.h"
#include "platform/db/SoleWriter.h"
#include "platform/db/Sql.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>

namespace schema {

namespace {

// The server's routines of the frequent saves (db/server_routines.sql), made or replaced: not a
// version of their own, so a database at the current version gets the program's routines
// whether it was just made or updated. Each routine is one statement of the file; the one of its
// name from before goes first, so that a routine whose arguments or result changed replaces it
// instead of standing beside it as a second form.
void installServerRoutines(const QSqlDatabase& db)
{
    if (!db::dialectFor(db).runsSavesAsRoutines())
        return;
    QFile f(QStringLiteral(":/db/server_routines.sql"));
    if (!f.open(QIODevice::ReadOnly))
        throw db::DbError(QStringLiteral("missing schema file server_routines.sql"), QSqlError(), false, false);
    static const QRegularExpression start(QStringLiteral("^(?=CREATE OR REPLACE FUNCTION)"),
                                          QRegularExpression::MultilineOption);
    static const QRegularExpression name(QStringLiteral("^CREATE OR REPLACE FUNCTION ([A-Za-z0-9_]+)\\("));
    db::Transaction t(db);
    for (QString routine : QString::fromUtf8(f.readAll()).split(start)) {
        routine = routine.trimmed();
        if (!routine.startsWith(QLatin1String("CREATE")))
            continue;
        // The body ends at its last "$$"; the comments after it belong to the next routine.
        routine.truncate(routine.lastIndexOf(QLatin1String("$$")) + 2);
        const QRegularExpressionMatch m = name.match(routine);
        if (!m.hasMatch())
            throw db::DbError(QStringLiteral("server_routines.sql: a routine without its name"), QSqlError(), false, false);
        db::exec(db, QStringLiteral("DROP FUNCTION IF EXISTS %1").arg(m.captured(1)));
        db::exec(db, routine);
    }
    t.commit();
}

} // namespace

QString storedSchemaVersion(const QSqlDatabase& db)
{
    return db::scalar(db, QStringLiteral("SELECT ver1 FROM ver")).toString();
}

void createSchema(const QSqlDatabase& db)
{
    db::applySchemaFiles(db, {QStringLiteral(":/db/schema/core.sql"), QStringLiteral(":/db/schema/clients.sql"),
                              QStringLiteral(":/db/schema/frontdesk.sql"), QStringLiteral(":/db/schema/storeroom.sql"),
                              QStringLiteral(":/db/seed.sql"), QStringLiteral(":/db/seed_frontdesk.sql")});
}

QList<db::SchemaStep> schemaSteps(const QSqlDatabase& db)
{
    const QString dt = db::dialectFor(db).dateTimeType();
    auto addColumns = [](const QString& table, const QStringList& columns) {
        // One column per statement: neither engine takes a list after ADD.
        QStringList out;
        for (const QString& c : columns)
            out << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, c);
        return out;
    };
    auto toothTable = [](const QString& table, const QString& p) {
        return QStringLiteral("CREATE TABLE %1(%2_Blid VARCHAR(50),%2_NR VARCHAR(255),%2_LT VARCHAR(50),"
                              "%2_LB VARCHAR(50),%2_RT VARCHAR(50),%2_RB VARCHAR(50),%2_Row INTEGER)")
            .arg(table, p);
    };

    db::SchemaStep s1{QStringLiteral("1.0"), QStringLiteral("1.1"), QStringLiteral("向v1.1升级时失败！"), {}};
    s1.statements = addColumns(QStringLiteral("Emp_jbzl"),
                               {QStringLiteral("Empxzb VARCHAR(255)"), QStringLiteral("Empxyb VARCHAR(255)"),
                                QStringLiteral("EmpCRB VARCHAR(255)"), QStringLiteral("Empczbz VARCHAR(255)"),
                                QStringLiteral("Empgms VARCHAR(255)"), QStringLiteral("Empczsj ") + dt,
                                QStringLiteral("EmpDoc VARCHAR(20)"), QStringLiteral("EmpAsPl BOOLEAN"),
                                QStringLiteral("EmpTNB BOOLEAN"), QStringLiteral("EmpHY BOOLEAN"),
                                QStringLiteral("EmpGXY VARCHAR(30)"), QStringLiteral("EmpKQFY VARCHAR(50)"),
                                QStringLiteral("EmpQtbz VARCHAR(255)")});
    s1.statements << QStringLiteral("UPDATE ver SET ver1='1.1'");

    db::SchemaStep s2{QStringLiteral("1.1"), QStringLiteral("1.2"), QStringLiteral("向v1.2升级时失败！"), {}};
    s2.statements << toothTable(QStringLiteral("EMPBLJC"), QStringLiteral("JC"))
                  << toothTable(QStringLiteral("EMPBLXG"), QStringLiteral("XG"))
                  << toothTable(QStringLiteral("EMPBLZD"), QStringLiteral("ZD"))
                  << toothTable(QStringLiteral("EMPBLZL"), QStringLiteral("ZL"))
                  << toothTable(QStringLiteral("EMPBLZLJH"), QStringLiteral("ZLJH"))
                  << QStringLiteral("UPDATE ver SET ver1='1.2'");

    db::SchemaStep s3{QStringLiteral("1.2"), QStringLiteral("1.3"), QStringLiteral("向v1.3升级时失败！"), {}};
    s3.statements = addColumns(QStringLiteral("Emp_jbzl"),
                               {QStringLiteral("Emp_Sun BOOLEAN DEFAULT FALSE"), QStringLiteral("Emp_Birth VARCHAR(20)"),
                                QStringLiteral("Emp_old VARCHAR(20)")});
    s3.statements << QStringLiteral("UPDATE Emp_jbzl SET Emp_Birth='*'") << QStringLiteral("UPDATE ver SET ver1='1.3'");
    return {s1, s2, s3};
}

QStringList knownSchemaVersions()
{
    QStringList out;
    for (const db::SchemaStep& s : schemaSteps(QSqlDatabase()))
        out << s.from;
    return out << QLatin1String(kCurrentSchemaVersion);
}

QList<QPair<QString, QList<QPair<QString, QString>>>> unversionedColumns()
{
    // The charge item of a stay fee standard, as the boarding standards have theirs: the stay's
    // charge line bills under that item and its category.
    return {{QStringLiteral("Xt_zybz"),
             {{QStringLiteral("bzGlbm"), QStringLiteral("VARCHAR(50)")},
              {QStringLiteral("bzGlmc"), QStringLiteral("VARCHAR(200)")}}}};
}

void buildSchemaAt(const QSqlDatabase& db, const QString& version)
{
    if (!knownSchemaVersions().contains(version))
        throw db::DbError(QStringLiteral("unknown schema version %1").arg(version), QSqlError(), false, false);
    createSchema(db);
    QList<db::SchemaStep> steps;
    for (const db::SchemaStep& s : schemaSteps(db)) {
        if (s.from == version)
            break;
        steps << s;
    }
    const db::UpgradeResult r = db::applySchemaSteps(db, steps, {version, &storedSchemaVersion});
    if (!r.ok)
        throw db::DbError(r.message + QLatin1Char(' ') + r.detail, QSqlError(), false, false);
    for (const auto& [table, columns] : unversionedColumns())
        db::addMissingColumns(db, table, columns);
}

db::UpgradeResult upgradeSchema(const QSqlDatabase& db)
{
    db::UpgradeResult result = db::applySchemaSteps(db, schemaSteps(db), {QLatin1String(kCurrentSchemaVersion), &storedSchemaVersion});
    if (!result.ok)
        return result;
    // Not a version of its own: the clients' search text is added to any database at the
    // current version that lacks it, whether just made or updated.
    try {
        clientsearch::ensure(db);
    } catch (const db::DbError& e) {
        qWarning() << "client search text not added, searches read every client:" << e.message();
    }
    // Indexes the delivered schema gained later, made where missing.
    try {
        db::exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS ix_kcmx_bh_kc ON kcmx(bh, kc)"));
    } catch (const db::DbError& e) {
        qWarning() << "stock index not added, the current stock list reads the batches:" << e.message();
    }
    try {
        for (const auto& [table, columns] : unversionedColumns())
            db::addMissingColumns(db, table, columns);
    } catch (const db::DbError& e) {
        result.ok = false;
        result.message = QStringLiteral("升级失败！");
        result.detail = e.message();
    }
    try {
        installServerRoutines(db);
        // While a restore runs, it alone writes (db::SoleWriter).
        db::installWriteGuards(db);
    } catch (const db::DbError& e) {
        result.ok = false;
        result.message = QStringLiteral("升级失败！");
        result.detail = e.message();
    }
    return result;
}

bool buildSchema(const QSqlDatabase& db, QString* error)
{
    try {
        createSchema(db);
        const db::UpgradeResult r = upgradeSchema(db);
        if (!r.ok && error)
            *error = r.message + QLatin1Char(' ') + r.detail;
        return r.ok;
    } catch (const db::DbError& e) {
        if (error)
            *error = e.message();
        return false;
    }
}

bool createDatabase(const db::ConnParams& p, QString* error)
{
    return db::createDatabase(p, &buildSchema, error);
}

} // namespace schema
