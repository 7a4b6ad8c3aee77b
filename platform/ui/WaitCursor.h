#pragma once
// The hourglass (or another busy cursor) over the whole program for as long as the object
// lives, taken down however the scope ends; restore() takes it down earlier.

#include <Qt>

namespace ui {

class WaitCursor {
public:
    explicit WaitCursor(Qt::CursorShape shape = Qt::WaitCursor);
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    // The normal cursor again now; the end of the scope then leaves it alone.
    void restore();

private:
    bool m_active = true;
};

} // namespace ui
