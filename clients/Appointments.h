#pragma once
// Appointments (CUs_Meet): a client, a doctor, a content text, the appointment time and the
// time at which the reminder poll of the main window raises it. An appointment is open
// (Mestate true) from its booking until it is ended.

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

class QSqlQueryModel;

namespace appointments {

// "星期一" for Monday through "星期日" for Sunday.
QString WeekdayName(const QDate& date);
// A date-time cut to the whole second.
QDateTime toSecond(const QDateTime& dt);
// The lead of a reminder before its appointment, in days (negative when the reminder is later).
double leadDays(const QDateTime& appointment, const QDateTime& reminder);
// The reminder time for an appointment time and a lead in days, to the second.
QDateTime reminderTime(const QDateTime& appointment, double leadDays);

struct Booking {
    QString clientId;     // Emp_jbzl.Empid; empty: no client chosen
    QString clientName;   // Empname
    QString clientPym;    // Emppym
    QString doctorCode;   // ygzl.yggh; empty when no doctor was listed
    QString doctorText;   // as listed: code, one space, name
    QString content;
    QDateTime appointment;
    QDateTime reminder;
};

// Which box the window puts the focus in after a refusal.
enum class Focus { None, ClientSearch, Content, AppointmentTime };

struct Result {
    bool ok = false;
    QString message;
    Focus focus = Focus::None;
};

// Books an open appointment. Refused without a client, without content, when the appointment
// time is not later than `localNow` (this computer's clock) and when the client already has an
// appointment at the same second; "添加预约失败！" when the insert failed.
Result book(const QSqlDatabase& con, const Booking& b, const QDateTime& localNow, const QString& operatorCode);
// Ends an appointment: it is no longer open and no longer reminded of.
void end(const QSqlDatabase& con, qlonglong meid);

struct ListFilter {
    bool useRange = false;   // "从" ticked
    QDateTime from;
    QDateTime to;            // both bounds inclusive, to the second
    QString keyword;         // content, result or client name containing it
};
// The open appointments matching the filter, by appointment time. Columns: Meid, Mecounet,
// Mename, Metime, MeDoc, waketime, Mestate, Doccode, MeEmpid, Meweek, MeResult.
void loadList(const QSqlDatabase& con, QSqlQueryModel* model, const ListFilter& filter);
// The first 200 clients whose id, name, initials, card number or phones contain the text.
// Columns: Empid, Empname, EmpSex, Emppym.
void searchClients(const QSqlDatabase& con, QSqlQueryModel* model, const QString& text);

// Whether a listed appointment is drawn as due: still open and its reminder time not later than now.
bool isDue(const QDateTime& reminder, bool open, const QDateTime& now);

} // namespace appointments
