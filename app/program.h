// The program block: splash, the windows created hidden in their fixed order, the command-line
// project, then the message loop.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Creates every program window hidden, in the fixed order (data module first, main window
// second); `created` hears each global's name as it comes into being.
void CreateProgramWindows(const std::function<void(const QString&)>& created = {});
// Frees them in the reverse order.
void DestroyProgramWindows();
// Runs the whole start-up, the message loop and the shutdown; `arguments` as the command line,
// its second element the project or animation list to open. SIGTERM, SIGINT and SIGHUP end the
// loop as the Exit command does, without the save question; the result is then 128 + the
// signal's number.
int RunProgram(const QStringList& arguments);
// The application's name, the desktop entry its windows belong to and the icon they show.
void SetProgramIdentity();
// No core file: one would hold whatever the program had in memory, passwords included.
// Debuggers still attach.
void KeepNoCoreFiles();
