// Hospital stays, boarding, their fee standards, and bathing and grooming, opened by their
// class names.

#include "core/Openers.h"
#include "frontdesk/Pcwjy.h"
#include "frontdesk/Pjysfbz.h"
#include "frontdesk/Pxzmrgl.h"
#include "frontdesk/Pzybzxx.h"
#include "frontdesk/Pzygl.h"
#include "platform/ui/Dialogs.h"

void RegisterOpeners_stays()
{
    RegisterOpener(QStringLiteral("TFzygl"), [](QWidget* p) {
        TFzygl w(p);
        ui::ShowModal(&w);
    });
    RegisterOpener(QStringLiteral("TFcwjy"), [](QWidget* p) {
        TFcwjy w(p);
        ui::ShowModal(&w);
    });
    // The fee standard editors of the system parameters, for a new standard.
    RegisterOpener(QStringLiteral("TFzybzxx"), [](QWidget* p) {
        TFzybzxx w(p);
        ui::ShowModal(&w);
    });
    RegisterOpener(QStringLiteral("TFjysfbz"), [](QWidget* p) {
        TFjysfbz w(p);
        ui::ShowModal(&w);
    });
    // The same editors on an existing standard, by its name (the name box disabled).
    RegisterEditor(QStringLiteral("TFzybzxx"), [](QWidget* p, const QString& name) {
        TFzybzxx w(p, name);
        ui::ShowModal(&w);
        return QString();
    });
    RegisterEditor(QStringLiteral("TFjysfbz"), [](QWidget* p, const QString& name) {
        TFjysfbz w(p, name);
        ui::ShowModal(&w);
        return QString();
    });
    RegisterOpener(QStringLiteral("TFxzmrgl"), [](QWidget* p) {
        TFxzmrgl w(p);
        ui::ShowModal(&w);
    });
}
