#include "core/Openers.h"
#include "platform/ui/Dialogs.h"
#include "storeroom/Pkfjh.h"

void RegisterOpeners_receipt();

// The goods receipt, opened from the storeroom hub.
void RegisterOpeners_receipt()
{
    RegisterOpener(QStringLiteral("TFkfjh"), [](QWidget* parent) {
        TFkfjh w(parent);
        ui::ShowModal(&w);
    });
}
