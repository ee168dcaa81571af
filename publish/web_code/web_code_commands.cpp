// The web-code commands of the main window.
#include "publish/web_code/web_code_commands.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "editor/settings/settings.h"
#include "platform/exception_text.h"
#include "platform/prompt.h"
#include "publish/web_code/dlg_banner_rotator.h"
#include "publish/web_code/frm_add_html.h"
#include "publish/web_code/frm_mouse_over.h"
#include "publish/web_code/preview_page.h"
#include "publish/web_code/web_page.h"

namespace webcodecommands {

// Collects the input from the form and writes the page, but does not open it. The host pointer may
// be null and is used only during the call. A failed write is not caught here and reaches the
// caller.
void WritePreviewPage(TForm1& form, const TImageHostLinks* host, const QString& imagePath,
                      int height, int width) {
  TPreviewPageInput in;
  in.imagePath = imagePath;
  in.height = height;
  in.width = width;
  in.pageColor = form.PreviewWebPageColor;
  in.programDirectory = form.ProgramDirectory;
  // The data module may not exist; the fallback keeps the trailing "/" that PageLines needs.
  in.publisherSite =
      DataModule1 ? DataModule1->PublisherWebSite : QStringLiteral("https://www.quorvex.example/");
  in.placeholderSite = kDefaultWebSite;
  // Even with a non-null host this can leave in.host empty, when uploading is switched off or the
  // image link is no web address.
  if (host) in.host = previewpage::UsableHostLinks(form.ImageShackAfterSave, *host);
  const QFileInfo file(imagePath);
  // Must follow the decision on in.host, since the local size counts only without one. A missing
  // file leaves fileSize unset, and the page then has no size row.
  if (!in.host && file.isFile()) in.fileSize = file.size();
  webpage::WritePage(form.TempDirectory + previewpage::kFileName, previewpage::PageLines(in));
}

// Takes the folder of the site address and appends the image directory: "site/index.htm" with
// "img" gives "site/img", and plain "site" gives the same. An empty directory leaves "site/".
QString LinkCodeLocation(const QString& site, const QString& imageDirectory) {
  // A directory containing "http" is taken as a complete address and replaces the site altogether.
  if (imageDirectory.contains(u"http")) return imageDirectory;
  QString folder = site;
  if (folder.contains(u".htm")) {
    // Whichever slash stands last wins, and cut + 1 keeps it, so no second one is added below.
    // With no slash at all the name stays whole.
    const qsizetype cut = std::max(folder.lastIndexOf(u'/'), folder.lastIndexOf(u'\\'));
    if (cut >= 0) folder.truncate(cut + 1);
  }
  if (folder.endsWith(u'/') || folder.endsWith(u'\\')) return folder + imageDirectory;
  return folder + u'/' + imageDirectory;
}

QString JoinAddress(const QString& head, const QString& tail) {
  if (head.isEmpty()) return tail;
  if (tail.isEmpty()) return head;
  const bool headSlash = head.endsWith(u'/') || head.endsWith(u'\\');
  const bool tailSlash = tail.startsWith(u'/') || tail.startsWith(u'\\');
  // Both sides bring a slash, so the tail loses its first: "a/" and "/b" give "a/b".
  if (headSlash && tailSlash) return head + tail.mid(1);
  if (headSlash || tailSlash) return head + tail;
  return head + u'/' + tail;
}

// Unlike LinkCodeLocation this does not cut a page name off the site. "site", "img" and "a.gif"
// give "site/img/a.gif"; an empty directory gives "site/a.gif".
QString MouseOverAddress(const QString& site, const QString& imageDirectory, const QString& file) {
  if (!imageDirectory.contains(u"http"))
    return JoinAddress(JoinAddress(site, imageDirectory), file);
  return JoinAddress(imageDirectory, file);
}

// The first and third edits are filled only when empty, so what the user typed survives a second
// opening. The second is rewritten at each opening unless HtmlCodeLoaded is set.
void FillLinkCode(const TForm1& form, TfrmAddHTMLCode& w) {
  if (w.suiEdit1->text().isEmpty()) w.suiEdit1->setText(form.DefaultWebSite);
  if (!form.HtmlCodeLoaded)
    w.suiEdit2->setText(LinkCodeLocation(form.DefaultWebSite, form.DefaultWebImageDirectory));
  if (w.suiEdit3->text().isEmpty() && DataModule1)
    w.suiEdit3->setText(DataModule1->SaveDialog1.FileName);
}

// Overwrites the edits and clears the memo on each call, so nothing typed earlier is kept.
void FillMouseOver(const TForm1& form, TfrmMouseOver& w) {
  const QString saved = DataModule1 ? DataModule1->SaveDialog1.FileName : QString();
  for (QLabel* view : {w.Image1, w.Image2, w.Image3}) {
    view->resize(170, 60);
    if (QFileInfo(saved).isFile()) TfrmMouseOver::LoadPreview(view, saved);
  }
  w.suiEdit1->setText(form.DefaultWebSite);
  // With no saved file the name is empty and JoinAddress adds nothing, so the proposal ends at the
  // folder.
  const QString address = MouseOverAddress(form.DefaultWebSite, form.DefaultWebImageDirectory,
                                           QFileInfo(saved).fileName());
  for (QLineEdit* edit : {w.suiEdit2, w.suiEdit3, w.suiEdit4}) edit->setText(address);
  w.suiMemo1->clear();
}

// The hooks hold the form by reference, so it must outlive them. The window pointers are read when
// a hook runs, not here, and a null one makes the command do nothing.
void Install(TForm1& form, std::function<TImageHostLinks()> imageHostLinks) {
  TWebCodeHooks& h = form.WebCode;
  h.WritePreviewPage = [&form, imageHostLinks](const QString& path, int height, int width) {
    if (imageHostLinks) {
      // Asked for at the time of the call, so the page gets the links of the latest upload.
      const TImageHostLinks links = imageHostLinks();
      WritePreviewPage(form, &links, path, height, width);
    } else {
      WritePreviewPage(form, nullptr, path, height, width);
    }
  };
  h.ShowLinkCode = [&form] {
    if (!frmAddHTMLCode) return;
    FillLinkCode(form, *frmAddHTMLCode);
    frmAddHTMLCode->exec();
  };
  h.ShowMouseOver = [&form] {
    if (!frmMouseOver) return;
    // A failure while filling is reported and the window still opens, with the fields set up to
    // that point.
    try {
      FillMouseOver(form, *frmMouseOver);
    } catch (const std::exception& e) {
      prompt::ShowMessage(ExceptionText(e));
    }
    frmMouseOver->exec();
  };
  h.ShowBannerRotator = [] {
    if (dlgBannerRotator) dlgBannerRotator->exec();
  };
  h.LinkCodeFields = [] { return frmAddHTMLCode ? frmAddHTMLCode->Fields() : QvdHtmlCode{}; };
  h.SetLinkCodeFields = [](const QvdHtmlCode& fields) {
    if (frmAddHTMLCode) frmAddHTMLCode->SetFields(fields);
  };
}
}  // namespace webcodecommands
