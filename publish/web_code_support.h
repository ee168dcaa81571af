// Small steps the web-code windows share: the temporary folder, copying text to the clipboard
// and opening a written page in the browser.
#pragma once

#include <QString>

namespace webcode {
// The main window's temporary folder (the program's private one without a main window).
QString TempFolder();
QString ProgramFolder();
// Clears the clipboard, then puts the text on it.
void CopyText(const QString& text);
// Opens a page file in the default browser; a browser that does not start is reported.
void OpenPage(const QString& path);
}  // namespace webcode
