// The social-network commands.
#include "publish/social/fb_commands.h"

#include <QFileInfo>
#include <memory>

#include <QLabel>

#include "editor/settings/settings.h"
#include "platform/exception_text.h"
#include "platform/prompt.h"
#include "platform/widgets/fold_panel.h"
#include "publish/social/fb_client.h"
#include "publish/social/frm_facebook_banner.h"
#include "publish/social/frm_facebook_login.h"
#include "publish/social/frm_facebook_upload.h"

namespace fbcommands {
namespace {

// The client lives for the command; the windows only borrow it and forget it when it ends.
struct TCommandClient {
  std::unique_ptr<TfbClient> client;
  explicit TCommandClient(const TContext& c)
      : client(std::make_unique<TfbClient>(
            TfbHosts{c.settings->FBWebHost, c.settings->FBLoginHost, c.settings->FBUploadHost},
            c.caFile)) {}
  // Runs before the client member is destroyed, so the windows drop their pointers first,
  // whichever way a command ends. A window may not exist, hence the tests.
  ~TCommandClient() {
    if (frmfacebook_login) frmfacebook_login->Client = nullptr;
    if (frmFacebookUpload) frmFacebookUpload->Client = nullptr;
    if (frmFacebookBanner) frmFacebookBanner->Client = nullptr;
  }
};

// Blocks until the login window closes; the caller goes on with the same client after Accepted.
bool LogIn(const TContext& c, TfbClient& client) {
  if (!frmfacebook_login || !c.settings) return false;
  frmfacebook_login->Client = &client;
  frmfacebook_login->Settings = c.settings;
  return frmfacebook_login->exec() == QDialog::Accepted;
}

// Called for both upload windows just before they open, so the instructions start folded each
// time.
void PrepareInstructions(TFoldPanel* panel) {
  panel->SetUnfoldedHeight(401);
  panel->SetFolded(true);
  panel->SetCaptionColor(clr::White);
}

void ShowError(const std::exception& e) {
  prompt::MessageDlg(ExceptionText(e), TMsgDlgType::mtError, mbOK);
}

}  // namespace

// Logs in, fills the album list and only then opens the window. The client outlives exec() because
// command is a local of this function. An unaccepted login or a false from FillAlbumList ends the
// command with no message from here.
void UploadToFacebook(const TContext& c) {
  if (!frmFacebookUpload) return;
  TCommandClient command(c);
  if (!LogIn(c, *command.client)) return;
  TfrmFacebookUpload& w = *frmFacebookUpload;
  w.Client = command.client.get();
  w.LoginWindow = frmfacebook_login;
  try {
    if (!w.FillAlbumList()) return;
  } catch (const std::exception& e) {
    ShowError(e);
    return;
  }
  PrepareInstructions(w.Instructions);
  w.DialogFolder = c.saveDirectory;
  w.ShowFile(c.savedBanner);
  // Comes after ShowFile, so that a saved banner that does not exist leaves Image1 empty.
  if (!QFileInfo::exists(c.savedBanner)) w.Image1->clear();
  w.exec();
}

void UploadFacebookBanner(const TContext& c) {
  if (!frmFacebookBanner) return;
  TCommandClient command(c);
  if (!LogIn(c, *command.client)) return;
  TfrmFacebookBanner& w = *frmFacebookBanner;
  w.Client = command.client.get();
  w.LoginWindow = frmfacebook_login;
  try {
    // The friend list is asked for only once the album list has been filled; an exception from
    // either ends the command with an error box.
    if (!w.FillAlbumList() || !w.LoadFriendList()) return;
  } catch (const std::exception& e) {
    ShowError(e);
    return;
  }
  PrepareInstructions(w.Instructions);
  w.DialogFolder = c.saveDirectory;
  w.SavedBanner = c.savedBanner;
  w.UploadFile = c.savedBanner;
  w.lblFileName->setText(c.savedBanner);
  w.exec();
}

}  // namespace fbcommands
