#include "model/FailureShown.h"

#include "platform/db/Failure.h"
#include "platform/db/Sql.h"

#include <QDebug>

QString failureShown(const char* context, const QString& message, const QSqlDatabase& con, const db::DbError& e)
{
    qWarning().noquote() << context << "failed:" << e.message();
    return db::withReason(message, con, e);
}
