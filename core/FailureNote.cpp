/*
 * Sends the driver's error text to the Qt warning log under a context tag, and builds the
 * operator's message through db::withReason.
 */
#include "core/FailureNote.h"

#include "platform/db/Failure.h"
#include "platform/db/Sql.h"

#include <QtGlobal>

void logDbFailure(const char* context, const db::DbError& e)
{
    qWarning("%s: %s", context, qPrintable(e.message()));
}

QString dbFailureText(const char* context, const QString& message, const QSqlDatabase& con, const db::DbError& e)
{
    logDbFailure(context, e);
    return db::withReason(message, con, e);
}
