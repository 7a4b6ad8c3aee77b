// Windows of the client levels and their discount rules, opened by their class names.

#include "clients/Pkhlbsz.h"
#include "core/Openers.h"
#include "platform/ui/Dialogs.h"

void RegisterOpeners_levels()
{
    RegisterOpener(QStringLiteral("TFkhlbsz"), [](QWidget* p) {
        TFkhlbsz w(p);
        ui::ShowModal(&w);
    });
}
