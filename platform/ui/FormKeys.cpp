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
#include <QSplitter>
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

const char* const kOpenFocusPolicy = "quvelaOpenFocusPolicy";
const char* const kClosedBy = "quvelaClosedBy";

// Watches the panes of one splitter: a pane dragged (or set) to no width or no height gives up
// its Tab stops, one opened again takes them back.
class ClosedPaneGuard : public QObject {
public:
    explicit ClosedPaneGuard(QSplitter* splitter) : QObject(splitter), m_splitter(splitter)
    {
        for (int i = 0; i < splitter->count(); ++i) {
            splitter->widget(i)->installEventFilter(this);
            follow(splitter->widget(i));
        }
    }

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override
    {
        if (ev->type() == QEvent::Resize || ev->type() == QEvent::Show) {
            auto* pane = static_cast<QWidget*>(obj);
            if (pane->parentWidget() == m_splitter)
                follow(pane);
        }
        return false;
    }

private:
    void follow(QWidget* pane)
    {
        const int size = m_splitter->orientation() == Qt::Horizontal ? pane->width() : pane->height();
        const bool closed = size == 0;
        QList<QWidget*> controls = pane->findChildren<QWidget*>();
        controls.prepend(pane);
        QWidget* focused = QApplication::focusWidget();
        const bool hadFocus = focused && (focused == pane || pane->isAncestorOf(focused));
        // A pane opens only the controls it closed itself: one inside a closed pane of a splitter
        // within stays closed.
        const QVariant self = QVariant::fromValue(quintptr(pane));
        for (QWidget* w : controls) {
            const QVariant kept = w->property(kOpenFocusPolicy);
            if (closed && !kept.isValid() && w->focusPolicy() != Qt::NoFocus) {
                w->setProperty(kOpenFocusPolicy, int(w->focusPolicy()));
                w->setProperty(kClosedBy, self);
                w->setFocusPolicy(Qt::NoFocus);
            } else if (!closed && kept.isValid() && w->property(kClosedBy) == self) {
                w->setFocusPolicy(Qt::FocusPolicy(kept.toInt()));
                w->setProperty(kOpenFocusPolicy, QVariant());
                w->setProperty(kClosedBy, QVariant());
            }
        }
        // The keyboard leaves a pane that closes under it, for the next control that shows.
        if (closed && hadFocus) {
            for (QWidget* n = focused->nextInFocusChain(); n && n != focused; n = n->nextInFocusChain()) {
                if (n->window() == pane->window() && takesFocus(n)) {
                    n->setFocus(Qt::TabFocusReason);
                    break;
                }
            }
        }
    }

    QSplitter* m_splitter;
};

} // namespace

void installFormKeys(QWidget* window)
{
    auto* f = new FormKeyFilter(window);
    window->installEventFilter(f);
    for (QWidget* child : window->findChildren<QWidget*>())
        child->installEventFilter(f);
    for (QSplitter* splitter : window->findChildren<QSplitter*>())
        keepClosedPanesOutOfTabs(splitter);
}

void keepClosedPanesOutOfTabs(QSplitter* splitter)
{
    static const char* const kGuarded = "quvelaClosedPanesGuarded";
    if (splitter->property(kGuarded).toBool())
        return;
    splitter->setProperty(kGuarded, true);
    new ClosedPaneGuard(splitter);
}

void setEnterOrder(const QList<QWidget*>& order)
{
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        QWidget::setTabOrder(order.at(i), order.at(i + 1));
        order.at(i)->setProperty(kEnterMovesOn, true);
    }
}

} // namespace ui
