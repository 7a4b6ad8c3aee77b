// Windows of the workstations and this computer's printers.

#include "core/Openers.h"
#include "system/Psydsz.h"
#include "system/Psydxz.h"
#include "system/Psydyj.h"
#include "platform/ui/Dialogs.h"

// Registers each window under its class name. Every opener builds its dialog as a local, so the
// dialog is destroyed as soon as ui::ShowModal returns.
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
