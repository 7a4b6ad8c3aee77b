/*
 * Makes a plain Return or Enter in one field run an action of its own. The key is taken so that
 * nothing else handles it, while other keys and Enter with a modifier pass on. enterMovesOn builds
 * on this to move the focus to the next usable widget.
 */
#include "clients/FieldEnter.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

namespace fieldkeys {
namespace {

class EnterFilter : public QObject {
public:
    // The filter's parent is the field, so it is deleted along with the field.
    EnterFilter(QWidget* field, std::function<void()> action) : QObject(field), m_action(std::move(action)) {}

protected:
    bool eventFilter(QObject*, QEvent* ev) override
    {
        if (ev->type() != QEvent::KeyPress)
            return false;
        auto* ke = static_cast<QKeyEvent*>(ev);
        // The keypad modifier is masked out, so the numeric keypad's Enter counts, while
        // Shift+Enter or Ctrl+Enter reach the field unchanged.
        if ((ke->key() != Qt::Key_Return && ke->key() != Qt::Key_Enter)
            || (ke->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        m_action();
        return true;
    }

private:
    std::function<void()> m_action;
};

} // namespace

void onEnter(QWidget* field, std::function<void()> action)
{
    field->installEventFilter(new EnterFilter(field, std::move(action)));
}

void enterMovesOn(QWidget* field)
{
    onEnter(field, [field] {
        QWidget* n = field->nextInFocusChain();
        // Skips widgets that take no Tab focus or are hidden or disabled; stopping on reaching the
        // field again ends the loop when no other widget qualifies.
        while (n && n != field && (!(n->focusPolicy() & Qt::TabFocus) || !n->isVisible() || !n->isEnabled()))
            n = n->nextInFocusChain();
        if (n && n != field)
            n->setFocus(Qt::TabFocusReason);
    });
}

} // namespace fieldkeys
