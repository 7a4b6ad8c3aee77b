#pragma once
// The workstation program's start path once it is the only copy running: the data module on
// the "System.ini" of the program folder, every window opener, the main window with its
// operator-in-use endpoint, the login, then the message loop until the program ends.

#include <QHostAddress>
#include <QString>

struct ProgramStart {
    QString appDir;   // the program folder; empty: the folder of the program file
    // Where the operator-in-use endpoint listens; port 0: the protocol's own port.
    QHostAddress udpAddress = QHostAddress(QHostAddress::AnyIPv4);
    quint16 udpPort = 0;
};

// Returns the program's exit code; 0 when the login is cancelled.
int RunProgram(const ProgramStart& start = ProgramStart());
