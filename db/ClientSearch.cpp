#include "db/ClientSearch.h"

#include "db/Versions.h"

namespace clientsearch {

const db::SearchTextDef& definition()
{
    // Every column that a client search reads: the pricing screen's picker and the client list's
    // field groups.
    static const db::SearchTextDef d{
        QStringLiteral("Emp_jbzl"), QStringLiteral("Empid"), QStringLiteral("VARCHAR(20)"), QStringLiteral("Empcjsj"),
        {QStringLiteral("Empid"), QStringLiteral("EmpCard"), QStringLiteral("Empcode"), QStringLiteral("Empname"),
         QStringLiteral("Emppym"), QStringLiteral("EmpSex"), QStringLiteral("EmpPhone"), QStringLiteral("Emptel"),
         QStringLiteral("Empdz"), QStringLiteral("Emply"), QStringLiteral("Empbz"), QStringLiteral("Empczbz"),
         QStringLiteral("EmpRemark"), QStringLiteral("EmpDoc"), QStringLiteral("Empgms"), QStringLiteral("Empxzb"),
         QStringLiteral("Empxyb"), QStringLiteral("EmpCRB"), QStringLiteral("Empqt")},
        QStringLiteral("Emp")};
    return d;
}

void ensure(const QSqlDatabase& db)
{
    // Its columns are those of the current version: an older database gets it when updated.
    if (schema::storedSchemaVersion(db) != QLatin1String(schema::kCurrentSchemaVersion))
        return;
    db::ensureSearchText(db, definition());
}

void dropIndexes(const QSqlDatabase& db) { db::dropSearchTextIndexes(db, definition()); }

db::SearchNarrowing narrowing(const QSqlDatabase& db, const QString& keyword, int rowsWanted)
{
    return db::searchNarrowing(db, definition(), keyword, rowsWanted);
}

QString from(const QSqlDatabase& db, const QString& keyword, db::SearchNarrowing n, QVariantMap* params)
{
    return db::searchTextFrom(db, definition(), keyword, n, params);
}

QString recheck(const QString& columnsTest) { return db::searchTextRecheck(definition(), columnsTest); }

} // namespace clientsearch
