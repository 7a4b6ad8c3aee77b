// Windows of the record templates and the prescription usage texts, opened by their class names.

#include "clients/Pblmbgl.h"
#include "clients/Pblmbsz.h"
#include "clients/Pcfyfwh.h"
#include "core/Openers.h"
#include "platform/ui/Dialogs.h"

void RegisterOpeners_templates()
{
    // The template manager; a called template is in TFblmbgl::LastCalled() afterwards.
    RegisterOpener(QStringLiteral("TFblmbgl"), [](QWidget* p) {
        TFblmbgl w(p);
        ui::ShowModal(&w);
    });
    // A short template of the kind (and for the id) given to TFblmbsz::Prepare.
    RegisterOpener(QStringLiteral("TFblmbsz"), [](QWidget* p) {
        TFblmbsz w(p, TFblmbsz::PreparedKind(), TFblmbsz::TakePreparedId());
        ui::ShowModal(&w);
    });
    // A new usage, the first folder preselected.
    RegisterOpener(QStringLiteral("TFcfyfwh"), [](QWidget* p) {
        TFcfyfwh w(p);
        ui::ShowModal(&w);
    });
}
