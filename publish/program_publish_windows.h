// TProgramPublishWindows: the main window's way to the program's one image-host window and FTP
// dialogs (frmImageShack, dlgSelectFTPSites, dlgFTP).
#pragma once

#include "editor/hooks/publish_windows.h"

class TProgramPublishWindows : public TPublishWindows {
 public:
  void ShowImageShack(const QString& file, const QString& folder) override;
  void UploadToImageShack() override;
  TImageShackResult ImageShackResult() const override;
  void ShowFtpUpload(const QString& file, TFTPSites& sites) override;
  bool EditFtpSites(TFTPSites& sites) override;
  void UploadToFacebook(TForm1Settings& settings, const QString& banner,
                        const QString& folder) override;
  void UploadFacebookBanner(TForm1Settings& settings, const QString& banner,
                            const QString& folder) override;
};
