// Windows of the system parameters, the dictionaries, the data maintenance and the input method.

#include "core/Openers.h"
#include "core/PJkzdxx.h"
#include "core/Pxtcssz.h"
#include "core/Pxtsjwh.h"
#include "core/Pxtsrf.h"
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
