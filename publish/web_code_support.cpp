// Shared steps of the web-code windows.
#include "publish/web_code_support.h"

#include <QClipboard>
#include <QGuiApplication>

#include <QUrl>
#include "editor/main_window.h"
#include "platform/folders.h"
#include "platform/prompt.h"
#include "publish/browser_launcher.h"

namespace webcode {
QString TempFolder() { return Form1 ? Form1->TempDirectory : TempDirectory(); }
// Form1 is tested on each call, so no folder is remembered from before the main window existed.
QString ProgramFolder() { return Form1 ? Form1->ProgramDirectory : ProgramDirectory(); }

void CopyText(const QString& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(text);
}

void OpenPage(const QString& path) {
  TpvlUrl url;
  // A # or % in the path is encoded here; otherwise it would read as a fragment or an escape.
  url.Url = QUrl::fromLocalFile(path).toString();
  url.UrlShowCommand = TUrlShowCmd::ssShowNormal;
  try {
    url.OpenUrl();
  } catch (const EBrowserLaunchError& e) {
    // Other exceptions pass on to the caller.
    prompt::ShowMessage(QString::fromStdString(e.what()));
  }
}
}  // namespace webcode
