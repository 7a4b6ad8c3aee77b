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
// Editors that windows of another subsystem open on one record (the item catalogue opens the
// drug editor): the key to edit, empty for a new record; the result is the key saved, empty
// when nothing was saved or no editor is registered.
using EditorOpener = std::function<QString(QWidget* parent, const QString& key)>;
void RegisterEditor(const QString& windowClass, EditorOpener opener);
QString OpenEditor(const QString& windowClass, QWidget* parent, const QString& key);

// Registers every window of the program; called once at start-up (and by window tests).
void RegisterAllOpeners();
