// Windows of the item records, warehouses and suppliers.

#include "core/Openers.h"
#include "platform/ui/Dialogs.h"
#include "storeroom/Pkfsz.h"
#include "storeroom/pspxx.h"
#include "storeroom/pwldw.h"

void RegisterOpeners_items()
{
    RegisterOpener(QStringLiteral("TFkfsz"), [](QWidget* p) {
        TFkfsz w(p);
        ui::ShowModal(&w);
    });
    RegisterOpener(QStringLiteral("TFwldw"), [](QWidget* p) {
        TFwldw w(p);
        ui::ShowModal(&w);
    });
    RegisterOpener(QStringLiteral("TFspxx"), [](QWidget* p) {
        TFspxx w(p);
        ui::ShowModal(&w);
    });
}
