// The social-network login window: logs the client in or out and can remember the log-in
// (the password only in its protected form).
#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TfbClient;
struct TForm1Settings;

class Tfrmfacebook_login : public QDialog {
  Q_OBJECT
 public:
  explicit Tfrmfacebook_login(QWidget* parent = nullptr);

  // Set before showing: the command's client and the settings holding the saved log-in.
  TfbClient* Client = nullptr;
  TForm1Settings* Settings = nullptr;

  QLineEdit* username;
  QLineEdit* passwordedit;
  QCheckBox* suiCheckBox1;
  QPushButton* suiuploadbutton;
  QPushButton* suiButton1;

  void FormShow();
  void suiuploadbuttonClick();
  void suiButton1Click();

 protected:
  void showEvent(QShowEvent* event) override;
};

extern Tfrmfacebook_login* frmfacebook_login;

// Runs an upload until it succeeds or the user stops retrying; before each retry the client
// logs in again with the login window's fields. "Upload Successful." is said only when the
// first try succeeded; an exception is shown as an error.
void UploadWithRetry(TfbClient& client, const Tfrmfacebook_login* login,
                     const std::function<bool()>& upload);
