// Windows of the pricing screen, opened by their class names.

#include "core/Openers.h"
#include "frontdesk/Phjsf.h"
#include "platform/ui/Dialogs.h"

void RegisterOpeners_pricing()
{
    // The caller sets Sess().PricingClientPreset (false from the toolbar; true with the client in
    // Sess().CurrentPatient from the record save, the vaccination and the grooming windows).
    RegisterOpener(QStringLiteral("TFhjsf"), [](QWidget* p) {
        TFhjsf w(p);
        ui::ShowModal(&w);
    });
}
