// The loopback HTTP server: python3's http.server with a few extra paths.
#include "support/loopback_http.h"

#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <csignal>

namespace testsupport {
namespace {
// Gives tests local servers that answer, misbehave or stay silent, on loopback ports the kernel
// picks. The Python ones run as child processes: start launches the interpreter, waits for the
// script to print its port and keeps that number for url. kScript appends each GET or POST to a
// log in the served folder before it answers, and requests reads that log back. The socket classes
// need no process, just descriptors held open for the object's lifetime.
const char* kScript = R"PY(
import http.server, socketserver, sys, time, os, socket, ssl, struct
folder = sys.argv[1]
class H(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **k):
        super().__init__(*a, directory=folder, **k)
    def log_message(self, *a):
        pass
    def record(self):
        n = int(self.headers.get('Content-Length') or 0)
        self.body = self.rfile.read(n) if n else b''
        with open(os.path.join(folder, '_requests-%d.log' % s.server_address[1]), 'ab') as f:
            f.write(self.command.encode() + b' ' + self.path.encode() + b' ' + self.body + b'\n')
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
        if p.startswith('/_goto/'):
            code, _, target = p[7:].partition('?')
            self.answer(int(code), b'moved', [('Location', target)]); return True
        if p.startswith('/_gotoset/'):
            code, _, target = p[10:].partition('?')
            self.answer(int(code), b'moved', [('Location', target),
                                              ('Set-Cookie', 'q=after; Path=/')]); return True
        if p.startswith('/_gotocut/'):
            code, _, target = p[10:].partition('?')
            self.wfile.write(b'HTTP/1.1 %d Moved\r\nLocation: %s\r\nX-Cut: ' % (int(code), target.encode()))
            self.request.shutdown(socket.SHUT_RDWR); return True
        if p == '/_nohttp':
            self.wfile.write(b'220 not a web server\r\n')
            self.request.shutdown(socket.SHUT_RDWR); return True
        if p.startswith('/_trickle/'):
            pause = int(p[10:]) / 1000
            try:
                for b in b'HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\n':
                    self.wfile.write(bytes([b])); self.wfile.flush(); time.sleep(pause)
                self.wfile.write(b'ok')
            except OSError:
                pass
            return True
        if p.startswith('/_setcookie/'):
            self.answer(200, b'set', [('Set-Cookie', 'q=%s; Path=/' % p[12:])]); return True
        if p == '/_slow':
            time.sleep(30); self.answer(200, b'late'); return True
        if p == '/_close':
            self.request.shutdown(socket.SHUT_RDWR); return True
        if p == '/_cut':
            self.wfile.write(b'HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nonly ten b')
            self.request.shutdown(socket.SHUT_RDWR); return True
        if p == '/_reset':
            self.wfile.write(b'HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n' + b'x' * 1000)
            time.sleep(0.2)
            self.request.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))
            self.request.close(); return True
        if p == '/_echo':
            body = self.body
            out = (self.command + '\n' + (self.headers.get('Cookie') or '') + '\n' +
                   (self.headers.get('Content-Type') or '') + '\n').encode() + body
            self.answer(200, out); return True
        return False
    def do_GET(self):
        self.record()
        if not self.special(): super().do_GET()
    def do_POST(self):
        self.record()
        if not self.special(): self.answer(404, b'')
class S(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
s = S(('127.0.0.1', 0), H)
if len(sys.argv) > 3:
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(sys.argv[2], sys.argv[3])
    s.socket = tls.wrap_socket(s.socket, server_side=True)
print(s.server_address[1], flush=True)
s.serve_forever()
)PY";
}  // namespace

// With -c Python puts "-c" in sys.argv[0], so the arguments begin at sys.argv[1], the same place
// as when a script file is run.
PythonLoopbackServer::PythonLoopbackServer(const char* script, const QStringList& arguments)
    : process_(std::make_unique<QProcess>()) {
  start(QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + arguments);
}

PythonLoopbackServer::PythonLoopbackServer(const ScriptFile& file, const QStringList& arguments)
    : process_(std::make_unique<QProcess>()) {
  start(QStringList{QStringLiteral(QUORVEX_SOURCE_DIR "/tests/support/") + file.name} + arguments);
}

// Blocks until the port is known. When the interpreter does not start, port_ keeps its initial
// value; when the script prints nothing, it becomes 0.
void PythonLoopbackServer::start(const QStringList& arguments) {
  process_->setProcessChannelMode(QProcess::SeparateChannels);
  // The server dies with the test, also when a test kills its own process.
  process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  // Debian's own interpreter: a per-user one may depend on the HOME that the tests replace.
  const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
                             ? QStringLiteral("/usr/bin/python3")
                             : QStringLiteral("python3");
  process_->start(python, arguments);
  if (!process_->waitForStarted(30000)) return;
  // Output can arrive in pieces, so this waits for a whole line; it gives up when the process
  // exits or stays quiet for 30 seconds.
  while (!process_->canReadLine() && process_->waitForReadyRead(30000)) {
  }
  port_ = process_->readLine().trimmed().toInt();
}

// The scripts serve forever, so the process is killed rather than asked to stop, and the wait
// reaps it before the QProcess goes.
PythonLoopbackServer::~PythonLoopbackServer() {
  if (process_->state() != QProcess::NotRunning) {
    process_->kill();
    process_->waitForFinished(5000);
  }
}

// The path goes in last because a later arg call would take a percent escape such as %20 in it for
// a place marker. It must bring its own leading slash, as it follows the port directly.
QString PythonLoopbackServer::url(const QString& path) const {
  return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme_).arg(port_).arg(path);
}

// Plain GETs are served from the same folder that takes the request log. Special paths carry their
// parameters: /_redirect/2 leads through /_redirect/1 to /_redirect/0, which answers 200, and
// /_trickle/50 sends its headers one byte every 50 ms.
LoopbackHttpServer::LoopbackHttpServer(const QString& folder)
    : PythonLoopbackServer(kScript, {folder}), folder_(folder) {}

// The two extra arguments bring sys.argv to four entries, which makes the script wrap its socket
// in TLS before it prints the port. url reads scheme_ at each call, so setting it after the base
// constructor is early enough.
LoopbackHttpServer::LoopbackHttpServer(const QString& folder, const QString& certFile,
                                       const QString& keyFile)
    : PythonLoopbackServer(kScript, {folder, certFile, keyFile}), folder_(folder) {
  scheme_ = QStringLiteral("https");
}

// An entry holds method, path and body separated by spaces, and a body with line breaks spreads
// over several entries. The port in the file name keeps servers that share a folder apart. A
// missing file, as before the first request, gives an empty list.
QStringList LoopbackHttpServer::requests() const {
  QFile log(QStringLiteral("%1/_requests-%2.log").arg(folder_).arg(port()));
  if (!log.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
}
namespace {
// Reads the head up to the blank line and then as many body bytes as Content-Length states, so the
// client can send its whole request; then it sleeps for an hour without a reply. Each connection
// has its own thread, so several can hang at once.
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
if len(sys.argv) > 3:
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(sys.argv[2], sys.argv[3])
    s.socket = tls.wrap_socket(s.socket, server_side=True)
print(s.server_address[1], flush=True)
s.serve_forever()
)PY";
}  // namespace

SilentHttpServer::SilentHttpServer() : PythonLoopbackServer(kSilentScript, {}) {}

// Port 0 in the zeroed address lets the kernel choose, and getsockname reads the choice back into
// a. On a failed step port_ keeps its initial value.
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
    // Non-blocking, since a connect that finds the queue full would otherwise wait here. Its
    // result is ignored because an unfinished attempt is expected.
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

// With listening set, the kernel completes handshakes into a queue that nobody accepts from, so a
// client connects and then waits. Without it the port is held but connections to it are refused.
SilentListener::SilentListener(bool listening) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0) return;
  if (listening && ::listen(fd_, 4) != 0) return;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0) port_ = ntohs(a.sin_port);
}

// Closing the descriptor gives the port back and ends connections still waiting in the queue.
SilentListener::~SilentListener() {
  if (fd_ >= 0) ::close(fd_);
}

QString SilentListener::url(const QString& path) const {
  return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}
}  // namespace testsupport
