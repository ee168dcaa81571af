// Real FTP servers on 127.0.0.1 for the publishing tests: vsftpd (anonymous uploads, optional
// TLS with a certificate made for the test), ProFTPD (a user with a password over TLS, renames
// denied) and pyftpdlib (a user with a password, optional TLS, and misbehaviours: a cut data
// connection, a full disk, a refused rename), each with a private configuration on free high
// ports and its own folder; a hostile server of our own that logs every command it receives;
// and a server that never answers.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QString>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <memory>

#include "support/loopback_http.h"
#include "support/test_support.h"

namespace ftptest {

// 127.0.0.1 at `port` (0: any free one).
inline sockaddr_in loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(port));
  return a;
}

// A new folder that a server's unprivileged user can reach: below the temporary folder when
// others may pass through every folder above it, else below /tmp (a TMPDIR of the caller's own,
// mode 0700, would keep the user out of its home and fail every log-in).
inline QString scratchDirOthersReach() {
  for (QString at = QDir(QDir::tempPath()).canonicalPath(); !at.isEmpty() && at != "/";
       at = QFileInfo(at).path()) {
    struct stat st {};
    if (::stat(QFile::encodeName(at).constData(), &st) != 0 || !(st.st_mode & S_IXOTH))
      return testsupport::scratchDir(QStringLiteral("/tmp"));
  }
  return testsupport::scratchDir();
}

// A port nothing listens on right now.
inline int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback(0);
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

// Whether a listening socket could take `port` on 127.0.0.1 right now.
inline bool bindable(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback(port);
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// The first of `count` consecutive ports, none of them bound now, below the range the kernel
// hands out for "any free port": a server binds its passive ports long after it started, and
// meanwhile any socket of a test running beside it that asks for a free port could take a port
// from that range (vsftpd, given one passive port that is taken, fails every passive transfer).
inline int freePortBlock(int count) {
  int low = 32768;
  QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
  if (range.open(QIODevice::ReadOnly)) low = range.readAll().simplified().split(' ')[0].toInt();
  const int first = 10000, span = std::max(1, low - first - count);
  for (int tries = 0; tries < 100; ++tries) {
    const int start = first + int(QRandomGenerator::global()->bounded(span));
    bool free = true;
    for (int p = start; free && p < start + count; ++p) free = bindable(p);
    if (free) return start;
  }
  return freePort();
}

inline bool accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback(port);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// Servers die with the test process, even when it is killed.
inline void dieWithParent(QProcess& process) {
  process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

inline bool writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

inline QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A certificate for 127.0.0.1 made now with openssl; empty `why` when it worked.
struct Certificate {
  QString cert, key, why;
  explicit Certificate(const QString& folder) {
    cert = folder + "/cert.pem";
    key = folder + "/key.pem";
    QByteArray out;
    const int rc = testsupport::run(
        "openssl",
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days",
         "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
        &out);
    if (rc != 0) why = "openssl could not make a certificate: " + QString::fromLocal8Bit(out);
  }
};

// vsftpd and ProFTPD change root and user for each log-in, which only root may do. As any other
// user the tests that need them skip with this reason (on scripts/allowed-skips); CI runs as root.
inline constexpr const char* kServerNeedsRoot =
    "vsftpd and ProFTPD change root and user for each log-in, which needs root";

enum class Tls { None, Offered, Required };

class FtpServer {
 public:
  virtual ~FtpServer() {
    if (process_ && process_->state() != QProcess::NotRunning) {
      process_->kill();
      process_->waitForFinished(5000);
    }
  }
  bool running() const { return port_ > 0; }
  int port() const { return port_; }
  // The folder a log-in starts in.
  const QString& root() const { return root_; }
  QString portText() const { return QString::number(port_); }
  // Makes a folder below the root that the server may write into.
  void makeFolder(const QString& relative) const {
    QDir().mkpath(root_ + "/" + relative);
    QString at = root_;
    for (const QString& part : relative.split('/', Qt::SkipEmptyParts)) {
      at += "/" + part;
      QFile::setPermissions(at, QFileDevice::Permissions(0x7777));
    }
  }
  QString why;  // why the server is not running
  // Not started because the test does not run as root: the test skips (kServerNeedsRoot).
  bool needsRoot() const { return needsRoot_; }

 protected:
  // True, with the reason, when the test does not run as root.
  bool refusedWithoutRoot() {
    needsRoot_ = ::geteuid() != 0;
    if (needsRoot_) why = kServerNeedsRoot;
    return needsRoot_;
  }
  void startAndWait(const QString& program, const QStringList& args, int port) {
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    dieWithParent(*process_);
    process_->start(program, args);
    if (!process_->waitForStarted(10000)) {
      why = program + " did not start";
      return;
    }
    // A loaded machine (a parallel test run) can take well over the usual fraction of a second.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000) {
      if (port > 0 && accepts(port)) {
        port_ = port;
        return;
      }
      if (process_->state() == QProcess::NotRunning) break;
      QThread::msleep(25);
    }
    why = program + " is not listening: " + QString::fromLocal8Bit(process_->readAll());
  }

  std::unique_ptr<QProcess> process_;
  QString root_;
  int port_ = 0;
  bool needsRoot_ = false;
};

// What a test sets in vsftpd besides the usual configuration.
struct VsftpdOptions {
  // Data connections must resume the control connection's TLS session (vsftpd's default).
  bool requireSslReuse = true;
  // Anonymous users may delete, rename and overwrite; vsftpd's default is that they may not.
  bool anonOtherWrite = true;
  // Commands vsftpd refuses whatever the rights ("RNFR,RNTO").
  QString deniedCommands;
};

// vsftpd as root, the one scripts/test-servers unpacks: anonymous log-ins (any password),
// uploads into folders below the root (made with makeFolder), passive and active.
class Vsftpd : public FtpServer {
 public:
  explicit Vsftpd(bool tls = false) : Vsftpd(tls ? Tls::Offered : Tls::None) {}
  // With TLS, vsftpd's default of demanding the control connection's TLS session on the data
  // connection stays on.
  explicit Vsftpd(Tls tls, const VsftpdOptions& options = {}) {
    const QString program = testsupport::testServerFile("usr/sbin/vsftpd");
    if (!QFileInfo(program).isExecutable()) {
      why = program + " is missing: scripts/test-servers unpacks it (Debian package vsftpd)";
      return;
    }
    if (refusedWithoutRoot()) return;
    const QString base = testsupport::scratchDir();
    root_ = base + "/root";
    QDir().mkpath(root_);
    QFile::setPermissions(base, QFileDevice::Permissions(0x7755));
    // vsftpd refuses an anonymous root it could write into; uploads go to folders below it.
    QFile::setPermissions(root_, QFileDevice::Permissions(0x7755));
    // The package's set-up, which never ran, would have made the "ftp" user and
    // /var/run/vsftpd/empty. Log-ins run as daemon instead, an unprivileged user whose home
    // exists (vsftpd changes into it before the anonymous root; nobody's does not), and the
    // secure chroot is an empty folder of the test that only root may write.
    const QString empty = base + "/empty";
    QDir().mkpath(empty);
    QFile::setPermissions(empty, QFileDevice::Permissions(0x7755));
    // vsftpd picks its passive port at random within the range and tries another when one is
    // taken.
    constexpr int kPassivePorts = 16;
    const int port = freePort(), pasv = freePortBlock(kPassivePorts);
    QString conf = QStringLiteral(
                       "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=%1\n"
                       "background=NO\nanonymous_enable=YES\nlocal_enable=NO\nwrite_enable=YES\n"
                       "anon_upload_enable=YES\nanon_other_write_enable=YES\n"
                       "no_anon_password=YES\nanon_root=%2\n"
                       "ftp_username=daemon\nsecure_chroot_dir=%3\npasv_enable=YES\n"
                       "pasv_min_port=%4\npasv_max_port=%5\npasv_address=127.0.0.1\n"
                       "port_enable=YES\nconnect_from_port_20=NO\nseccomp_sandbox=NO\n"
                       "xferlog_enable=YES\nvsftpd_log_file=%6\nanon_umask=022\n"
                       "pam_service_name=vsftpd\nuse_localtime=NO\n")
                       .arg(port)
                       .arg(root_, empty)
                       .arg(pasv)
                       .arg(pasv + kPassivePorts - 1)
                       .arg(base + "/vsftpd.log");
    if (tls != Tls::None) {
      const Certificate made(base);
      if (!made.why.isEmpty()) {
        why = made.why;
        return;
      }
      certFile = made.cert;
      const char* forced = tls == Tls::Required ? "YES" : "NO";
      conf += QStringLiteral(
                  "ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=%1\n"
                  "force_anon_data_ssl=%1\nrsa_cert_file=%2\nrsa_private_key_file=%3\n")
                  .arg(QString::fromLatin1(forced), made.cert, made.key);
    }
    // Later lines win in vsftpd's configuration.
    conf += QStringLiteral("require_ssl_reuse=%1\nanon_other_write_enable=%2\n")
                .arg(options.requireSslReuse ? "YES" : "NO", options.anonOtherWrite ? "YES" : "NO");
    if (!options.deniedCommands.isEmpty()) conf += "cmds_denied=" + options.deniedCommands + "\n";
    const QString confFile = base + "/vsftpd.conf";
    writeFile(confFile, conf.toUtf8());
    startAndWait(program, {confFile}, port);
  }
  QString certFile;
};

// How ProFTPD is set up besides a user with a password over TLS.
struct ProftpdOptions {
  bool denyRenames = true;  // RNFR and RNTO refused
  QString protocols = QStringLiteral("TLSv1.2 TLSv1.3");
  // Data connections must resume the control connection's TLS session (ProFTPD's default).
  bool sessionReuseRequired = true;
};

// ProFTPD from the unpacked package, as root, with a configuration and user file of its own and
// TLS required on both connections: one user with a password (uid 65534) whose home is the
// root, overwrites and deletes allowed. No "User" line: a daemon that changes its user loses the
// signal that ends it with the test process.
class Proftpd : public FtpServer {
 public:
  Proftpd(const QString& user, const QString& password, const ProftpdOptions& o = {}) {
    const QString program = testsupport::testServerFile("usr/sbin/proftpd");
    const QString modules = testsupport::testServerFile("usr/lib/proftpd");
    if (!QFileInfo(program).isExecutable() || !QFileInfo::exists(modules + "/mod_tls.so")) {
      why = program + " or its mod_tls is missing (scripts/test-servers)";
      return;
    }
    if (refusedWithoutRoot()) return;
    const QString base = scratchDirOthersReach();
    QFile::setPermissions(base, QFileDevice::Permissions(0x7755));
    root_ = base + "/root";
    QDir().mkpath(root_);
    ::chmod(QFile::encodeName(root_).constData(), 0777);
    const Certificate made(base);
    if (!made.why.isEmpty()) {
      why = made.why;
      return;
    }
    certFile = made.cert;
    QByteArray hash;
    if (testsupport::run("openssl", {"passwd", "-6", password}, &hash) != 0) {
      why = "openssl could not hash the password";
      return;
    }
    // ProFTPD refuses user files others can read.
    const QString users = base + "/passwd", groups = base + "/group";
    writeFile(users, user.toUtf8() + ":" + hash.trimmed() + ":65534:65534::" + root_.toUtf8() +
                         ":/bin/false\n");
    writeFile(groups, "nogroup:x:65534:\n");
    QFile::setPermissions(users, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::setPermissions(groups, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const int port = freePort();
    QString conf = QStringLiteral(
                       "ServerName \"test\"\nServerType standalone\nDefaultServer on\n"
                       "Port %1\nDefaultAddress 127.0.0.1\nSocketBindTight on\nUseIPv6 off\n"
                       "WtmpLog off\nUseReverseDNS off\n"
                       "ScoreboardFile %2/scoreboard\nPidFile %2/proftpd.pid\nDelayTable none\n"
                       "SystemLog %2/system.log\nTransferLog none\n"
                       "AuthOrder mod_auth_file.c\nAuthUserFile %3\nAuthGroupFile %4\n"
                       "RequireValidShell off\nDefaultRoot ~\nAllowOverwrite on\n"
                       "ModulePath %5\nLoadModule mod_tls.c\n"
                       "TLSEngine on\nTLSRequired on\nTLSRSACertificateFile %6\n"
                       "TLSRSACertificateKeyFile %7\nTLSLog %2/tls.log\nTLSVerifyClient off\n"
                       "TLSProtocol %8\n")
                       .arg(port)
                       .arg(base, users, groups, modules, made.cert, made.key, o.protocols);
    if (!o.sessionReuseRequired) conf += "TLSOptions NoSessionReuseRequired\n";
    if (o.denyRenames)
      conf += QStringLiteral("<Directory %1>\n<Limit RNFR RNTO>\nDenyAll\n</Limit>\n</Directory>\n")
                  .arg(root_);
    const QString confFile = base + "/proftpd.conf";
    writeFile(confFile, conf.toUtf8());
    startAndWait(program, {"-n", "-c", confFile}, port);
  }
  QString certFile;
};

// What a pyftpdlib server does besides serving.
struct PyFtpdOptions {
  Tls tls = Tls::None;
  qint64 cutAfter = -1;   // resets the data connection after this many bytes (426)
  qint64 fullAfter = -1;  // stops taking data after this many bytes with 552
  bool refuseRename = false;
  bool refuseProtection = false;  // answers "PROT P" with 534: data go unencrypted
  QString perm = "elradfmwMT";    // the user's permission letters ("f": rename)
};

// pyftpdlib: one user with a password whose home is the root.
class PyFtpd : public FtpServer {
 public:
  PyFtpd(const QString& user, const QString& password, const PyFtpdOptions& o = {}) {
    root_ = testsupport::scratchDir();
    const QString base = testsupport::scratchDir();
    if (o.tls != Tls::None) {
      const Certificate made(base);
      if (!made.why.isEmpty()) {
        why = made.why;
        return;
      }
      certFile = made.cert;
      keyFile_ = made.key;
    }
    const int port = freePort(), pasv = freePort();
    const char* script = R"PY(
import sys, json, socket, struct, logging
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib import handlers
from pyftpdlib.servers import FTPServer
logging.disable(logging.CRITICAL)
port, pasv, root, user, password = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
o = json.loads(sys.argv[6])
a = DummyAuthorizer()
a.add_user(user, password, root, perm=o['perm'])
original_read = handlers.DTPHandler.handle_read
def read(self):
    original_read(self)
    got = self.tot_bytes_received
    if self.receive and self.file_obj is not None and not self._closed:
        if o['cut'] >= 0 and got > o['cut']:
            self.file_obj.flush()
            self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))
            self._error = True
            self._resp = ('426 Connection cut.', logging.info)
            handlers.DTPHandler.close(self)
        elif o['full'] >= 0 and got > o['full']:
            self.file_obj.flush()
            self._error = True
            self._resp = ('552 Disk quota exceeded.', logging.info)
            handlers.DTPHandler.close(self)
handlers.DTPHandler.handle_read = read
handlers.DTPHandler.handle_read_event = read
h = handlers.TLS_FTPHandler if o['tls'] else handlers.FTPHandler
class Handler(h):
    def ftp_RNTO(self, path):
        if o['norename']:
            return self.respond('553 Renaming is not allowed.')
        return super().ftp_RNTO(path)
    def ftp_PROT(self, line):
        if o['noprot'] and line.upper() == 'P':
            return self.respond('534 Protection level P is not supported.')
        return super().ftp_PROT(line)
if o['tls']:
    Handler.certfile, Handler.keyfile = o['cert'], o['key']
    Handler.tls_control_required = Handler.tls_data_required = o['tls'] == 2
Handler.authorizer = a
Handler.passive_ports = [pasv]
Handler.permit_privileged_ports = False
Handler.auth_failed_timeout = 0
s = FTPServer(('127.0.0.1', port), Handler)
s.serve_forever()
)PY";
    const QString options =
        QStringLiteral(
            R"({"tls": %1, "cut": %2, "full": %3, "norename": %4, "noprot": %5, "cert": "%6", )"
            R"("key": "%7", "perm": "%8"})")
            .arg(int(o.tls))
            .arg(o.cutAfter)
            .arg(o.fullAfter)
            .arg(o.refuseRename ? "true" : "false")
            .arg(o.refuseProtection ? "true" : "false")
            .arg(certFile, keyFile_, o.perm);
    const QString python = QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    startAndWait(python,
                 {"-c", QString::fromUtf8(script), QString::number(port), QString::number(pasv),
                  root_, user, password, options},
                 port);
  }
  QString certFile;

 private:
  QString keyFile_;
};

// The project's own FTP server that misbehaves as told (tests/support/hostile_ftp.py names the
// options), logs every command line it receives and keeps every byte that reached it
// unencrypted. "tls": true makes it a certificate.
class HostileFtpd : public testsupport::PythonLoopbackServer {
 public:
  explicit HostileFtpd(QJsonObject options = {}) : HostileFtpd(prepare(std::move(options)), 0) {}
  const QString& root() const { return root_; }
  const QString& certFile() const { return cert_; }
  QString portText() const { return QString::number(port()); }
  // The file the command lines are logged to.
  const QString& logFile() const { return log_; }
  // The command lines received so far, oldest first.
  QStringList commands() const {
    return QString::fromUtf8(readFile(log_)).split('\n', Qt::SkipEmptyParts);
  }
  // Whether any received line holds `text`.
  bool received(const QString& text) const {
    for (const QString& line : commands())
      if (line.contains(text)) return true;
    return false;
  }
  // Every byte that reached the server unencrypted, on any connection, in arrival order.
  QByteArray receivedInClear() const { return readFile(clearLog_); }
  const QString why;  // why the certificate could not be made

 private:
  struct Prepared {
    QString root, log, clearLog, cert, why;
    QStringList arguments;
  };
  HostileFtpd(const Prepared& p, int)
      : PythonLoopbackServer(ScriptFile{"hostile_ftp.py"}, p.arguments),
        why(p.why),
        root_(p.root),
        log_(p.log),
        clearLog_(p.clearLog),
        cert_(p.cert) {}
  static Prepared prepare(QJsonObject options) {
    Prepared p;
    p.root = testsupport::scratchDir();
    const QString logs = testsupport::scratchDir();
    p.log = logs + "/commands.log";
    p.clearLog = logs + "/clear.bin";
    options["root"] = p.root;
    options["log"] = p.log;
    options["clearLog"] = p.clearLog;
    if (options.take("tls").toBool()) {
      const Certificate made(testsupport::scratchDir());
      p.why = made.why;
      p.cert = made.cert;
      options["cert"] = made.cert;
      options["key"] = made.key;
    }
    p.arguments =
        QStringList{QString::fromUtf8(QJsonDocument(options).toJson(QJsonDocument::Compact))};
    return p;
  }
  QString root_, log_, clearLog_, cert_;
};

// Accepts connections and never says a word.
class SilentServer {
 public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 8) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port_ = ntohs(a.sin_port);
  }
  ~SilentServer() { ::close(fd_); }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace ftptest
