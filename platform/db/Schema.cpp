#include "platform/db/Schema.h"

#include "platform/db/SearchText.h"
#include "platform/db/Sql.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QPair>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace db {

static const char* const kSchemaFiles[] = {
    ":/db/schema/core.sql", ":/db/schema/clients.sql", ":/db/schema/frontdesk.sql",
    ":/db/schema/storeroom.sql", ":/db/seed.sql", ":/db/seed_frontdesk.sql",
};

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
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

void createSchema(const QSqlDatabase& db)
{
    Transaction t(db);
    for (const char* file : kSchemaFiles) {
        if (!QFile::exists(QString::fromLatin1(file)))
            continue;
        for (const QString& s : schemaStatements(db, QString::fromLatin1(file)))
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

bool isNewerVersion(const QString& stored)
{
    int major = 0, minor = 0, curMajor = 0, curMinor = 0;
    if (!versionNumbers(stored, &major, &minor)
        || !versionNumbers(QLatin1String(kCurrentSchemaVersion), &curMajor, &curMinor))
        return false;
    return major > curMajor || (major == curMajor && minor > curMinor);
}

} // namespace

QString storedSchemaVersion(const QSqlDatabase& db)
{
    return scalar(db, QStringLiteral("SELECT ver1 FROM ver")).toString();
}

QList<SchemaStep> schemaSteps(const QSqlDatabase& db)
{
    const QString dt = dialectFor(db).dateTimeType();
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

    SchemaStep s1{QStringLiteral("1.0"), QStringLiteral("1.1"), QStringLiteral("向v1.1升级时失败！"), {}};
    s1.statements = addColumns(QStringLiteral("Emp_jbzl"),
                               {QStringLiteral("Empxzb VARCHAR(255)"), QStringLiteral("Empxyb VARCHAR(255)"),
                                QStringLiteral("EmpCRB VARCHAR(255)"), QStringLiteral("Empczbz VARCHAR(255)"),
                                QStringLiteral("Empgms VARCHAR(255)"), QStringLiteral("Empczsj ") + dt,
                                QStringLiteral("EmpDoc VARCHAR(20)"), QStringLiteral("EmpAsPl BOOLEAN"),
                                QStringLiteral("EmpTNB BOOLEAN"), QStringLiteral("EmpHY BOOLEAN"),
                                QStringLiteral("EmpGXY VARCHAR(30)"), QStringLiteral("EmpKQFY VARCHAR(50)"),
                                QStringLiteral("EmpQtbz VARCHAR(255)")});
    s1.statements << QStringLiteral("UPDATE ver SET ver1='1.1'");

    SchemaStep s2{QStringLiteral("1.1"), QStringLiteral("1.2"), QStringLiteral("向v1.2升级时失败！"), {}};
    s2.statements << toothTable(QStringLiteral("EMPBLJC"), QStringLiteral("JC"))
                  << toothTable(QStringLiteral("EMPBLXG"), QStringLiteral("XG"))
                  << toothTable(QStringLiteral("EMPBLZD"), QStringLiteral("ZD"))
                  << toothTable(QStringLiteral("EMPBLZL"), QStringLiteral("ZL"))
                  << toothTable(QStringLiteral("EMPBLZLJH"), QStringLiteral("ZLJH"))
                  << QStringLiteral("UPDATE ver SET ver1='1.2'");

    SchemaStep s3{QStringLiteral("1.2"), QStringLiteral("1.3"), QStringLiteral("向v1.3升级时失败！"), {}};
    s3.statements = addColumns(QStringLiteral("Emp_jbzl"),
                               {QStringLiteral("Emp_Sun BOOLEAN DEFAULT FALSE"), QStringLiteral("Emp_Birth VARCHAR(20)"),
                                QStringLiteral("Emp_old VARCHAR(20)")});
    s3.statements << QStringLiteral("UPDATE Emp_jbzl SET Emp_Birth='*'") << QStringLiteral("UPDATE ver SET ver1='1.3'");
    return {s1, s2, s3};
}

// Adds the columns a table lacks (names and types are this program's own, checked all the same).
static void addMissingColumns(const QSqlDatabase& db, const QString& table, const QList<QPair<QString, QString>>& columns)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    static const QRegularExpression type(QStringLiteral("^[A-Z]+(\\([0-9]+(,[0-9]+)?\\))?$"));
    // A statement of its own, not a kept one: the columns are read again after they change.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(table)))
        throw DbError(probe.lastError().text(), probe.lastError(), false, false);
    const QSqlRecord have = probe.record();
    probe.finish();
    for (const auto& [column, sqlType] : columns) {
        if (have.indexOf(column) >= 0)
            continue;
        if (!name.match(table).hasMatch() || !name.match(column).hasMatch() || !type.match(sqlType).hasMatch())
            throw DbError(QStringLiteral("bad column definition %1.%2").arg(table, column), QSqlError(), false, false);
        Transaction t(db);
        exec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, sqlType));
        t.commit();
    }
}

UpgradeResult upgradeSchema(const QSqlDatabase& db)
{
    UpgradeResult result;
    const QList<SchemaStep> steps = schemaSteps(db);
    // A version no step starts from and not the current one: a newer program's database or a
    // damaged row. It is reported as it stands and nothing runs. (A version that cannot be read
    // at all fails the first step, with that step's message.)
    QString stored;
    bool readable = true;
    try {
        stored = storedSchemaVersion(db);
    } catch (const DbError&) {
        readable = false;
    }
    bool known = !readable || stored == QLatin1String(kCurrentSchemaVersion);
    for (const SchemaStep& step : steps)
        known = known || stored == step.from;
    if (!known) {
        result.ok = false;
        result.unknownVersion = true;
        result.message = isNewerVersion(stored)
            ? QStringLiteral("数据库版本%1高于本程序的版本%2,未做任何升级！").arg(stored, QLatin1String(kCurrentSchemaVersion))
            : QStringLiteral("数据库版本“%1”无法识别,未做任何升级！").arg(stored);
        return result;
    }
    for (int i = 0; i < steps.size(); ++i) {
        const SchemaStep& step = steps[i];
        try {
            Transaction t(db);
            // Compared exactly, without trimming: "1.0 " matches no step.
            if (storedSchemaVersion(db) == step.from) {
                for (const QString& s : step.statements)
                    exec(db, s);
            }
            t.commit();
        } catch (const DbError& e) {
            result.ok = false;
            result.failedStep = i + 1;
            result.message = step.failureMessage;
            result.detail = e.message();
            return result;
        }
    }
    // Not a version of its own: the clients' search text is added to any database at the
    // current version that lacks it, whether just made or updated.
    try {
        ensureClientSearch(db);
    } catch (const DbError& e) {
        qWarning() << "client search text not added, searches read every client:" << e.message();
    }
    // Indexes the delivered schema gained later, made where missing.
    try {
        exec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS ix_kcmx_bh_kc ON kcmx(bh, kc)"));
    } catch (const DbError& e) {
        qWarning() << "stock index not added, the current stock list reads the batches:" << e.message();
    }
    // The charge item of a stay fee standard, as the boarding standards have theirs: the stay's
    // charge line bills under that item and its category.
    try {
        addMissingColumns(db, QStringLiteral("Xt_zybz"),
                          {{QStringLiteral("bzGlbm"), QStringLiteral("VARCHAR(50)")},
                           {QStringLiteral("bzGlmc"), QStringLiteral("VARCHAR(200)")}});
    } catch (const DbError& e) {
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
        const UpgradeResult r = upgradeSchema(db);
        if (!r.ok && error)
            *error = r.message + QLatin1Char(' ') + r.detail;
        return r.ok;
    } catch (const DbError& e) {
        if (error)
            *error = e.message();
        return false;
    }
}

} // namespace db
