#pragma once
// Driving a modal window the way the operator meets it: the step runs once the window is shown
// and active, inside its own modal loop.

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testui {

// Runs `step` once, inside the modal loop of the first window of type T to come in front.
template <class T>
void whenInFront(std::function<void(T*)> step)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, step] {
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible() || QApplication::activeWindow() != w)
            return;
        poll->stop();
        poll->deleteLater();
        step(w);
    });
    poll->start();
}

} // namespace testui
