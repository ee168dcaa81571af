// Filling the publishing windows before they are shown.
#include "publish/program_publish_windows.h"

#include <QLabel>

#include "platform/widgets/fold_panel.h"
#include "publish/ftp/dlg_ftp.h"
#include "publish/ftp/dlg_select_ftp.h"
#include "publish/image_host/frm_imageshack.h"
#include "publish/social/fb_commands.h"

namespace {
// Hands the file, folder or site list to the program's image-host window and FTP dialogs before
// showing them, and passes the Facebook uploads on to fbcommands. The windows are reached through
// global pointers that may be null: a command then does nothing, and a query answers empty or
// false. The image-host window is modeless, so its answer is fetched later with ImageShackResult,
// while the FTP dialogs run modally.
constexpr int kInstructionsHeight = 401;

// Folds the panel again at each call, even if the user had left it open.
void prepareInstructions(TFoldPanel* panel) {
  panel->SetUnfoldedHeight(kInstructionsHeight);
  panel->SetFolded(true);
  panel->SetCaptionColor(clr::White);
}
}  // namespace

void TProgramPublishWindows::ShowImageShack(const QString& file, const QString& folder) {
  TfrmImageShack* w = frmImageShack;
  if (!w) return;
  prepareInstructions(w->suiPanel1);
  w->OpenPictureDialog1.InitialDir = folder;
  w->OpenPictureDialog1.FileName = file;
  w->SetUploadFile(file);
  w->show();
  // show() alone does not bring a window to the front that is already visible.
  w->raise();
  w->activateWindow();  // the keys go to the window the command opened
}

void TProgramPublishWindows::UploadToImageShack() {
  if (frmImageShack) frmImageShack->suiuploadbuttonClick();
}

TImageShackResult TProgramPublishWindows::ImageShackResult() const {
  return frmImageShack ? frmImageShack->ShownResult() : TImageShackResult{};
}

void TProgramPublishWindows::ShowFtpUpload(const QString& file, TFTPSites& sites) {
  TdlgSelectFTPSites* d = dlgSelectFTPSites;
  if (!d) return;
  prepareInstructions(d->suiPanel1);
  // The dialog works on the caller's list through this pointer, which is set before FillSiteList.
  d->FTPSites = &sites;
  d->SetUploadFile(file);
  d->FillSiteList();
  d->ShowModal();
}

bool TProgramPublishWindows::EditFtpSites(TFTPSites& sites) {
  if (!dlgFTP) return false;
  dlgFTP->FTPSites = &sites;
  dlgFTP->RefreshSiteList();
  return dlgFTP->ShowModal() == mrOk;
}

void TProgramPublishWindows::UploadToFacebook(TForm1Settings& settings, const QString& banner,
                                              const QString& folder) {
  fbcommands::UploadToFacebook({&settings, banner, folder, {}});
}

void TProgramPublishWindows::UploadFacebookBanner(TForm1Settings& settings, const QString& banner,
                                                  const QString& folder) {
  fbcommands::UploadFacebookBanner({&settings, banner, folder, {}});
}
