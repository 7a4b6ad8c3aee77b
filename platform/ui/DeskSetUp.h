#pragma once
// What every program of the desk sets up once at start: Qt's Chinese texts and the Chinese
// locale, the keyboard rules that hold in every window (Tab moves between controls, a grid
// keeps its arrow keys, a memo box passes Tab on), grid columns wide enough for what they show, every window inside the screen it
// opens on, a visible mark on the focused control and,
// when asked for by the environment, the focus probe the desktop smoke run reads.

namespace ui {

// Before the application object exists: a session in the plain C/POSIX locale shows dates the
// Chinese way in Qt's own dialogs (the file dialog's dates come from the session's locale).
void prepareDeskLocale();

// Right after the application object exists (once; later calls do nothing).
void setUpDesk();

} // namespace ui
