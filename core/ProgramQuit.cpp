#include "core/ProgramQuit.h"

#include "core/Pmain.h"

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
