#pragma once
// Runs a helper program of the system under limits of memory and time and collects what it
// writes to standard output. Work on files from outside goes to such a program: whatever the file
// does to it, the desk only sees an exit, a crash or a timeout.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace process {

struct Limits {
    qint64 memoryBytes = 1024LL * 1024 * 1024;  // address space of the child (RLIMIT_AS)
    int timeoutMs = 20000;                      // killed after this long
    qint64 maxOutputBytes = 256LL * 1024 * 1024; // killed when it writes more
};

struct RunResult {
    enum class Status { Finished, NotStarted, Crashed, TimedOut, TooMuchOutput };
    Status status = Status::NotStarted;
    int exitCode = -1;      // with Finished
    QByteArray output;      // standard output, with Finished
};

RunResult runLimited(const QString& program, const QStringList& arguments, const Limits& limits = {});

// The path of a helper program: beside the running program, or else in the build's program
// folder (a test program runs from its own folder). Empty when there is none.
QString helperProgram(const QString& name);

} // namespace process
