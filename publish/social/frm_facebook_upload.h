// The social-network upload window: the user's albums, the picture, and the upload with its
// retry loop.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QListWidget;
class QPushButton;
class TFoldPanel;
class TfbClient;
class Tfrmfacebook_login;

class TfrmFacebookUpload : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmFacebookUpload(QWidget* parent = nullptr);

  TfbClient* Client = nullptr;
  // Its two edits give the log-in for a retry.
  Tfrmfacebook_login* LoginWindow = nullptr;
  QString UploadFile;
  QString DialogFolder;

  QListWidget* listAlbum;
  QLabel* Image1;
  QLabel* lblFileName;
  QPushButton* suiButton1;
  QPushButton* suiuploadbutton;
  TFoldPanel* Instructions;

  // False when the user cancelled the reading.
  bool FillAlbumList();
  // Puts `path` into the label, the upload name and the picture.
  void ShowFile(const QString& path);
  void suiButton1Click();
  void suiuploadbuttonClick();
};

extern TfrmFacebookUpload* frmFacebookUpload;

// The picture filter of the social-network windows.
extern const QString kFbPictureFilter;
// A GIF file with more than one frame.
bool IsAnimatedGifFile(const QString& path);
