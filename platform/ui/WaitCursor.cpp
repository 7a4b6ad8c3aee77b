/*
 * Pushes an override cursor on construction and pops it once, whichever of restore() or the
 * destructor comes first.
 */
#include "platform/ui/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace ui {

WaitCursor::WaitCursor(Qt::CursorShape shape) { QGuiApplication::setOverrideCursor(QCursor(shape)); }

WaitCursor::~WaitCursor() { restore(); }

void WaitCursor::restore()
{
    if (m_active) {
        QGuiApplication::restoreOverrideCursor();
        m_active = false;
    }
}

} // namespace ui
