#pragma once
// The clients' search text (platform/db/SearchText.h) over Emp_jbzl: every column a client
// search reads, kept in Emp_search. The pricing screen's picker and the client list narrow the
// clients with it and still test their own LIKE.

#include "platform/db/SearchText.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

namespace clientsearch {

// Emp_jbzl's search text: the client's key Empid, ordered by Empcjsj.
const db::SearchTextDef& definition();

// Adds the search text, its triggers and its indexes where they are missing, and fills it.
// Runs on a database at the current schema version (schema::kCurrentSchemaVersion); leaves the
// version alone.
void ensure(const QSqlDatabase& db);
// For a bulk load of clients: drops the search text's indexes, so that ensure() builds them
// once afterwards.
void dropIndexes(const QSqlDatabase& db);

// How a keyword narrows the clients (db::searchNarrowing).
db::SearchNarrowing narrowing(const QSqlDatabase& db, const QString& keyword, int rowsWanted);
// "Emp_search s CROSS JOIN Emp_jbzl e WHERE e.Empid=s.Empid AND ..." (db::searchTextFrom); s
// has Empid, Empcjsj and sstext. A statement ordered by the client should order by s.Empid.
QString from(const QSqlDatabase& db, const QString& keyword, db::SearchNarrowing n, QVariantMap* params);
// The columns' own test over e, rechecked on the clients the search text found.
QString recheck(const QString& columnsTest);

} // namespace clientsearch
