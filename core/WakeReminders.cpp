#include "core/WakeReminders.h"

#include "platform/db/Sql.h"

#include <QTime>

namespace wake {
namespace {

QDateTime toSecond(const QDateTime& t)
{
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()));
}

} // namespace

QList<Reminder> due(const QSqlDatabase& con, int kind)
{
    QList<Reminder> out;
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
    if (note.trimmed().isEmpty() || ids.isEmpty())
        return 0;
    int n = 0;
    db::Transaction t(con);
    for (int id : ids) {
        db::Sql q(con, QStringLiteral("UPDATE EMP_Wake SET Wakezt=:aa, Wakejssj=:ab, wakemr=:note, wakezs=:czy"
                                      " WHERE Wakeid=:id"));
        q.bind(QStringLiteral(":aa"), false)
            .bind(QStringLiteral(":ab"), toSecond(at))
            .bind(QStringLiteral(":note"), note.trimmed())
            .bind(QStringLiteral(":czy"), operatorCode)
            .bind(QStringLiteral(":id"), id)
            .exec();
        n += q.rowsAffected();
    }
    t.commit();
    return n;
}

bool postpone(const QSqlDatabase& con, int id, const QDateTime& at, const QString& operatorCode)
{
    db::Sql q(con, QStringLiteral("UPDATE EMP_Wake SET Wakesj=:ab, wakemr=:note, wakezs=:czy WHERE Wakeid=:id"));
    q.bind(QStringLiteral(":ab"), toSecond(at))
        .bind(QStringLiteral(":note"), kPostponedNote)
        .bind(QStringLiteral(":czy"), operatorCode)
        .bind(QStringLiteral(":id"), id)
        .exec();
    return q.rowsAffected() == 1;
}

} // namespace wake
