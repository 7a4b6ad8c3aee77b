// Windows of the staff register, the address picker and the appointments, opened by their class names.

#include "clients/Pdzlbxz.h"
#include "clients/Pygzl.h"
#include "clients/pYydj.h"
#include "core/Openers.h"
#include "platform/ui/OpenModal.h"

using ui::openModal;

void RegisterOpeners_staff()
{
    RegisterOpener(QStringLiteral("TFygzl"), [](QWidget* p) { openModal<TFygzl>(p); });
    RegisterOpener(QStringLiteral("TFYydj"), [](QWidget* p) { openModal<TFYydj>(p); });
    RegisterOpener(QStringLiteral("TFdzlbxz"), [](QWidget* p) { openModal<TFdzlbxz>(p); });
}
