/*
 * Books, ends, lists and searches appointments in CUs_Meet, and does the reminder date arithmetic.
 * Times are cut to whole seconds with toSecond before they are compared, stored or bound, so a
 * stored Metime matches a later lookup of the same time. book validates its input, then within one
 * dbfailure::transact round checks for a booking at the same second and inserts; refusals come
 * back as a Result naming the box to focus. loadList and searchClients build SQL text from
 * case-insensitive LIKE pieces and fill a QSqlQueryModel through db::fillModel.
 */
#include "clients/Appointments.h"

#include "core/DbFailure.h"
#include "platform/db/Sql.h"

#include <QSqlQuery>
#include <QSqlQueryModel>

#include <cmath>

namespace appointments {

namespace {

// ok stays false, so every Result built here is a refusal.
Result refuse(const QString& message, Focus focus)
{
    Result r;
    r.message = message;
    r.focus = focus;
    return r;
}

} // namespace

QString WeekdayName(const QDate& date)
{
    // Qt numbers Monday 1 through Sunday 7, so dayOfWeek() - 1 indexes this array from Monday at
    // 0.
    static const QString names[] = {QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
                                    QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六"),
                                    QStringLiteral("星期日")};
    // An invalid date has dayOfWeek 0, which would index before the array.
    if (!date.isValid())
        return QString();
    return names[date.dayOfWeek() - 1];
}

QDateTime toSecond(const QDateTime& dt)
{
    if (!dt.isValid())
        return dt;
    QDateTime out = dt;
    // setTime keeps the date and time spec and drops only the milliseconds.
    out.setTime(QTime(dt.time().hour(), dt.time().minute(), dt.time().second()));
    return out;
}

double leadDays(const QDateTime& appointment, const QDateTime& reminder)
{
    // Example: a reminder 36 hours before the appointment gives 129600 seconds / 86400 = 1.5 days.
    return double(toSecond(reminder).secsTo(toSecond(appointment))) / 86400.0;
}

QDateTime reminderTime(const QDateTime& appointment, double leadDays)
{
    // llround of NaN or infinity has no defined result, so such a lead counts as zero and the
    // reminder falls at the appointment time.
    if (!std::isfinite(leadDays))
        leadDays = 0;
    // Example: a lead of 0.5 days moves the reminder 43200 seconds earlier; fractions round to the
    // nearest second.
    return toSecond(appointment).addSecs(-std::llround(leadDays * 86400.0));
}

Result book(const QSqlDatabase& con, const Booking& b, const QDateTime& localNow, const QString& operatorCode)
{
    const QString client = b.clientId.trimmed();
    if (client.isEmpty())
        return refuse(QStringLiteral("请选择预约人！"), Focus::ClientSearch);
    const QString content = b.content.trimmed();
    if (content.isEmpty())
        return refuse(QStringLiteral("请填写预约内容！"), Focus::Content);
    const QDateTime at = toSecond(b.appointment);
    // Both sides are cut to seconds, so an appointment within the current second is refused as
    // well.
    if (!at.isValid() || toSecond(localNow) >= at)
        return refuse(QStringLiteral("预约时间不能小于现在时间！"), Focus::AppointmentTime);
    const QString taken = QStringLiteral("该人预约的信息已经存在！");
    // Another workstation booking the same client at the same second in between: the unique key
    // refuses the row and the second round finds the booking.
    const auto refused = dbfailure::transact("appointment save", QStringLiteral("添加预约失败！"), con, [&] {
        // Finding a row throws Refusal, which ends the round without inserting and comes back as
        // refused below.
        if (db::scalar(con, QStringLiteral("SELECT Meid FROM CUs_Meet WHERE Metime=:aa AND MeEmpid=:id"),
                       {{QStringLiteral(":aa"), db::toStorage(at)}, {QStringLiteral(":id"), client}})
                .isValid())
            throw dbfailure::Refusal{taken};
        // Every booking starts open (Mestate true), and Meweek is derived from the appointment's
        // own date.
        db::Sql(con, QStringLiteral("INSERT INTO CUs_Meet(Mecounet,Meweek,Mestate,Mesafe,MeDoc,Metime,MeCreated,MeEmpid,"
                                    "Mename,Mepym,Doccode,waketime,tjr) VALUES(:Mecounet,:Meweek,:Mestate,:Mesafe,:MeDoc,"
                                    ":Metime,:MeCreated,:MeEmpid,:Mename,:Mepym,:Doccode,:waketime,:tjr)"))
            .bind(QStringLiteral(":Mecounet"), content)
            .bind(QStringLiteral(":Meweek"), WeekdayName(at.date()))
            .bind(QStringLiteral(":Mestate"), true)
            .bind(QStringLiteral(":Mesafe"), QStringLiteral("1"))
            .bind(QStringLiteral(":MeDoc"), b.doctorText.trimmed())
            .bind(QStringLiteral(":Metime"), at)
            .bind(QStringLiteral(":MeCreated"), toSecond(localNow))
            .bind(QStringLiteral(":MeEmpid"), client)
            .bind(QStringLiteral(":Mename"), b.clientName.trimmed())
            .bind(QStringLiteral(":Mepym"), b.clientPym.trimmed())
            .bind(QStringLiteral(":Doccode"), b.doctorCode.trimmed())
            .bind(QStringLiteral(":waketime"), toSecond(b.reminder))
            .bind(QStringLiteral(":tjr"), operatorCode)
            .exec();
    });
    // Both the same-second refusal and a failed insert come back here, and either puts the focus
    // on the client search.
    if (refused)
        return refuse(refused->message, Focus::ClientSearch);
    Result r;
    r.ok = true;
    return r;
}

void end(const QSqlDatabase& con, qlonglong meid)
{
    // An unknown meid updates no row, and that is not reported here.
    db::Sql(con, QStringLiteral("UPDATE CUs_Meet SET Mestate=:aa WHERE Meid=:id"))
        .bind(QStringLiteral(":aa"), false)
        .bind(QStringLiteral(":id"), meid)
        .exec();
}

void loadList(const QSqlDatabase& con, QSqlQueryModel* model, const ListFilter& filter)
{
    QString sql = QStringLiteral("SELECT Meid, Mecounet, Mename, Metime, MeDoc, waketime, Mestate, Doccode, MeEmpid,"
                                 " Meweek, MeResult FROM CUs_Meet WHERE Mestate=:ad");
    QVariantMap params{{QStringLiteral(":ad"), true}};
    // Both bounds are inclusive and cut to seconds; :aa is the upper bound and :ab the lower.
    if (filter.useRange) {
        sql += QStringLiteral(" AND Metime<=:aa AND Metime>=:ab");
        params.insert(QStringLiteral(":aa"), db::toStorage(toSecond(filter.to)));
        params.insert(QStringLiteral(":ab"), db::toStorage(toSecond(filter.from)));
    }
    const QString k = filter.keyword.trimmed();
    if (!k.isEmpty()) {
        // Each column gets its own placeholder, and all three are bound to the same
        // contains-pattern of the keyword.
        sql += QStringLiteral(" AND (") + db::likeCi(con, QStringLiteral("Mecounet"), QStringLiteral(":ae"))
               + QStringLiteral(" OR ") + db::likeCi(con, QStringLiteral("MeResult"), QStringLiteral(":af"))
               + QStringLiteral(" OR ") + db::likeCi(con, QStringLiteral("Mename"), QStringLiteral(":ag"))
               + QLatin1Char(')');
        for (const char* p : {":ae", ":af", ":ag"})
            params.insert(QLatin1String(p), db::containsPattern(k));
    }
    // Meid breaks ties, so appointments at the same second keep a stable order.
    sql += QStringLiteral(" ORDER BY Metime ASC, Meid ASC");
    db::fillModel(con, model, sql, params);
}

void searchClients(const QSqlDatabase& con, QSqlQueryModel* model, const QString& text)
{
    // The columns after Emppym are empty literals, not read from the table.
    QString sql = QStringLiteral("SELECT Empid, Empname, EmpSex, Emppym, '' AS address, '' AS Tel, '' AS Phone, '' AS job,"
                                 " '' AS bz FROM Emp_jbzl");
    QVariantMap params;
    const QString t = text.trimmed();
    if (!t.isEmpty()) {
        const QStringList cols{QStringLiteral("Empid"), QStringLiteral("Empname"), QStringLiteral("Emppym"),
                               QStringLiteral("EmpCard"), QStringLiteral("EmpPhone"), QStringLiteral("Emptel")};
        QStringList parts;
        // Example: the text "13" produces :c0 through :c5, each bound to the contains-pattern of
        // "13", and the six tests are joined with OR.
        for (int i = 0; i < cols.size(); ++i) {
            const QString p = QStringLiteral(":c%1").arg(i);
            parts << db::likeCi(con, cols[i], p);
            params.insert(p, db::containsPattern(t));
        }
        sql += QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" OR "));
    }
    // With no text, the result is simply the first 200 clients by Empid.
    sql += QStringLiteral(" ORDER BY Empid LIMIT 200");
    db::fillModel(con, model, sql, params);
}

bool isDue(const QDateTime& reminder, bool open, const QDateTime& now)
{
    // A closed appointment or an invalid reminder is never due, and a reminder at the current
    // second already is.
    return open && reminder.isValid() && toSecond(reminder) <= toSecond(now);
}

} // namespace appointments
