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
// Runs the whole start-up, the message loop and the shutdown; `arguments` as the command line.
int RunProgram(const QStringList& arguments);
