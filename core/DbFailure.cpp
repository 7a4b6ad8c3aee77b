/*
 * Turns a thrown Refusal or a database error from a step's work into a returned Refusal, logging
 * the driver's text. A lost connection is rethrown instead. All the runners except rowAccepted go
 * through caught, each with its own failure wording; rowAccepted handles its own errors and uses a
 * transaction for one row.
 */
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

void log(const char* context, const db::DbError& e)
{
    qWarning().noquote() << context << "failed:" << e.message();
}

namespace {

// The one catch of the program's rules and windows: a refusal as it is, a refused database step
// as `failure` words it, a lost connection on up.
template <class Failure>
std::optional<Refusal> caught(const std::function<void()>& work, const Failure& failure)
{
    try {
        work();
    } catch (const Refusal& r) {
        return r;
    } catch (const db::DbError& e) {
        // A lost connection is rethrown before any message is built, so it is neither logged nor
        // turned into a refusal.
        if (e.isConnectionLost())
            throw;
        Refusal refused(failure(e));
        // Set after construction because the constructor takes only the message; it marks the text
        // as a database failure rather than a rule's own refusal.
        refused.byDatabase = true;
        return refused;
    }
    return std::nullopt;
}

} // namespace

std::optional<Refusal> attempt(const char* context, const QString& failed, const QSqlDatabase& con,
                               const std::function<void()>& work)
{
    return caught(work, [&](const db::DbError& e) { return message(context, failed, con, e); });
}

std::optional<Refusal> transact(const char* context, const QString& failed, const QSqlDatabase& con,
                                const std::function<void()>& work)
{
    return attempt(context, failed, con, [&] { db::transact(con, work); });
}

std::optional<Refusal> transactStatement(const char* context, const QString& failed, const QSqlDatabase& con,
                                         const std::function<void()>& work)
{
    return attempt(context, failed, con, [&] { db::transactStatement(con, work); });
}

bool rowAccepted(const QSqlDatabase& con, const std::function<void()>& work,
                 const std::function<bool(const db::DbError&)>& passUp)
{
    db::Transaction row(con);
    try {
        work();
        row.commit();
        return true;
    } catch (const db::DbError& e) {
        // Only an error of kind Other that passUp does not claim is kept as this row's own fault;
        // every other error is rethrown without the explicit rollback.
        if (e.isConnectionLost() || db::failureKind(con, e.sqlError()) != db::FailureKind::Other || (passUp && passUp(e)))
            throw;
        row.rollback();
        return false;
    }
}

bool done(const char* context, const QString& text, const QSqlDatabase& con, const std::function<void()>& work,
          QString* failure)
{
    const std::optional<Refusal> refused = attempt(context, text, con, work);
    // *failure is written only on refusal, so it keeps the caller's value when the work went
    // through.
    if (refused && failure)
        *failure = refused->message;
    return !refused;
}

bool done(const char* context, const std::function<void()>& work)
{
    // The failure text is empty because this overload shows nothing; only whether a refusal came
    // back decides the result.
    return !caught(work, [&](const db::DbError& e) {
        log(context, e);
        return QString();
    });
}

bool doneOrShown(const char* context, const QString& text, const QSqlDatabase& con, const std::function<void()>& work)
{
    QString failure;
    if (done(context, text, con, work, &failure))
        return true;
    ui::ShowInfo(failure);
    return false;
}

bool printedOrShown(const char* context, const QSqlDatabase& con, const std::function<bool()>& print)
{
    bool printed = false;
    const std::optional<Refusal> refused = caught([&] { printed = print(); }, [&](const db::DbError& e) {
        return message(context, QStringLiteral("打印失败：%1").arg(e.message()), con, e);
    });
    if (refused)
        ui::ShowInfo(refused->message);
    // printed stays false when print throws, so a Refusal from print also gives false.
    return printed && !refused;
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
