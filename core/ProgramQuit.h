#pragma once
// Saves that only take effect at the next start (this computer's warehouse and reminders, a
// database restore) end the program themselves. They go through this one hook, which the
// program leaves at its default (the end request of the main window) and tests replace.

#include <functional>

// The hook; assign an empty function to get the default back.
std::function<void()>& QuitHook();
// Asks the program to end through the hook.
void QuitProgram();
