#include "platform/ui/FocusProbe.h"

#include "platform/ui/FocusRing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSaveFile>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace ui {

FocusProbe::FocusProbe(const QString& path, QObject* parent) : QObject(parent), m_path(path)
{
    auto* t = new QTimer(this);
    t->setInterval(150);
    connect(t, &QTimer::timeout, this, &FocusProbe::write);
    t->start();
}

QString FocusProbe::state()
{
    QWidget* win = QApplication::activeWindow();
    QWidget* focus = QApplication::focusWidget();
    QWidget* control = focus ? FocusRing::controlOf(focus) : nullptr;
    QStringList buttons;
    if (win)
        for (QAbstractButton* b : win->findChildren<QAbstractButton*>())
            if (b->isVisible() && !b->text().isEmpty())
                buttons << b->text().remove(QLatin1Char('&'));
    auto name = [](const QObject* o) { return o ? o->objectName() : QString(); };
    auto cls = [](const QObject* o) { return o ? QString::fromLatin1(o->metaObject()->className()) : QString(); };
    return QStringLiteral("window=%1\twindowclass=%2\tfocus=%3\tfocusclass=%4\tbuttons=%5")
        .arg(win ? win->windowTitle() : QString(), cls(win), name(control), cls(control), buttons.join(QLatin1Char('|')));
}

void FocusProbe::write()
{
    const QString now = state();
    if (now == m_last)
        return;
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write((now + QLatin1Char('\n')).toUtf8());
    if (f.commit())
        m_last = now;
}

} // namespace ui
