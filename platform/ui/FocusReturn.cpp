/*
 * Remembers the active window and its focused widget when made. When destroyed, it reactivates
 * that window unless the window is gone, hidden or behind another modal window.
 */
#include "platform/ui/FocusReturn.h"

#include <QApplication>
#include <QWidget>

namespace ui {

FocusReturn::FocusReturn() : m_window(QApplication::activeWindow()), m_focus(QApplication::focusWidget()) {}

FocusReturn::~FocusReturn()
{
    if (!m_window || !m_window->isVisible())
        return;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != m_window)
        return;   // another modal window is in front: it keeps the focus
    m_window->activateWindow();
    // The old control gets the focus back only if it is still shown, enabled and in that window;
    // otherwise the window takes the focus when nothing in it has it.
    if (m_focus && m_focus->window() == m_window && m_focus->isVisible() && m_focus->isEnabled())
        m_focus->setFocus(Qt::ActiveWindowFocusReason);
    else if (!m_window->focusWidget())
        m_window->setFocus(Qt::ActiveWindowFocusReason);
}

} // namespace ui
