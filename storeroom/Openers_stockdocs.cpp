// Windows of the stock documents: loss report, transfer, requisition and stocktake, opened
// from the storeroom hub.

#include "core/Openers.h"
#include "platform/ui/Dialogs.h"
#include "storeroom/PKFbs.h"
#include "storeroom/Pkfdb.h"
#include "storeroom/Pkfly.h"
#include "storeroom/Pkfpd.h"

void RegisterOpeners_stockdocs();

void RegisterOpeners_stockdocs()
{
    RegisterOpener(QStringLiteral("TFKFbs"), [](QWidget* p) {
        TFKFbs w(p);
        ui::ShowModal(&w);
    });
    RegisterOpener(QStringLiteral("TFkfdb"), [](QWidget* p) {
        TFkfdb w(p);
        ui::ShowModal(&w);
    });
    RegisterOpener(QStringLiteral("TFkfly"), [](QWidget* p) {
        TFkfly w(p);
        ui::ShowModal(&w);
    });
    RegisterOpener(QStringLiteral("TFkfpd"), [](QWidget* p) {
        TFkfpd w(p);
        ui::ShowModal(&w);
    });
}
