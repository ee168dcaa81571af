// A fake image host on 127.0.0.1 (python3): it parses each POST's multipart body with the
// standard library, records method, path and parts (name, file name, content) as JSON in
// "request.json", and answers with the status in "status" and the body in "answer.xml" of its
// folder, both read afresh for every request.
#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <memory>

#include "publish/ftp/ftp_servers.h"
#include "support/test_support.h"

namespace imagehosttest {

// Runs a small Python web server as a child process and exchanges data with it through files in a
// scratch folder. The constructor blocks until the script has printed its port; a port of 0 marks
// a server that did not come up, so tests check running() before they use host(). A test then
// calls answer(), lets the code it tests post a request, and reads what arrived with
// lastRequest(). The destructor ends the child process.
class FakeImageHost {
 public:
  FakeImageHost() : folder_(testsupport::scratchDir()), process_(std::make_unique<QProcess>()) {
    // Port 0 lets the system pick a free port, and the print is flushed because Python buffers
    // output to a pipe. The Content-Type header goes in front of the body because it holds the
    // boundary the parser needs. Latin-1 turns each byte into one character, so binary content
    // survives JSON. The record is written before the reply, so a client that has its reply can
    // read it.
    const char* script = R"PY(
import http.server, sys, json, os
from email.parser import BytesParser
from email import policy
folder = sys.argv[1]
class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a):
        pass
    def do_POST(self):
        n = int(self.headers.get('Content-Length') or 0)
        body = self.rfile.read(n)
        head = ('Content-Type: ' + self.headers.get('Content-Type', '') + '\r\n\r\n').encode()
        msg = BytesParser(policy=policy.HTTP).parsebytes(head + body)
        parts = []
        for p in msg.iter_parts():
            parts.append({'name': p.get_param('name', header='content-disposition'),
                          'filename': p.get_filename(),
                          'type': p.get_content_type(),
                          'content': p.get_payload(decode=True).decode('latin-1')})
        with open(os.path.join(folder, 'request.json'), 'w') as f:
            json.dump({'method': self.command, 'path': self.path, 'parts': parts}, f)
        try:
            status = int(open(os.path.join(folder, 'status')).read())
        except Exception:
            status = 200
        try:
            answer = open(os.path.join(folder, 'answer.xml'), 'rb').read()
        except Exception:
            answer = b''
        self.send_response(status)
        self.send_header('Content-Type', 'text/xml')
        self.send_header('Content-Length', str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)
s = http.server.HTTPServer(('127.0.0.1', 0), H)
print(s.server_address[1], flush=True)
s.serve_forever()
)PY";
    const QString python = QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    ftptest::dieWithParent(*process_);
    process_->start(python, {"-c", QString::fromUtf8(script), folder_});
    if (!process_->waitForStarted(10000)) return;
    // One read may bring only part of the line, so this waits for a whole one. It gives up after
    // ten seconds without output or when the script exits; with nothing read, the port becomes 0.
    while (!process_->canReadLine() && process_->waitForReadyRead(10000)) {
    }
    port_ = process_->readLine().trimmed().toInt();
  }
  ~FakeImageHost() {
    process_->kill();
    process_->waitForFinished(5000);
  }
  bool running() const { return port_ > 0; }
  QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
  // Leaving out the status resets it, so a 500 set earlier does not carry over. Call this between
  // requests, since the two files are written one after the other.
  void answer(const QByteArray& xml, int status = 200) const {
    write("answer.xml", xml);
    write("status", QByteArray::number(status));
  }
  QJsonObject lastRequest() const {
    QFile f(folder_ + "/request.json");
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
  }
  void forgetRequest() const { QFile::remove(folder_ + "/request.json"); }

 private:
  void write(const char* name, const QByteArray& data) const {
    QFile f(folder_ + "/" + name);
    if (f.open(QIODevice::WriteOnly)) f.write(data);
  }
  QString folder_;
  std::unique_ptr<QProcess> process_;
  int port_ = 0;
};

// An answer with every node the program reads.
inline QByteArray fullAnswer(const QString& tag = "a") {
  // The tag replaces every %1 and goes into the XML as it stands, so a caller must escape it:
  // "a&amp;b" is read back as "a&b".
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><links>"
             "<image_link>http://img1.host.example/img1/%1/banner.gif</image_link>"
             "<thumb_link>http://img1.host.example/img1/%1/banner.th.gif</thumb_link>"
             "<ad_link>http://img1.host.example/my.php?image=%1</ad_link>"
             "<thumb_exists>yes</thumb_exists><total_raters>12</total_raters>"
             "<ave_rating>4.5</ave_rating><image_location>img1/%1/banner.gif</image_location>"
             "<thumb_location>img1/%1/banner.th.gif</thumb_location><server>img1</server>"
             "<image_name>banner_%1.gif</image_name>"
             "<done_page>https://img1.host.example/content.php?page=done&amp;l=%1</done_page>"
             "<resolution>468x60</resolution><filesize>4096</filesize>"
             "<image_class>r</image_class></links>")
      .arg(tag)
      .toUtf8();
}

}  // namespace imagehosttest
