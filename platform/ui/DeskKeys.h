#pragma once
// The keyboard rules of every window, applied to each control as it is first shown: Tab and
// Shift+Tab move from control to control and never walk the cells of a grid or the parts of a
// date box (the arrow keys do that); a memo box passes Tab on instead of typing a tab character.
// A date box takes the keys of a desktop date box: F4 and Alt+Down open its calendar, Up and
// Down step the part marked (the part under the cursor, marked first), an empty box shows today
// first; no key changes a part the operator does not see marked.

#include <QObject>

class QWidget;

namespace ui {

class DeskKeys : public QObject {
public:
    using QObject::QObject;
    // Applies the rules to one control (the filter does it for every control it sees polished).
    static void apply(QWidget* w);

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;
};

} // namespace ui
