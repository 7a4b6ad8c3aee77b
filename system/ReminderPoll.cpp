/*
 * Polls the database for open appointments whose reminder time has passed, and turns the answer
 * into the state of the tray icon, the "预约提醒" menu item, the blink timer and the reminder note.
 * CheckReminders runs PendingAppointments, which falls back to the server clock when no time is
 * given and shows or hides the menu item. It then either quiets everything or starts the blink
 * timer and shows the tray balloon or, with no system tray, the note. Blink steps an image index
 * stored as a property on the tray icon, so a ReminderPoll can be made fresh for each timer event.
 */
#include "system/ReminderPoll.h"

#include "platform/db/Sql.h"
#include "system/ReminderNote.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

// Dynamic property on the tray icon holding the current blink image; ImageIndex reads an unset
// property as 0.
const char* const kImageIndexProperty = "imageIndex";
const QString kHint = QStringLiteral("有提醒事件");
const QString kBalloonTitle = QStringLiteral("系统提醒,点击查看");
constexpr int kBalloonMs = 10000;

} // namespace

bool AppointmentReminderDue(const QSqlDatabase& con, const QDateTime& now)
{
    // Only whether a row comes back matters: LIMIT 1 stops at the first match, and isValid on the
    // scalar is the answer.
    return db::scalar(con, QStringLiteral("SELECT Meid FROM CUs_Meet WHERE Mestate=:aa AND waketime<=:now LIMIT 1"),
                      {{QStringLiteral(":aa"), true}, {QStringLiteral(":now"), db::toStorage(now)}})
        .isValid();
}

QDateTime ServerClock(const QSqlDatabase& con)
{
    return db::dateTimeFrom(
        db::scalar(con, QStringLiteral("SELECT %1 FROM ver").arg(db::dialectFor(con).nowExpr())));
}

ReminderPoll::ReminderPoll(QSystemTrayIcon* tray, QAction* menuItem, QTimer* blinkTimer, ReminderNote* pane)
    : m_tray(tray), m_item(menuItem), m_blink(blinkTimer), m_pane(pane)
{
}

QString ReminderPoll::PaneText() { return kHint + QStringLiteral(",点击查看"); }

QString ReminderPoll::PendingAppointments(const QSqlDatabase& con, const QDateTime& now)
{
    // Any invalid `now` means the database server's clock decides, not this computer's.
    QDateTime at = now.isValid() ? now : ServerClock(con);
    // An unreadable server clock is raised as a DbError instead of being taken as "nothing due".
    if (!at.isValid())
        throw db::DbError(QStringLiteral("the server clock could not be read"), QSqlError(), false, !con.isOpen());
    const bool due = AppointmentReminderDue(con, at);
    if (m_item)
        m_item->setVisible(due);
    return due ? kReminderDue : kReminderNone;
}

bool ReminderPoll::CheckReminders(const QSqlDatabase& con, const QDateTime& now)
{
    const QString flags = PendingAppointments(con, now);
    // Read once, so the tray branch and the pane branch below agree on whether a tray exists.
    const bool trayShown = QSystemTrayIcon::isSystemTrayAvailable();
    if (flags.contains(kReminderNone)) {
        if (m_tray) {
            m_tray->hide();
            m_tray->setToolTip(QString());
        }
        if (m_blink)
            m_blink->stop();
        if (m_pane)
            m_pane->hide();
        return true;
    }
    if (m_blink)
        m_blink->start();
    if (m_tray) {
        m_tray->setToolTip(kHint);
        // The icon is drawn from the stored index, so a poll that finds a reminder still due keeps
        // the image the blink had reached.
        m_tray->setIcon(TrayImage(ImageIndex(m_tray)));
        if (trayShown) {
            m_tray->show();
            m_tray->showMessage(kBalloonTitle, kHint, QSystemTrayIcon::Information, kBalloonMs);
        }
    }
    // With a tray the note is left to Blink, which shows it only while a modal window is up.
    if (m_pane && !trayShown) {
        m_pane->setText(PaneText());
        m_pane->show();
    }
    return true;
}

void ReminderPoll::Blink()
{
    if (!m_tray)
        return;
    if (m_pane && QSystemTrayIcon::isSystemTrayAvailable()) {
        // A modal window in front keeps the tray's menu from opening: while one is up the note
        // stands in for the menu's "预约提醒".
        const bool modal = QApplication::activeModalWidget() != nullptr;
        if (modal && m_pane->isHidden()) {
            m_pane->setText(PaneText());
            m_pane->show();
        } else if (!modal && !m_pane->isHidden()) {
            m_pane->hide();
        }
    }
    int index = ImageIndex(m_tray);
    // An index outside 0..2, such as 7 set from outside, is left alone and the icon is not
    // redrawn; inside, 2 steps to (2 + 1) % 3 = 0.
    if (index >= 0 && index <= 2) {
        index = (index + 1) % 3;
        m_tray->setProperty(kImageIndexProperty, index);
        m_tray->setIcon(TrayImage(index));
    }
    if (m_pane && !m_pane->isHidden()) {
        // Bright, light, plain: the pane pulses with the tray's images.
        static const char* const looks[] = {"background:#e07b39;color:white;", "background:#f3b07a;color:white;",
                                            "color:#a05020;"};
        // qBound keeps an out-of-range index from reading past the three looks: 7 picks the third.
        m_pane->setStyleSheet(QLatin1String(looks[qBound(0, index, 2)]));
        // A window shown later may have covered it, or have a control where it sits.
        m_pane->keepInView();
    }
}

int ReminderPoll::ImageIndex(const QSystemTrayIcon* tray)
{
    if (!tray)
        return 0;
    const QVariant v = tray->property(kImageIndexProperty);
    return v.isValid() ? v.toInt() : 0;
}

QIcon ReminderPoll::TrayImage(int index)
{
    // A bell-coloured badge, a lighter one and a faint outline: the icon seems to pulse.
    static const QColor fills[] = {QColor(0xe0, 0x7b, 0x39), QColor(0xf3, 0xb0, 0x7a), QColor(0, 0, 0, 0)};
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Index 2 fills with a fully transparent colour, leaving only the outline.
    const QColor fill = fills[qBound(0, index, 2)];
    p.setBrush(fill);
    p.setPen(QPen(QColor(0xa0, 0x50, 0x20), 1.5));
    p.drawRoundedRect(QRectF(2, 2, 28, 28), 7, 7);
    QFont f;
    f.setPixelSize(18);
    f.setBold(true);
    p.setFont(f);
    // On the transparent third image white text would vanish, so it takes the outline colour.
    p.setPen(index == 2 ? QColor(0xa0, 0x50, 0x20) : QColor(Qt::white));
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("约"));
    p.end();
    return QIcon(pm);
}
