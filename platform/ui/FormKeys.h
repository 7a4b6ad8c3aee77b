#pragma once
// Enter moves to the next field and Esc closes the window, for every form of the program.

#include <QList>

class QSplitter;
class QWidget;

namespace ui {

// Installs the shared key filter on a window and every field in it (call after the fields exist).
// Enter on a field moves to the next one in the window's tab order; Enter in an editable combo
// box moves on too. Enter on a push button presses it. Enter in a multi-line text box makes a
// new line unless the box is on an Enter order (below) with a field after it.
// Every splitter of the window keeps its closed panes out of the Tab order (below).
void installFormKeys(QWidget* window);

// A pane the splitter has closed (no width or no height left) holds no Tab stop: the keyboard
// never lands where nothing shows it, and keys there would act out of sight. Opened again, its
// controls are Tab stops as before; a pane that closes while it has the keyboard passes it on.
void keepClosedPanesOutOfTabs(QSplitter* splitter);

// The order Enter walks through these fields: sets it as the tab order, and lets Enter leave
// every multi-line text box in the list but the last.
void setEnterOrder(const QList<QWidget*>& order);

} // namespace ui
