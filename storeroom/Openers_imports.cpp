// The Excel imports of items and of opening stock, opened from the item catalogue.

#include "core/Openers.h"
#include "platform/ui/Dialogs.h"
#include "storeroom/Pkcpldr.h"
#include "storeroom/Ppldr.h"

void RegisterOpeners_imports();

void RegisterOpeners_imports()
{
    RegisterOpener(QStringLiteral("TFpldr"), [](QWidget* p) {
        TFpldr w(p);
        ui::ShowModal(&w);
    });
    RegisterOpener(QStringLiteral("TFkcpldr"), [](QWidget* p) {
        TFkcpldr w(p);
        ui::ShowModal(&w);
    });
}
