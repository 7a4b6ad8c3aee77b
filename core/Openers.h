#pragma once
// Windows that other windows and the main window's menus open, by the system's window class
// name ("TFsfjz"). A menu item whose window is not registered stays visible and does nothing.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

using WindowOpener = std::function<void(QWidget* parent)>;

void RegisterOpener(const QString& windowClass, WindowOpener opener);
bool HasOpener(const QString& windowClass);
// The window classes registered, sorted.
QStringList RegisteredOpeners();
// Opens the window (each opener shows its window modally); false when none is registered.
bool OpenWindow(const QString& windowClass, QWidget* parent = nullptr);
// Editors that windows of another subsystem open on one record (the item catalogue opens the
// drug editor, the parameters window a fee standard): the key to edit (a code or a name), empty
// for a new record. The result is the key saved where the editor tells it, empty when nothing was
// saved or no editor is registered; callers that only reload may ignore it.
using EditorOpener = std::function<QString(QWidget* parent, const QString& key)>;
void RegisterEditor(const QString& windowClass, EditorOpener opener);
QString OpenEditor(const QString& windowClass, QWidget* parent, const QString& key);

// Registers every window of the program; called once at start-up (and by window tests).
void RegisterAllOpeners();
