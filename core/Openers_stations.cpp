// Windows of the workstations and this computer's printers.

#include "core/Openers.h"
#include "core/Psydsz.h"
#include "core/Psydxz.h"
#include "core/Psydyj.h"
#include "platform/ui/Dialogs.h"

// Each opener builds its window on the stack with the given parent and shows it modally, so the
// window is destroyed as soon as the modal run returns.
void RegisterOpeners_stations()
{
    RegisterOpener(QStringLiteral("TFsydsz"), [](QWidget* p) {
        TFsydsz w(p);
        ui::ShowModal(&w);
    });
    RegisterOpener(QStringLiteral("TFsydxz"), [](QWidget* p) {
        TFsydxz w(p);
        ui::ShowModal(&w);
    });
    RegisterOpener(QStringLiteral("TFsydyj"), [](QWidget* p) {
        TFsydyj w(p);
        ui::ShowModal(&w);
    });
}
