// The loopback HTTP server: python3's http.server with a few extra paths.
#include "support/loopback_http.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QFile>

namespace testsupport {
namespace {
const char* kScript = R"PY(
import http.server, socketserver, sys, time, os
folder = sys.argv[1]
class H(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **k):
        super().__init__(*a, directory=folder, **k)
    def log_message(self, *a):
        pass
    def answer(self, code, body, headers=()):
        self.send_response(code)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def special(self):
        p = self.path
        if p.startswith('/_status/'):
            self.answer(int(p[9:]), b'status'); return True
        if p.startswith('/_redirect/'):
            n = int(p[11:])
            if n == 0: self.answer(200, b'done')
            else: self.answer(302, b'', [('Location', '/_redirect/%d' % (n - 1))])
            return True
        if p.startswith('/_setcookie/'):
            self.answer(200, b'set', [('Set-Cookie', 'q=%s; Path=/' % p[12:])]); return True
        if p == '/_slow':
            time.sleep(30); self.answer(200, b'late'); return True
        if p == '/_echo':
            n = int(self.headers.get('Content-Length') or 0)
            body = self.rfile.read(n) if n else b''
            out = (self.command + '\n' + (self.headers.get('Cookie') or '') + '\n' +
                   (self.headers.get('Content-Type') or '') + '\n').encode() + body
            self.answer(200, out); return True
        return False
    def do_GET(self):
        if not self.special(): super().do_GET()
    def do_POST(self):
        if not self.special(): self.answer(404, b'')
class S(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
s = S(('127.0.0.1', 0), H)
print(s.server_address[1], flush=True)
s.serve_forever()
)PY";
}  // namespace

PythonLoopbackServer::PythonLoopbackServer(const char* script, const QStringList& arguments)
    : process_(std::make_unique<QProcess>()) {
  process_->setProcessChannelMode(QProcess::SeparateChannels);
  // Debian's own interpreter: a per-user one may depend on the HOME that the tests replace.
  const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
                             ? QStringLiteral("/usr/bin/python3")
                             : QStringLiteral("python3");
  process_->start(python, QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + arguments);
  if (!process_->waitForStarted(30000)) return;
  while (!process_->canReadLine() && process_->waitForReadyRead(30000)) {
  }
  port_ = process_->readLine().trimmed().toInt();
}

PythonLoopbackServer::~PythonLoopbackServer() {
  if (process_->state() != QProcess::NotRunning) {
    process_->kill();
    process_->waitForFinished(5000);
  }
}

QString PythonLoopbackServer::url(const QString& path) const {
  return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

LoopbackHttpServer::LoopbackHttpServer(const QString& folder)
    : PythonLoopbackServer(kScript, {folder}) {}
namespace {
const char* kSilentScript = R"PY(
import socketserver, sys, time
class H(socketserver.BaseRequestHandler):
    def handle(self):
        data = b''
        while b'\r\n\r\n' not in data:
            chunk = self.request.recv(65536)
            if not chunk: return
            data += chunk
        head, _, body = data.partition(b'\r\n\r\n')
        length = 0
        for line in head.split(b'\r\n'):
            if line.lower().startswith(b'content-length:'):
                length = int(line.split(b':', 1)[1])
        while len(body) < length:
            chunk = self.request.recv(65536)
            if not chunk: return
            body += chunk
        time.sleep(3600)
class S(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True
s = S(('127.0.0.1', 0), H)
print(s.server_address[1], flush=True)
s.serve_forever()
)PY";
}  // namespace

SilentHttpServer::SilentHttpServer() : PythonLoopbackServer(kSilentScript, {}) {}

UnreachableAddress::UnreachableAddress() : listener_(::socket(AF_INET, SOCK_STREAM, 0)) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
      ::listen(listener_, 0) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    return;
  // Connections nobody accepts fill the queue; the kernel then drops every further handshake.
  for (int& fd : fillers_) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (fd >= 0) ::connect(fd, reinterpret_cast<sockaddr*>(&a), len);
  }
  port_ = ntohs(a.sin_port);
}

UnreachableAddress::~UnreachableAddress() {
  for (int fd : fillers_)
    if (fd >= 0) ::close(fd);
  if (listener_ >= 0) ::close(listener_);
}

QString UnreachableAddress::url(const QString& path) const {
  return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

SilentListener::SilentListener(bool listening) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0) return;
  if (listening && ::listen(fd_, 4) != 0) return;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0) port_ = ntohs(a.sin_port);
}

SilentListener::~SilentListener() {
  if (fd_ >= 0) ::close(fd_);
}

QString SilentListener::url(const QString& path) const {
  return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}
}  // namespace testsupport
