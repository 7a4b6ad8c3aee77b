#include "core/DbFailure.h"

#include "platform/db/Failure.h"
#include "platform/db/Sql.h"
#include "platform/ui/Dialogs.h"

#include <QDebug>
#include <QSqlQueryModel>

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

bool done(const char* context, const QString& text, const QSqlDatabase& con, const std::function<void()>& work,
          QString* failure)
{
    try {
        work();
    } catch (const db::DbError& e) {
        if (e.isConnectionLost())
            throw;
        const QString shown = message(context, text, con, e);
        if (failure)
            *failure = shown;
        return false;
    }
    return true;
}

bool doneOrShown(const char* context, const QString& text, const QSqlDatabase& con, const std::function<void()>& work)
{
    QString failure;
    if (done(context, text, con, work, &failure))
        return true;
    ui::ShowInfo(failure);
    return false;
}

bool readShown(const char* context, const QSqlDatabase& con, QSqlQueryModel* shown, const std::function<void()>& read)
{
    if (doneOrShown(context, kQueryFailed, con, read))
        return true;
    if (shown)
        shown->clear();
    return false;
}

} // namespace dbfailure
