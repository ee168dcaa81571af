// TFtpSiteForm: the fields of one FTP site (host, user, password, port, directory, passive), as
// the site properties dialog and the upload dialog both show them.
#pragma once

#include <QWidget>

#include "editor/settings/ftp_sites.h"

class QCheckBox;
class QLineEdit;

class TFtpSiteForm : public QWidget {
  Q_OBJECT
 public:
  explicit TFtpSiteForm(QWidget* parent = nullptr);

  QLineEdit* Edit6 = nullptr;         // "Host Name"
  QLineEdit* Edit5 = nullptr;         // "User Name"
  QLineEdit* Edit1 = nullptr;         // "Password", shown as asterisks
  QLineEdit* Edit2 = nullptr;         // "Port"
  QLineEdit* Edit3 = nullptr;         // "Directory"
  QCheckBox* suiCheckBox1 = nullptr;  // "Use Passive Connection"

  void ShowSite(const FTPRec& site);
  // The site as the fields hold it, the host without surrounding blanks.
  FTPRec Site() const;
};
