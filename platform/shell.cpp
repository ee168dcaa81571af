// xdg-open and xdg-email through QProcess.
#include "platform/shell.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include "platform/prompt.h"

namespace shell {

namespace {
// How long after its start an ending opener still counts as having failed to open: the openers
// hand over to the real program and give up at once when it will not start.
constexpr int kWatchMs = 10000;
// Exec itself is over in milliseconds; the bound only keeps a stalled system from hanging us.
constexpr int kStartWaitMs = 5000;
}  // namespace

bool StartWatched(const QString& program, const QStringList& args, std::function<void()> failed) {
  const QString path = QStandardPaths::findExecutable(program);
  if (path.isEmpty()) return false;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return QProcess::startDetached(path, args);
  // Owned by the application: an opener that outlives the watch (it may wait for the program
  // it started) is ended with the application, its program is not.
  auto* process = new QProcess(app);
  process->setProgram(path);
  process->setArguments(args);
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  process->start();
  if (!process->waitForStarted(kStartWaitMs)) {
    delete process;
    return false;
  }
  auto* watch = new QTimer(process);
  watch->setSingleShot(true);
  watch->start(kWatchMs);
  QObject::connect(
      process, &QProcess::finished, process,
      [process, watch, failed = std::move(failed)](int code, QProcess::ExitStatus status) {
        const bool watching = watch->isActive();
        process->deleteLater();
        if (watching && failed && (status != QProcess::NormalExit || code != 0)) failed();
      });
  return true;
}

void ShowOpenFailure(const QString& target) {
  prompt::MessageDlg(
      QStringLiteral("Could not open \"%1\": the program that should show it did not start.")
          .arg(target),
      TMsgDlgType::mtError, mbOK);
}

bool OpenDocument(const QString& target) {
  if (target.isEmpty()) return false;
  // A relative name starting with "-" would be read as an option.
  const QString arg = target.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + target : target;
  return StartWatched(QStringLiteral("xdg-open"), {arg}, [target] { ShowOpenFailure(target); });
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
  return IsWebAddress(address) && StartWatched(QStringLiteral("xdg-open"), {address},
                                               [address] { ShowOpenFailure(address); });
}

bool OpenDocumentOrTell(const QString& target) {
  if (OpenDocument(target)) return true;
  ShowOpenFailure(target);
  return false;
}

bool OpenWebAddressOrTell(const QString& address) {
  if (OpenWebAddress(address)) return true;
  ShowOpenFailure(address);
  return false;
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
