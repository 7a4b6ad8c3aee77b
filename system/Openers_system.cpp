// Windows of the system parameters, the dictionaries, the data maintenance and the input method.

#include "core/Openers.h"
#include "system/PJkzdxx.h"
#include "system/Pxtcssz.h"
#include "system/Pxtsjwh.h"
#include "system/Pxtsrf.h"
#include "platform/ui/Dialogs.h"

void RegisterOpeners_system()
{
    RegisterOpener(QStringLiteral("TFxtcssz"), [](QWidget* p) {
        TFxtcssz w(p);
        ui::ShowModal(&w);
    });
    RegisterOpener(QStringLiteral("TFJkzdxx"), [](QWidget* p) {
        TFJkzdxx w(p);
        ui::ShowModal(&w);
    });
    RegisterOpener(QStringLiteral("TFxtsjwh"), [](QWidget* p) {
        TFxtsjwh w(p);
        ui::ShowModal(&w);
    });
    RegisterOpener(QStringLiteral("TFxtsrf"), [](QWidget* p) {
        TFxtsrf w(p);
        ui::ShowModal(&w);
    });
}
