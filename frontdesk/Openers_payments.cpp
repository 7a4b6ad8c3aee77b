// Windows of the payment methods.

#include "core/Openers.h"
#include "frontdesk/Pfkfssz.h"
#include "platform/ui/Dialogs.h"

// Registers the payment methods window under the name TFfkfssz, shown modally over the caller's
// widget.
void RegisterOpeners_payments()
{
    RegisterOpener(QStringLiteral("TFfkfssz"), [](QWidget* p) {
        TFfkfssz w(p);
        ui::ShowModal(&w);
    });
}
