#include "platform/process/LimitedRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <optional>

#include <csignal>
#include <sys/resource.h>

namespace process {

RunResult runLimited(const QString& program, const QStringList& arguments, const Limits& limits,
                     const OutputTaker& take, const std::atomic<bool>* cancel)
{
    RunResult result;
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    const rlim_t memory = rlim_t(limits.memoryBytes);
    const rlim_t cpuSeconds = rlim_t(std::max(limits.cpuSeconds, 1));
    // Runs in the child between fork and exec: only async-signal-safe calls.
    p.setChildProcessModifier([memory, cpuSeconds] {
#ifndef __SANITIZE_ADDRESS__
        const struct rlimit as = {memory, memory};
        setrlimit(RLIMIT_AS, &as);
#else
        // AddressSanitizer reserves terabytes of address space for its shadow and cannot start
        // under an address-space limit: the sanitizer build keeps the time and output limits.
        (void)memory;
#endif
        // SIGXCPU at the limit, SIGKILL a little later for a child that does not end on it.
        const struct rlimit cpu = {cpuSeconds, cpuSeconds + 2};
        setrlimit(RLIMIT_CPU, &cpu);
        const struct rlimit core = {0, 0}; // a crash leaves no core file behind
        setrlimit(RLIMIT_CORE, &core);
    });
    QElapsedTimer clock;
    clock.start();
    p.start(QIODevice::ReadOnly);
    if (!p.waitForStarted(limits.backstopMs))
        return result;

    auto stop = [&](RunResult::Status status) {
        p.kill();
        p.waitForFinished(5000);
        result.status = status;
        result.output.clear();
        return result;
    };
    qint64 written = 0;
    // Hands on what the child wrote; a status when that ends the run.
    auto pass = [&]() -> std::optional<RunResult::Status> {
        const QByteArray piece = p.readAllStandardOutput();
        if (piece.isEmpty())
            return std::nullopt;
        written += piece.size();
        if (written > limits.maxOutputBytes)
            return RunResult::Status::TooMuchOutput;
        if (!take)
            result.output += piece;
        else if (!take(piece))
            return RunResult::Status::Refused;
        return std::nullopt;
    };
    for (;;) {
        if (const auto ended = pass())
            return stop(*ended);
        if (p.state() == QProcess::NotRunning)
            break;
        if (cancel && cancel->load())
            return stop(RunResult::Status::Cancelled);
        const qint64 left = limits.backstopMs - clock.elapsed();
        if (left <= 0)
            return stop(RunResult::Status::TimedOut);
        p.waitForReadyRead(int(std::min<qint64>(left, 100)));
    }
    if (const auto ended = pass())
        return stop(*ended);
    if (p.exitStatus() == QProcess::CrashExit) {
        // The signal that ended it: the processor-time limit, or (past its hard limit) a kill.
        const int signal = p.exitCode();
        result.status = signal == SIGXCPU || signal == SIGKILL ? RunResult::Status::OutOfTime : RunResult::Status::Crashed;
        result.output.clear();
        return result;
    }
    result.status = RunResult::Status::Finished;
    result.exitCode = p.exitCode();
    return result;
}

QString helperProgram(const QString& name)
{
    QStringList folders{QCoreApplication::applicationDirPath()};
#ifdef QUVELA_BUILD_PROGRAM_DIR
    folders << QStringLiteral(QUVELA_BUILD_PROGRAM_DIR);
#endif
    for (const QString& folder : folders) {
        const QFileInfo f(QDir(folder).filePath(name));
        if (f.isFile() && f.isExecutable())
            return f.absoluteFilePath();
    }
    return QString();
}

} // namespace process
