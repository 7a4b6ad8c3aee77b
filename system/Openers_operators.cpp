// Windows of the operators and their rights, the lock screen and the password change.

#include "core/Openers.h"
#include "system/Pczysz.h"
#include "system/Pczyxx.h"
#include "system/Pmmxg.h"
#include "system/Pxtsp.h"
#include "platform/ui/Dialogs.h"

void RegisterOpeners_operators()
{
    RegisterOpener(QStringLiteral("TFczysz"), [](QWidget* p) {
        TFczysz w(p);
        ui::ShowModal(&w);
    });
    // Add mode; the list opens the editor for a change itself, with the operator's code.
    RegisterOpener(QStringLiteral("TFczyxx"), [](QWidget* p) {
        TFczyxx w(p);
        ui::ShowModal(&w);
    });
    RegisterOpener(QStringLiteral("TFxtsp"), [](QWidget* p) {
        TFxtsp w(p);
        ui::ShowModal(&w);
    });
    RegisterOpener(QStringLiteral("TFmmxg"), [](QWidget* p) {
        TFmmxg w(p);
        ui::ShowModal(&w);
    });
}
