// The reminder viewer and the notice window, opened by their class names.

#include "core/Openers.h"
#include "system/Pxtgg.h"
#include "system/Pxttx.h"
#include "core/WakeReminders.h"
#include "platform/ui/Dialogs.h"

void RegisterOpeners_reminders()
{
    RegisterOpener(QStringLiteral("TFxttx"), [](QWidget* p) {
        TFxttx w(p, wake::Vaccination);
        ui::ShowModal(&w);
    });
    // The tray item "洗澡美容提醒": the viewer on its grooming entry.
    RegisterOpener(QStringLiteral("TFxttx:grooming"), [](QWidget* p) {
        TFxttx w(p, wake::Grooming);
        ui::ShowModal(&w);
    });
    RegisterOpener(QStringLiteral("TFxtgg"), [](QWidget* p) {
        TFxtgg w(p);
        ui::ShowModal(&w);
    });
}
