#include "platform/ui/FocusProbe.h"

#include "platform/ui/ClearSpot.h"
#include "platform/ui/FocusRing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QSaveFile>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace ui {

namespace {

// Keys the window system has handed to the program's windows so far (each press once, a key
// that ends up as a shortcut included).
int keysTaken = 0;
// X11's core event code of a key press (the low seven bits of an event's first byte).
constexpr unsigned char kX11KeyPress = 2;

} // namespace

FocusProbe::FocusProbe(const QString& path, QObject* parent) : QObject(parent), m_path(path)
{
    qApp->installNativeEventFilter(this);
    auto* t = new QTimer(this);
    t->setInterval(150);
    connect(t, &QTimer::timeout, this, &FocusProbe::write);
    t->start();
}

bool FocusProbe::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType == "xcb_generic_event_t" && (static_cast<const unsigned char*>(message)[0] & 0x7f) == kX11KeyPress)
        ++keysTaken;
    return false;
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
    // Notes shown over the windows without taking the keyboard (the reminder), and the controls
    // of the window in front that a note hides.
    QStringList notes, under;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || top->windowType() != Qt::ToolTip || top->objectName().isEmpty())
            continue;
        notes << top->objectName();
        if (!win)
            continue;
        for (QWidget* c : win->findChildren<QWidget*>()) {
            if (c->window() != win || !c->isVisible())
                continue;
            if (ui::isControl(c) && ui::shownPartOf(c).intersects(top->frameGeometry()))
                under << (c->objectName().isEmpty() ? QString::fromLatin1(c->metaObject()->className()) : c->objectName());
        }
    }
    // A control without a name goes by its caption.
    auto name = [](const QObject* o) {
        if (!o)
            return QString();
        if (auto* b = qobject_cast<const QAbstractButton*>(o); b && o->objectName().isEmpty())
            return QStringLiteral("[%1]").arg(b->text().remove(QLatin1Char('&')));
        return o->objectName();
    };
    QString kind = control ? QString::fromLatin1(control->metaObject()->className()) : QString();
    if (auto* edit = qobject_cast<QLineEdit*>(control); edit && edit->echoMode() != QLineEdit::Normal)
        kind += QStringLiteral(":password");
    QString text;
    if (auto* box = qobject_cast<QMessageBox*>(win))
        text = box->text().simplified();
    return QStringLiteral("window=%1\twindowclass=%2\tfocus=%3\tfocusclass=%4\tbuttons=%5\tnotes=%6\tunder=%7\ttext=%8\tkeys=%9")
        .arg(win ? win->windowTitle() : QString(), win ? QString::fromLatin1(win->metaObject()->className()) : QString(),
             name(control), kind, buttons.join(QLatin1Char('|')), notes.join(QLatin1Char('|')), under.join(QLatin1Char('|')), text,
             QString::number(keysTaken));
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
