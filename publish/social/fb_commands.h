// The main window's two social-network commands: a client for the command's life, the login
// window, then the upload or the profile-banner window.
#pragma once

#include <QString>

struct TForm1Settings;

namespace fbcommands {

struct TContext {
  TForm1Settings* settings = nullptr;  // the saved log-in, the service's hosts
  QString savedBanner;                 // the last saved image
  QString saveDirectory;
  QString caFile;  // certificates to trust instead of the system's (tests)
};

void UploadToFacebook(const TContext& context);
void UploadFacebookBanner(const TContext& context);

}  // namespace fbcommands
