// The social-network login window: logs the client in or out and can remember the log-in
// (the password only in its protected form).
#pragma once

#include <QDialog>
#include <functional>
#include <optional>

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

// Runs `call` with the client off the window's thread, showing what is sent and received and
// offering Cancel; false when the user cancelled. `call` must not touch any window. An exception
// from it is raised again here.
bool RunFbRequest(QWidget* parent, TfbClient& client, const QString& status,
                  const std::function<void()>& call);

// Runs an upload until it succeeds or the user stops retrying; before each retry the client
// logs in again with the login window's fields. "Upload Successful." is said only when the
// first try succeeded; an exception is shown as an error. `upload` gives no value when the user
// cancelled it, which ends the retries without a word.
void UploadWithRetry(QWidget* parent, TfbClient& client, const Tfrmfacebook_login* login,
                     const std::function<std::optional<bool>()>& upload);
