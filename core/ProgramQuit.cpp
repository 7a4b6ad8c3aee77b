#include "core/ProgramQuit.h"

#include <QCoreApplication>
#include <QThread>

static bool g_endRequested = false;

void RequestProgramEnd(int code)
{
    g_endRequested = true;
    // Only a running message loop can be asked to return; main() checks the flag otherwise.
    if (QCoreApplication::instance() && QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(code);
}

bool ProgramEndRequested() { return g_endRequested; }
void ClearProgramEndRequest() { g_endRequested = false; }

std::function<void()>& QuitHook()
{
    static std::function<void()> hook;
    return hook;
}

void QuitProgram()
{
    if (QuitHook())
        QuitHook()();
    else
        RequestProgramEnd();
}
