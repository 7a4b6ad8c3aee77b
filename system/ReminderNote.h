#pragma once
// The note that shows a due appointment reminder where the desktop has no system tray (and, with
// a tray, while a modal window keeps the tray's menu from opening): a small window of its own
// over every window, never taking the keyboard, that sits where it hides no control of the
// windows in view and takes a click also while a modal window is up.

#include <QLabel>
#include <QList>
#include <QRect>

class ReminderNote : public QLabel {
    Q_OBJECT
public:
    // `owner`: the main window (the note lives and dies with it).
    explicit ReminderNote(QWidget* owner);

    // Brings the note in front again, moved to a place clear of the controls now in view, and
    // lets it take clicks over the modal window in front. Runs at every blink.
    void keepInView();

signals:
    void clicked();

protected:
    bool event(QEvent* ev) override;

private:
    void takeClicksOverModal();
    QList<QRect> m_lastTaken;
    QRect m_lastArea;
    bool m_compact = false;
};
