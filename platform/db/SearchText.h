#pragma once
// The clients' search text: one lower-cased text per client (every column a client search
// reads, joined), kept in Emp_search by triggers, with an index of its three-character pieces
// (FTS5 trigram on the embedded engine, pg_trgm on the server) and one of its single characters
// and pairs of characters for the keywords of one or two characters (a contentless FTS5 table of
// the pairs on the embedded engine, a GIN index of the pairs' array on the server). Searches
// narrow the clients with it and still test their own LIKE, so they find the same rows as
// without it.

#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

namespace db {

// Adds the search text, its triggers and its indexes where they are missing, and fills it.
// Runs on a database at the current schema version; leaves the version alone.
void ensureClientSearch(const QSqlDatabase& db);
// For a bulk load of clients: drops the search text's indexes (the text itself stays kept), so
// that ensureClientSearch builds them once afterwards.
void dropClientSearchIndexes(const QSqlDatabase& db);

// How a keyword narrows the clients.
enum class SearchNarrowing {
    None,        // search the columns of Emp_jbzl alone
    Candidates,  // the index gives few clients: the statement reads those and puts them in order
    Walk,        // many clients may match, or no index answers: the statement reads the search
                 // text in its own order until it has its rows
};
// A statement in some order that stops after `rowsWanted` rows reads about rowsWanted x clients
// / matches texts when it walks; the candidates cost their number. So the index's candidates
// are counted (up to a cap) and taken while there are at most kCandidatesPerRow x rowsWanted.
inline constexpr int kCandidatesPerRow = 15;
SearchNarrowing clientNarrowing(const QSqlDatabase& db, const QString& keyword, int rowsWanted);

// For Candidates and Walk: "<the search text as s> CROSS JOIN Emp_jbzl e WHERE e.Empid=s.Empid
// AND <the keyword may be in s's text>", its values added to params; s has Empid, Empcjsj and
// sstext. The search text comes first: on
// the embedded engine CROSS JOIN keeps that order. A statement ordered by the client should
// order by s.Empid: both engines then walk the search text's own key.
QString clientSearchFrom(const QSqlDatabase& db, const QString& keyword, SearchNarrowing narrowing, QVariantMap* params);
// The columns' own test (over e) in the form that the server tests on the clients the search
// text found rather than on every client: it names both tables, so it cannot be tested first.
QString clientRecheck(const QString& columnsTest);

} // namespace db
