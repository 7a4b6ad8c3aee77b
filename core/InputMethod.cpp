/*
 * Collects input-method framework names from the environment and from executables found on the
 * PATH, sets per-widget input-method attributes and hints, and applies a font size from the
 * settings file to a window and every child widget in it.
 */
#include "core/InputMethod.h"

#include "core/IniFile.h"
#include "core/SettingsKeys.h"

#include <QFont>
#include <QStandardPaths>
#include <QWidget>

QStringList InstalledInputMethods()
{
    QStringList out;
    // Names are kept once regardless of case, so "ibus" from QT_IM_MODULE and the ibus-daemon
    // entry count once, and the environment's names come first.
    auto addName = [&out](const QString& name) {
        const QString n = name.trimmed();
        if (!n.isEmpty() && !out.contains(n, Qt::CaseInsensitive))
            out << n;
    };
    // The one the desktop runs now, as Qt and X are told.
    addName(qEnvironmentVariable("QT_IM_MODULE"));
    const QString xmod = qEnvironmentVariable("XMODIFIERS");
    if (xmod.startsWith(QLatin1String("@im=")))
        addName(xmod.mid(4));
    // The frameworks installed.
    const struct {
        const char* program;
        const char* name;
    } known[] = {{"fcitx5", "fcitx5"}, {"fcitx", "fcitx"}, {"ibus-daemon", "ibus"}};
    for (const auto& k : known)
        if (!QStandardPaths::findExecutable(QString::fromLatin1(k.program)).isEmpty())
            addName(QString::fromLatin1(k.name));
    return out;
}

void SetChineseInput(QWidget* box)
{
    box->setAttribute(Qt::WA_InputMethodEnabled, true);
    box->setInputMethodHints(Qt::ImhNone);
}

void SetCodeInput(QWidget* box)
{
    box->setAttribute(Qt::WA_InputMethodEnabled, false);
    box->setInputMethodHints(Qt::ImhPreferLatin | Qt::ImhNoPredictiveText);
}

void ApplyFontSetting(QWidget* window, const IniFile& settings)
{
    if (!settings.readBool(cfg::Fontcheck, false))
        return;
    const int size = settings.readInteger(cfg::Font, 9);
    // A zero or negative size leaves every font unchanged.
    if (size <= 0)
        return;
    QFont f = window->font();
    f.setPointSize(size);
    window->setFont(f);
    // Each child has the size set on its own font, which keeps its family and weight.
    for (QWidget* child : window->findChildren<QWidget*>()) {
        QFont cf = child->font();
        cf.setPointSize(size);
        child->setFont(cf);
    }
}
