// xdg-open and xdg-email through QProcess.
#include "platform/shell.h"

#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace shell {

bool StartDetached(const QString& program, const QStringList& args) {
  const QString path = QStandardPaths::findExecutable(program);
  if (path.isEmpty()) return false;
  return QProcess::startDetached(path, args);
}

bool OpenDocument(const QString& target) {
  if (target.isEmpty()) return false;
  // A relative name starting with "-" would be read as an option.
  const QString arg = target.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + target : target;
  return StartDetached(QStringLiteral("xdg-open"), {arg});
}

bool IsWebAddress(const QString& address) {
  // Tolerant parsing: the address is passed on exactly as given, blanks and quotes included.
  const QUrl url(address, QUrl::TolerantMode);
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("file")) return true;
  return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

bool OpenWebAddress(const QString& address) {
  return IsWebAddress(address) && StartDetached(QStringLiteral("xdg-open"), {address});
}

bool MailToolAvailable() {
  return !QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty();
}

QStringList MailArguments(const QString& subject, const QString& body, const QString& attachment,
                          const QString& recipientAddress) {
  QStringList args;
  if (!subject.isEmpty()) args << QStringLiteral("--subject") << subject;
  if (!body.isEmpty()) args << QStringLiteral("--body") << body;
  if (!attachment.isEmpty()) args << QStringLiteral("--attach") << attachment;
  // A lone "-" or an option-like address must not be read as an option.
  if (!recipientAddress.isEmpty() && !recipientAddress.startsWith(QLatin1Char('-')))
    args << recipientAddress;
  return args;
}

}  // namespace shell
