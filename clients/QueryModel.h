#pragma once
// Fills a grid's model from one bound query, every row fetched, so that row counts and lookups
// see the whole result.

#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

class QSqlQueryModel;

namespace querymodel {

// Runs sql with params bound by name and hands the rows to model; throws db::DbError when the
// query fails (marked as a lost connection when it is one).
void fill(const QSqlDatabase& con, QSqlQueryModel* model, const QString& sql, const QVariantMap& params);

} // namespace querymodel
