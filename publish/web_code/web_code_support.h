// Small steps the web-code windows share: the temporary folder, copying text to the clipboard,
// opening a written page in the browser, and the controls every one of them lays out.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class TFoldPanel;

namespace webcode {
// The main window's temporary folder (the program's private one without a main window).
QString TempFolder();
QString ProgramFolder();
// Clears the clipboard, then puts the text on it.
void CopyText(const QString& text);
// Opens a page file in the default browser; a browser that does not start is reported.
void OpenPage(const QString& path);
// Writes the page and opens it; a page that cannot be written is reported and not opened.
void PreviewPage(const QString& path, const QStringList& lines);

QPushButton* PlacedButton(QWidget* parent, const char* name, const QString& text,
                          const QRect& rect);
// An edit under its caption: the caption at `top`, the edit below it.
QLineEdit* LabelledEdit(QWidget* parent, const char* name, const QString& label, int left, int top,
                        int width);
// A read-mostly code box that never wraps, so each line of code stays one line.
QPlainTextEdit* CodeMemo(QWidget* parent, const char* name, const QRect& rect);
TFoldPanel* InstructionsPanel(QWidget* parent, const QString& caption, const QRect& rect,
                              const QString& text, int textWidth);
// A red, word-wrapped plain-text label, hidden until it has something to say.
QLabel* WarningLabel(QWidget* parent, const char* name, const QRect& rect);
// A right-click menu with one "Copy to Clipboard" entry.
void AddCopyMenu(QWidget* target, std::function<void()> copy);
// The memo's lines; none for an empty memo.
QStringList MemoLines(const QPlainTextEdit* memo);
}  // namespace webcode
