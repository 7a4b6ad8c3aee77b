#pragma once
// The end of the program. Any window may ask the program to end (the message loops return);
// the start path checks the request after the login.
//
// Saves that only take effect at the next start (this computer's warehouse and reminders, a
// database restore) end the program themselves. They go through one hook, which the program
// leaves at its default (the end request) and tests replace.

#include <functional>

// Asks the program to end (the message loops return); main() checks it after the login.
void RequestProgramEnd(int code = 0);
bool ProgramEndRequested();
void ClearProgramEndRequest();

// The hook; assign an empty function to get the default back.
std::function<void()>& QuitHook();
// Asks the program to end through the hook.
void QuitProgram();
