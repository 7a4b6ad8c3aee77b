#include "core/DbFailure.h"

#include "platform/db/Failure.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QDebug>

namespace dbfailure {

QString message(const char* context, const QString& message, const QSqlDatabase& con, const db::DbError& e)
{
    log(context, e);
    return db::withReason(message, con, e);
}

void show(const char* context, const QString& text, const QSqlDatabase& con, const db::DbError& e)
{
    ui::ShowInfo(message(context, text, con, e));
}

void log(const char* context, const db::DbError& e)
{
    qWarning().noquote() << context << "failed:" << e.message();
}

} // namespace dbfailure
