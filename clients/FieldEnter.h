#pragma once
// Enter in one field doing something of its own (saving the form, or moving on from a
// multi-line box, where Enter would otherwise start a new line). Shift+Enter still makes a
// new line in a multi-line box. Install after ui::installFormKeys so that it runs first.

#include <functional>

class QWidget;

namespace fieldkeys {

void onEnter(QWidget* field, std::function<void()> action);
// Enter moves the focus to the next field of the window.
void enterMovesOn(QWidget* field);

} // namespace fieldkeys
