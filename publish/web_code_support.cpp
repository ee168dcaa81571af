// Shared steps of the web-code windows.
#include "publish/web_code_support.h"

#include <QClipboard>
#include <QGuiApplication>

#include "editor/main_window.h"
#include "platform/folders.h"
#include "platform/shell.h"

namespace webcode {
QString TempFolder() { return Form1 ? Form1->TempDirectory : TempDirectory(); }
QString ProgramFolder() { return Form1 ? Form1->ProgramDirectory : ProgramDirectory(); }

void CopyText(const QString& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(text);
}

void OpenPage(const QString& path) { shell::OpenDocument(path); }
}  // namespace webcode
