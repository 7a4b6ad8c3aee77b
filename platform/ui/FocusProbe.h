#pragma once
// For the desktop smoke run: when QUVELA_FOCUS_PROBE names a file, the program keeps in it one
// line about the window in front (its title, class, buttons and a message box's text), the
// control that has the keyboard focus (a password box marked so) and the notes shown over the
// windows, with their rectangles and, while a note shows, those of the rows the window's grids
// show, and how many keys the window system has handed to the program (so that the run sends
// the next key once the last one is taken), rewritten whenever that changes. Fields are
// "name=value", separated by tabs; new fields are added at the end. Without the variable
// nothing runs.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QString>

class QTimer;

namespace ui {

class FocusProbe : public QObject, public QAbstractNativeEventFilter {
public:
    FocusProbe(const QString& path, QObject* parent);
    // The line as it stands now.
    static QString state();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void write();
    QString m_path;
    QString m_last;
};

} // namespace ui
