/*
 * Turns a database refusal into what the operator sees: failureShown logs the driver's text and
 * returns the message with its reason, doneOrShown runs a step and shows that text when it throws,
 * and readShown also empties the grid.
 */
#include "model/FailureShown.h"

#include "platform/db/Failure.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QDebug>
#include <QSqlQueryModel>

QString failureShown(const char* context, const QString& message, const QSqlDatabase& con, const db::DbError& e)
{
    qWarning().noquote() << context << "failed:" << e.message();
    return db::withReason(message, con, e);
}

bool doneOrShown(const char* context, const QString& message, const QSqlDatabase& con,
                 const std::function<void()>& work)
{
    try {
        work();
    } catch (const db::DbError& e) {
        if (e.isConnectionLost())
            throw;
        ui::ShowInfo(failureShown(context, message, con, e));
        return false;
    }
    return true;
}

bool readShown(const char* context, const QSqlDatabase& con, QSqlQueryModel* shown, const std::function<void()>& read)
{
    if (doneOrShown(context, QStringLiteral("查询失败！"), con, read))
        return true;
    // A null model is allowed; then only the message is shown.
    if (shown)
        shown->clear();
    return false;
}
