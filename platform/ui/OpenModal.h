#pragma once
// Opening a window the way the openers do: made under the hourglass (a window that reads its
// lists as it is made takes a moment), shown modally over its parent, freed when it closes.

#include "platform/ui/Dialogs.h"
#include "platform/ui/WaitCursor.h"

#include <memory>

class QWidget;

namespace ui {

template <class Window>
void openModal(QWidget* parent)
{
    std::unique_ptr<Window> w;
    {
        const WaitCursor wait;
        w = std::make_unique<Window>(parent);
    }
    ShowModal(w.get());
}

} // namespace ui
