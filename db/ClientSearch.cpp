/*
 * Gives the shared search-text helpers the description of the clients' search text and passes
 * calls on to them. The column lists of the client list's field groups and of the picker are
 * indexed by search number. The same lists feed one static SearchTextDef, built on first use,
 * which every forwarding function passes on. columnsMatch builds a plain LIKE test over the
 * client's own columns for a database without the search text.
 */
#include "db/ClientSearch.h"

#include "db/Versions.h"
#include "platform/db/Sql.h"

namespace clientsearch {

const QStringList& columnsOf(int search)
{
    // Indexes 0 to 4 are the field groups in the order of the group box, and index 5 is the
    // picker. The count must stay in step with kFieldGroups and kPicker, because definition reads
    // this list through them.
    static const QList<QStringList> searches{
        {QStringLiteral("Empcode"), QStringLiteral("Empname"), QStringLiteral("EmpSex"), QStringLiteral("Emppym")},
        {QStringLiteral("EmpPhone"), QStringLiteral("Emptel"), QStringLiteral("Empdz")},
        {QStringLiteral("Emply"), QStringLiteral("Empbz"), QStringLiteral("Empczbz"), QStringLiteral("EmpRemark")},
        {QStringLiteral("Empdoc"), QStringLiteral("Empgms")},
        {QStringLiteral("Empxzb"), QStringLiteral("Empxyb"), QStringLiteral("Empcrb"), QStringLiteral("Empqt")},
        // The picker.
        {QStringLiteral("Empid"), QStringLiteral("Empcode"), QStringLiteral("EmpCard"), QStringLiteral("Empname"),
         QStringLiteral("Emppym"), QStringLiteral("Emptel"), QStringLiteral("EmpPhone")},
    };
    static const QStringList none;
    // Any search number outside the list, including -1, gets a static empty list.
    return search >= 0 && search < searches.size() ? searches.at(search) : none;
}

QString columnsMatch(const QSqlDatabase& db, int search, const QString& keyword, QVariantMap* params)
{
    const QStringList& columns = columnsOf(search);
    QStringList ors;
    // Each column gets its own placeholder, :kw0, :kw1 and so on, and all of them carry the same
    // contains-pattern of the keyword. params must not be null.
    for (int i = 0; i < columns.size(); ++i) {
        const QString p = QStringLiteral(":kw%1").arg(i);
        ors << db::likeCi(db, QStringLiteral("e.") + columns.at(i), p, keyword);
        params->insert(p, db::containsPattern(keyword));
    }
    return QLatin1Char('(') + ors.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

const db::SearchTextDef& definition()
{
    // The lambda runs once, on the first call; every later call returns the same definition.
    static const db::SearchTextDef d = [] {
        // Every column that a client search reads.
        db::SearchTextDef def{
            QStringLiteral("Emp_jbzl"), QStringLiteral("Empid"), QStringLiteral("VARCHAR(20)"), QStringLiteral("Empcjsj"),
            {QStringLiteral("Empid"), QStringLiteral("EmpCard"), QStringLiteral("Empcode"), QStringLiteral("Empname"),
             QStringLiteral("Emppym"), QStringLiteral("EmpSex"), QStringLiteral("EmpPhone"), QStringLiteral("Emptel"),
             QStringLiteral("Empdz"), QStringLiteral("Emply"), QStringLiteral("Empbz"), QStringLiteral("Empczbz"),
             QStringLiteral("EmpRemark"), QStringLiteral("EmpDoc"), QStringLiteral("Empgms"), QStringLiteral("Empxzb"),
             QStringLiteral("Empxyb"), QStringLiteral("EmpCRB"), QStringLiteral("Empqt")},
            {},
            QStringLiteral("Emp"),
            {}};
        // Appends searches 0 through kPicker in order, so an index into def.searches is the same
        // search number columnsOf takes.
        for (int i = 0; i <= kPicker; ++i)
            def.searches << columnsOf(i);
        // The list counts what it finds: its field groups keep their characters.
        for (int i = 0; i < kFieldGroups; ++i)
            def.characterSearches << i;
        return def;
    }();
    return d;
}

void ensure(const QSqlDatabase& db)
{
    // Its columns are those of the current version: an older database gets it when updated.
    if (schema::storedSchemaVersion(db) != QLatin1String(schema::kCurrentSchemaVersion))
        return;
    db::ensureSearchText(db, definition());
}

void clearClients(const QSqlDatabase& db, const std::function<void()>& deleteEveryClient)
{
    // Without the current version there is no search text to make again: the triggers clear it.
    if (schema::storedSchemaVersion(db) != QLatin1String(schema::kCurrentSchemaVersion)) {
        deleteEveryClient();
        return;
    }
    db::clearWithSearchText(db, definition(), deleteEveryClient);
}

void dropIndexes(const QSqlDatabase& db) { db::dropSearchTextIndexes(db, definition()); }

db::SearchNarrowing narrowing(const QSqlDatabase& db, const QString& keyword, int rowsWanted, int countedUpTo, int search)
{
    return db::searchNarrowing(db, definition(), keyword, rowsWanted, countedUpTo, search);
}

QString from(const QSqlDatabase& db, const QString& keyword, int search, db::SearchNarrowing n, QVariantMap* params,
             bool withRow)
{
    return db::searchTextFrom(db, definition(), keyword, search, n, params, withRow);
}

} // namespace clientsearch
