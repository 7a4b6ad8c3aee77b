#pragma once
// Input method and font of this computer's windows. On this desktop the input method for
// Chinese is the desktop's own (IBus, Fcitx): a text box can switch it on or off but cannot
// pick an engine, so the engine named in the settings file is kept for the operator to see
// and choose, and boxes for Chinese text simply leave input to the desktop.

#include <QString>
#include <QStringList>

class IniFile;
class QWidget;

// The input-method frameworks found on this computer (the desktop's active one first).
QStringList InstalledInputMethods();

// A box for Chinese text: the desktop's input method works in it.
void SetChineseInput(QWidget* box);
// A box for codes and numbers: no input method, Latin keys as typed.
void SetCodeInput(QWidget* box);

// [Fontcheck] Fontcheck1 set: every control of the window takes the size [Font] Font1 (default 9).
void ApplyFontSetting(QWidget* window, const IniFile& settings);
