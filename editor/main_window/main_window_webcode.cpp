// The Save tab's preview and web-code commands of the main window: the buttons, the menu items
// of the "HTML/JavaScript/Compress" menu and their handlers, which hand over to the installed
// web-code windows.
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QUrl>

#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "objects/art_panel.h"
#include "platform/browser_launcher.h"
#include "platform/exception_text.h"
#include "platform/prompt.h"

// Builds the web-code buttons and menu items and routes both to the same handlers, which call the
// functions installed in WebCode and do nothing when one is empty. The sheet suiTabSheet10 and the
// menu mnuCompress must exist before this runs. Preview takes a longer path: it needs a saved
// image, has a page written for it, then opens that page in the browser.
void TForm1::BuildWebCodeCommands() {
  const std::tuple<QPushButton**, const char*, QString, void (TForm1::*)()> buttons[] = {
      {&LMDShapeButton54, "LMDShapeButton54", QStringLiteral("Preview "),
       &TForm1::LMDShapeButton54Click},
      {&LMDShapeButton52, "LMDShapeButton52", QStringLiteral("Create HTML Link Code"),
       &TForm1::LMDShapeButton52Click},
      {&LMDShapeButton53, "LMDShapeButton53", QStringLiteral("Create Mouse-Over"),
       &TForm1::LMDShapeButton53Click},
      {&LMDShapeButton49, "LMDShapeButton49", QStringLiteral("Create Banner Ad Rotator"),
       &TForm1::LMDShapeButton49Click}};
  // Each button is 28 high and the step is 32, leaving a gap of 4: the tops come out at 190, 222,
  // 254 and 286.
  int top = 190;
  for (const auto& [button, name, text, handler] : buttons) {
    *button = new QPushButton(text, suiTabSheet10);
    (*button)->setObjectName(QString::fromLatin1(name));
    (*button)->setGeometry(155, top, 170, 28);
    connect(*button, &QPushButton::clicked, this, handler);
    top += 32;
  }
  // The menu's current first entry, or null when the menu is empty; inserting before null appends,
  // so both cases work.
  QAction* before = mnuCompress->actions().value(0);
  LinkImagetoWebsite1 = new QAction(QStringLiteral("Link Image to Website/Webpage"), this);
  CreateMouseOver1 = new QAction(QStringLiteral("Create Mouse-Over"), this);
  CreateBannerRotator1 = new QAction(QStringLiteral("Create Banner Rotator"), this);
  LinkImagetoWebsite1->setObjectName(QStringLiteral("LinkImagetoWebsite1"));
  CreateMouseOver1->setObjectName(QStringLiteral("CreateMouseOver1"));
  CreateBannerRotator1->setObjectName(QStringLiteral("CreateBannerRotator1"));
  mnuCompress->insertActions(before, {LinkImagetoWebsite1, CreateMouseOver1, CreateBannerRotator1});
  mnuCompress->insertSeparator(before);
  connect(LinkImagetoWebsite1, &QAction::triggered, this, &TForm1::LMDShapeButton52Click);
  connect(CreateMouseOver1, &QAction::triggered, this, &TForm1::LMDShapeButton53Click);
  connect(CreateBannerRotator1, &QAction::triggered, this, &TForm1::CreateBannerRotator1Click);
}

// Height comes before width here; both are int, so a swapped call would still compile.
void TForm1::WritePreviewPage(const QString& imagePath, int height, int width) {
  if (WebCode.WritePreviewPage) WebCode.WritePreviewPage(imagePath, height, width);
}

void TForm1::LMDShapeButton54Click() {
  const QString saved = DataModule1->SaveDialog1.FileName;
  if (saved.isEmpty()) {
    prompt::MessageBox(QStringLiteral("Quorvex"),
                       QStringLiteral("Please save the image before previewing."), mbOK);
    return;
  }
  // Without the web-code windows there is no page writer, so no page to open.
  if (!WebCode.WritePreviewPage) return;
  // A failed write ends the command here, so the browser is not sent to a missing or outdated
  // page.
  try {
    WritePreviewPage(saved, Preview->height(), Preview->width());
  } catch (const std::exception& e) {
    prompt::ShowMessage(ExceptionText(e));
    return;
  }
  TpvlUrl page;
  // The writer is given no output path, so this name has to match the page it produces. The name
  // is joined on directly, so TempDirectory must end with a separator.
  page.Url = QUrl::fromLocalFile(TempDirectory + QStringLiteral("temp3.html")).toString();
  page.UrlShowCommand = TUrlShowCmd::ssShowNormal;
  // Only launch failures are reported here; other exceptions pass to the caller. The two-argument
  // arg() fills both places in one pass, so a "%20" in the address is not mistaken for a
  // placeholder.
  try {
    page.OpenUrl();
  } catch (const EBrowserLaunchError& e) {
    // The launcher's own words, and what it was to show.
    prompt::ShowMessage(QStringLiteral("%1 to open \"%2\".").arg(ExceptionText(e), page.Url));
  }
}

void TForm1::LMDShapeButton52Click() {
  if (WebCode.ShowLinkCode) WebCode.ShowLinkCode();
}

void TForm1::LMDShapeButton53Click() {
  if (WebCode.ShowMouseOver) WebCode.ShowMouseOver();
}

void TForm1::LMDShapeButton49Click() {
  if (WebCode.ShowBannerRotator) WebCode.ShowBannerRotator();
}

void TForm1::CreateBannerRotator1Click() { LMDShapeButton49Click(); }
