#include "platform/ui/DeskKeys.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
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

namespace {
// Opens the calendar of a date box as a click on its arrow does (Qt has no call for it).
void openCalendar(QDateTimeEdit* box)
{
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = true;
    opt.subControls = QStyle::SC_All;
    const QPointF at = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, box).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, box->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(box, &press);
}

bool emptyDate(const QDateTimeEdit* box)
{
    return !box->specialValueText().isEmpty() && box->dateTime() == box->minimumDateTime();
}

// The keys of a desktop date box. True when the key is done with.
bool dateBoxKey(QDateTimeEdit* box, QKeyEvent* ke)
{
    const int key = ke->key();
    const bool alt = ke->modifiers() & Qt::AltModifier;
    // F4 and Alt+Down open the calendar (Alt+Up too); without one they change nothing.
    if ((key == Qt::Key_F4 && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)))
        || (alt && (key == Qt::Key_Down || key == Qt::Key_Up))) {
        if (box->calendarPopup() && box->isEnabled() && !box->isReadOnly())
            openCalendar(box);
        return key != Qt::Key_F4 || box->calendarPopup();
    }
    if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_PageUp && key != Qt::Key_PageDown)
        return false;
    if (box->isReadOnly())
        return false;
    // An empty box shows today first; the next key steps it.
    if (emptyDate(box)) {
        const QDateTime now = QDateTime::currentDateTime();
        box->setDateTime(box->displayedSections().testAnyFlags(QDateTimeEdit::TimeSections_Mask) ? now
                                                                                       : now.date().startOfDay());
        box->setSelectedSection(box->sectionAt(0));
        return true;
    }
    // The part that steps is the one the operator sees marked: the part under the cursor, marked
    // first when the marked text is not one whole part.
    const QDateTimeEdit::Section at = box->currentSection();
    if (at == QDateTimeEdit::NoSection)
        return true;
    const QLineEdit* edit = box->findChild<QLineEdit*>();
    const QString marked = edit ? edit->selectedText() : QString();
    if (marked.isEmpty()) {
        box->setSelectedSection(at);
        return false;
    }
    if (marked != box->sectionText(at)) {
        box->setSelectedSection(at);
        return true;
    }
    return false;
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
    auto* ke = static_cast<QKeyEvent*>(ev);
    QDateTimeEdit* box = dateBoxOf(obj);
    if (!box || box->isWindow())
        return false;
    // A date box walks its parts with the arrow keys; Tab goes on to the next control (Qt's own
    // Tab walks the parts, and on an empty date never leaves the box).
    if ((ke->key() != Qt::Key_Tab && ke->key() != Qt::Key_Backtab)
        || (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return dateBoxKey(box, ke);
    QKeyEvent onWindow(QEvent::KeyPress, ke->key(), ke->modifiers());
    QCoreApplication::sendEvent(box->window(), &onWindow);
    return true;
}

} // namespace ui
