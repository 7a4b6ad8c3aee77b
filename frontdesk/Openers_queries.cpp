// Windows of the cash book and of the bill, payment, sales-line and top-up queries.

#include "core/Openers.h"
#include "core/Session.h"
#include "frontdesk/Pcwgl.h"
#include "frontdesk/Pczdcx.h"
#include "frontdesk/Pfkfsmx.h"
#include "frontdesk/Pjzdtj.h"
#include "frontdesk/Pxfmxcx.h"
#include "frontdesk/Queries.h"
#include "platform/ui/Dialogs.h"

namespace {

// A query window opens only for an operator who holds its right.
template <typename Window>
void openWithRight(QWidget* parent, const QString& right)
{
    if (!Sess().Rights.has(right)) {
        ui::ShowInfo(queries::kNoRight);
        return;
    }
    Window w(parent);
    ui::ShowModal(&w);
}

} // namespace

void RegisterOpeners_queries()
{
    RegisterOpener(QStringLiteral("TFcwgl"), [](QWidget* p) {
        TFcwgl w(p);
        ui::ShowModal(&w);
    });
    RegisterOpener(QStringLiteral("TFjzdtj"),
                   [](QWidget* p) { openWithRight<TFjzdtj>(p, queries::kRightBills); });
    RegisterOpener(QStringLiteral("TFfkfsmx"),
                   [](QWidget* p) { openWithRight<TFfkfsmx>(p, queries::kRightPayments); });
    RegisterOpener(QStringLiteral("TFxfmxcx"),
                   [](QWidget* p) { openWithRight<TFxfmxcx>(p, queries::kRightSalesLines); });
    RegisterOpener(QStringLiteral("TFczdcx"),
                   [](QWidget* p) { openWithRight<TFczdcx>(p, queries::kRightTopUps); });
}
