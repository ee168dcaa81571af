// Loopback stand-ins for the social network: the web host (plain and TLS) on one loopback address
// and the upload host on 127.0.0.2, with the log of every request they saw.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "publish/social/fb_client.h"

namespace {

// The path is fixed at compile time from QUORVEX_SOURCE_DIR, so the working directory does not
// matter. Tests also send this same file as the picture to upload.
QString Script() { return QStringLiteral(QUORVEX_SOURCE_DIR "/tests/publish/data/fb_server.py"); }

class Server {
 public:
  Server(const QStringList& args) : process_(std::make_unique<QProcess>()) {
    // Debian's own interpreter: a version-manager shim first on PATH can take seconds to start.
    const QString python = QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
    process_->start(python, QStringList{Script()} + args);
    // The script's first output line is its port. If nothing arrives within ten seconds, or the
    // line is no number, the port is 0, which Start() turns into a test failure.
    if (process_->waitForReadyRead(10000)) port_ = process_->readLine().trimmed().toInt();
  }
  ~Server() {
    process_->kill();
    process_->waitForFinished(3000);
  }
  int port() const { return port_; }

 private:
  std::unique_ptr<QProcess> process_;
  int port_ = 0;
};

// One line of log.jsonl. The tests read each entry of parts as an array with the field name at 0,
// the file name at 1 and the value at 3.
struct Logged {
  QString host, scheme, method, path, cookie, body;
  QJsonArray parts;
};

// The web host (plain and TLS) on 127.0.0.1 and the upload host on 127.0.0.2.
class FbService : public ::testing::Test {
 protected:
  // A failed ASSERT in here ends only Start(), not the test that called it. A test that starts
  // again with other options first resets the three servers and clears the log, because state_
  // lasts for the whole test.
  void Start(const QStringList& extra = {}, const QString& webIp = "127.0.0.1") {
    ASSERT_TRUE(state_.isValid());
    cert_ = state_.filePath("cert.pem");
    const QString key = state_.filePath("key.pem");
    QProcess openssl;
    openssl.start("openssl",
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                   "-nodes", "-keyout", key, "-out", cert_, "-days", "1", "-subj", "/CN=" + webIp,
                   "-addext", "subjectAltName=IP:" + webIp});
    ASSERT_TRUE(openssl.waitForFinished(30000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    // All three servers get the same state folder, so their requests end up in one log.
    const QStringList common = QStringList{"--state", state_.path()} + extra;
    web_ = std::make_unique<Server>(common + QStringList{"--bind", webIp});
    tls_ = std::make_unique<Server>(common +
                                    QStringList{"--bind", webIp, "--cert", cert_, "--key", key});
    upload_ = std::make_unique<Server>(common + QStringList{"--bind", "127.0.0.2"});
    ASSERT_GT(web_->port(), 0);
    ASSERT_GT(tls_->port(), 0);
    ASSERT_GT(upload_->port(), 0) << "127.0.0.2 must be reachable";
    hosts_ = {QStringLiteral("http://%1:%2").arg(webIp).arg(web_->port()),
              QStringLiteral("https://%1:%2").arg(webIp).arg(tls_->port()),
              QStringLiteral("http://127.0.0.2:%1").arg(upload_->port())};
  }

  std::unique_ptr<TfbClient> Client() { return std::make_unique<TfbClient>(hosts_, cert_); }

  QList<Logged> Log() const {
    QList<Logged> out;
    QFile f(state_.filePath("log.jsonl"));
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
      if (line.isEmpty()) continue;
      const QJsonObject o = QJsonDocument::fromJson(line).object();
      // The values are matched to Logged by position, so this order has to follow the struct's. A
      // missing key gives an empty string or array.
      out.append({o["host"].toString(), o["scheme"].toString(), o["method"].toString(),
                  o["path"].toString(), o["cookie"].toString(), o["body"].toString(),
                  o["parts"].toArray()});
    }
    return out;
  }
  // Reads the log afresh on each call. The path is matched by its start, so "/login.php" also
  // finds it with a query behind it.
  QList<Logged> Requests(const QString& method, const QString& pathStart) const {
    QList<Logged> out;
    for (const Logged& l : Log())
      if (l.method == method && l.path.startsWith(pathStart)) out.append(l);
    return out;
  }
  void ClearLog() { QFile::remove(state_.filePath("log.jsonl")); }

  // Declared before the servers, so it is destroyed after them: the processes have been killed by
  // the time their folder is removed.
  QTemporaryDir state_;
  QString cert_;
  std::unique_ptr<Server> web_, tls_, upload_;
  TfbHosts hosts_;
};

// Both values hold characters that a form body must encode: the address becomes a%2Bb%40x.org and
// the password p%26%3D%2B%25%23.
const QString kEmail = "a+b@x.org";
const QString kPassword = "p&=+%#";

}  // namespace
