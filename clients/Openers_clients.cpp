// Openers of the client windows.

#include "clients/Pkhjbxx.h"
#include "clients/Pkhjbxxgl.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/ui/Dialogs.h"

#include <QSqlQueryModel>

namespace {

void openClientList(QWidget* parent, TFkhjbxxgl::Mode mode)
{
    if (Fdm) {
        if (Fdm->ADOQcxfx)
            Fdm->ADOQcxfx->clear();
        if (Fdm->ADOQcxfx1)
            Fdm->ADOQcxfx1->clear();
    }
    TFkhjbxxgl w(parent, mode);
    ui::ShowModal(&w);
}

} // namespace

void RegisterOpeners_clients()
{
    // "病历管理": clients with their records.
    RegisterOpener(QStringLiteral("TFkhjbxxgl"),
                   [](QWidget* p) { openClientList(p, TFkhjbxxgl::Mode::Records); });
    // "客户管理": clients only.
    RegisterOpener(QStringLiteral("TFkhjbxxgl_client"),
                   [](QWidget* p) { openClientList(p, TFkhjbxxgl::Mode::ClientOnly); });
    // The client editor for a new client.
    RegisterOpener(QStringLiteral("TFkhjbxx"), [](QWidget* p) {
        Sess().CurrentPatient.ClientId.clear();
        TFkhjbxx w(p);
        ui::ShowModal(&w);
    });
}
