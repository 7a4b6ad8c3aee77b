#pragma once
// The clients' search text (platform/db/SearchText.h) over Emp_jbzl: every column a client
// search reads, kept in Emp_search, with the text of each search's own columns. The client
// list's field groups and the pricing screen's picker narrow the clients with it.

#include "platform/db/SearchText.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace clientsearch {

// Emp_jbzl's search text: the client's key Empid, ordered by Empcjsj.
const db::SearchTextDef& definition();

// The searches: the client list's field groups (0 .. kFieldGroups-1, in the order of its group
// box) and the pricing screen's picker.
inline constexpr int kFieldGroups = 5;
inline constexpr int kPicker = kFieldGroups;
// The columns a search reads.
const QStringList& columnsOf(int search);
// The search over the client's own columns (e), for a database without the search text:
// "(<column> LIKE <the keyword anywhere, case-insensitive> OR ...)", its values added to params.
QString columnsMatch(const QSqlDatabase& db, int search, const QString& keyword, QVariantMap* params);

// Adds the search text, its triggers and its indexes where they are missing, and fills it.
// Runs on a database at the current schema version (schema::kCurrentSchemaVersion); leaves the
// version alone.
void ensure(const QSqlDatabase& db);
// For a bulk load of clients: drops the search text's indexes, so that ensure() builds them
// once afterwards.
void dropIndexes(const QSqlDatabase& db);

// Runs `deleteEveryClient` (the clearing of the client table) with the search text emptied at
// once rather than row by row (db::clearWithSearchText).
void clearClients(const QSqlDatabase& db, const std::function<void()>& deleteEveryClient);

// How a keyword narrows the clients (db::searchNarrowing): `search` one of the searches above
// (-1: not said); a field group's keyword of one character reads its kept characters.
db::SearchNarrowing narrowing(const QSqlDatabase& db, const QString& keyword, int rowsWanted, int countedUpTo = 0,
                              int search = -1);
// "Emp_search s CROSS JOIN Emp_jbzl e WHERE e.Empid=s.Empid AND ..." (without `withRow`:
// "Emp_search s WHERE ..."; db::searchTextFrom): the clients whose columns of the search hold
// the keyword. s has Empid and Empcjsj; a statement ordered by the client should order by s.Empid.
QString from(const QSqlDatabase& db, const QString& keyword, int search, db::SearchNarrowing n, QVariantMap* params,
             bool withRow = true);

} // namespace clientsearch
