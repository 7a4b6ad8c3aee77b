#pragma once
// Many rows into one table with few statements: "INSERT ... VALUES (...),(...)" a bounded number
// of rows at a time, every value bound. Imports use it; a save of a few rows does not need it.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace db {

// Inserts `rows` (each holding one value per column, in the columns' order) into `table`.
// Throws DbError on the first statement the database refuses; the caller's transaction decides
// what stays.
void insertRows(const QSqlDatabase& con, const QString& table, const QStringList& columns,
                const QList<QVariantList>& rows);

// The values of `column` in `table` that are among `values`, read a bounded number at a time.
QStringList existingValues(const QSqlDatabase& con, const QString& table, const QString& column,
                           const QStringList& values);

} // namespace db
