// The item catalogue.

#include "core/Openers.h"
#include "frontdesk/Pxmzlsz.h"
#include "platform/ui/Dialogs.h"

// Registers the item catalogue window under its class name, shown modally over the caller's
// widget.
void RegisterOpeners_catalogue()
{
    RegisterOpener(QStringLiteral("TFxmzlsz"), [](QWidget* p) {
        TFxmzlsz w(p);
        ui::ShowModal(&w);
    });
}
