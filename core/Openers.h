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

// Editors opened on one record, given its key (a name or a code).
using RecordOpener = std::function<void(QWidget* parent, const QString& key)>;
void RegisterRecordOpener(const QString& windowClass, RecordOpener opener);
// Opens the editor on the record; false when none is registered.
bool OpenRecord(const QString& windowClass, const QString& key, QWidget* parent = nullptr);
