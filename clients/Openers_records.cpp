// The clinical record editor, opened by its class name from the client list.

#include "clients/Pkhblzj.h"
#include "core/Openers.h"
#include "platform/ui/Dialogs.h"

void RegisterOpeners_records()
{
    // A new record for Sess().CurrentPatient.ClientId (and OwnerName), set by the opener.
    RegisterOpener(QStringLiteral("TFkhblzj"), [](QWidget* p) {
        TFkhblzj w(p);
        ui::ShowModal(&w);
    });
}
