// The banner rotator's code window.
#include "publish/web_code/frm_banner_rotator_code.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

#include "editor/settings/data_module.h"
#include "platform/exception_text.h"
#include "platform/folders.h"
#include "platform/prompt.h"
#include "platform/widgets/file_dialogs.h"
#include "platform/widgets/fold_panel.h"
#include "publish/web_code/banner_rotator.h"
#include "publish/web_code/web_code_support.h"
#include "publish/web_code/web_page.h"

// Shows generated rotator code in a memo and lets the user copy it, copy the part an additional
// rotator needs, or try it on a test page. SetCodeLines fills the memo, and FailedAddresses has to
// be set before the preview if the test page is to list them. Copying and previewing read the memo
// back through MemoLines, so they work on the text shown at the time of the click. The preview
// writes its page and the helper script to the temporary folder first and opens the page only when
// that did not throw.
TfrmBannerRotatorCode* frmBannerRotatorCode = nullptr;

namespace {
using webcode::PlacedButton;

QString PublisherSite() {
  // Without the data module the fixed address is used, so a test page can still be written.
  return DataModule1 ? DataModule1->PublisherWebSite
                     : QStringLiteral("https://www.quorvex.example/");
}
}  // namespace

TfrmBannerRotatorCode::TfrmBannerRotatorCode(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmBannerRotatorCode"));
  setWindowTitle(QStringLiteral("Banner Rotator Code"));
  resize(900, 600);
  suiMemo1 = webcode::CodeMemo(this, "suiMemo1", {12, 12, 620, 520});
  suiButton3 =
      PlacedButton(this, "suiButton3", QStringLiteral("Copy to Clipboard"), {12, 544, 130, 40});
  suiButton5 = PlacedButton(this, "suiButton5",
                            QStringLiteral("Copy Only Code Needed for Additional Banner Rotator"),
                            {150, 544, 350, 40});
  suiButton4 = PlacedButton(this, "suiButton4", QStringLiteral("Preview"), {508, 544, 124, 40});
  suiButton2 =
      PlacedButton(this, "suiButton2", QStringLiteral("Copy iefix.js File"), {650, 500, 130, 32});
  suiButton1 = PlacedButton(this, "suiButton1", QStringLiteral("OK"), {790, 552, 100, 32});
  suiPanel1 = webcode::InstructionsPanel(
      this, QStringLiteral("Banner Rotator Instructions"), {650, 12, 240, 420},
      QStringLiteral("Put the style block in the HEAD section of your page and the script where "
                     "the banners should show. Copy iefix.js to the folder of the page and the "
                     "banners to your web server."),
      220);
  // The memo's copy command ends in the same handler as the Copy to Clipboard button, so both put
  // the same text on the clipboard.
  webcode::AddCopyMenu(suiMemo1, [this] { CopytoClipboard1Click(); });
  connect(suiButton3, &QPushButton::clicked, this, &TfrmBannerRotatorCode::suiButton3Click);
  connect(suiButton5, &QPushButton::clicked, this, &TfrmBannerRotatorCode::suiButton5Click);
  connect(suiButton4, &QPushButton::clicked, this, &TfrmBannerRotatorCode::suiButton4Click);
  connect(suiButton2, &QPushButton::clicked, this, &TfrmBannerRotatorCode::suiButton2Click);
  connect(suiButton1, &QPushButton::clicked, this, &QDialog::accept);
  FormCreate();
}

void TfrmBannerRotatorCode::FormCreate() { SetSkinColor(this); }

void TfrmBannerRotatorCode::FormShow() {
  suiPanel1->SetCaptionColor(clr::White);
  suiPanel1->SetFolded(true);
}

void TfrmBannerRotatorCode::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show event comes from the window system, for example when a minimized window is
  // restored. Skipping it keeps the instructions panel as the user left it.
  if (!event->spontaneous()) FormShow();
}

void TfrmBannerRotatorCode::SetCodeLines(const QStringList& lines) {
  suiMemo1->setPlainText(lines.join(u'\n'));
}

QStringList TfrmBannerRotatorCode::MemoLines() const { return webcode::MemoLines(suiMemo1); }

void TfrmBannerRotatorCode::suiButton3Click() {
  // The memo is filled with bare line feeds, but the clipboard text gets CR LF line ends.
  webcode::CopyText(MemoLines().join(QStringLiteral("\r\n")));
}

void TfrmBannerRotatorCode::suiButton5Click() {
  const QStringList lines = MemoLines();
  // The marker has to match a whole line exactly. Without it there is no additional part to cut
  // out, and the clipboard keeps what it had.
  if (!lines.contains(bannerrotator::kAdditionalStart)) return;
  webcode::CopyText(bannerrotator::AdditionalCodeLines(lines).join(QStringLiteral("\r\n")));
}

void TfrmBannerRotatorCode::WriteTestPage() {
  const QString temp = webcode::TempFolder();
  webpage::WritePage(temp + bannerrotator::kTestPageFileName,
                     bannerrotator::TestPageLines(PublisherSite(), MemoLines(), FailedAddresses));
  const QString target = temp + bannerrotator::kIefix;
  // QFile::copy does not overwrite, so a script left by an earlier preview has to go first or it
  // would stay in use.
  QFile::remove(target);
  QFile::copy(webcode::ProgramFolder() + bannerrotator::kIefix, target);
}

void TfrmBannerRotatorCode::suiButton4Click() {
  try {
    WriteTestPage();
  } catch (const std::exception& e) {
    prompt::ShowMessage(ExceptionText(e));
    return;
  }
  // This path must be built from the same folder and name as in WriteTestPage, or the browser
  // would open another file.
  webcode::OpenPage(webcode::TempFolder() + bannerrotator::kTestPageFileName);
}

QString TfrmBannerRotatorCode::SelectDirectory() {
  return ChooseFolder(this, QStringLiteral("Select a Directory"), QString());
}

void TfrmBannerRotatorCode::suiButton2Click() {
  const QString folder = SelectDirectory();
  // An empty folder means the user cancelled, so nothing is copied.
  if (folder.isEmpty()) return;
  const QString target = IncludeTrailingPathDelimiter(folder) + bannerrotator::kIefix;
  // An existing file of that name is kept; a failed copy says nothing.
  if (QFileInfo::exists(target)) return;
  QFile::copy(webcode::ProgramFolder() + bannerrotator::kIefix, target);
}
