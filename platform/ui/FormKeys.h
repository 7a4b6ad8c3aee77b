#pragma once
// Enter moves to the next field and Esc closes the window, for every form of the program.

class QWidget;

namespace ui {

// Installs the shared key filter on a window and every field in it (call after the fields exist).
// Enter in a multi-line text box still makes a new line; Enter on a button clicks it.
void installFormKeys(QWidget* window);

} // namespace ui
