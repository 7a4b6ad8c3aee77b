#pragma once
// While the screen is locked or a restore runs, no window of the desk opens from outside the
// window in front: the reminder note and the tray menu take no click (the main window disables
// the tray menu for as long as the desk is held). While a restore runs, the desk's own timed
// work (the reminder poll, the clients' ages) leaves the database alone too. Held for a scope;
// holds nest.

#include <QObject>

class DeskHoldNotice : public QObject {
    Q_OBJECT
signals:
    void changed(bool held);
};

class DeskHold {
public:
    enum class Kind { Locked, Restoring };
    explicit DeskHold(Kind kind);
    ~DeskHold();
    DeskHold(const DeskHold&) = delete;
    DeskHold& operator=(const DeskHold&) = delete;

    // Held for any reason.
    static bool held();
    // A restore under way.
    static bool restoring();
    // Tells when the desk is held or let go again.
    static DeskHoldNotice* notice();

private:
    Kind m_kind;
};
