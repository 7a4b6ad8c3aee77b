#pragma once
// A window that closes gives the keyboard focus back to the window it was opened from, on the
// control that had it: the window manager activates some window when a dialog goes, but not
// always that one, and not always with a control focused. Made before the window shows.

#include <QPointer>

class QWidget;

namespace ui {

class FocusReturn {
public:
    FocusReturn();
    ~FocusReturn();
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focus;
};

} // namespace ui
