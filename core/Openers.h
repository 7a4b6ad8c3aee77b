#pragma once
// Windows that other windows and the main window's menus open, by the system's window class
// name ("TFsfjz"). A menu item whose window is not registered stays visible and does nothing.

#include <QString>

#include <functional>

class QWidget;

using WindowOpener = std::function<void(QWidget* parent)>;

void RegisterOpener(const QString& windowClass, WindowOpener opener);
bool HasOpener(const QString& windowClass);
// Opens the window (each opener shows its window modally); false when none is registered.
bool OpenWindow(const QString& windowClass, QWidget* parent = nullptr);
// Registers every window of the program; called once at start-up (and by window tests).
void RegisterAllOpeners();
