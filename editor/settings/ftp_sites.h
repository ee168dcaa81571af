// The stored FTP sites: FTPRec, the table of 50 and the site list file "ftpsites.txt"
// (Windows-1252 text, CR LF, one line "host,user,password,port,folder,TRUE|FALSE" per used
// entry, the password in the protected form).
#pragma once

#include <QString>
#include <array>
#include <stdexcept>

struct FTPRec {
  QString Host;  // empty: the entry is free
  QString UserName;
  QString Password;  // in the clear only in memory
  QString Port;
  QString Directory;
  bool Passive = false;

  bool operator==(const FTPRec&) const = default;
};

inline constexpr int kFtpSiteCount = 50;
using TFTPSites = std::array<FTPRec, kFtpSiteCount>;

// ConfigDirectory() + "ftpsites.txt"
QString FtpSitesFile();

// Why a field may not be stored (it holds a comma, a line break, another control character but
// tab, or a letter Windows-1252 has not), or empty when it may. The site dialogs refuse such input
// before it reaches the table.
QString FtpFieldError(const QString& fieldName, const QString& value);

// A site list that is there but cannot be read (no read access, a folder): it is left as it is,
// never written over, and the sites live in memory only.
class EFtpSiteListUnreadable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the file into `sites`: a missing file changes nothing; otherwise every entry is cleared
// first and line i (below 50) fills entry i. A password that is protected but does not open is
// no password (said once per reading); one stored in the clear by an older file is taken as it is.
// A damaged file (a control character, a line too long for a site, a last site cut short, a
// device or pipe in its place) is kept aside as damagedfile::KeepAside says and the table stays
// empty, which is said. Raises EFtpSiteListUnreadable, the table unchanged, when the file
// cannot be opened.
void LoadFtpSites(TFTPSites& sites, const QString& file);
// Writes every used entry through a temporary file (mode 0600) renamed over the old one; a
// damaged file there is kept aside first. Raises EFtpSiteListUnreadable when the file there
// cannot be read, and std::runtime_error when a field cannot be stored, or the file cannot be
// written or kept aside.
void SaveFtpSites(const TFTPSites& sites, const QString& file);
