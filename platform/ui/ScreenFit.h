#pragma once
// Every window fits the screen it opens on: a window whose size (its frame included) would run
// past the screen's free area is made smaller, down to what its contents need, and is moved
// inside it, without taking a dialog's placement from Qt. Applied to every window as it is shown
// (setUpDesk installs it), so a window may keep the size it prefers on a larger screen.

#include <QMargins>
#include <QObject>
#include <QRect>

class QWidget;

namespace ui {

// The free area (without panels and task bars) of the screen `window` opens on: its parent's
// screen, else the screen under it.
QRect screenAreaFor(const QWidget* window);

// The frame the window manager puts around `window`: its own once it is shown, else that of
// its parent window or of another window shown, else an estimate.
QMargins frameOf(const QWidget* window);

// Makes a top-level window fit screenAreaFor(window) with its frame: no wider or taller (not
// below its minimum size), and inside it. A dialog the program has not moved keeps the place Qt
// gives it as it shows (centred on its parent, moved only as far as the screen needs), so it is
// only made to fit here; any other window is moved only as far as it must to be inside.
void fitToScreen(QWidget* window);

class ScreenFit : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;
};

} // namespace ui
