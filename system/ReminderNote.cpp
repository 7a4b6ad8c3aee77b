#include "system/ReminderNote.h"

#include "platform/ui/ClearSpot.h"
#include "platform/ui/ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>

namespace {

// The note's two sizes: the full one, and a compact one for a screen with little room free.
void setLook(QLabel* note, bool compact)
{
    QFont f = note->font();
    f.setBold(true);
    f.setPixelSize(compact ? 12 : 16);
    note->setFont(f);
    note->setMargin(compact ? 3 : 8);
}

} // namespace

ReminderNote::ReminderNote(QWidget* owner)
    : QLabel(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("RemindPane"));
    setWindowTitle(QStringLiteral("预约提醒"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setLook(this, false);
    hide();
    // A modal window that opens makes itself the focus window: the note follows it at once.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] {
        if (!isHidden())
            takeClicksOverModal();
    });
}

// Qt keeps mouse clicks from every window but the modal one in front and the windows opened
// from it: the note becomes a window of the modal window in front (for the window system a
// transient of it), so its click comes through.
void ReminderNote::takeClicksOverModal()
{
    QWindow* handle = windowHandle();
    if (!handle)
        return;
    QWindow* over = QGuiApplication::modalWindow();
    if (!over && parentWidget())
        over = parentWidget()->window()->windowHandle();
    if (over != handle && handle->transientParent() != over)
        handle->setTransientParent(over);
}

void ReminderNote::keepInView()
{
    if (isHidden())
        return;
    takeClicksOverModal();
    const QList<QRect> taken = ui::controlsInView(this);
    QWidget* front = QApplication::activeModalWidget();
    if (!front)
        front = QApplication::activeWindow();
    if (!front)
        front = parentWidget() ? parentWidget()->window() : this;
    const QRect area = ui::screenAreaFor(front);
    if (taken != m_lastTaken || area != m_lastArea) {
        m_lastTaken = taken;
        m_lastArea = area;
        setLook(this, false);
        adjustSize();
        ui::Spot spot = ui::clearSpot(size(), area, taken);
        m_compact = spot.covered > 0;
        if (m_compact) {
            setLook(this, true);
            adjustSize();
            spot = ui::clearSpot(size(), area, taken);
        }
        move(spot.at);
    }
    raise();
}

bool ReminderNote::event(QEvent* ev)
{
    switch (ev->type()) {
    case QEvent::Show:
        m_lastTaken.clear();
        m_lastArea = QRect();
        QLabel::event(ev);
        keepInView();
        return true;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(ev)->button() == Qt::LeftButton && rect().contains(static_cast<QMouseEvent*>(ev)->position().toPoint()))
            emit clicked();
        return true;
    default:
        return QLabel::event(ev);
    }
}
