/*
 * Lists, ends and postpones rows of EMP_Wake. due picks the active rows of one kind whose time is
 * not after the server's current time, using the expression from the connection's dialect. end and
 * postpone update rows by Wakeid inside a transaction and write one log entry for each row they
 * change. Every time they store is first cut to whole seconds.
 */
#include "core/WakeReminders.h"

#include "core/Services.h"
#include "platform/db/Sql.h"

#include <QTime>

namespace wake {
namespace {

QDateTime toSecond(const QDateTime& t)
{
    // Keeps the date and the hour, minute and second and drops the milliseconds, so 10:15:30.750
    // becomes 10:15:30.
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()));
}

} // namespace

QList<Reminder> due(const QSqlDatabase& con, int kind)
{
    QList<Reminder> out;
    // The server's clock is put into the statement text rather than bound, so the comparison uses
    // the database's time, not this computer's. Rows with equal Wakesj come in Wakeid order.
    db::Sql q(con, QStringLiteral("SELECT Wakeid, Wakemc, WakeRemark, Wakesj, Wakekhid FROM EMP_Wake"
                                  " WHERE Wakezt=:aa AND Wakelb=:ab AND Wakesj<=%1 ORDER BY Wakesj, Wakeid")
                       .arg(db::dialectFor(con).nowExpr()));
    q.bind(QStringLiteral(":aa"), true).bind(QStringLiteral(":ab"), kind).exec();
    while (q.next()) {
        Reminder r;
        r.id = q.toInt(QStringLiteral("Wakeid"));
        r.petName = q.trimmed(QStringLiteral("Wakemc"));
        r.text = q.trimmed(QStringLiteral("WakeRemark"));
        r.due = q.dateTime(QStringLiteral("Wakesj"));
        r.clientId = q.trimmed(QStringLiteral("Wakekhid"));
        out.append(r);
    }
    return out;
}

int end(const QSqlDatabase& con, const QList<int>& ids, const QString& note, const QString& operatorCode,
        const QDateTime& at)
{
    // A blank note or an empty id list returns 0 before any transaction opens.
    if (note.trimmed().isEmpty() || ids.isEmpty())
        return 0;
    int n = 0;
    db::Transaction t(con);
    for (int id : ids) {
        // wakezs keeps the vaccination or grooming job the reminder belongs to; who ended it
        // goes to the operation log.
        db::Sql q(con, QStringLiteral("UPDATE EMP_Wake SET Wakezt=:aa, Wakejssj=:ab, wakemr=:note WHERE Wakeid=:id"));
        q.bind(QStringLiteral(":aa"), false)
            .bind(QStringLiteral(":ab"), toSecond(at))
            .bind(QStringLiteral(":note"), note.trimmed())
            .bind(QStringLiteral(":id"), id)
            .exec();
        // An id that matches no row adds nothing and writes no log entry. A repeated id updates
        // its row again and is counted and logged again.
        if (q.rowsAffected() > 0)
            WriteLog(con, operatorCode, QStringLiteral("结束提醒[%1]：%2").arg(id).arg(note.trimmed()), LogKind::Reminder);
        n += q.rowsAffected();
    }
    t.commit();
    return n;
}

bool postpone(const QSqlDatabase& con, int id, const QDateTime& at, const QString& operatorCode)
{
    db::Transaction t(con);
    db::Sql q(con, QStringLiteral("UPDATE EMP_Wake SET Wakesj=:ab, wakemr=:note WHERE Wakeid=:id"));
    q.bind(QStringLiteral(":ab"), toSecond(at)).bind(QStringLiteral(":note"), kPostponedNote).bind(QStringLiteral(":id"), id).exec();
    // Returns before the commit when the id matches no row or more than one row.
    if (q.rowsAffected() != 1)
        return false;
    WriteLog(con, operatorCode,
             QStringLiteral("%1[%2]：%3").arg(kPostponedNote).arg(id).arg(toSecond(at).toString(QLatin1String(db::kDateTimeFormat))),
             LogKind::Reminder);
    t.commit();
    return true;
}

} // namespace wake
