/*
 * Keeps two registries keyed by name, one of window openers and one of record editors, each a
 * function-local static hash created on first use. RegisterAllOpeners fills them by calling one
 * registration function per topic. OpenWindow and OpenEditor look a class name up and call the
 * stored function. Registering a name again replaces the earlier function.
 */
#include "core/Openers.h"

#include "platform/ui/WaitCursor.h"

#include <QHash>

// Each group of windows has a registration function of its own file (RegisterOpeners_<topic>),
// called from RegisterAllOpeners below.

void RegisterOpeners_items();
void RegisterOpeners_catalogue();
void RegisterOpeners_receipt();
void RegisterOpeners_pricing();
void RegisterOpeners_levels();
void RegisterOpeners_stations();
void RegisterOpeners_payments();
void RegisterOpeners_clients();
void RegisterOpeners_operators();
void RegisterOpeners_system();
void RegisterOpeners_checkout();
void RegisterOpeners_stockdocs();
void RegisterOpeners_staff();
void RegisterOpeners_templates();
void RegisterOpeners_void();
void RegisterOpeners_records();
void RegisterOpeners_queries();
void RegisterOpeners_storeroom();
void RegisterOpeners_vaccines();
void RegisterOpeners_imports();
void RegisterOpeners_stays();
void RegisterOpeners_reminders();

static QHash<QString, WindowOpener>& openers()
{
    static QHash<QString, WindowOpener> o;
    return o;
}

void RegisterOpener(const QString& windowClass, WindowOpener opener)
{
    openers().insert(windowClass, std::move(opener));
}

bool HasOpener(const QString& windowClass) { return openers().contains(windowClass); }

QStringList RegisteredOpeners()
{
    // keys() comes back in hash order, which is not stable, so the list is sorted for callers.
    QStringList names = openers().keys();
    names.sort();
    return names;
}

bool OpenWindow(const QString& windowClass, QWidget* parent)
{
    const auto it = openers().constFind(windowClass);
    if (it == openers().constEnd())
        return false;
    // The function is copied out before it runs, so an opener that registers or replaces entries
    // while its window is open does not invalidate the function being called.
    WindowOpener open = it.value();
    // Hourglass while the window is made (the modal window itself shows the normal cursor),
    // back to normal also when the window ends by an error.
    ui::WaitCursor hourglass;
    open(parent);
    return true;
}

static QHash<QString, EditorOpener>& editors()
{
    static QHash<QString, EditorOpener> e;
    return e;
}

void RegisterEditor(const QString& windowClass, EditorOpener opener)
{
    editors().insert(windowClass, std::move(opener));
}

QString OpenEditor(const QString& windowClass, QWidget* parent, const QString& key)
{
    const auto it = editors().constFind(windowClass);
    // An unregistered editor gives the same empty result as an editor that saved nothing, so
    // callers cannot tell the two apart.
    if (it == editors().constEnd())
        return QString();
    EditorOpener open = it.value();
    return open(parent, key);
}

// Must run before any OpenWindow call: until then every lookup fails and OpenWindow returns false.
void RegisterAllOpeners()
{
    RegisterOpeners_items();
    RegisterOpeners_catalogue();
    RegisterOpeners_receipt();
    RegisterOpeners_pricing();
    RegisterOpeners_levels();
    RegisterOpeners_stations();
    RegisterOpeners_payments();
    RegisterOpeners_clients();
    RegisterOpeners_operators();
    RegisterOpeners_system();
    RegisterOpeners_checkout();
    RegisterOpeners_stockdocs();
    RegisterOpeners_staff();
    RegisterOpeners_templates();
    RegisterOpeners_void();
    RegisterOpeners_records();
    RegisterOpeners_queries();
    RegisterOpeners_storeroom();
    RegisterOpeners_vaccines();
    RegisterOpeners_imports();
    RegisterOpeners_stays();
    RegisterOpeners_reminders();
}
