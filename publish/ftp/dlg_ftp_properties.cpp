// The FTP site properties dialog.
#include "publish/ftp/dlg_ftp_properties.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/widgets/fold_panel.h"
#include "publish/ftp/ftp_site_form.h"

// Shows one FTP site record in an embedded site form and hands back the edited copy. A caller
// fills it with Clear or ShowSite, runs ShowModal and reads Site only on mrOk; the stored table is
// never touched here. OK passes through accept, which closes the dialog only when CheckValues
// finds nothing wrong.
TdlgFTPProperties* dlgFTPProperties = nullptr;

TdlgFTPProperties::TdlgFTPProperties(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlgFTPProperties"));
  setWindowTitle(QStringLiteral("FTP Site Properties"));
  SiteForm = new TFtpSiteForm(this);
  // These point at the form's own widgets, so a change through either name is the same change.
  Edit6 = SiteForm->Edit6;
  Edit5 = SiteForm->Edit5;
  Edit1 = SiteForm->Edit1;
  Edit2 = SiteForm->Edit2;
  Edit3 = SiteForm->Edit3;
  suiCheckBox1 = SiteForm->suiCheckBox1;

  suiButton1 = new QPushButton(QStringLiteral("OK"), this);
  suiButton1->setObjectName(QStringLiteral("suiButton1"));
  suiButton1->setDefault(true);
  suiButton2 = new QPushButton(QStringLiteral("Cancel"), this);
  suiButton2->setObjectName(QStringLiteral("suiButton2"));
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(suiButton1, QDialogButtonBox::AcceptRole);
  buttons->addButton(suiButton2, QDialogButtonBox::RejectRole);
  // accept is virtual, so this reaches the override below and its checks.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(SiteForm);
  layout->addWidget(buttons);
  resize(360, sizeHint().height());
  FormCreate();
}

void TdlgFTPProperties::FormCreate() { SetSkinColor(this); }

void TdlgFTPProperties::Clear() {
  ShowSite(FTPRec{});
  // Set after ShowSite, which fills the form from the blank record first.
  Edit2->setText(QStringLiteral("21"));
}

void TdlgFTPProperties::ShowSite(const FTPRec& site) { SiteForm->ShowSite(site); }

// Only the port is trimmed here: " 2121 " comes back as "2121".
FTPRec TdlgFTPProperties::Site() const {
  FTPRec r = SiteForm->Site();
  r.Port = r.Port.trimmed();
  return r;
}

// Checks the same record the caller will read, and reports only the first problem, in the order
// host, user name, port, directory, password.
QString TdlgFTPProperties::CheckValues() const {
  const FTPRec r = Site();
  // The site list treats an entry without a host as free, so such a site would vanish from it.
  if (r.Host.isEmpty()) return QStringLiteral("Please enter the host name of the FTP site.");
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
    // Returning without the base call leaves the dialog open with what was typed.
    return;
  }
  QDialog::accept();
}

TModalResult TdlgFTPProperties::ShowModal() {
  return exec() == QDialog::Accepted ? mrOk : mrCancel;
}
