/*
 * Prepares sql, binds each params entry by its name, and runs the query. It then moves the query
 * into model and fetches until canFetchMore is false, so rowCount covers every row. A failed
 * prepare is marked as a lost connection only when con is closed; a failed exec is judged by the
 * connection's dialect.
 */
#include "clients/QueryModel.h"

#include "platform/db/Sql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>

namespace querymodel {

void fill(const QSqlDatabase& con, QSqlQueryModel* model, const QString& sql, const QVariantMap& params)
{
    QSqlQuery q(con);
    if (!q.prepare(sql))
        throw db::DbError(q.lastError().text(), q.lastError(), false, !con.isOpen());
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bindValue(it.key(), it.value());
    if (!q.exec())
        throw db::DbError(q.lastError().text(), q.lastError(), false,
                          db::dialectFor(con).isConnectionLost(q.lastError()));
    model->setQuery(std::move(q));
    while (model->canFetchMore())
        model->fetchMore();
}

} // namespace querymodel
