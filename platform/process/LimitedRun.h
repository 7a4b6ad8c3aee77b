#pragma once
// Runs a helper program of the system under limits of memory, processor time and output, and
// hands on what it writes to standard output. Work on files from outside goes to such a program:
// whatever the file does to it, the desk only sees an exit, a crash or a limit reached. The limits
// are ones the machine's load cannot decide: processor time, not the wall clock, which only backs
// them up against a program blocked for ever.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace process {

struct Limits {
    qint64 memoryBytes = 1024LL * 1024 * 1024;   // address space of the child (RLIMIT_AS)
    int cpuSeconds = 60;                         // its processor time (RLIMIT_CPU)
    int backstopMs = 10 * 60 * 1000;             // wall clock: only a child that waits for ever gets here
    qint64 maxOutputBytes = 256LL * 1024 * 1024; // ended when it writes more
};

struct RunResult {
    enum class Status {
        Finished,
        NotStarted,
        Crashed,
        OutOfTime,      // its processor time ran out
        TimedOut,       // the wall-clock backstop
        TooMuchOutput,
        Refused,        // the output's taker refused it
        Cancelled,
    };
    Status status = Status::NotStarted;
    int exitCode = -1;      // with Finished
    QByteArray output;      // standard output, with Finished and no taker
};

// Takes each piece of the output as it comes; false ends the child (Status::Refused).
using OutputTaker = std::function<bool(const QByteArray& piece)>;

// Runs the program to its end on the calling thread. With `take`, the output goes to it piece by
// piece and is not kept; `cancel`, when set from another thread, ends the child within a tenth of
// a second.
RunResult runLimited(const QString& program, const QStringList& arguments, const Limits& limits = {},
                     const OutputTaker& take = {}, const std::atomic<bool>* cancel = nullptr);

// The path of a helper program: beside the running program, or else in the build's program
// folder (a test program runs from its own folder). Empty when there is none.
QString helperProgram(const QString& name);

} // namespace process
