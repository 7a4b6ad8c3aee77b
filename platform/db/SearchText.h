#pragma once
// A search text: one lower-cased text per row of a table (the columns a search reads, joined),
// kept in a table of its own by triggers, with an index of its three-character pieces (FTS5
// trigram on the embedded engine, pg_trgm on the server) and one of its single characters and
// pairs of characters for the keywords of one or two characters (a contentless FTS5 table of the
// pairs on the embedded engine, a GIN index of the pairs' array on the server). Searches narrow
// the rows with it and still test their own LIKE, so they find the same rows as without it.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace db {

// What a search text covers. Every name is checked against [A-Za-z0-9_]+.
struct SearchTextDef {
    QString table;        // the searched table
    QString key;          // its key, kept beside the text
    QString keyType;      // the key's SQL type
    QString order;        // a date and time column the lists are ordered by, kept beside the text
    QStringList columns;  // the columns whose text is searched
    // The stem of every name: the tables <stem>_search (the texts), <stem>_sstri (the pieces),
    // <stem>_sspair (the pairs), <stem>_ssnum (numbers); the triggers, indexes and routines
    // tr_/ix_<stem in lower case>_search... and <stem in lower case>_search_keep/_pairs.
    QString stem;
};

// Adds the search text, its triggers and its indexes where they are missing, and fills it.
void ensureSearchText(const QSqlDatabase& db, const SearchTextDef& def);
// For a bulk load: drops the search text's indexes (the text itself stays kept), so that
// ensureSearchText builds them once afterwards.
void dropSearchTextIndexes(const QSqlDatabase& db, const SearchTextDef& def);

// How a keyword narrows the rows.
enum class SearchNarrowing {
    None,        // search the table's columns alone
    Candidates,  // the index gives few rows: the statement reads those and puts them in order
    Walk,        // many rows may match, or no index answers: the statement reads the search
                 // text in its own order until it has its rows
};
// A statement in some order that stops after `rowsWanted` rows reads about rowsWanted x rows
// / matches texts when it walks; the candidates cost their number. So the index's candidates
// are counted (up to a cap) and taken while there are at most kCandidatesPerRow x rowsWanted.
inline constexpr int kCandidatesPerRow = 15;
SearchNarrowing searchNarrowing(const QSqlDatabase& db, const SearchTextDef& def, const QString& keyword, int rowsWanted);

// For Candidates and Walk: "<the search text as s> CROSS JOIN <table> e WHERE e.<key>=s.<key>
// AND <the keyword may be in s's text>", its values added to params; s has the key, the order
// column and sstext. The search text comes first: on the embedded engine CROSS JOIN keeps that
// order. A statement ordered by the row should order by s.<key>: both engines then walk the
// search text's own key.
QString searchTextFrom(const QSqlDatabase& db, const SearchTextDef& def, const QString& keyword,
                       SearchNarrowing narrowing, QVariantMap* params);
// The columns' own test (over e) in the form that the server tests on the rows the search text
// found rather than on every row: it names both tables, so it cannot be tested first.
QString searchTextRecheck(const SearchTextDef& def, const QString& columnsTest);

} // namespace db
