#pragma once
// A ring in the highlight colour around the control that has the keyboard focus, in every
// window: a grid, a button or a box shows that Tab has reached it.

#include <QObject>
#include <QPointer>

class QFocusFrame;
class QWidget;

namespace ui {

class FocusRing : public QObject {
public:
    explicit FocusRing(QObject* parent);
    // The control the ring surrounds (null: none).
    QWidget* target() const;
    // The control that stands for a focused widget: the combo or spin box of its line edit.
    static QWidget* controlOf(QWidget* focused);

private:
    void follow(QWidget* now);
    QPointer<QFocusFrame> m_frame;
};

} // namespace ui
