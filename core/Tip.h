#pragma once
// The tip: a short word to the operator on why an action was refused or what happened, in
// the program's tip window over the main window. Any floor may call it; the tip window itself
// is one of the system windows (TFWxts), which defines this function.

#include <QString>

class QWidget;

// Shows the tip window with a message, over the main window.
void ShowTip(const QString& text, QWidget* parent = nullptr);
