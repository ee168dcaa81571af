// Small servers on 127.0.0.1 for tests, run by python3 in their own processes.
// It serves the files of a folder and a few test paths, and notes every request it gets:
//   /_status/N      answers status N
//   /_redirect/N    redirects N times, then answers "done"
//   /_goto/N?U      answers status N with the Location U (all that follows the "?")
//   /_setcookie/V   sets the cookie "q=V"
//   /_gotoset/N?U   answers status N with the Location U and, after it, the cookie "q=after"
//   /_gotocut/N?U   answers status N with the Location U, then closes before the headers end
//   /_nohttp        answers with a line that is no HTTP, then closes
//   /_trickle/MS    sends its status line and headers one byte each MS milliseconds
//   /_echo          answers with the method, the Cookie and Content-Type headers and the body
//   /_slow          answers after 30 s
//   /_close         closes the connection without answering
//   /_cut           answers with fewer bytes than its Content-Length, then closes
//   /_reset         answers part of a body, then resets the connection
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace testsupport {
// A python3 script serving on 127.0.0.1 that prints its port first; ended with the object.
class PythonLoopbackServer {
 public:
  ~PythonLoopbackServer();
  bool running() const { return port_ > 0; }
  int port() const { return port_; }
  // "http://127.0.0.1:PORT" + path ("https" for a server over TLS)
  QString url(const QString& path) const;

 protected:
  PythonLoopbackServer(const char* script, const QStringList& arguments);
  // A script file of the test support folder, by its name.
  struct ScriptFile {
    QString name;
  };
  PythonLoopbackServer(const ScriptFile& file, const QStringList& arguments);

 private:
  void start(const QStringList& arguments);

 protected:
  QString scheme_ = QStringLiteral("http");

 private:
  std::unique_ptr<QProcess> process_;
  int port_ = 0;
};

// Serves the files of a folder over HTTP.
class LoopbackHttpServer : public PythonLoopbackServer {
 public:
  explicit LoopbackHttpServer(const QString& folder);
  // Over TLS with this certificate and key.
  LoopbackHttpServer(const QString& folder, const QString& certFile, const QString& keyFile);
  // Every request so far, one line each: method, path with query, body.
  QStringList requests() const;

 private:
  QString folder_;
};

// An HTTP server on 127.0.0.1 (python3) that reads every request whole, body included, and then
// never answers: a host that went quiet.
class SilentHttpServer : public PythonLoopbackServer {
 public:
  SilentHttpServer();
};

// An address on 127.0.0.1 whose connections never complete (its accept queue is kept full), as
// with a host that drops every packet: a client waits for its connect time-out.
class UnreachableAddress {
 public:
  UnreachableAddress();
  ~UnreachableAddress();
  UnreachableAddress(const UnreachableAddress&) = delete;
  UnreachableAddress& operator=(const UnreachableAddress&) = delete;
  int port() const { return port_; }
  QString url(const QString& path) const;

 private:
  int listener_ = -1;
  int fillers_[3] = {-1, -1, -1};
  int port_ = 0;
};

// A socket bound on 127.0.0.1: when listening it never accepts, so a client hangs until its
// time-out; when not listening, connections are refused.
class SilentListener {
 public:
  explicit SilentListener(bool listening);
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  int port() const { return port_; }
  QString url(const QString& path) const;

 private:
  int fd_ = -1;
  int port_ = 0;
};
}  // namespace testsupport
