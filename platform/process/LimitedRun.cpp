#include "platform/process/LimitedRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <sys/resource.h>

namespace process {

RunResult runLimited(const QString& program, const QStringList& arguments, const Limits& limits)
{
    RunResult result;
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    const rlim_t memory = rlim_t(limits.memoryBytes);
    const rlim_t cpuSeconds = rlim_t(limits.timeoutMs / 1000 + 2);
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
        const struct rlimit cpu = {cpuSeconds, cpuSeconds};
        setrlimit(RLIMIT_CPU, &cpu);
        const struct rlimit core = {0, 0}; // a crash leaves no core file behind
        setrlimit(RLIMIT_CORE, &core);
    });
    QElapsedTimer clock;
    clock.start();
    p.start(QIODevice::ReadOnly);
    if (!p.waitForStarted(limits.timeoutMs))
        return result;

    auto stop = [&](RunResult::Status status) {
        p.kill();
        p.waitForFinished(5000);
        result.status = status;
        result.output.clear();
        return result;
    };
    for (;;) {
        result.output += p.readAllStandardOutput();
        if (result.output.size() > limits.maxOutputBytes)
            return stop(RunResult::Status::TooMuchOutput);
        if (p.state() == QProcess::NotRunning)
            break;
        const qint64 left = limits.timeoutMs - clock.elapsed();
        if (left <= 0)
            return stop(RunResult::Status::TimedOut);
        if (!p.waitForReadyRead(int(std::min<qint64>(left, 1000))) && p.state() != QProcess::NotRunning)
            p.waitForFinished(int(std::min<qint64>(left, 20)));
    }
    result.output += p.readAllStandardOutput();
    if (p.exitStatus() == QProcess::CrashExit) {
        result.status = RunResult::Status::Crashed;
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
