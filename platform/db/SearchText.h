#pragma once
// The clients' search text: one lower-cased text per client (every column a client search
// reads, joined), kept in Emp_search by triggers, with an index of its three-character pieces
// (FTS5 trigram on the embedded engine, pg_trgm on the server). Searches narrow the clients
// with it and still test their own LIKE, so they find the same rows as without it.

#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

namespace db {

// Adds the search text, its triggers and its indexes where they are missing, and fills it.
// Runs on a database at the current schema version; leaves the version alone.
void ensureClientSearch(const QSqlDatabase& db);

// How a keyword can narrow the clients.
enum class SearchNarrowing {
    None,     // search the columns of Emp_jbzl alone
    Pieces,   // 3 characters or more: the index of pieces answers
    Scan,     // 1-2 characters: the search text is read, without an index
};
SearchNarrowing clientNarrowing(const QSqlDatabase& db, const QString& keyword);

// For Pieces and Scan: "Emp_search s CROSS JOIN Emp_jbzl e WHERE e.Empid=s.Empid AND <the
// keyword may be in s's text>", its values added to params. The search text comes first: on
// the embedded engine CROSS JOIN keeps that order.
QString clientSearchFrom(const QSqlDatabase& db, const QString& keyword, SearchNarrowing narrowing, QVariantMap* params);
// The columns' own test (over e) in the form that the server tests on the clients the search
// text found rather than on every client: it names both tables, so it cannot be tested first.
QString clientRecheck(const QString& columnsTest);

} // namespace db
