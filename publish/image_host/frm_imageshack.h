// TfrmImageShack ("ImageShack Upload"): the modeless window that uploads a picture to the image
// host and shows the addresses and values of the answer, with ready link code.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QString>

#include "editor/settings/data_module.h"
#include "publish/image_host/upload_image_shack.h"

class QLineEdit;
class QPushButton;
class TFoldPanel;

// A label showing an address that opens it in the browser when clicked; only http and https
// addresses are taken.
class TURLLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TURLLabel(QWidget* parent = nullptr);
  const QString& URL() const { return url_; }
  // Caption and address; an address that is no web address leaves both empty.
  void SetLink(const QString& address);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString url_;
};

class TfrmImageShack : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmImageShack(QWidget* parent = nullptr);

  // The file to upload.
  QString UploadFile;
  // The uploader this window drives.
  TUploadFileToImageShack UploadFileToImageShack1;
  TFileDialog OpenPictureDialog1;

  QLabel* lblFileName = nullptr;
  QPushButton* suiuploadbutton = nullptr;  // "Upload to ImageShack"
  QPushButton* suiButton1 = nullptr;       // "Select File to Upload"
  QPushButton* suiButton2 = nullptr;       // "Copy HTML Link Code to Clipboard"
  TURLLabel* suiURLLabelImageLink = nullptr;
  TURLLabel* suiURLLabelAdLink = nullptr;
  TURLLabel* suiURLLabelDonePage = nullptr;
  TURLLabel* suiURLLabelImageLocation = nullptr;
  TURLLabel* suiURLLabelThumbLink = nullptr;
  TURLLabel* suiURLLabelThumbLocation = nullptr;
  QLabel* lblImageName = nullptr;
  QLabel* lblThumbExists = nullptr;
  QLabel* lblFileSize = nullptr;
  QLabel* lblResolution = nullptr;
  QLabel* lblServerName = nullptr;
  QLabel* lblImageClass = nullptr;
  QLabel* lblAveRating = nullptr;
  QLabel* lblNumRaters = nullptr;
  QLabel* lblWait = nullptr;      // "Please Wait...."
  QLineEdit* suiEdit4 = nullptr;  // "HTML Link Code for Web Pages"
  TFoldPanel* suiPanel1 = nullptr;

  // The file to upload, shown in lblFileName.
  void SetUploadFile(const QString& path);
  // The last upload's answer as shown, links that are no web addresses emptied; all empty when
  // the last upload showed nothing.
  TImageShackResult ShownResult() const;

  void suiuploadbuttonClick();
  void suiButton1Click();
  void suiButton2Click();
  // The link code for a picture address: "<A HREF=\"site\"><IMG SRC=\"link\" border=0></a>",
  // both addresses escaped for an HTML attribute.
  static QString LinkCode(const QString& site, const QString& imageLink);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void FormShow();
  void ClearShownResults();
  void ShowResults();
  bool resultsShown_ = false;
};

extern TfrmImageShack* frmImageShack;
