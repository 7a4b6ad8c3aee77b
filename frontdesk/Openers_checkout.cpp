// Windows of the checkout and the member card operations, opened by their class names.

#include "core/Openers.h"
#include "frontdesk/Pcjjf.h"
#include "frontdesk/Phycz.h"
#include "frontdesk/Pjccz.h"
#include "frontdesk/Psfjz.h"
#include "platform/ui/Dialogs.h"

void RegisterOpeners_checkout()
{
    // Opened by the pricing screen (as the parent) for its client.
    RegisterOpener(QStringLiteral("TFsfjz"), [](QWidget* p) {
        TFsfjz w(p);
        ui::ShowModal(&w);
    });
    // Opened by the client list, which runs its search again afterwards.
    RegisterOpener(QStringLiteral("TFhycz"), [](QWidget* p) {
        TFhycz w(p);
        ui::ShowModal(&w);
    });
    RegisterOpener(QStringLiteral("TFjccz"), [](QWidget* p) {
        TFjccz w(p);
        ui::ShowModal(&w);
    });
    RegisterOpener(QStringLiteral("TFcjjf"), [](QWidget* p) {
        TFcjjf w(p);
        ui::ShowModal(&w);
    });
}
