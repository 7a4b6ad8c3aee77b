// Openers of the client windows.

#include "clients/Pkhjbxx.h"
#include "clients/Pkhjbxxgl.h"
#include "core/Openers.h"
#include "core/Pdm.h"
#include "core/Session.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QSqlQueryModel>

#include <memory>

namespace {

// Hourglass while the window is made; back to normal also when it throws.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

void openClientList(QWidget* parent, TFkhjbxxgl::Mode mode)
{
    if (Fdm) {
        if (Fdm->ADOQcxfx)
            Fdm->ADOQcxfx->clear();
        if (Fdm->ADOQcxfx1)
            Fdm->ADOQcxfx1->clear();
    }
    std::unique_ptr<TFkhjbxxgl> w;
    {
        WaitCursor wait;
        w = std::make_unique<TFkhjbxxgl>(parent, mode);
    }
    ui::ShowModal(w.get());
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
        std::unique_ptr<TFkhjbxx> w;
        {
            WaitCursor wait;
            w = std::make_unique<TFkhjbxx>(p);
        }
        ui::ShowModal(w.get());
    });
}
