#include "platform/ui/DeskSetUp.h"

#include "platform/ui/DeskKeys.h"
#include "platform/ui/EntryFit.h"
#include "platform/ui/FocusProbe.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/GridFit.h"
#include "platform/ui/QtTranslations.h"
#include "platform/ui/ScreenFit.h"

#include <QApplication>
#include <QByteArray>
#include <QLocale>

#include <clocale>

namespace ui {
namespace {

bool plainLocale(const QByteArray& name)
{
    return name.isEmpty() || name == "C" || name == "POSIX" || name.startsWith("C.");
}

} // namespace

void prepareDeskLocale()
{
    const QByteArray all = qgetenv("LC_ALL");
    const QByteArray time = qgetenv("LC_TIME");
    const QByteArray dates = !all.isEmpty() ? all : !time.isEmpty() ? time : qgetenv("LANG");
    if (!plainLocale(dates))
        return;
    if (!all.isEmpty()) {
        // LC_ALL would override the dates: every other category keeps the value it gave.
        for (const char* cat : {"LC_CTYPE", "LC_NUMERIC", "LC_COLLATE", "LC_MONETARY", "LC_MESSAGES", "LANG"})
            qputenv(cat, all);
        qunsetenv("LC_ALL");
    }
    qputenv("LC_TIME", "zh_CN.UTF-8");
}

void setUpDesk()
{
    static bool done = false;
    if (done || !qApp)
        return;
    done = true;
    // The C library has no Chinese locale on a plain system, and then refuses the whole
    // environment (also in a program this one starts): its other categories are taken one by one.
    if (!std::setlocale(LC_ALL, ""))
        for (int cat : {LC_CTYPE, LC_NUMERIC, LC_COLLATE, LC_MONETARY, LC_MESSAGES})
            std::setlocale(cat, "");
    loadQtTranslations();
    QLocale zh(QLocale::Chinese, QLocale::China);
    zh.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(zh);
    qApp->installEventFilter(new DeskKeys(qApp));
    qApp->installEventFilter(new ScreenFit(qApp));
    installColumnFitting();
    installEntryFitting();
    new FocusRing(qApp);
    const QString probe = qEnvironmentVariable("QUVELA_FOCUS_PROBE");
    if (!probe.isEmpty())
        new FocusProbe(probe, qApp);
}

} // namespace ui
