#pragma once
// A search text: lower-cased texts per row of a table, kept in a table of its own by triggers:
// one of every column the searches read, with an index of its three-character pieces (FTS5
// trigram on the embedded engine, pg_trgm on the server) and one of its single characters and
// pairs of characters for the keywords of one or two characters (a contentless FTS5 table of the
// pairs on the embedded engine, a GIN index of the pairs' array on the server); and one per
// search of exactly the columns that search reads. The index narrows the rows; the search's own
// text then decides, with the rows that the columns' own case-insensitive LIKE finds, without
// reading the rows themselves. For the searches that count what they find, every character of
// the search's text is kept too, a row per character and key, in the key's order: a keyword of
// one character then reads its rows, its count and a row's place off that alone, however many
// rows hold it.

#include <QSqlDatabase>
#include <QString>
#include <QList>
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
    // The searches, each the columns (of those above) that it reads: its text is kept in the
    // column ssg<i> of the search text. A change of a search's columns needs new names for
    // them, so that ensureSearchText makes the texts again.
    QList<QStringList> searches;
    // The stem of every name: the tables <stem>_search (the texts), <stem>_sstri (the pieces),
    // <stem>_sspair (the pairs), <stem>_ssnum (numbers); the triggers, indexes and routines
    // tr_/ix_<stem in lower case>_search... and <stem in lower case>_search_keep/_pairs.
    QString stem;
    // The searches (indexes into `searches`) whose characters are kept in <stem>_sschar. A
    // change of them needs that table made again (dropSearchTextIndexes, then ensureSearchText).
    QList<int> characterSearches;
};

// Adds the search text, its triggers and its indexes where they are missing, and fills it. A
// search text of other columns (from an earlier version) is made again.
void ensureSearchText(const QSqlDatabase& db, const SearchTextDef& def);
// The tables the search text keeps (its texts, pieces, pairs, numbers and characters): rows made
// from the searched table alone, which ensureSearchText makes again; backups leave them out.
QStringList searchTextTables(const SearchTextDef& def);
// For a bulk load: drops the search text's indexes (the text itself stays kept), so that
// ensureSearchText builds them once afterwards.
void dropSearchTextIndexes(const QSqlDatabase& db, const SearchTextDef& def);

// How a keyword narrows the rows.
enum class SearchNarrowing {
    None,        // search the table's columns alone (no search text, or a keyword that holds the
                 // character between a search's columns in its text)
    Candidates,  // the index gives few rows: the statement reads those and puts them in order
    Walk,        // many rows may match, or no index answers: the statement reads the search
                 // text in its own order until it has its rows
    Character,   // a keyword of one character in a search whose characters are kept: the
                 // statement reads that character's rows, in the key's order
};
// A statement in some order that stops after `rowsWanted` rows reads about rowsWanted x texts
// / matches texts when it walks; the candidates cost their number. So the index's candidates
// are counted (up to a cap) and taken while there are at most kCandidatesPerRow x rowsWanted,
// or while they are fewer than the walk would read (the square root of rowsWanted x texts).
// A search that also counts its rows up to `countedUpTo` walks on until it has counted that
// many, through every text when fewer match: it takes up to that many candidates too.
// `search` (one of def.searches, -1: not said) lets a keyword of one character take the
// search's kept characters (Character).
inline constexpr int kCandidatesPerRow = 15;
SearchNarrowing searchNarrowing(const QSqlDatabase& db, const SearchTextDef& def, const QString& keyword, int rowsWanted,
                                int countedUpTo = 0, int search = -1);

// For Candidates (as searchNarrowing answered, which found the keyword's index there) and Walk:
// "<the search text as s> CROSS JOIN <table> e WHERE e.<key>=s.<key> AND <the search's text
// holds the keyword>" (without `withRow`: "<the search text as s> WHERE <...>"), its values added
// to params; s has the key and the order column (for Character, the kept characters as s: the
// key alone). It finds exactly the rows whose columns of the
// search `search` hold the keyword as the engine's case-insensitive LIKE finds them. The search
// text comes first: on the embedded engine CROSS JOIN keeps that order. A statement ordered by
// the row should order by s.<key>: both engines then walk the search text's own key.
QString searchTextFrom(const QSqlDatabase& db, const SearchTextDef& def, const QString& keyword, int search,
                       SearchNarrowing narrowing, QVariantMap* params, bool withRow = true);

} // namespace db
