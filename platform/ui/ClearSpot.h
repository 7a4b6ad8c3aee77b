#pragma once
// Where a note floating over the windows (the appointment reminder) may sit without hiding
// anything the operator works with: the controls of the windows in view are taken, and the note
// goes to a corner of the screen, or else to the first place, that meets none of them.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace ui {

// Whether the operator works with this widget: a box, button, grid, label with text, tab bar,
// menu bar, calendar or a preview's pages. A container is none (a tab widget's pages are not;
// its tab bar is).
bool isControl(const QWidget* w);

// What the operator sees and works with, in screen coordinates: every visible control (boxes,
// buttons, grids, labels with text, tabs, menus, a preview's pages) as shownPartsOf measures it,
// of the program's windows that no window opened from its window covers, each window's title
// bar, and every open popup (menus, calendars, the lists of combo boxes) whole. `except` (the note itself) is left out.
QList<QRect> controlsInView(const QWidget* except = nullptr);

// What a control shows, in screen coordinates (none when nothing of it is seen): of a grid its
// headers and the rows that hold something, not its empty rows (numbered or not) nor the space
// below and beside them; of a tree or a list its header and the items it shows, not the empty
// box below them; of an item view also any box open on it and its visible scroll bars.
QList<QRect> shownPartsOf(const QWidget* control);

struct Spot {
    QPoint at;
    qint64 covered = 0;   // area of `taken` under the spot (0: clear)
};

// A place for a rectangle of `size` inside `area`, `gap` pixels from its edges: the first of the
// corners (bottom right, bottom left, top right, top left) that meets nothing of `taken`, else
// the first clear place from the bottom up; with no clear place, the one that covers least.
Spot clearSpot(const QSize& size, const QRect& area, const QList<QRect>& taken, int gap = 8);

} // namespace ui
