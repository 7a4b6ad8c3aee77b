/*
 * Measures what the operator sees on screen and picks a place for a floating note that avoids it.
 * controlsInView walks the shown top-level windows and adds each one's title band and each open
 * popup whole. Through collect it also adds the shown parts of every control that no window opened
 * from its own window fully covers. shownPartsOf narrows an item view, through itemViewParts, to
 * its headers, filled rows or items, open editors and scroll bars, clips them to what is visible
 * and maps them to screen coordinates. clearSpot scores candidate positions by how much of those
 * rectangles each would cover.
 */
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
#include <QListView>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>
#include <QWidget>

namespace ui {

bool isControl(const QWidget* w)
{
    // An empty label, used only for spacing or layout, is treated as a container, so its children
    // are searched instead.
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
    // Climbs from the window's parent through the parent of each successive window, so a dialog
    // opened from a dialog opened from `from` also counts; a parentless window is never in front.
    for (const QWidget* p = window->parentWidget(); p; p = p->window()->parentWidget())
        if (p->window() == from)
            return true;
    return false;
}

void collect(const QWidget* parent, const QList<QRect>& inFront, QList<QRect>* taken)
{
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // Child windows are skipped here because controlsInView measures each of them itself; a
        // hidden widget drops its whole subtree.
        if (!w || w->isWindow() || !w->isVisible())
            continue;
        if (!isControl(w)) {
            collect(w, inFront, taken);
            continue;
        }
        // A part is dropped only when one window in front contains all of it; a part only partly
        // under such a window is kept whole.
        for (const QRect& r : shownPartsOf(w)) {
            bool covered = false;
            for (const QRect& f : inFront)
                covered = covered || f.contains(r);
            if (!covered)
                *taken << r;
        }
    }
}

qint64 coveredBy(const QRect& r, const QList<QRect>& taken)
{
    // Each taken rectangle's overlap is added separately, so where taken rectangles overlap each
    // other the shared pixels count once for each of them.
    qint64 sum = 0;
    for (const QRect& t : taken) {
        const QRect i = r & t;
        if (!i.isEmpty())
            sum += qint64(i.width()) * i.height();
    }
    return sum;
}

// Whether a grid row shows anything in the columns it shows: a numbered row with every cell
// empty is room, not content.
bool rowHolds(const QTableView* grid, int row)
{
    const QAbstractItemModel* m = grid->model();
    // Hidden columns are skipped and text of only spaces counts as empty; only the display text is
    // read.
    for (int c = 0; c < m->columnCount(); ++c)
        if (!grid->isColumnHidden(c) && !m->index(row, c).data(Qt::DisplayRole).toString().trimmed().isEmpty())
            return true;
    return false;
}

// The parts of an item view that show something, in the view's coordinates: the band above
// its viewport (headers), the rows of a grid that hold something (each run of them one
// rectangle, from the row numbers to the last shown column), the items a tree or a list shows
// (one rectangle from the top of the view to its last item), any box open on it, and its
// visible scroll bars.
QList<QRect> itemViewParts(const QAbstractItemView* view)
{
    QList<QRect> parts;
    const QWidget* vp = view->viewport();
    const QPoint at = vp->pos();
    // A viewport starting below y 0 leaves a band for the horizontal header.
    if (at.y() > 0)
        parts << QRect(0, 0, view->width(), at.y());
    if (auto* grid = qobject_cast<const QTableView*>(view)) {
        const QHeaderView* across = grid->horizontalHeader();
        // Width of the columns actually shown, clamped to the viewport: columns 300 wide scrolled
        // by 100 in a 500-wide viewport give 200, so the blank area right of the last column stays
        // free.
        const int width = qBound(0, across->length() - across->offset(), vp->width());
        QRect run;
        auto endRun = [&] {
            if (!run.isEmpty())
                parts << run;
            run = QRect();
        };
        // rowAt gives -1 when no row is at the top, hence the qMax; a zero width skips the rows
        // entirely.
        for (int r = qMax(grid->rowAt(0), 0); width > 0 && r < grid->model()->rowCount(); ++r) {
            const int y = grid->rowViewportPosition(r);
            if (y >= vp->height())
                break;
            // A hidden row keeps the current run open; only an empty shown row ends it, so two
            // filled blocks around one empty row become two rectangles.
            if (grid->isRowHidden(r))
                continue;
            if (!rowHolds(grid, r)) {
                endRun();
                continue;
            }
            // x starts at 0 so the row numbers (the vertical header, at.x() wide) are included; y
            // is shifted below the header band.
            const QRect row(0, at.y() + y, at.x() + width, grid->rowHeight(r));
            run = run.isEmpty() ? row : run.united(row);
        }
        endRun();
    } else if (auto* tree = qobject_cast<const QTreeView*>(view); tree && tree->model()) {
        QRect items;
        // indexBelow visits only expanded items in display order, from the topmost shown one until
        // the first that starts below the viewport.
        for (QModelIndex i = tree->indexAt(QPoint(0, 0)); i.isValid(); i = tree->indexBelow(i)) {
            const QRect r = tree->visualRect(i);
            if (r.top() >= vp->height())
                break;
            items |= r;
        }
        // The rectangle reaches from the viewport top to the last item's bottom; right() and
        // bottom() are inclusive, hence the +1 to make sizes.
        if (!items.isEmpty())
            parts << QRect(0, at.y(), at.x() + items.right() + 1, items.bottom() + 1);
    } else if (auto* list = qobject_cast<const QListView*>(view);
               list && list->model() && list->viewMode() == QListView::ListMode && list->flow() == QListView::TopToBottom) {
        QRect items;
        const QModelIndex first = list->indexAt(QPoint(0, 0));
        // Rows are counted under the root index; a hidden row is skipped without ending the walk.
        for (int r = first.isValid() ? first.row() : 0; r < list->model()->rowCount(list->rootIndex()); ++r) {
            if (list->isRowHidden(r))
                continue;
            const QRect rect = list->visualRect(list->model()->index(r, list->modelColumn(), list->rootIndex()));
            if (rect.top() >= vp->height())
                break;
            items |= rect;
        }
        if (!items.isEmpty())
            parts << QRect(0, at.y(), at.x() + items.right() + 1, items.bottom() + 1);
    } else {
        parts << view->rect();   // laid out otherwise: all of it counts
        return parts;
    }
    for (const QObject* o : vp->children())   // a box open on a row, a widget set on an item
        if (auto* box = qobject_cast<const QWidget*>(o); box && box->isVisible() && !box->isWindow())
            parts << box->geometry().translated(at);
    // Scroll bars are placed by way of global coordinates, since they need not be direct children
    // of the view.
    for (const QWidget* bar : {static_cast<const QWidget*>(view->horizontalScrollBar()),
                               static_cast<const QWidget*>(view->verticalScrollBar())})
        if (bar->isVisible())
            parts << QRect(view->mapFromGlobal(bar->mapToGlobal(QPoint(0, 0))), bar->size());
    return parts;
}

} // namespace

QList<QRect> shownPartsOf(const QWidget* w)
{
    // The part of it that shows: a control scrolled or squeezed out of its parent is not seen.
    const QRect seen = w->visibleRegion().boundingRect();
    // A hidden widget, or one wholly hidden by siblings or clipped by its parents, gives no parts.
    if (seen.isEmpty())
        return {};
    QList<QRect> parts;
    // A view without a model is taken as its whole visible rectangle.
    if (auto* view = qobject_cast<const QAbstractItemView*>(w); view && view->model())
        parts = itemViewParts(view);
    else
        parts << seen;
    QList<QRect> out;
    // Every part is clipped to the visible bounds before mapping; a part wholly outside them is
    // dropped.
    for (const QRect& p : std::as_const(parts))
        if (const QRect r = p & seen; !r.isEmpty())
            out << QRect(w->mapToGlobal(r.topLeft()), r.size());
    return out;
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
        // A popup is taken as its whole frame and its inner controls are not looked at.
        if (w->windowType() == Qt::Popup) {
            taken << frame;
            continue;
        }
        // Popups are left out here because they are already taken whole.
        QList<QRect> inFront;
        for (QWidget* o : std::as_const(shown))
            if (o != w && o->windowType() != Qt::Popup && opensFrom(o, w))
                inFront << o->frameGeometry();
        // The band between the frame top and the client top; with no decoration it has zero height
        // and is then treated as covered, so it is not added.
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
    // Bounds for the top-left corner. For an area (0,0,1920,1080), a 300x100 note and gap 8: left
    // 8, top 8, right 1612, bottom 972.
    const int left = area.left() + gap, top = area.top() + gap;
    const int right = area.right() + 1 - gap - size.width(), bottom = area.bottom() + 1 - gap - size.height();
    // covered -1 marks that nothing has been tried yet; the first tryAt always replaces this
    // placeholder.
    Spot best{QPoint(qMax(left, right), qMax(top, bottom)), -1};
    auto tryAt = [&](int x, int y) {
        const qint64 c = coveredBy(QRect(QPoint(x, y), size), taken);
        // Only a strictly smaller coverage replaces the best, so among equal ones the earliest
        // tried is kept.
        if (best.covered < 0 || c < best.covered)
            best = Spot{QPoint(x, y), c};
        return c == 0;
    };
    // When the note plus both gaps does not fit, only the top-left inside the gap is tried, and
    // the note may stick out to the right or bottom.
    if (right < left || bottom < top) {
        tryAt(left, top);
        return best;
    }
    for (const QPoint& corner : {QPoint(right, bottom), QPoint(left, bottom), QPoint(right, top), QPoint(left, top)})
        if (tryAt(corner.x(), corner.y()))
            return best;
    constexpr int step = 8;
    // Scans rows from the bottom up and, within a row, from right to left in steps of 8 pixels, so
    // a clear spot lying between grid points can be missed.
    for (int y = bottom; y >= top; y -= step)
        for (int x = right; x >= left; x -= step)
            if (tryAt(x, y))
                return best;
    // With no clear place found, this is the least-covered of every position tried.
    return best;
}

} // namespace ui
