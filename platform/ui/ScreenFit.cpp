#include "platform/ui/ScreenFit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace ui {
namespace {

QMargins marginsOf(const QWidget* w)
{
    const QRect f = w->frameGeometry(), g = w->geometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
}

bool framed(const QMargins& m) { return m.top() > 0 || m.left() > 0; }

bool managed(const QWidget* w)
{
    const Qt::WindowType type = w->windowType();
    return w->isWindow() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop
           && type != Qt::SplashScreen && !w->windowFlags().testFlag(Qt::FramelessWindowHint);
}

} // namespace

QRect screenAreaFor(const QWidget* window)
{
    QScreen* screen = nullptr;
    if (const QWidget* parent = window->parentWidget())
        screen = parent->window()->screen();
    if (!screen)
        screen = QGuiApplication::screenAt(window->geometry().center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QMargins frameOf(const QWidget* window)
{
    if (window->isVisible() && framed(marginsOf(window)))
        return marginsOf(window);
    // A maximised window has no edges at its sides and bottom: only its title bar tells.
    QMargins known = QGuiApplication::platformName() == QLatin1String("offscreen") ? QMargins() : QMargins(4, 30, 4, 4);
    auto from = [&](const QWidget* w) {
        if (!w->isVisible() || !managed(w) || !framed(marginsOf(w)))
            return false;
        if (w->isMaximized()) {
            known.setTop(marginsOf(w).top() + known.left());   // and the edge above it
            return false;
        }
        known = marginsOf(w);
        return true;
    };
    if (const QWidget* parent = window->parentWidget(); parent && from(parent->window()))
        return known;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != window && from(w))
            return known;
    // Not known before the window manager has framed a window: a title bar and thin edges.
    return known;
}

// A dialog not moved by the program is placed by Qt as it shows: centred on its parent window
// (without one, on the screen) and inside the screen. Moving it before that would take the
// placement away, so it is left where Qt puts it.
namespace {
bool placedByQt(const QWidget* window)
{
    return qobject_cast<const QDialog*>(window) && !window->testAttribute(Qt::WA_Moved);
}
} // namespace

void fitToScreen(QWidget* window)
{
    if (!managed(window) || window->isMaximized() || window->isFullScreen())
        return;
    const QRect area = screenAreaFor(window);
    if (area.isEmpty())
        return;
    const QMargins frame = frameOf(window);
    const QRect room = area.marginsRemoved(frame);
    QSize size = window->size();
    const QSize want = size.boundedTo(room.size()).expandedTo(window->minimumSize());
    const bool qtPlaces = placedByQt(window);
    if (want != size) {
        window->resize(want);
        size = window->size();
        // Centred again where it was centred before.
        if (const QWidget* parent = window->parentWidget(); parent && !qtPlaces)
            window->move(parent->window()->geometry().center() - QPoint(size.width() / 2, size.height() / 2));
    }
    if (qtPlaces)
        return;
    const QPoint at = window->geometry().topLeft();   // the corner of its client area
    const int x = qBound(room.left(), at.x(), qMax(room.left(), room.right() + 1 - size.width()));
    const int y = qBound(room.top(), at.y(), qMax(room.top(), room.bottom() + 1 - size.height()));
    if (QPoint(x, y) != at)
        window->move(x - frame.left(), y - frame.top());
}

bool ScreenFit::eventFilter(QObject* obj, QEvent* ev)
{
    if (ev->type() == QEvent::Show && !ev->spontaneous() && obj->isWidgetType()) {
        auto* w = static_cast<QWidget*>(obj);
        if (w->isWindow())
            fitToScreen(w);
    }
    return false;
}

} // namespace ui
