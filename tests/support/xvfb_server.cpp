// An Xvfb of a test's own on a display number it chose itself.
#include "support/xvfb_server.h"

#include <signal.h>
#include <sys/prctl.h>
#include <QDeadlineTimer>
#include <QStandardPaths>

namespace testsupport {

TXvfbServer::TXvfbServer(const QString& screen) {
  if (QStandardPaths::findExecutable("Xvfb").isEmpty()) {
    why_ = "Xvfb is missing (Debian package xvfb)";
    return;
  }
  // The server dies with the test process, even when that is killed.
  process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  process_.setProcessChannelMode(QProcess::SeparateChannels);
  // Xvfb writes the display number to standard output once it accepts connections.
  process_.start("Xvfb", {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"});
  QByteArray out;
  for (QDeadlineTimer deadline(60000); !out.contains('\n') && !deadline.hasExpired();) {
    if (!process_.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000))) &&
        process_.state() == QProcess::NotRunning)
      break;
    out += process_.readAllStandardOutput();
  }
  bool ok = false;
  const int number = out.trimmed().toInt(&ok);
  if (!out.contains('\n') || !ok) {
    why_ = "Xvfb did not start: " + QString::fromLocal8Bit(process_.readAllStandardError());
    return;
  }
  display_ = ":" + QString::number(number);
}

TXvfbServer::~TXvfbServer() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  if (!process_.waitForFinished(10000)) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

}  // namespace testsupport
