// Windows of the item records, warehouses and suppliers.

#include "core/Openers.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WaitCursor.h"
#include "storeroom/Pkfsz.h"
#include "storeroom/pspxx.h"
#include "storeroom/pwldw.h"


// Registers the windows for TFkfsz, TFwldw and TFspxx, each shown modally. TFspxx also gets an
// editor that builds it for a given code under the wait cursor, restores the cursor before showing
// it, and returns its SavedCode.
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
    RegisterEditor(QStringLiteral("TFspxx"), [](QWidget* p, const QString& code) {
        ui::WaitCursor wait;
        TFspxx editor(p, code);
        wait.restore();
        ui::ShowModal(&editor);
        return editor.SavedCode();
    });
}
