// TdlgSelectFTPSites ("Select FTP Site"): lists the stored FTP sites, shows the chosen site's
// settings and the picture to send, and uploads it with its FTP client off the window's thread,
// with progress and a Cancel. Whatever would go unencrypted is a question first, and stays said
// in the window after the upload. Closing the window cancels the upload, which ends on its own
// thread without holding the window up; a window that goes leaves it to the data module.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <thread>
#include <vector>

#include "editor/settings/data_module.h"
#include "editor/settings/ftp_sites.h"
#include "platform/prompt.h"
#include "publish/ftp/ftp_client.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TFoldPanel;
class TFtpSiteForm;

class TdlgSelectFTPSites : public QDialog {
  Q_OBJECT
 public:
  explicit TdlgSelectFTPSites(QWidget* parent = nullptr);
  ~TdlgSelectFTPSites() override;

  QListWidget* ListBox1 = nullptr;  // "FTP Sites"
  // "FTP Site Info", and its fields
  TFtpSiteForm* SiteForm = nullptr;
  QLineEdit* Edit6 = nullptr;         // "Host Name"
  QLineEdit* Edit5 = nullptr;         // "User Name"
  QLineEdit* Edit1 = nullptr;         // "Password"
  QLineEdit* Edit2 = nullptr;         // "Port"
  QLineEdit* Edit3 = nullptr;         // "Directory"
  QCheckBox* suiCheckBox1 = nullptr;  // "Use Passive Connection"
  QLabel* Image1 = nullptr;           // the picture, centred and scaled down
  QLabel* Label4 = nullptr;           // "Filename:"
  QLabel* Label7 = nullptr;           // the status line
  // What went unencrypted and which way the file took, kept until the next upload.
  QLabel* NoticeLabel = nullptr;
  TFoldPanel* suiPanel1 = nullptr;      // "FTP Instructions"
  QPushButton* suiButton1 = nullptr;    // "Upload File"
  QPushButton* suiButton2 = nullptr;    // "Select File to Upload"
  QPushButton* suiButton3 = nullptr;    // "Add/Modify/Delete FTP Sites"
  QPushButton* CancelButton = nullptr;  // "Cancel", while an upload runs

  // The file to upload.
  QString UploadFile;
  // The site table: Form1's when not set.
  TFTPSites* FTPSites = nullptr;
  TFTPSites& Sites();
  // The client the uploads go through, on a thread of their own that shares it and may outlive
  // the window; a failed upload drops its connection, so the next one logs in afresh.
  std::shared_ptr<TFtpClient> IdFTP1 = std::make_shared<TFtpClient>();
  TFileDialog OpenPictureDialog1;

  // UploadFile, the "Filename: " label and the picture.
  void SetUploadFile(const QString& path);
  // The hosts of the used entries, in table order; the first line selected when there is one.
  void FillSiteList();
  // The table entry a list line stands for, or -1.
  int SiteOfLine(int line) const;
  // The site as the controls hold it.
  FTPRec SiteFromControls() const;

  void ListBox1Click();
  void suiButton1Click();  // "Upload File"
  void suiButton2Click();  // "Select File to Upload"
  void suiButton3Click();  // "Add/Modify/Delete FTP Sites"
  void CancelButtonClick();
  TModalResult ShowModal();
  // Escape during an upload cancels it and the dialog stays; closing the window cancels it and
  // the window goes at once, the upload ending in the background.
  void reject() override;
  // Whether an upload is running.
  bool Uploading() const { return worker_.joinable(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void FormShow();
  // How much of one upload the user lets go unencrypted.
  enum class TUnencrypted { Nothing, File, PasswordAndFile };
  // What the worker reports back; `error` empty when the upload worked.
  struct TUploadResult {
    QString error;
    bool cancelled = false;
    // The question to ask before trying again less encrypted, with what it would allow.
    bool ask = false;
    TUnencrypted allow = TUnencrypted::Nothing;
  };
  // Runs the upload of `site` on the worker thread.
  void StartUpload(const FTPRec& site, const QString& file, TUnencrypted allowed);
  // Back on the window's thread once the worker is done.
  void UploadFinished(const FTPRec& site, const QString& file, const TUploadResult& result);
  void AddNotice(const QString& text);
  void SetBusy(bool busy);

  class TLink;
  std::vector<int> lineSites_;
  TFTPSites ownSites_;
  std::shared_ptr<TLink> link_;
  std::thread worker_;
};

extern TdlgSelectFTPSites* dlgSelectFTPSites;
