#include "platform/ui/FormKeys.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QWidget>

namespace ui {
namespace {

const char* const kEnterMovesOn = "quvelaEnterMovesOn";

// The field an event belongs to: the line edit inside an editable combo box (or a spin box)
// stands for its box.
QWidget* fieldOf(QWidget* w)
{
    for (QWidget* p = w->parentWidget(); p && !w->isWindow(); p = w->parentWidget()) {
        auto* combo = qobject_cast<QComboBox*>(p);
        if (p->focusProxy() != w && !(combo && combo->lineEdit() == w))
            break;
        w = p;
    }
    return w;
}

bool takesFocus(const QWidget* w)
{
    return (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled();
}

// The next field in the window's tab order, passing by the parts of the current field.
void focusNext(QWidget* field)
{
    for (QWidget* n = field->nextInFocusChain(); n && n != field; n = n->nextInFocusChain()) {
        if (field->isAncestorOf(n) || !takesFocus(n))
            continue;
        n->setFocus(Qt::TabFocusReason);
        return;
    }
}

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
        if ((ke->key() != Qt::Key_Return && ke->key() != Qt::Key_Enter)
            || (ke->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // Only the field that has the focus acts; a key its field left unused and passed up to
        // the window must not move the focus a second time.
        if (w != QApplication::focusWidget())
            return false;
        QWidget* field = fieldOf(w);
        if (qobject_cast<QAbstractItemView*>(field))
            return false;
        if ((qobject_cast<QTextEdit*>(field) || qobject_cast<QPlainTextEdit*>(field))
            && !field->property(kEnterMovesOn).toBool())
            return false;
        if (auto* button = qobject_cast<QAbstractButton*>(field);
            button && !qobject_cast<QCheckBox*>(button) && !qobject_cast<QRadioButton*>(button)) {
            button->click();
            return true;
        }
        focusNext(field);
        return true;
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

void setEnterOrder(const QList<QWidget*>& order)
{
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        QWidget::setTabOrder(order.at(i), order.at(i + 1));
        order.at(i)->setProperty(kEnterMovesOn, true);
    }
}

} // namespace ui
