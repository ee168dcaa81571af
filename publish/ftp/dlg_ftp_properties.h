// TdlgFTPProperties ("FTP Site Properties"): edits one stored FTP site. OK is refused, with a
// message, while the host name is empty or a field holds what the site list cannot store.
#pragma once

#include <QDialog>
#include <QString>

#include "editor/settings/ftp_sites.h"
#include "platform/prompt.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class TFtpSiteForm;

class TdlgFTPProperties : public QDialog {
  Q_OBJECT
 public:
  explicit TdlgFTPProperties(QWidget* parent = nullptr);

  TFtpSiteForm* SiteForm = nullptr;
  // The form's fields.
  QLineEdit* Edit6 = nullptr;         // "Host Name"
  QLineEdit* Edit5 = nullptr;         // "User Name"
  QLineEdit* Edit1 = nullptr;         // "Password", shown as asterisks
  QLineEdit* Edit2 = nullptr;         // "Port"
  QLineEdit* Edit3 = nullptr;         // "Directory"
  QCheckBox* suiCheckBox1 = nullptr;  // "Use Passive Connection"
  QPushButton* suiButton1 = nullptr;  // "OK"
  QPushButton* suiButton2 = nullptr;  // "Cancel"

  // All texts empty, "Port" "21", passive off.
  void Clear();
  void ShowSite(const FTPRec& site);
  FTPRec Site() const;
  // Why the values cannot be stored, or empty.
  QString CheckValues() const;
  TModalResult ShowModal();

 protected:
  void accept() override;

 private:
  void FormCreate();
};

extern TdlgFTPProperties* dlgFTPProperties;
