#pragma once
// The appointment reminder poll of the main window: every minute it looks for open
// appointments whose reminder time has come; while there is one the tray icon shows and
// blinks, a balloon says so and the tray menu offers the appointment register. A desktop
// without a system tray shows the reminder on a blinking note that floats over every window
// instead, without taking the keyboard; with a tray the note shows while a modal window is up,
// since the tray's menu does not open then.

#include <QDateTime>
#include <QIcon>
#include <QSqlDatabase>
#include <QString>

class QAction;
class ReminderNote;
class QSystemTrayIcon;
class QTimer;

// Flags of PendingAppointments.
inline const QString kReminderDue = QStringLiteral("01-");
inline const QString kReminderNone = QStringLiteral("00-");

// Whether an open appointment (Mestate true) has a reminder time not later than `now`.
bool AppointmentReminderDue(const QSqlDatabase& con, const QDateTime& now);
// The database server's clock, to the second.
QDateTime ServerClock(const QSqlDatabase& con);

// Works on the main window's tray icon, its tray menu item "预约提醒", its blink timer and its
// reminder pane (any of them may be null). Holds no state of its own: the blink image index
// is kept on the tray icon, so a poll object can be made for each timer event.
class ReminderPoll {
public:
    ReminderPoll(QSystemTrayIcon* tray, QAction* menuItem, QTimer* blinkTimer, ReminderNote* pane = nullptr);

    // "01-" when a reminder is due (the menu item shows), "00-" when none (it hides).
    // `now` invalid: the server's clock. A database error goes to the caller.
    QString PendingAppointments(const QSqlDatabase& con, const QDateTime& now = QDateTime());
    // Runs the poll and sets the tray: reminding (icon shown and blinking, hint and balloon
    // "有提醒事件") or quiet (icon hidden and still, hint cleared). Without a system tray the
    // pane shows the reminder (and hides when there is none). True when it finishes.
    bool CheckReminders(const QSqlDatabase& con, const QDateTime& now = QDateTime());
    // One blink step: image 0 -> 1 -> 2 -> 0, on the tray icon and the pane alike.
    void Blink();
    // The pane's text while a reminder is due.
    static QString PaneText();

    static int ImageIndex(const QSystemTrayIcon* tray);
    // The three tray images.
    static QIcon TrayImage(int index);

private:
    QSystemTrayIcon* m_tray;
    QAction* m_item;
    QTimer* m_blink;
    ReminderNote* m_pane;
};
