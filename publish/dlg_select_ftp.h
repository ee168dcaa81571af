// TdlgSelectFTPSites ("Select FTP Site"): lists the stored FTP sites, shows the chosen site's
// settings and the picture to send, and uploads it with its FTP client.
#pragma once

#include <QDialog>
#include <QString>
#include <vector>

#include "editor/data_module.h"
#include "editor/ftp_sites.h"
#include "platform/prompt.h"
#include "publish/ftp_client.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TFoldPanel;

class TdlgSelectFTPSites : public QDialog {
  Q_OBJECT
 public:
  explicit TdlgSelectFTPSites(QWidget* parent = nullptr);

  QListWidget* ListBox1 = nullptr;  // "FTP Sites"
  // "FTP Site Info"
  QLineEdit* Edit6 = nullptr;         // "Host Name"
  QLineEdit* Edit5 = nullptr;         // "User Name"
  QLineEdit* Edit1 = nullptr;         // "Password"
  QLineEdit* Edit2 = nullptr;         // "Port"
  QLineEdit* Edit3 = nullptr;         // "Directory"
  QCheckBox* suiCheckBox1 = nullptr;  // "Use Passive Connection"
  QLabel* Image1 = nullptr;           // the picture, centred and scaled down
  QLabel* Label4 = nullptr;           // "Filename:"
  QLabel* Label7 = nullptr;           // the status line
  TFoldPanel* suiPanel1 = nullptr;    // "FTP Instructions"
  QPushButton* suiButton1 = nullptr;  // "Upload File"
  QPushButton* suiButton2 = nullptr;  // "Select File to Upload"
  QPushButton* suiButton3 = nullptr;  // "Add/Modify/Delete FTP Sites"

  // The file to upload.
  QString UploadFile;
  // The site table: Form1's when not set.
  TFTPSites* FTPSites = nullptr;
  TFTPSites& Sites();
  // The client the uploads go through; a failed upload drops its connection, so the next one
  // logs in afresh.
  TFtpClient IdFTP1;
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
  TModalResult ShowModal();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void FormShow();

  std::vector<int> lineSites_;
  TFTPSites ownSites_;
};

extern TdlgSelectFTPSites* dlgSelectFTPSites;
