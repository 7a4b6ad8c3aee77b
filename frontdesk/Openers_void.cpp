// The bill corrections and the shift handover, opened by their class names.

#include "core/Openers.h"
#include "frontdesk/Pczyjb.h"
#include "frontdesk/Pwtd.h"
#include "platform/ui/Dialogs.h"

void RegisterOpeners_void()
{
    // Menu "账单作废".
    RegisterOpener(QStringLiteral("TFwtd"), [](QWidget* p) {
        TFwtd w(p);
        ui::ShowModal(&w);
    });
    // Toolbar "换班管理"; a handover asks the program to end.
    RegisterOpener(QStringLiteral("TFczyjb"), [](QWidget* p) {
        TFczyjb w(p);
        ui::ShowModal(&w);
    });
}
