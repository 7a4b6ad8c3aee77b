#include "platform/ui/DeskKeys.h"

#include <QAbstractItemView>
#include <QEvent>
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

bool DeskKeys::eventFilter(QObject* obj, QEvent* ev)
{
    if (ev->type() == QEvent::Polish && obj->isWidgetType())
        apply(static_cast<QWidget*>(obj));
    return false;
}

} // namespace ui
