// The FTP site properties dialog.
#include "publish/dlg_ftp_properties.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/main_window/fold_panel.h"

// Edits one FTP site record in a modal dialog. A caller fills the fields with Clear or ShowSite,
// runs ShowModal and, on mrOk, reads the result with Site. The OK button leads to accept(), which
// closes the dialog only when CheckValues finds nothing to object to. The widgets themselves hold
// the record in between; no separate copy is kept.
TdlgFTPProperties* dlgFTPProperties = nullptr;

TdlgFTPProperties::TdlgFTPProperties(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlgFTPProperties"));
  setWindowTitle(QStringLiteral("FTP Site Properties"));
  auto* form = new QFormLayout;
  // Takes the member pointer by reference and fills it in. The order of the calls below is the
  // order of the rows and, since the edits are created in it, of the Tab key.
  const auto edit = [this, form](QLineEdit*& e, const char* name, const QString& label) {
    e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    form->addRow(label, e);
  };
  edit(Edit6, "Edit6", QStringLiteral("Host Name"));
  edit(Edit5, "Edit5", QStringLiteral("User Name"));
  edit(Edit1, "Edit1", QStringLiteral("Password"));
  edit(Edit2, "Edit2", QStringLiteral("Port"));
  edit(Edit3, "Edit3", QStringLiteral("Directory"));
  Edit1->setEchoMode(QLineEdit::Password);
  suiCheckBox1 = new QCheckBox(QStringLiteral("Use Passive Connection"), this);
  suiCheckBox1->setObjectName(QStringLiteral("suiCheckBox1"));
  form->addRow(QString(), suiCheckBox1);

  suiButton1 = new QPushButton(QStringLiteral("OK"), this);
  suiButton1->setObjectName(QStringLiteral("suiButton1"));
  suiButton1->setDefault(true);
  suiButton2 = new QPushButton(QStringLiteral("Cancel"), this);
  suiButton2->setObjectName(QStringLiteral("suiButton2"));
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(suiButton1, QDialogButtonBox::AcceptRole);
  buttons->addButton(suiButton2, QDialogButtonBox::RejectRole);
  // QDialog::accept is virtual, so this connection runs the override below with its checks.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  resize(360, sizeHint().height());
  FormCreate();
}

void TdlgFTPProperties::FormCreate() { SetSkinColor(this); }

// Empties the fields by showing a default record. The port is set afterwards because ShowSite
// overwrites it; 21 is the standard FTP port.
void TdlgFTPProperties::Clear() {
  ShowSite(FTPRec{});
  Edit2->setText(QStringLiteral("21"));
}

void TdlgFTPProperties::ShowSite(const FTPRec& site) {
  Edit6->setText(site.Host);
  Edit5->setText(site.UserName);
  Edit1->setText(site.Password);
  Edit2->setText(site.Port);
  Edit3->setText(site.Directory);
  suiCheckBox1->setChecked(site.Passive);
}

// Host and port lose surrounding spaces; user name, password and directory are returned exactly as
// typed, since a space may belong to them.
FTPRec TdlgFTPProperties::Site() const {
  FTPRec r;
  r.Host = Edit6->text().trimmed();
  r.UserName = Edit5->text();
  r.Password = Edit1->text();
  r.Port = Edit2->text().trimmed();
  r.Directory = Edit3->text();
  r.Passive = suiCheckBox1->isChecked();
  return r;
}

// Returns the first problem found, or an empty string when the values may be accepted. It checks
// the record from Site(), so a host of spaces only is already trimmed to nothing and gets the
// first message.
QString TdlgFTPProperties::CheckValues() const {
  const FTPRec r = Site();
  if (r.Host.isEmpty()) return QStringLiteral("Please enter the host name of the FTP site.");
  // The names are passed to FtpFieldError along with the values. The password is left out of this
  // list and has its own check below.
  for (const auto& [name, value] : {std::pair{"host name", r.Host},
                                    {"user name", r.UserName},
                                    {"port", r.Port},
                                    {"directory", r.Directory}}) {
    const QString error = FtpFieldError(QLatin1String(name), value);
    if (!error.isEmpty()) return error;
  }
  // The password is stored in the protected form, where a comma is harmless; a line break would
  // end the FTP command that carries it.
  if (r.Password.contains(QLatin1Char('\r')) || r.Password.contains(QLatin1Char('\n')))
    return QStringLiteral("The password may not contain a line break.");
  return {};
}

void TdlgFTPProperties::accept() {
  const QString error = CheckValues();
  if (!error.isEmpty()) {
    prompt::ShowMessage(error);
    // Returning without the base call keeps the dialog open with the entries intact, so the user
    // can correct them.
    return;
  }
  QDialog::accept();
}

// Closing the window or pressing Escape rejects the dialog and so gives mrCancel, like the Cancel
// button.
TModalResult TdlgFTPProperties::ShowModal() {
  return exec() == QDialog::Accepted ? mrOk : mrCancel;
}
