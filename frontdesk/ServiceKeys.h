#pragma once
// Key and double-click hooks of the stay, boarding and grooming windows, for the keys that
// do more than the shared form keys (Enter picking a client, Up/Down into a list). Install
// them after ui::installFormKeys: the last filter installed sees an event first.

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

#include <functional>

namespace servicekeys {

class Hook : public QObject {
public:
    Hook(QObject* parent, std::function<bool(QKeyEvent*)> onKey, std::function<void()> onDoubleClick)
        : QObject(parent), m_key(std::move(onKey)), m_dbl(std::move(onDoubleClick))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* ev) override
    {
        if (ev->type() == QEvent::KeyPress && m_key)
            return m_key(static_cast<QKeyEvent*>(ev));
        if (ev->type() == QEvent::MouseButtonDblClick && m_dbl) {
            m_dbl();
            return false;
        }
        return false;
    }

private:
    std::function<bool(QKeyEvent*)> m_key;
    std::function<void()> m_dbl;
};

inline bool isEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

// Calls `f` for every key pressed in `w`; `f` returns true when it took the key.
inline void onKey(QWidget* w, std::function<bool(QKeyEvent*)> f) { w->installEventFilter(new Hook(w, std::move(f), {})); }
inline void onDoubleClick(QWidget* w, std::function<void()> f) { w->installEventFilter(new Hook(w, {}, std::move(f))); }

} // namespace servicekeys
