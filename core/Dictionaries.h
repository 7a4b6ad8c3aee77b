#pragma once
// Dictionaries: short pick lists of texts (units, specifications, client sources, diseases,
// education levels, income and expense item names) in table Info_ZD, one row per entry,
// grouped by a kind code. Other records store the entry's text, not its id, so renaming or
// deleting an entry changes no stored record. Every function works on the connection it is
// given and never opens a window; database errors reach the caller as db::DbError.

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace dict {

struct Kind {
    QString Code;     // ZD_Kind
    QString Caption;  // what the list holds
};
// The kinds the windows keep: JLDW, GG, KHLY, QSXZB, QSXYB, QSCRB, YGZLXL, FYXM, SRXM.
const QList<Kind>& kinds();
bool isKind(const QString& code);

struct Entry {
    qlonglong Code = 0;  // ZD_Code
    QString Name;        // ZD_name
};
// The entries of a kind in the order they were added.
QList<Entry> entries(const QSqlDatabase& con, const QString& kind);
// Just the texts, for a caller's combo or check list.
QStringList names(const QSqlDatabase& con, const QString& kind);

enum class Result { Done, EmptyName, Exists, UnknownKind, NotFound };

// A new entry with the trimmed text; a text the kind already holds is refused.
Result add(const QSqlDatabase& con, const QString& kind, const QString& name);
// A new text for an entry of the kind; refused like an addition, and when another entry
// of the kind already holds the text.
Result rename(const QSqlDatabase& con, const QString& kind, qlonglong code, const QString& name);
// Deletes an entry of the kind (no use of its text is looked for).
Result remove(const QSqlDatabase& con, const QString& kind, qlonglong code);

} // namespace dict
