// Shared steps of the web-code windows.
#include "publish/web_code/web_code_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <exception>

#include "editor/main_window/main_window.h"
#include "platform/browser_launcher.h"
#include "platform/exception_text.h"
#include "platform/folders.h"
#include "platform/prompt.h"
#include "platform/widgets/fold_panel.h"
#include "publish/web_code/web_page.h"

namespace webcode {
// Form1 is looked up at each call, so the answer can change once the main window exists.
QString TempFolder() { return Form1 ? Form1->TempDirectory : TempDirectory(); }
QString ProgramFolder() { return Form1 ? Form1->ProgramDirectory : ProgramDirectory(); }

void CopyText(const QString& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(text);
}

void OpenPage(const QString& path) {
  TpvlUrl url;
  // Going through a file URL keeps characters such as "#" in a folder name from being read as the
  // start of a fragment.
  url.Url = QUrl::fromLocalFile(path).toString();
  url.UrlShowCommand = TUrlShowCmd::ssShowNormal;
  // Only a launch failure is reported here; another exception passes on to the caller.
  try {
    url.OpenUrl();
  } catch (const EBrowserLaunchError& e) {
    prompt::ShowMessage(ExceptionText(e));
  }
}

void PreviewPage(const QString& path, const QStringList& lines) {
  try {
    webpage::WritePage(path, lines);
  } catch (const std::exception& e) {
    prompt::ShowMessage(ExceptionText(e));
    // Without this return the browser could show an older page left at the same path as if it were
    // the new one.
    return;
  }
  OpenPage(path);
}

// The parent owns the button and deletes it, so callers must not. The same holds for the other
// controls built in these helpers.
QPushButton* PlacedButton(QWidget* parent, const char* name, const QString& text,
                          const QRect& rect) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(rect);
  return b;
}

// Takes up 42 pixels in height: with top at 10 the caption covers 10 to 26 and the edit 28 to 52.
// Callers stacking several edits have to space them by at least that much.
QLineEdit* LabelledEdit(QWidget* parent, const char* name, const QString& label, int left, int top,
                        int width) {
  // No taller than its text needs: a button may stand just below the box above.
  auto* caption = new QLabel(label, parent);
  caption->setGeometry(left, top, width, 16);
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setGeometry(left, top + 18, width, 24);
  return edit;
}

// As lines do not wrap, long ones are reached by the horizontal bar; keeping both bars on leaves
// the visible area the same size whatever the text.
QPlainTextEdit* CodeMemo(QWidget* parent, const char* name, const QRect& rect) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(QString::fromLatin1(name));
  memo->setGeometry(rect);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return memo;
}

// The help label belongs to the panel's content widget, so its position counts from there. Its
// height is fixed at 200, and text that wraps to more than that at textWidth is cut off.
TFoldPanel* InstructionsPanel(QWidget* parent, const QString& caption, const QRect& rect,
                              const QString& text, int textWidth) {
  auto* panel = new TFoldPanel(caption, parent);
  panel->setObjectName(QStringLiteral("suiPanel1"));
  panel->setGeometry(rect);
  auto* help = new QLabel(text, panel->Content());
  help->setTextFormat(Qt::PlainText);
  help->setWordWrap(true);
  help->setGeometry(6, 6, textWidth, 200);
  return panel;
}

// Plain text matters because a warning may quote what the user typed, and QLabel would otherwise
// render markup in it. The label is hidden explicitly, so it stays hidden when the parent is
// shown; the caller has to show it after setting the text.
QLabel* WarningLabel(QWidget* parent, const char* name, const QRect& rect) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("color: #c00000"));
  label->setGeometry(rect);
  label->hide();
  return label;
}

// The menu is a child of the target and the connection ends with the menu, so the captured
// pointers stay valid as long as the handler can run. The custom policy replaces the widget's own
// menu, such as the standard one of a text box.
void AddCopyMenu(QWidget* target, std::function<void()> copy) {
  auto* menu = new QMenu(target);
  menu->addAction(QStringLiteral("Copy to Clipboard"), target, std::move(copy));
  target->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(target, &QWidget::customContextMenuRequested, menu,
                   [target, menu](const QPoint& p) { menu->popup(target->mapToGlobal(p)); });
}

QStringList MemoLines(const QPlainTextEdit* memo) {
  const QString text = memo->toPlainText();
  // Splitting an empty string would give one empty line instead of none. A text ending in a line
  // break does keep a last empty line.
  if (text.isEmpty()) return {};
  return text.split(u'\n');
}
}  // namespace webcode
