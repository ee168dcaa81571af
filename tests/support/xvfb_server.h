// An Xvfb of a test's own: the server picks a free display itself (-displayfd), so tests that
// start one in parallel never race for a display number as `xvfb-run -a` does.
#pragma once

#include <QProcess>
#include <QString>

namespace testsupport {

class TXvfbServer {
 public:
  // Starts Xvfb with one screen of `screen` ("1280x1024x24") and waits until it takes clients.
  explicit TXvfbServer(const QString& screen);
  ~TXvfbServer();
  TXvfbServer(const TXvfbServer&) = delete;
  TXvfbServer& operator=(const TXvfbServer&) = delete;
  // ":N" once the server runs; empty, with `why`, when it did not start.
  const QString& display() const { return display_; }
  const QString& why() const { return why_; }

 private:
  QProcess process_;
  QString display_, why_;
};

}  // namespace testsupport
