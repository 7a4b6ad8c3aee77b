// The vaccination desk and the check-up screen, opened by their class names, and the pet picker
// for callers that leave the owner's pets open in Fdm->ADOQpub (owner's phone, name and address
// already in CurrentPatient).

#include "clients/Pcwsfxz.h"
#include "clients/Pjktjgl.h"
#include "clients/Pymzsgl.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/ui/Dialogs.h"

#include <QLabel>


namespace {

template <class Window>
void openModal(QWidget* parent)
{
    Window w(parent);
    ui::ShowModal(&w);
}

} // namespace

void RegisterOpeners_vaccines()
{
    RegisterOpener(QStringLiteral("TFymzsgl"), [](QWidget* p) { openModal<TFymzsgl>(p); });
    RegisterOpener(QStringLiteral("TFjktjgl"), [](QWidget* p) { openModal<TFjktjgl>(p); });
    RegisterOpener(QStringLiteral("TFcwsfxz"), [](QWidget* p) {
        TFcwsfxz picker(p);
        const CurrentPatientState& cp = Sess().CurrentPatient;
        picker.labdh->setText(cp.OwnerPhone);
        picker.labzr->setText(cp.OwnerName);
        picker.labdz->setText(cp.OwnerAddress);
        picker.SetPets(TFcwsfxz::PetsFromQuery(Fdm->ADOQpub));
        ui::ShowModal(&picker);
    });
}
