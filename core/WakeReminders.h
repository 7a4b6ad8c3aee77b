#pragma once
// The due reminders of the vaccination and grooming services (table EMP_Wake): a reminder is
// due while it is active and its time has passed on the server's clock. The viewer ends
// reminders with a note or moves one to a later time.

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace wake {

// EMP_Wake.Wakelb, the entries of the viewer's kind box.
enum Kind { Vaccination = 0, Grooming = 1 };
inline const QString kPostponedNote = QStringLiteral("暂不提醒");

struct Reminder {
    int id = 0;             // Wakeid
    QString petName;        // Wakemc
    QString text;           // WakeRemark
    QDateTime due;          // Wakesj
    QString clientId;       // Wakekhid
};

// Active reminders of a kind whose time is not later than the server's clock, oldest first.
QList<Reminder> due(const QSqlDatabase& con, int kind);

// Ends the reminders with one note and one time, in one transaction; each keeps its link to
// its vaccination or grooming job (wakezs), and the operator goes to the operation log.
// Nothing happens for a blank note; the number of reminders ended.
int end(const QSqlDatabase& con, const QList<int>& ids, const QString& note, const QString& operatorCode,
        const QDateTime& at);

// Moves a reminder to a new time (to the second), noting "暂不提醒"; the link stays, and the
// operator goes to the operation log.
bool postpone(const QSqlDatabase& con, int id, const QDateTime& at, const QString& operatorCode);

} // namespace wake
