// The fields of one FTP site.
#include "publish/ftp/ftp_site_form.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

// Builds the input rows for one FTP site and copies an FTPRec into them and back. The widgets hold
// the values between ShowSite and Site, and nothing here checks what was typed.
TFtpSiteForm::TFtpSiteForm(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FtpSiteForm"));
  auto* form = new QFormLayout(this);
  // The dialogs place the fields as if the rows were their own.
  form->setContentsMargins(0, 0, 0, 0);
  // Takes the member pointer by reference, so the call that makes an edit also fills its member;
  // the order of the calls is the order of the rows.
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
}

void TFtpSiteForm::ShowSite(const FTPRec& site) {
  Edit6->setText(site.Host);
  Edit5->setText(site.UserName);
  Edit1->setText(site.Password);
  Edit2->setText(site.Port);
  Edit3->setText(site.Directory);
  suiCheckBox1->setChecked(site.Passive);
}

FTPRec TFtpSiteForm::Site() const {
  FTPRec r;
  r.Host = Edit6->text().trimmed();
  r.UserName = Edit5->text();
  r.Password = Edit1->text();
  // The port stays as typed; FtpPortFromText makes it a number at upload.
  r.Port = Edit2->text();
  r.Directory = Edit3->text();
  r.Passive = suiCheckBox1->isChecked();
  return r;
}
