/*
 * Keeps one QFocusFrame around whichever control holds the keyboard focus, moving it on each
 * focusChanged signal. controlOf climbs from the focused widget through parents it is focus proxy
 * for, or that are combo or spin boxes, so the ring surrounds the whole control. The frame is made
 * again when its window takes it away, and is recoloured each time from the control's active
 * highlight.
 */
#include "platform/ui/FocusRing.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusFrame>
#include <QPalette>
#include <QWidget>

namespace ui {

FocusRing::FocusRing(QObject* parent) : QObject(parent)
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
}

QWidget* FocusRing::controlOf(QWidget* focused)
{
    QWidget* w = focused;
    while (w && !w->isWindow()) {
        QWidget* p = w->parentWidget();
        if (!p || !(p->focusProxy() == w || qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p)))
            break;
        w = p;
    }
    return w;
}

QWidget* FocusRing::target() const { return m_frame ? m_frame->widget() : nullptr; }

void FocusRing::follow(QWidget* now)
{
    QWidget* control = now ? controlOf(now) : nullptr;
    // When the focus leaves the program's windows or lands on a window itself, the ring is
    // detached.
    if (!control || control->isWindow()) {
        if (m_frame)
            m_frame->setWidget(nullptr);
        return;
    }
    // The frame lives beside its control and goes with its window: made again when gone.
    if (!m_frame) {
        m_frame = new QFocusFrame(control);
        m_frame->setObjectName(QStringLiteral("qt_deskFocusRing"));
    }
    QPalette pal = m_frame->palette();
    pal.setColor(QPalette::WindowText, control->palette().color(QPalette::Active, QPalette::Highlight));
    m_frame->setPalette(pal);
    m_frame->setWidget(control);
}

} // namespace ui
