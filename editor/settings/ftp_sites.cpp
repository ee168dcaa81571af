// Reading and writing the FTP site list.
#include "editor/settings/ftp_sites.h"

#include <QFile>
#include <stdexcept>

#include "platform/checked_file.h"
#include "platform/data_protection.h"
#include "platform/folders.h"
#include "platform/prompt.h"

namespace {
// Longer lines are no site list of ours; reading stops there rather than filling memory.
constexpr qint64 kMaxLine = 64 * 1024;

// The text before the next comma, removing it and the comma from `rest`. A field whose comma
// is missing is empty and leaves `rest` as it is, as the file has always been read.
QString takeField(QString& rest) {
  const int comma = rest.indexOf(QLatin1Char(','));
  if (comma < 0) return {};
  QString field = rest.left(comma);
  rest.remove(0, comma + 1);
  return field;
}

FTPRec parseLine(const QString& line, bool* refused) {
  FTPRec r;
  QString rest = line;
  r.Host = takeField(rest);
  r.UserName = takeField(rest);
  const QString password = takeField(rest);
  r.Port = takeField(rest);
  r.Directory = takeField(rest);
  r.Passive = rest == QLatin1String("TRUE");
  const dataprotection::TUnprotected u = dataprotection::Unprotect(password);
  if (u.kind == dataprotection::TUnprotectKind::Refused) *refused = true;
  r.Password = u.kind == dataprotection::TUnprotectKind::NotProtected ? password : u.text;
  return r;
}
}  // namespace

QString FtpSitesFile() { return ConfigDirectory() + QStringLiteral("ftpsites.txt"); }

QString FtpFieldError(const QString& fieldName, const QString& value) {
  if (value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('\r')) ||
      value.contains(QLatin1Char('\n')))
    return QStringLiteral("The %1 may not contain a comma or a line break.").arg(fieldName);
  return {};
}

void LoadFtpSites(TFTPSites& sites, const QString& file) {
  QFile f(file);
  if (!f.exists()) return;
  if (!f.open(QIODevice::ReadOnly))
    throw std::runtime_error("Cannot open file " + file.toStdString());
  sites.fill(FTPRec{});
  bool refused = false;
  for (int i = 0; i < kFtpSiteCount && !f.atEnd(); ++i) {
    QByteArray raw = f.readLine(kMaxLine);
    if (!raw.endsWith('\n') && !f.atEnd()) break;  // an over-long line
    while (raw.endsWith('\n') || raw.endsWith('\r')) raw.chop(1);
    sites[size_t(i)] = parseLine(QString::fromLatin1(raw), &refused);
  }
  if (refused)
    prompt::ShowMessage(QStringLiteral(
        "A stored FTP password could not be read (it is damaged or was saved by another user) "
        "and is left empty. Enter it again in the FTP site's properties."));
}

void SaveFtpSites(const TFTPSites& sites, const QString& file) {
  QByteArray out;
  for (const FTPRec& r : sites) {
    if (r.Host.isEmpty()) continue;
    for (const auto& [name, value] : {std::pair{"host name", r.Host},
                                      {"user name", r.UserName},
                                      {"port", r.Port},
                                      {"directory", r.Directory}}) {
      const QString error = FtpFieldError(QLatin1String(name), value);
      if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
    }
    const QString line = r.Host + ',' + r.UserName + ',' + dataprotection::Protect(r.Password) +
                         ',' + r.Port + ',' + r.Directory + ',' + (r.Passive ? "TRUE" : "FALSE");
    out += line.toLatin1() + "\r\n";
  }
  try {
    checkedfile::Replace(file, out, 0600);
  } catch (const EFileWriteError& e) {
    throw std::runtime_error(e.what());
  }
}
