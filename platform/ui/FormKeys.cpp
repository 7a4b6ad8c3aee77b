#include "platform/ui/FormKeys.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QObject>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace ui {
namespace {

class FormKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        if (ev->type() != QEvent::KeyPress)
            return false;
        auto* ke = static_cast<QKeyEvent*>(ev);
        auto* w = qobject_cast<QWidget*>(obj);
        if (!w)
            return false;
        if (ke->key() == Qt::Key_Escape && ke->modifiers() == Qt::NoModifier) {
            w->window()->close();
            return true;
        }
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)
            && (ke->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractButton*>(w)
                || qobject_cast<QAbstractItemView*>(w))
                return false;
            if (QWidget* next = w->nextInFocusChain(); next && next != w) {
                QWidget* n = next;
                while (n != w && (!(n->focusPolicy() & Qt::TabFocus) || !n->isVisible() || !n->isEnabled()))
                    n = n->nextInFocusChain();
                n->setFocus(Qt::TabFocusReason);
            }
            return true;
        }
        return false;
    }
};

} // namespace

void installFormKeys(QWidget* window)
{
    auto* f = new FormKeyFilter(window);
    window->installEventFilter(f);
    for (QWidget* child : window->findChildren<QWidget*>())
        child->installEventFilter(f);
}

} // namespace ui
