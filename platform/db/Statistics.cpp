/*
 * Refreshes planner statistics one table at a time: each name is checked, the dialect builds the
 * statement (empty means nothing to run), and any failure is only logged, except a lost
 * connection, which goes up.
 */
#include "platform/db/Statistics.h"

#include "platform/db/Sql.h"

#include <QDebug>

namespace db {

void refreshStatistics(const QSqlDatabase& db, const QStringList& tables)
{
    const Dialect& d = dialectFor(db);
    // Worked out once for all tables, so the dialect can build its statement knowing whether a
    // guard is open.
    const bool inTransaction = transactionDepth(db) > 0;
    for (const QString& table : tables) {
        if (!isSafeIdentifier(table)) {
            qWarning() << "statistics: not a table name:" << table;
            continue;
        }
        const QString sql = d.refreshStatisticsSql(table, inTransaction);
        if (sql.isEmpty())
            continue;
        try {
            exec(db, sql);
        } catch (const DbError& e) {
            if (e.isConnectionLost())
                throw;
            qWarning() << "statistics of" << table << "not refreshed:" << e.message();
        }
    }
}

} // namespace db
