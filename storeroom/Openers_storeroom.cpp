// The storeroom hub and the windows it adds: the document queries and the stock views.

#include "core/Openers.h"
#include "platform/ui/Dialogs.h"
#include "storeroom/Pdqkc.h"
#include "storeroom/Pkcbj.h"
#include "storeroom/Pkfbscx.h"
#include "storeroom/Pkfdbtj.h"
#include "storeroom/Pkfgl.h"
#include "storeroom/Pkfjhmx.h"
#include "storeroom/Pkflycx.h"
#include "storeroom/Pkfpdtj.h"
#include "storeroom/Pyxqbj.h"

#include <QGuiApplication>

#include <memory>

void RegisterOpeners_storeroom();

namespace {

// Made under the hourglass, shown modally, freed when closed.
template <typename Window>
void openModal(QWidget* parent)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<Window> w;
    try {
        w = std::make_unique<Window>(parent);
    } catch (...) {
        QGuiApplication::restoreOverrideCursor();
        throw;
    }
    QGuiApplication::restoreOverrideCursor();
    ui::ShowModal(w.get());
}

} // namespace

void RegisterOpeners_storeroom()
{
    RegisterOpener(QStringLiteral("TFkfgl"), openModal<TFkfgl>);
    RegisterOpener(QStringLiteral("TFkfjhmx"), openModal<TFkfjhmx>);
    RegisterOpener(QStringLiteral("TFkfpdtj"), openModal<TFkfpdtj>);
    RegisterOpener(QStringLiteral("TFkfdbtj"), openModal<TFkfdbtj>);
    RegisterOpener(QStringLiteral("TFkfbscx"), openModal<TFkfbscx>);
    RegisterOpener(QStringLiteral("TFkflycx"), openModal<TFkflycx>);
    RegisterOpener(QStringLiteral("TFdqkc"), openModal<TFdqkc>);
    RegisterOpener(QStringLiteral("TFkcbj"), openModal<TFkcbj>);
    RegisterOpener(QStringLiteral("TFyxqbj"), openModal<TFyxqbj>);
}
