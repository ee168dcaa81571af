// The social-network profile-banner window: the banner with its four cut lines, the album and
// the person to tag, and the upload of the five pieces with its retry loop.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>
#include <optional>

class QLabel;
class QListWidget;
class QPushButton;
class TFoldPanel;
class TfbClient;
class Tfrmfacebook_login;

class TfrmFacebookBanner : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmFacebookBanner(QWidget* parent = nullptr);

  TfbClient* Client = nullptr;
  Tfrmfacebook_login* LoginWindow = nullptr;
  QString UploadFile;
  QImage BannerPicture;
  QString DialogFolder;
  // The last saved banner, taken on showing when it exists.
  QString SavedBanner;
  // Where the pieces are written for the upload (the private temporary folder).
  QString PieceFolder;

  QListWidget* listAlbum;
  QListWidget* listTag;  // sorted; each line carries the person's id
  QWidget* pb;
  QLabel* lblFileName;
  QPushButton* suiButton1;
  QPushButton* suiuploadbutton;
  TFoldPanel* Instructions;

  // Each false when the user cancelled the reading.
  bool FillAlbumList();
  bool LoadFriendList();
  void ShowServiceError(const QString& context, const QString& answer);
  void LoadBannerPicture();
  void FormShow();
  // No value when the user cancelled it.
  std::optional<bool> UploadBanner();
  void suiButton1Click();
  void suiuploadbuttonClick();

 protected:
  void showEvent(QShowEvent* event) override;
};

extern TfrmFacebookBanner* frmFacebookBanner;
