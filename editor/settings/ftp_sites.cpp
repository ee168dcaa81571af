// Reading and writing the FTP site list.
#include "editor/settings/ftp_sites.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <stdexcept>

#include "platform/checked_file.h"
#include "platform/damaged_file.h"
#include "platform/data_protection.h"
#include "platform/folders.h"
#include "platform/prompt.h"
#include "platform/text_file.h"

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

enum class TListFile { Missing, Unreadable, Read, Damaged };

// Whether a last line without its line end still holds a whole site: all six fields, the last
// one complete. Anything shorter is a file cut inside that site.
bool isWholeSite(const QByteArray& line) {
  return line.count(',') >= 5 && (line.endsWith(",TRUE") || line.endsWith(",FALSE"));
}

// The lines the reader takes (the first 50), without their line ends. A line too long for a
// site, a control character no text of ours holds, a file cut inside a site's line, and a file
// that is no plain file (a device, a pipe: reading one could last for ever) make it damaged.
// A folder, or a file that cannot be opened, is left alone: `error` says why.
TListFile readSiteLines(const QString& file, QList<QByteArray>* lines, QString* error) {
  const QFileInfo info(file);
  if (!info.exists()) return TListFile::Missing;
  if (info.isDir()) {
    *error = QStringLiteral("it is a folder, not a file");
    return TListFile::Unreadable;
  }
  if (!info.isFile()) return TListFile::Damaged;
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) {
    *error = f.errorString();
    return TListFile::Unreadable;
  }
  for (int i = 0; i < kFtpSiteCount && !f.atEnd(); ++i) {
    QByteArray raw = f.readLine(kMaxLine);
    const bool ended = raw.endsWith('\n') || raw.endsWith('\r');
    if ((!ended && (!f.atEnd() || !isWholeSite(raw))) || !damagedfile::IsPlainText(raw))
      return TListFile::Damaged;
    while (raw.endsWith('\n') || raw.endsWith('\r')) raw.chop(1);
    if (lines) lines->append(raw);
  }
  return TListFile::Read;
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
  // A tab the file keeps as it is; every other control character would make it damaged.
  static const char* const kControlNames[32] = {
      "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
      "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
      "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
  for (const QChar c : value) {
    const char16_t u = c.unicode();
    if (u >= 0x20 || u == u'\t') continue;
    return QStringLiteral("The %1 may not contain the control character %2 (U+%3).")
        .arg(fieldName, QLatin1String(kControlNames[u]),
             QString::number(u, 16).toUpper().rightJustified(4, QLatin1Char('0')));
  }
  const QString letter = textfile::FirstNotInWindows1252(value);
  if (!letter.isEmpty())
    return QStringLiteral(
               "The %1 may not contain \"%2\": the FTP site list cannot store that letter.")
        .arg(fieldName, letter);
  return {};
}

void LoadFtpSites(TFTPSites& sites, const QString& file) {
  QList<QByteArray> lines;
  QString error;
  const TListFile state = readSiteLines(file, &lines, &error);
  if (state == TListFile::Missing) return;
  if (state == TListFile::Unreadable)
    throw EFtpSiteListUnreadable(
        QStringLiteral("The FTP site list \"%1\" cannot be read: %2. The sites are kept only "
                       "while Quorvex runs: they cannot be saved there until that file is put "
                       "right.")
            .arg(file, error)
            .toStdString());
  sites.fill(FTPRec{});
  if (state == TListFile::Damaged) {
    const QString kept = damagedfile::KeepAside(file);
    prompt::ShowMessage(
        kept.isEmpty()
            ? QStringLiteral("The FTP site list \"%1\" could not be read, so the list of sites "
                             "starts empty. The file could not be moved aside, so the sites "
                             "cannot be saved until it is moved away.")
                  .arg(file)
            : QStringLiteral("The FTP site list could not be read, so the list of sites starts "
                             "empty. The damaged file was kept as \"%1\".")
                  .arg(kept));
    return;
  }
  bool refused = false;
  for (qsizetype i = 0; i < lines.size(); ++i)
    sites[size_t(i)] = parseLine(textfile::FromWindows1252(lines[i]), &refused);
  if (refused)
    prompt::ShowMessage(dataprotection::RefusedPasswordNotice(
        QStringLiteral("FTP"), QStringLiteral("in the FTP site's properties")));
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
    out += textfile::ToWindows1252(line) + "\r\n";
  }
  // A list that cannot be read is never written over, nor is a damaged one: that goes aside
  // first, or the sites are not saved.
  QString error, keptAs;
  switch (readSiteLines(file, nullptr, &error)) {
    case TListFile::Unreadable:
      throw EFtpSiteListUnreadable(
          QStringLiteral("The FTP sites could not be saved: the FTP site list \"%1\" cannot be "
                         "read (%2), so it was left as it is. The sites are kept while Quorvex "
                         "runs; they can be saved once that file is put right.")
              .arg(file, error)
              .toStdString());
    case TListFile::Damaged:
      keptAs = damagedfile::KeepAside(file);
      if (keptAs.isEmpty())
        throw std::runtime_error(QStringLiteral("The FTP site list \"%1\" is damaged and could "
                                                "not be moved aside, so the sites were not saved.")
                                     .arg(file)
                                     .toStdString());
      break;
    case TListFile::Missing:
    case TListFile::Read:
      break;
  }
  try {
    checkedfile::Replace(file, out, 0600);
  } catch (const EFileWriteError& e) {
    if (keptAs.isEmpty()) throw std::runtime_error(e.what());
    // The name is empty now: the message must not say the file stayed.
    throw std::runtime_error(
        QStringLiteral("The damaged FTP site list was kept as \"%1\", but the new list could not "
                       "be written to \"%2\": %3. The sites are kept while Quorvex runs.")
            .arg(keptAs, file, e.Cause())
            .toStdString());
  }
}
