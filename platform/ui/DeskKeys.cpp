#include "platform/ui/DeskKeys.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace ui {

void DeskKeys::apply(QWidget* w)
{
    if (auto* view = qobject_cast<QAbstractItemView*>(w))
        view->setTabKeyNavigation(false);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
        memo->setTabChangesFocus(true);
    else if (auto* rich = qobject_cast<QTextEdit*>(w))
        rich->setTabChangesFocus(true);
}

namespace {
// The date box a key goes to (its own line edit stands for it).
QDateTimeEdit* dateBoxOf(QObject* obj)
{
    if (auto* box = qobject_cast<QDateTimeEdit*>(obj))
        return box;
    return obj->isWidgetType() ? qobject_cast<QDateTimeEdit*>(static_cast<QWidget*>(obj)->parentWidget()) : nullptr;
}
} // namespace

bool DeskKeys::eventFilter(QObject* obj, QEvent* ev)
{
    if (ev->type() == QEvent::Polish && obj->isWidgetType()) {
        apply(static_cast<QWidget*>(obj));
        return false;
    }
    if (ev->type() != QEvent::KeyPress)
        return false;
    // A date box walks its parts with the arrow keys; Tab goes on to the next control (Qt's own
    // Tab walks the parts, and on an empty date never leaves the box).
    auto* ke = static_cast<QKeyEvent*>(ev);
    if ((ke->key() != Qt::Key_Tab && ke->key() != Qt::Key_Backtab)
        || (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    QDateTimeEdit* box = dateBoxOf(obj);
    if (!box || box->isWindow())
        return false;
    QKeyEvent onWindow(QEvent::KeyPress, ke->key(), ke->modifiers());
    QCoreApplication::sendEvent(box->window(), &onWindow);
    return true;
}

} // namespace ui
