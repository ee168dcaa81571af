// TPublishWindows: how the main window reaches the publishing windows (image host, FTP), which
// live above the editor; the program installs them once every window exists.
#pragma once

#include <QString>

#include "editor/hooks/image_shack_result.h"
#include "editor/settings/ftp_sites.h"
#include "editor/settings/settings.h"

class TPublishWindows {
 public:
  virtual ~TPublishWindows() = default;
  // The image-host window for `file`: instructions panel unfolded to 401, picture dialog in
  // `folder`, shown modeless.
  virtual void ShowImageShack(const QString& file, const QString& folder) = 0;
  // The image-host window's upload action on the file it holds.
  virtual void UploadToImageShack() = 0;
  // What the image-host window shows of the last upload (empty when it shows none).
  virtual TImageShackResult ImageShackResult() const = 0;
  // The FTP upload window for `file` listing `sites`, shown modally.
  virtual void ShowFtpUpload(const QString& file, TFTPSites& sites) = 0;
  // The FTP site editor on `sites`, shown modally; true when it closed with OK.
  virtual bool EditFtpSites(TFTPSites& sites) = 0;
  // The social-network login, then the upload window (or the profile-banner window) for the
  // saved `banner`, with the picture dialog in `folder`.
  virtual void UploadToFacebook(TForm1Settings& settings, const QString& banner,
                                const QString& folder) = 0;
  virtual void UploadFacebookBanner(TForm1Settings& settings, const QString& banner,
                                    const QString& folder) = 0;
};
