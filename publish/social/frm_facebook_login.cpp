// The social-network login window.
#include "publish/social/frm_facebook_login.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "editor/settings/settings.h"
#include "platform/data_protection.h"
#include "platform/exception_text.h"
#include "platform/prompt.h"
#include "platform/scope_guard.h"
#include "platform/widgets/work_dialog.h"
#include "publish/social/fb_client.h"

// Holds the login window and the two helpers that the social-network windows share. RunFbRequest
// wraps one client call in a work dialog with progress and Cancel, and UploadWithRetry repeats an
// upload, logging in again between tries. The login window fills its fields from Settings when
// shown, logs in through RunFbRequest and then saves or erases the stored log-in. Client and
// Settings are borrowed pointers that may be null. The window's edits are read again by
// UploadWithRetry, so the window object has to outlive its own dialog while uploads may be
// retried.
Tfrmfacebook_login* frmfacebook_login = nullptr;

Tfrmfacebook_login::Tfrmfacebook_login(QWidget* parent)
    : QDialog(parent),
      username(new QLineEdit(this)),
      passwordedit(new QLineEdit(this)),
      suiCheckBox1(new QCheckBox(QStringLiteral("Save Login Information"), this)),
      suiuploadbutton(new QPushButton(QStringLiteral("Login"), this)),
      suiButton1(new QPushButton(QStringLiteral("Logout"), this)) {
  setWindowTitle(QStringLiteral("Facebook Login"));
  setObjectName(QStringLiteral("frmfacebook_login"));
  username->setObjectName(QStringLiteral("username"));
  passwordedit->setObjectName(QStringLiteral("passwordedit"));
  passwordedit->setEchoMode(QLineEdit::Password);
  suiCheckBox1->setObjectName(QStringLiteral("suiCheckBox1"));
  suiCheckBox1->setChecked(true);
  suiuploadbutton->setObjectName(QStringLiteral("suiuploadbutton"));
  suiButton1->setObjectName(QStringLiteral("suiButton1"));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0xEC, 0xF5, 0xFF));
  setPalette(pal);
  setAutoFillBackground(true);

  auto* form = new QFormLayout(this);
  form->addRow(QStringLiteral("Username"), username);
  form->addRow(QStringLiteral("Password"), passwordedit);
  form->addRow(suiCheckBox1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(suiuploadbutton);
  buttons->addWidget(suiButton1);
  form->addRow(buttons);
  suiuploadbutton->setDefault(true);
  connect(suiuploadbutton, &QPushButton::clicked, this, &Tfrmfacebook_login::suiuploadbuttonClick);
  connect(suiButton1, &QPushButton::clicked, this, &Tfrmfacebook_login::suiButton1Click);
}

void Tfrmfacebook_login::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void Tfrmfacebook_login::FormShow() {
  if (!Settings) return;
  username->setText(Settings->FBUser);
  // Only a value that opens under this user's key is a password; anything else is none.
  const dataprotection::TUnprotected saved = dataprotection::Unprotect(Settings->FBPass);
  passwordedit->setText(saved.kind == dataprotection::TUnprotectKind::Opened ? saved.text
                                                                             : QString());
  // Refused is the one outcome the user is told about; a value that is neither Opened nor Refused
  // just leaves the password field empty.
  if (saved.kind == dataprotection::TUnprotectKind::Refused)
    prompt::ShowMessage(dataprotection::RefusedPasswordNotice(
        QStringLiteral("Facebook"), QStringLiteral("in the login window")));
}

void Tfrmfacebook_login::suiuploadbuttonClick() {
  if (!Client) return;
  // Login answers 1 for a failure and 2 when a session already exists; other values count as a
  // fresh login. Only the fresh login goes on to the saving step below.
  int result = 1;
  // The edits are read before the request starts, since its body runs off the window's thread.
  const QString email = username->text(), password = passwordedit->text();
  if (!RunFbRequest(this, *Client, QStringLiteral("Logging in..."),
                    [&] { result = Client->Login(email, password); }))
    return;  // cancelled: the window stays for another try
  if (result == 1) {
    prompt::ShowMessage(Client->LoginError.isEmpty()
                            ? QStringLiteral("Login Fail")
                            : QStringLiteral("Login Fail\n\n") + Client->LoginError);
    reject();
    return;
  }
  if (result == 2) {
    prompt::ShowMessage(QStringLiteral("Already logged in"));
    accept();
    return;
  }
  // accept() hides the window and sets its result but does not leave this method; the edits keep
  // their text, so the saving below can still read them.
  accept();
  if (!Settings) return;
  if (suiCheckBox1->isChecked()) {
    Settings->FBUser = username->text();
    Settings->FBPass = dataprotection::Protect(passwordedit->text());
  } else {
    // Logging in with the box cleared also erases a log-in remembered earlier, because the empty
    // values are saved as well.
    Settings->FBUser.clear();
    Settings->FBPass.clear();
  }
  Settings->SaveSettings();
}

void Tfrmfacebook_login::suiButton1Click() {
  if (Client)
    RunFbRequest(this, *Client, QStringLiteral("Logging out..."), [this] { Client->Logout(); });
  // The window closes after a logout, after a cancelled one, and also when there is no client.
  reject();
}

bool RunFbRequest(QWidget* parent, TfbClient& client, const QString& status,
                  const std::function<void()>& call) {
  return TWorkDialog::Run(parent, QStringLiteral("Facebook"), status, [&](TWorkContext& work) {
    // The flag lets the client notice Cancel while the call is running, so it has to be set before
    // call().
    client.SetCancelFlag(work.CancelFlag());
    // No real count is -1, so the first report is shown even when it says 0 sent and 0 received.
    // After that, reports with unchanged counts are dropped.
    qint64 shownSent = -1, shownReceived = -1;
    client.SetProgress([&](qint64 sent, qint64 sendTotal, qint64 received, qint64) {
      if (sent == shownSent && received == shownReceived) return;
      shownSent = sent;
      shownReceived = received;
      // Received bytes are rounded up to whole KB: 1 byte shows as 1, 1024 as 1 and 1025 as 2,
      // while 0 stays 0.
      work.Status(status + u'\n' + TransferText(QStringLiteral("Sent"), sent, sendTotal) +
                  QStringLiteral(", received ") + QString::number((received + 1023) / 1024) +
                  QStringLiteral(" KB"));
    });
    // The flag and the callback refer to this dialog's work object and locals, while the client
    // lives on after them. The guard takes both back on every way out, an exception from call()
    // included.
    const TScopeExit forget([&client] {
      client.SetCancelFlag(nullptr);
      client.SetProgress({});
    });
    call();
  });
}

void UploadWithRetry(QWidget* parent, TfbClient& client, const Tfrmfacebook_login* login,
                     const std::function<std::optional<bool>()>& upload) {
  try {
    bool first = true;
    for (;;) {
      const std::optional<bool> sent = upload();
      if (!sent) return;
      if (*sent) {
        // An upload that fails once and succeeds on the retry ends here without a message, since
        // first is already false.
        if (first)
          prompt::MessageBox(QStringLiteral("Quorvex"), QStringLiteral("Upload Successful."), mbOK);
        return;
      }
      first = false;
      if (prompt::MessageBox(QStringLiteral("Quorvex"), QStringLiteral("Error uploading file."),
                             mbRetry | mbCancel, TMsgDlgType::mtWarning) != mrRetry)
        return;
      // Without a login window the next try starts at once. With one, its fields are used and not
      // the settings, so a log-in the user chose not to save works too. The result of Login is not
      // examined: the upload is tried again either way.
      if (login) {
        const QString email = login->username->text(), password = login->passwordedit->text();
        if (!RunFbRequest(parent, client, QStringLiteral("Logging in..."),
                          [&] { client.Login(email, password); }))
          return;
      }
    }
  } catch (const std::exception& e) {
    // Exceptions from an upload and from a repeated login both arrive here, as RunFbRequest raises
    // them again on this thread; either one ends the retries.
    prompt::MessageDlg(ExceptionText(e), TMsgDlgType::mtError, mbOK);
  }
}
