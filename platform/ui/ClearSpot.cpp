#include "platform/ui/ClearSpot.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QGraphicsView>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTextEdit>
#include <QWidget>

namespace ui {

bool isControl(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w))
        return !label->text().isEmpty() || !label->pixmap().isNull();
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
           || qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w)
           || qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTextEdit*>(w)
           || qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTabBar*>(w)
           || qobject_cast<const QMenuBar*>(w) || qobject_cast<const QAbstractSlider*>(w)
           || qobject_cast<const QProgressBar*>(w) || qobject_cast<const QCalendarWidget*>(w)
           || qobject_cast<const QGraphicsView*>(w);   // a print preview's pages
}

namespace {

// Whether `window` was opened from `from` (its parent chain passes through it): it is in front.
bool opensFrom(const QWidget* window, const QWidget* from)
{
    for (const QWidget* p = window->parentWidget(); p; p = p->window()->parentWidget())
        if (p->window() == from)
            return true;
    return false;
}

void collect(const QWidget* parent, const QList<QRect>& inFront, QList<QRect>* taken)
{
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || !w->isVisible())
            continue;
        if (!isControl(w)) {
            collect(w, inFront, taken);
            continue;
        }
        const QRect r = shownPartOf(w, taken);
        if (r.isEmpty())
            continue;
        bool covered = false;
        for (const QRect& f : inFront)
            covered = covered || f.contains(r);
        if (!covered)
            *taken << r;
    }
}

qint64 coveredBy(const QRect& r, const QList<QRect>& taken)
{
    qint64 sum = 0;
    for (const QRect& t : taken) {
        const QRect i = r & t;
        if (!i.isEmpty())
            sum += qint64(i.width()) * i.height();
    }
    return sum;
}

} // namespace

QRect shownPartOf(const QWidget* w, QList<QRect>* bars)
{
    // The part of it that shows: a control scrolled or squeezed out of its parent is not seen.
    QRect seen = w->visibleRegion().boundingRect();
    // A grid shows nothing below its last row and right of its last column: only its headers,
    // rows and scroll bars count. Its filled part is measured by the columns and rows it shows
    // (a hidden one takes no room), from where it is scrolled to.
    if (auto* grid = qobject_cast<const QTableView*>(w); grid && grid->model()) {
        const QHeaderView* across = grid->horizontalHeader();
        const QHeaderView* down = grid->verticalHeader();
        const QWidget* vp = grid->viewport();
        const int width = qBound(0, across->length() - across->offset(), vp->width());
        const int height = qBound(0, down->length() - down->offset(), vp->height());
        const QPoint end = vp->pos() + (height > 0 && width > 0 ? QPoint(width, height) : QPoint(vp->width(), 0));
        const QRect used = QRect(QPoint(0, 0), end - QPoint(1, 1)).united(QRect(0, 0, grid->width(), vp->y()));
        if (bars)
            for (const QWidget* bar : {static_cast<const QWidget*>(grid->horizontalScrollBar()),
                                       static_cast<const QWidget*>(grid->verticalScrollBar())})
                if (bar->isVisible())
                    *bars << QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
        seen &= used;
    }
    return seen.isEmpty() ? QRect() : QRect(w->mapToGlobal(seen.topLeft()), seen.size());
}

QList<QRect> controlsInView(const QWidget* except)
{
    QList<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != except && w->isVisible() && w->windowType() != Qt::ToolTip && w->windowType() != Qt::Desktop)
            shown << w;
    QList<QRect> taken;
    for (QWidget* w : std::as_const(shown)) {
        const QRect frame = w->frameGeometry();
        if (w->windowType() == Qt::Popup) {
            taken << frame;
            continue;
        }
        QList<QRect> inFront;
        for (QWidget* o : std::as_const(shown))
            if (o != w && o->windowType() != Qt::Popup && opensFrom(o, w))
                inFront << o->frameGeometry();
        const QRect title(frame.left(), frame.top(), frame.width(), w->geometry().top() - frame.top());
        bool titleCovered = title.isEmpty();
        for (const QRect& f : std::as_const(inFront))
            titleCovered = titleCovered || f.contains(title);
        if (!titleCovered)
            taken << title;
        collect(w, inFront, &taken);
    }
    return taken;
}

Spot clearSpot(const QSize& size, const QRect& area, const QList<QRect>& taken, int gap)
{
    const int left = area.left() + gap, top = area.top() + gap;
    const int right = area.right() + 1 - gap - size.width(), bottom = area.bottom() + 1 - gap - size.height();
    Spot best{QPoint(qMax(left, right), qMax(top, bottom)), -1};
    auto tryAt = [&](int x, int y) {
        const qint64 c = coveredBy(QRect(QPoint(x, y), size), taken);
        if (best.covered < 0 || c < best.covered)
            best = Spot{QPoint(x, y), c};
        return c == 0;
    };
    if (right < left || bottom < top) {
        tryAt(left, top);
        return best;
    }
    for (const QPoint& corner : {QPoint(right, bottom), QPoint(left, bottom), QPoint(right, top), QPoint(left, top)})
        if (tryAt(corner.x(), corner.y()))
            return best;
    constexpr int step = 8;
    for (int y = bottom; y >= top; y -= step)
        for (int x = right; x >= left; x -= step)
            if (tryAt(x, y))
                return best;
    return best;
}

} // namespace ui
