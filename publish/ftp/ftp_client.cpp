// The FTP client over sockets and OpenSSL, the folder walk and the one-file upload.
//
// The data connection is set up by hand because the order matters to real servers: its TLS
// handshake starts only once the server has answered STOR (some servers drop a data connection
// that speaks before the command), it resumes a TLS session the server gave this log-in
// (servers demand this so that nobody else can take over the data connection, and over TLS 1.3
// take each session only once), and it is closed with a
// TLS close and by reading until the server closes, so the kernel never resets it while the
// server still reads the end of the file. A file counts as sent only when the peer took every
// byte, the server confirmed it and, where it offers SIZE, holds all of it.
#include "publish/ftp/ftp_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "editor/settings/ftp_sites.h"

namespace {
using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

constexpr int kPollSliceMs = 100;  // how often a wait looks at the cancel flag
constexpr qsizetype kMaxReplyLine = 8192;
constexpr int kMaxReplyLines = 200;
constexpr qint64 kChunk = 64 * 1024;
constexpr long kCleanupMs = 5000;
// A clean-up through a log-in of its own gives up after this long in all.
constexpr long kCleanupTotalMs = 20000;
// Each step once the old file may be gone (deleting it, renaming the sent one into its place,
// logging in again for that): a stalled server must not hold the sent file, or a cancel, for
// the full reply time-out.
constexpr long kPlacingMs = 5000;
// Passwords this short are masked only where they stand as a word of their own: inside other
// words their letters are everyday text, and masking them there garbles every message.
constexpr qsizetype kShortPassword = 2;
// Replies of 1xx before the final one, at most.
constexpr int kMaxPreliminaryReplies = 10;
// After a reset data connection the server's reply, if any, says why; it comes at once.
constexpr long kReplyAfterResetMs = 2000;

Deadline after(long ms) { return Clock::now() + std::chrono::milliseconds(ms); }

bool holdsLineBreak(const QString& text) {
  return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) ||
         text.contains(QChar(0));
}

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A text that our own sentences follow ends as a sentence: a server's reply or the system's
// words often come without a full stop ("Permission denied").
QString ended(QString text) {
  text = text.trimmed();
  if (!text.isEmpty() && !text.endsWith(QLatin1Char('.')) && !text.endsWith(QLatin1Char('!')) &&
      !text.endsWith(QLatin1Char('?')))
    text += QLatin1Char('.');
  return text;
}

// The reason of the TLS library's first error, without its codes ("unexpected eof while
// reading", not "error:0A000126:SSL routines::unexpected eof while reading").
QString tlsErrorText() {
  const unsigned long e = ERR_get_error();
  ERR_clear_error();
  const char* reason = e ? ERR_reason_error_string(e) : nullptr;
  if (!reason) return QStringLiteral("the connection was closed");
  return QString::fromLatin1(reason);
}

// Why a TLS handshake with the server `where` failed, in our words, ending with what was not
// sent. The kinds a server may offer that this client refuses (before TLS 1.2, no encryption,
// no certificate) are told as such.
QString handshakeFailureText(const QString& where, int sslError, int systemError,
                             const QString& notSent) {
  const unsigned long e = ERR_peek_error();
  switch (e ? ERR_GET_REASON(e) : 0) {
    case SSL_R_TLSV1_ALERT_PROTOCOL_VERSION:
    case SSL_R_UNSUPPORTED_PROTOCOL:
    case SSL_R_NO_PROTOCOLS_AVAILABLE:
    case SSL_R_VERSION_TOO_LOW:
    case SSL_R_WRONG_SSL_VERSION:
      ERR_clear_error();
      return QStringLiteral(
                 "The server %1 offers only an old kind of encryption (older than TLS "
                 "1.2), which is not safe and is not used. %2")
          .arg(where, notSent);
    case SSL_R_SSLV3_ALERT_HANDSHAKE_FAILURE:
    case SSL_R_NO_SHARED_CIPHER:
    case SSL_R_NO_CIPHERS_AVAILABLE:
    case SSL_R_WRONG_CIPHER_RETURNED:
    case SSL_R_TLSV1_ALERT_INSUFFICIENT_SECURITY:
    case SSL_R_INSUFFICIENT_SECURITY:
      ERR_clear_error();
      return QStringLiteral(
                 "The server %1 offers only unsafe kinds of encryption (without a "
                 "cipher or without a certificate), which are not used. %2")
          .arg(where, notSent);
    default:
      break;
  }
  const QString why = sslError == SSL_ERROR_SYSCALL
                          ? (systemError != 0 ? errnoText(systemError)
                                              : QStringLiteral("the server closed the connection"))
                          : tlsErrorText();
  ERR_clear_error();
  return QStringLiteral("The secure connection to %1 failed: %2. %3").arg(where, why, notSent);
}

// A wait that ran out: unlike a reset, it says nothing about what the peer got.
class ETimedOut : public EFtpError {
 public:
  using EFtpError::EFtpError;
};

// A reply FTP does not know (no reply code, or one whose first digit is not 1 to 5): it says
// neither that a command was done nor that it was refused, so nothing may be concluded from
// it. The upload stops, deletes nothing more and looks at what the site holds.
class EUnknownReply : public EFtpError {
 public:
  using EFtpError::EFtpError;
};

// What `Session::sizeHeld` finds besides a size.
constexpr qint64 kNothingThere = -1;
constexpr qint64 kCannotTell = -2;

// The local file could not be read: nothing to do with the connection.
class EReadFailed : public EFtpError {
 public:
  explicit EReadFailed(const QString& path)
      : EFtpError(QStringLiteral("The file \"%1\" could not be read.").arg(path).toStdString()) {}
};

// OpenSSL's socket BIO writes with write(2), which raises SIGPIPE on a reset connection, also
// for the alerts and handshake messages it writes inside a read. This one sends with
// MSG_NOSIGNAL, so no program that links the client dies of a reset.
int bioFd(BIO* b) { return int(reinterpret_cast<intptr_t>(BIO_get_data(b))); }

bool retryable(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

int bioWrite(BIO* b, const char* data, int size) {
  BIO_clear_retry_flags(b);
  const ssize_t n = ::send(bioFd(b), data, size_t(size), MSG_NOSIGNAL);
  if (n < 0 && retryable(errno)) BIO_set_retry_write(b);
  return int(n);
}

int bioRead(BIO* b, char* buffer, int size) {
  BIO_clear_retry_flags(b);
  const ssize_t n = ::recv(bioFd(b), buffer, size_t(size), 0);
  if (n < 0 && retryable(errno)) BIO_set_retry_read(b);
  if (n == 0) BIO_set_flags(b, BIO_FLAGS_IN_EOF);
  return int(n);
}

int bioPuts(BIO* b, const char* text) { return bioWrite(b, text, int(std::strlen(text))); }

long bioCtrl(BIO* b, int command, long, void* out) {
  switch (command) {
    case BIO_C_GET_FD:
      if (out) *static_cast<int*>(out) = bioFd(b);
      return bioFd(b);
    case BIO_CTRL_FLUSH:
      return 1;
    case BIO_CTRL_EOF:
      return BIO_test_flags(b, BIO_FLAGS_IN_EOF) != 0;
    default:
      return 0;
  }
}

int bioCreate(BIO* b) {
  BIO_set_init(b, 1);
  return 1;
}

const BIO_METHOD* noSignalSocket() {
  static const BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR,
                                 "socket without SIGPIPE");
    if (m) {
      BIO_meth_set_write(m, bioWrite);
      BIO_meth_set_read(m, bioRead);
      BIO_meth_set_puts(m, bioPuts);
      BIO_meth_set_ctrl(m, bioCtrl);
      BIO_meth_set_create(m, bioCreate);
    }
    return m;
  }();
  return method;
}

// Masks the password wherever it stands in a server's text, inside longer words too ("pw-
// Secret1x"); only a password of one or two characters is masked where it stands whole alone,
// so that it does not blank out every word that holds its letters.
QString maskedPassword(QString text, const QString& password) {
  if (password.isEmpty()) return text;
  const auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
  const QString mask = QStringLiteral("****");
  for (qsizetype at = text.indexOf(password); at >= 0;) {
    const qsizetype end = at + password.size();
    const bool masked =
        password.size() > kShortPassword ||
        ((at == 0 || !wordChar(text[at - 1])) && (end == text.size() || !wordChar(text[end])));
    if (masked) text.replace(at, password.size(), mask);
    at = text.indexOf(password, at + (masked ? mask.size() : 1));
  }
  return text;
}

// What a server said, for a message: a server that echoes the password back does not get it
// onto the screen, not even its start where the text is cut short; bounded and stripped of
// control characters.
QString shownText(const QByteArray& raw, const QString& password) {
  QString text = maskedPassword(QString::fromUtf8(raw), password).left(300).trimmed();
  for (QChar& c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QLatin1Char(' ');
  return text;
}

// How a data connection ended: the peer took every byte and it closed cleanly; the peer took
// every byte but the close was reset (only the server's SIZE can tell what it holds); or it was
// reset before every byte went out.
enum class TDataEnd { Whole, ResetAtClose, Reset };

// A socket and, once secured, its TLS state.
struct TChannel {
  int fd = -1;
  SSL* ssl = nullptr;
  TChannel() = default;
  TChannel(const TChannel&) = delete;
  TChannel& operator=(const TChannel&) = delete;
  ~TChannel() { reset(); }
  void reset() {
    if (ssl) SSL_free(ssl);
    ssl = nullptr;
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  bool open() const { return fd >= 0; }
};

struct TSslCtx {
  SSL_CTX* ctx = nullptr;
  TSslCtx() = default;
  TSslCtx(const TSslCtx&) = delete;
  TSslCtx& operator=(const TSslCtx&) = delete;
  ~TSslCtx() {
    if (ctx) SSL_CTX_free(ctx);
  }
};

// The TLS sessions a server gave this log-in, for data connections to resume. Over TLS 1.3
// they arrive after the handshake, on the control connection and on each data connection, and
// servers may take each one only once; over TLS 1.2 the control connection's one session
// serves every data connection.
class TSessionPool {
 public:
  TSessionPool() = default;
  TSessionPool(const TSessionPool&) = delete;
  TSessionPool& operator=(const TSessionPool&) = delete;
  ~TSessionPool() {
    for (const Entry& e : entries_) SSL_SESSION_free(e.session);
  }
  // Takes over `session`.
  void add(SSL_SESSION* session, bool fromControl) {
    // A server that hands out sessions without end gets the oldest dropped.
    if (entries_.size() >= kMaxSessions) {
      SSL_SESSION_free(entries_.front().session);
      entries_.erase(entries_.begin());
    }
    entries_.push_back({session, fromControl, false});
  }
  // The session to resume next (the pool keeps it): one not resumed yet, the control
  // connection's first, newest first; else the control connection's newest once more.
  SSL_SESSION* take() {
    for (const bool control : {true, false})
      for (auto e = entries_.rbegin(); e != entries_.rend(); ++e)
        if (e->fromControl == control && !e->used) {
          e->used = true;
          return e->session;
        }
    for (auto e = entries_.rbegin(); e != entries_.rend(); ++e)
      if (e->fromControl) return e->session;
    return nullptr;
  }

 private:
  static constexpr size_t kMaxSessions = 16;
  struct Entry {
    SSL_SESSION* session;
    bool fromControl, used;
  };
  std::vector<Entry> entries_;
};

struct TReply {
  int code = 0;
  QString text;  // the last line without its code
  bool positive() const { return code >= 200 && code < 300; }
  bool preliminary() const { return code >= 100 && code < 200; }
  // "500 AUTH not understood."
  QString shown() const { return QStringLiteral("%1 %2").arg(code).arg(text).trimmed(); }
};

struct TAddress {
  sockaddr_storage address{};
  socklen_t length = 0;
  int family() const { return address.ss_family; }
};

// The name's addresses, looked up on a thread of their own so that a cancel never waits for
// a slow name server.
std::vector<TAddress> lookUp(const QByteArray& host, int port, Deadline deadline,
                             const std::atomic<bool>& cancelled, bool* timedOut, QString* why) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int rc = 0;
    std::vector<TAddress> found;
  };
  if (Clock::now() >= deadline) {
    *timedOut = true;
    return {};
  }
  auto shared = std::make_shared<Shared>();
  std::thread([shared, host, port] {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int rc =
        ::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &list);
    std::vector<TAddress> found;
    for (addrinfo* a = list; rc == 0 && a; a = a->ai_next) {
      TAddress t;
      std::memcpy(&t.address, a->ai_addr, a->ai_addrlen);
      t.length = socklen_t(a->ai_addrlen);
      found.push_back(t);
    }
    if (list) ::freeaddrinfo(list);
    const std::lock_guard<std::mutex> lock(shared->mutex);
    shared->rc = rc;
    shared->found = std::move(found);
    shared->finished = true;
    shared->done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(shared->mutex);
  while (!shared->finished) {
    if (cancelled) throw EFtpCancelled();
    if (Clock::now() >= deadline) {
      *timedOut = true;
      return {};
    }
    shared->done.wait_for(lock, std::chrono::milliseconds(kPollSliceMs));
  }
  if (shared->rc != 0) *why = QString::fromLocal8Bit(gai_strerror(shared->rc));
  return shared->found;
}

QString addressText(const TAddress& a) {
  char text[INET6_ADDRSTRLEN] = {};
  if (a.family() == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a.address).sin_addr, text,
              sizeof text);
  else
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(a.address).sin6_addr, text,
              sizeof text);
  return QString::fromLatin1(text);
}

int portOf(const TAddress& a) {
  return a.family() == AF_INET ? ntohs(reinterpret_cast<const sockaddr_in&>(a.address).sin_port)
                               : ntohs(reinterpret_cast<const sockaddr_in6&>(a.address).sin6_port);
}

void setPort(TAddress& a, int port) {
  if (a.family() == AF_INET)
    reinterpret_cast<sockaddr_in&>(a.address).sin_port = htons(uint16_t(port));
  else
    reinterpret_cast<sockaddr_in6&>(a.address).sin6_port = htons(uint16_t(port));
}

bool sameHost(const TAddress& a, const TAddress& b) {
  if (a.family() != b.family()) return false;
  if (a.family() == AF_INET)
    return reinterpret_cast<const sockaddr_in&>(a.address).sin_addr.s_addr ==
           reinterpret_cast<const sockaddr_in&>(b.address).sin_addr.s_addr;
  return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(a.address).sin6_addr,
                     &reinterpret_cast<const sockaddr_in6&>(b.address).sin6_addr,
                     sizeof(in6_addr)) == 0;
}

// "banner.gif" -> "banner.upload-1a2b3c.gif": the ending stays for servers that filter by it.
QString temporaryName(const QString& name) {
  const QString tag =
      QStringLiteral(".upload-%1")
          .arg(QRandomGenerator::global()->bounded(0x1000000), 6, 16, QLatin1Char('0'));
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot <= 0) return name + tag;
  return name.left(dot) + tag + name.mid(dot);
}
}  // namespace

// One logged-in control connection and what it needs for data connections.
struct TFtpClient::Session {
  explicit Session(TFtpClient& c) : client(c) {}
  TFtpClient& client;
  QString where;  // "host:port", for messages
  QByteArray host;
  int port = 21;
  TChannel control;
  TSslCtx tls;
  TSessionPool sessions;
  TAddress peer, local;
  QByteArray pending;  // received on the control connection, not yet read as reply lines
  long replyMs = 60000;
  // False while a command's final reply is still to come (or never came): another command on
  // this connection would read the wrong reply.
  bool inStep = true;
  // The command whose reply is awaited, for messages.
  QByteArray awaited;

  // --- waiting and plain I/O

  // Milliseconds left until `deadline`, or until the client gives up altogether.
  long long msLeft(Deadline deadline) const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::min(deadline, client.giveUpBy_.load()) - Clock::now())
        .count();
  }

  void await(int fd, short events, Deadline deadline, bool honourCancel = true) {
    for (;;) {
      if (honourCancel && client.cancelled_) throw EFtpCancelled();
      const long long left = msLeft(deadline);
      if (left <= 0) throw ETimedOut(timedOut().toStdString());
      pollfd p{fd, events, 0};
      const int rc = ::poll(&p, 1, int(std::min<long long>(left, kPollSliceMs)));
      if (rc > 0) return;
      if (rc < 0 && errno != EINTR) throw EFtpError(lost(errnoText(errno)).toStdString());
    }
  }

  QString timedOut() const {
    return QStringLiteral("The server %1 did not answer in time.").arg(where);
  }
  QString lost(const QString& why) const {
    return QStringLiteral("The connection to %1 was lost: %2").arg(where, why);
  }

  // Bytes read, 0 at the end of the stream.
  size_t receive(TChannel& c, char* buffer, size_t size, Deadline deadline,
                 bool honourCancel = true) {
    for (;;) {
      if (c.ssl) {
        ERR_clear_error();
        const int n = SSL_read(c.ssl, buffer, int(size));
        if (n > 0) return size_t(n);
        const int e = SSL_get_error(c.ssl, n);
        if (e == SSL_ERROR_ZERO_RETURN) return 0;
        if (e == SSL_ERROR_WANT_READ) {
          await(c.fd, POLLIN, deadline, honourCancel);
          continue;
        }
        if (e == SSL_ERROR_WANT_WRITE) {
          await(c.fd, POLLOUT, deadline, honourCancel);
          continue;
        }
        if (e == SSL_ERROR_SYSCALL && errno == 0) return 0;
        throw EFtpError(
            lost(e == SSL_ERROR_SYSCALL ? errnoText(errno) : tlsErrorText()).toStdString());
      }
      const ssize_t n = ::recv(c.fd, buffer, size, 0);
      if (n >= 0) return size_t(n);
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        await(c.fd, POLLIN, deadline, honourCancel);
        continue;
      }
      throw EFtpError(lost(errnoText(errno)).toStdString());
    }
  }

  void send(TChannel& c, const char* data, size_t size, Deadline deadline,
            bool honourCancel = true) {
    while (size > 0) {
      size_t sent = 0;
      if (c.ssl) {
        ERR_clear_error();
        const int n = SSL_write(c.ssl, data, int(std::min<size_t>(size, 1 << 30)));
        if (n <= 0) {
          const int e = SSL_get_error(c.ssl, n);
          if (e == SSL_ERROR_WANT_WRITE) {
            await(c.fd, POLLOUT, deadline, honourCancel);
            continue;
          }
          if (e == SSL_ERROR_WANT_READ) {
            await(c.fd, POLLIN, deadline, honourCancel);
            continue;
          }
          throw EFtpError(
              lost(e == SSL_ERROR_SYSCALL ? errnoText(errno) : tlsErrorText()).toStdString());
        }
        sent = size_t(n);
      } else {
        const ssize_t n = ::send(c.fd, data, size, MSG_NOSIGNAL);
        if (n < 0) {
          if (errno == EINTR) continue;
          if (errno == EAGAIN || errno == EWOULDBLOCK) {
            await(c.fd, POLLOUT, deadline, honourCancel);
            continue;
          }
          throw EFtpError(lost(errnoText(errno)).toStdString());
        }
        sent = size_t(n);
      }
      data += sent;
      size -= sent;
    }
  }

  void connectTo(TChannel& c, const TAddress& to, Deadline deadline) {
    c.reset();
    c.fd = ::socket(to.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (c.fd < 0) throw EFtpError(couldNotConnect(errnoText(errno)).toStdString());
    if (::connect(c.fd, reinterpret_cast<const sockaddr*>(&to.address), to.length) != 0) {
      if (errno != EINPROGRESS) throw EFtpError(couldNotConnect(errnoText(errno)).toStdString());
      for (;;) {
        try {
          await(c.fd, POLLOUT, deadline);
        } catch (const EFtpCancelled&) {
          throw;
        } catch (const EFtpError&) {
          throw EFtpError(couldNotConnect(QStringLiteral("no answer in time")).toStdString());
        }
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error == 0) break;
        if (error != EINPROGRESS) throw EFtpError(couldNotConnect(errnoText(error)).toStdString());
      }
    }
  }

  QString couldNotConnect(const QString& why) const {
    return QStringLiteral("Could not connect to %1: %2").arg(where, why);
  }

  // --- replies and commands

  QByteArray line(Deadline deadline, bool honourCancel) {
    for (;;) {
      const qsizetype end = pending.indexOf('\n');
      if (end >= 0) {
        QByteArray l = pending.left(end);
        pending.remove(0, end + 1);
        if (l.endsWith('\r')) l.chop(1);
        return l;
      }
      if (pending.size() > kMaxReplyLine)
        throw EFtpError(QStringLiteral("The server %1 sent an answer that is too long.")
                            .arg(where)
                            .toStdString());
      char buffer[4096];
      const size_t n = receive(control, buffer, sizeof buffer, deadline, honourCancel);
      if (n == 0) throw EFtpError(lost(QStringLiteral("the server closed it")).toStdString());
      pending.append(buffer, qsizetype(n));
    }
  }

  TReply reply(Deadline deadline, bool honourCancel = true) {
    const auto codeOf = [](const QByteArray& l) {
      if (l.size() < 3 || !std::isdigit(uchar(l[0])) || !std::isdigit(uchar(l[1])) ||
          !std::isdigit(uchar(l[2])))
        return 0;
      return (l[0] - '0') * 100 + (l[1] - '0') * 10 + (l[2] - '0');
    };
    QByteArray first = line(deadline, honourCancel);
    TReply r;
    r.code = codeOf(first);
    if (r.code == 0)
      throw EUnknownReply(QStringLiteral("The server %1 sent an answer that is no FTP reply: %2")
                              .arg(where, shownText(first, client.Password))
                              .toStdString());
    QByteArray last = first;
    if (first.size() > 3 && first[3] == '-') {
      // A reply of several lines ends with a line of the same code and a blank.
      for (int lines = 0;; ++lines) {
        if (lines > kMaxReplyLines)
          throw EFtpError(QStringLiteral("The server %1 sent an answer that is too long.")
                              .arg(where)
                              .toStdString());
        last = line(deadline, honourCancel);
        if (codeOf(last) == r.code && (last.size() == 3 || last[3] == ' ')) break;
      }
    }
    r.text = shownText(last.mid(4), client.Password);
    if (r.text.isEmpty() && last != first) r.text = shownText(first.mid(4), client.Password);
    if (r.code < 100 || r.code >= 600) {
      inStep = true;  // read whole: the connection can still ask what the site holds
      const QString said = awaited.isEmpty()
                               ? QStringLiteral("greeted with")
                               : QStringLiteral("answered ") + QString::fromLatin1(awaited) +
                                     QStringLiteral(" with");
      throw EUnknownReply(QStringLiteral("The server %1 %2 \"%3\", which is no reply FTP knows: "
                                         "it says neither that this was done nor that it was "
                                         "refused.")
                              .arg(where, said, r.shown())
                              .toStdString());
    }
    return r;
  }

  // Sends a command and reads its final reply. Only the transfer commands answer 1xx before it
  // (RFC 959); any other command's 1xx is read as preliminary and the final reply awaited, or
  // every later reply would be one command behind.
  TReply command(const QByteArray& text, long timeoutMs = -1, bool honourCancel = true) {
    const Deadline deadline = after(timeoutMs < 0 ? replyMs : timeoutMs);
    const QByteArray line = text + "\r\n";
    inStep = false;
    awaited = text.left(text.indexOf(' ')).toUpper();
    send(control, line.constData(), size_t(line.size()), deadline, honourCancel);
    TReply r = reply(deadline, honourCancel);
    const QByteArray verb = awaited;
    static const QByteArrayList transfers = {"STOR", "STOU", "APPE", "RETR",
                                             "LIST", "NLST", "REIN"};
    if (transfers.contains(verb)) {
      inStep = !r.preliminary();  // the final reply is the caller's to read
      return r;
    }
    return finalReply(r, verb, deadline, honourCancel);
  }

  // The final reply, read past preliminary ones starting with `r`.
  TReply finalReply(TReply r, const QByteArray& verb, Deadline deadline, bool honourCancel) {
    for (int n = 0; r.preliminary(); ++n) {
      if (n == kMaxPreliminaryReplies)
        throw EFtpError(QStringLiteral("The server %1 answered %2 with preliminary replies only.")
                            .arg(where, QString::fromLatin1(verb))
                            .toStdString());
      r = reply(deadline, honourCancel);
    }
    inStep = true;
    return r;
  }

  // --- TLS

  void makeTlsContext() {
    tls.ctx = SSL_CTX_new(TLS_client_method());
    if (!tls.ctx) throw EFtpError("The FTP client could not be started.");
    SSL_CTX_set_min_proto_version(tls.ctx, TLS1_2_VERSION);
    SSL_CTX_set_options(tls.ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set_verify(tls.ctx, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_default_verify_paths(tls.ctx);
    // Every session the server hands out is kept for the data connections to resume.
    SSL_CTX_set_session_cache_mode(tls.ctx,
                                   SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_set_app_data(tls.ctx, this);
    SSL_CTX_sess_set_new_cb(tls.ctx, &Session::keepSession);
    if (!client.CaFile.isEmpty() &&
        SSL_CTX_load_verify_locations(tls.ctx, QFile::encodeName(client.CaFile).constData(),
                                      nullptr) != 1) {
      ERR_clear_error();
      throw EFtpError(QStringLiteral("The certificate file \"%1\" could not be loaded.")
                          .arg(client.CaFile)
                          .toStdString());
    }
  }

  static int keepSession(SSL* ssl, SSL_SESSION* session) {
    auto* self = static_cast<Session*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
    if (!self) return 0;
    self->sessions.add(session, ssl == self->control.ssl);
    return 1;  // the pool has it now
  }

  // The session the next data connection resumes: servers demand it, so that nobody else can
  // take the data connection over.
  SSL_SESSION* sessionToResume() {
    SSL_SESSION* kept = sessions.take();
    return kept ? kept : SSL_get_session(control.ssl);
  }

  // `notSent` says, for a failure, what did not go out because of it.
  void startTls(TChannel& c, SSL_SESSION* resume, Deadline deadline, const QString& notSent) {
    c.ssl = SSL_new(tls.ctx);
    BIO* bio = noSignalSocket() ? BIO_new(noSignalSocket()) : nullptr;
    if (!c.ssl || !bio) {
      BIO_free(bio);
      throw EFtpError("The FTP client could not be started.");
    }
    BIO_set_data(bio, reinterpret_cast<void*>(intptr_t(c.fd)));
    SSL_set_bio(c.ssl, bio, bio);
    SSL_set_connect_state(c.ssl);
    in6_addr ip6;
    in_addr ip4;
    if (inet_pton(AF_INET, host.constData(), &ip4) == 1 ||
        inet_pton(AF_INET6, host.constData(), &ip6) == 1) {
      X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(c.ssl), host.constData());
    } else {
      SSL_set1_host(c.ssl, host.constData());
      SSL_set_tlsext_host_name(c.ssl, host.constData());
    }
    if (resume) SSL_set_session(c.ssl, resume);
    for (;;) {
      ERR_clear_error();
      const int rc = SSL_connect(c.ssl);
      const int systemError = errno;
      if (rc == 1) return;
      const int e = SSL_get_error(c.ssl, rc);
      if (e == SSL_ERROR_WANT_READ) {
        await(c.fd, POLLIN, deadline);
        continue;
      }
      if (e == SSL_ERROR_WANT_WRITE) {
        await(c.fd, POLLOUT, deadline);
        continue;
      }
      const long verify = SSL_get_verify_result(c.ssl);
      if (verify != X509_V_OK) {
        const QString reason = QString::fromLatin1(X509_verify_cert_error_string(verify));
        throw EFtpCertificateError(
            QStringLiteral("The certificate of the server %1 could not be verified: %2.")
                .arg(where, reason)
                .toStdString(),
            reason);
      }
      throw EFtpError(handshakeFailureText(where, e, systemError, notSent).toStdString());
    }
  }

  // --- data connections

  QString resetText(int fd) const {
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    return lost(errnoText(error != 0 ? error : ECONNRESET));
  }

  // Waits until the peer has acknowledged every byte written, so that a reset that cuts the
  // file shows here, before the close, and not as a close that merely went wrong. A peer that
  // takes nothing for `stallMs` has stalled.
  void drain(TChannel& c, long stallMs) {
    Deadline deadline = after(stallMs);
    int lastQueued = -1;
    for (;;) {
      if (client.cancelled_) throw EFtpCancelled();
      pollfd p{c.fd, 0, 0};
      if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP)))
        throw EFtpError(resetText(c.fd).toStdString());
      int queued = 0;
      if (::ioctl(c.fd, SIOCOUTQ, &queued) != 0 || queued == 0) return;
      if (queued != lastQueued) {
        lastQueued = queued;
        deadline = after(stallMs);
      } else if (msLeft(deadline) <= 0) {
        throw ETimedOut(timedOut().toStdString());
      }
      ::poll(&p, 1, 5);  // a reset ends the pause at once
    }
  }

  // Ends a data connection so that the server reads all of it: a TLS close, then everything
  // the server still sends (session tickets, its own close) is read until it closes. Closing
  // with such bytes unread would make the kernel reset the connection. False when the
  // connection was reset on the way.
  bool finishData(TChannel& c) {
    const Deadline deadline = after(std::min(client.ResponseTimeoutMs, 15000L));
    bool clean = true;
    if (c.ssl) {
      ERR_clear_error();
      if (SSL_shutdown(c.ssl) < 0) {
        ERR_clear_error();
        clean = false;
      }
    }
    ::shutdown(c.fd, SHUT_WR);
    char buffer[4096];
    try {
      while (receive(c, buffer, sizeof buffer, deadline) > 0) {
      }
    } catch (const EFtpCancelled&) {
      throw;
    } catch (const ETimedOut&) {
      // A server that keeps the connection open: its reply tells how it went.
    } catch (const EFtpError&) {
      clean = false;
    }
    c.reset();
    return clean;
  }

  // Passive: connects to the server's data port, at the address the control connection
  // reached (an address in the reply is not trusted). Active: listens on the control
  // connection's side and tells the server where.
  void openData(TChannel& data, TChannel& listener, bool passive) {
    TReply r;
    if (passive) {
      int port = 0;
      r = command("EPSV");
      if (r.code == 229) {
        const qsizetype open = r.text.indexOf(QLatin1Char('('));
        const qsizetype close = r.text.indexOf(QLatin1Char(')'), open + 1);
        const QStringList fields =
            open >= 0 && close > open + 1
                ? r.text.mid(open + 2, close - open - 2).split(r.text[open + 1])
                : QStringList();
        if (fields.size() >= 3) port = fields[2].toInt();
      } else if (peer.family() == AF_INET) {
        r = command("PASV");
        const qsizetype open = r.text.indexOf(QLatin1Char('('));
        const qsizetype close = r.text.indexOf(QLatin1Char(')'), open + 1);
        QStringList numbers;
        if (r.code == 227 && open >= 0 && close > open)
          numbers = r.text.mid(open + 1, close - open - 1).split(QLatin1Char(','));
        if (numbers.size() == 6) port = numbers[4].toInt() * 256 + numbers[5].toInt();
      }
      if (port < 1 || port > 65535)
        throw EFtpError(QStringLiteral("The server %1 offered no passive data connection: %2")
                            .arg(where, r.text)
                            .toStdString());
      TAddress to = peer;
      setPort(to, port);
      connectTo(data, to, after(client.ConnectTimeoutMs));
      return;
    }
    TAddress here = local;
    setPort(here, 0);
    listener.fd = ::socket(here.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener.fd < 0 ||
        ::bind(listener.fd, reinterpret_cast<sockaddr*>(&here.address), here.length) != 0 ||
        ::listen(listener.fd, 1) != 0)
      throw EFtpError(QStringLiteral("No port for an active data connection: %1")
                          .arg(errnoText(errno))
                          .toStdString());
    here.length = sizeof here.address;
    ::getsockname(listener.fd, reinterpret_cast<sockaddr*>(&here.address), &here.length);
    const QByteArray ip = addressText(here).toLatin1();
    const int port = portOf(here);
    r = command(QByteArray("EPRT |") + (here.family() == AF_INET ? "1" : "2") + "|" + ip + "|" +
                QByteArray::number(port) + "|");
    if (!r.positive() && here.family() == AF_INET) {
      QByteArray hostPort = ip;
      hostPort.replace('.', ',');
      r = command("PORT " + hostPort + "," + QByteArray::number(port / 256) + "," +
                  QByteArray::number(port % 256));
    }
    if (!r.positive())
      throw EFtpError(QStringLiteral("The server %1 refused an active data connection: %2")
                          .arg(where, r.text)
                          .toStdString());
  }

  // Waits for the listener's connection. The server's word on the control connection meanwhile
  // ends the wait: a reply refusing the data connection, or its closing the connection.
  void awaitConnectionWatchingControl(int listenerFd, Deadline deadline) {
    for (;;) {
      if (client.cancelled_) throw EFtpCancelled();
      const long long left = msLeft(deadline);
      if (left <= 0) throw ETimedOut(timedOut().toStdString());
      pollfd p[2] = {{listenerFd, POLLIN, 0}, {control.fd, POLLIN, 0}};
      const int rc = ::poll(p, 2, int(std::min<long long>(left, kPollSliceMs)));
      if (rc < 0 && errno != EINTR) throw EFtpError(lost(errnoText(errno)).toStdString());
      if (rc <= 0) continue;
      if (p[0].revents) return;
      if (p[1].revents) readControlWhileWaiting();
    }
  }

  void readControlWhileWaiting() {
    char buffer[4096];
    size_t n = 0;
    try {
      n = receive(control, buffer, sizeof buffer, Clock::now());
    } catch (const ETimedOut&) {
      return;  // nothing to read yet, or only TLS records without text (session tickets)
    }
    if (n == 0) throw EFtpError(lost(QStringLiteral("the server closed it")).toStdString());
    pending.append(buffer, qsizetype(n));
    if (!pending.contains('\n')) return;
    const TReply r = reply(after(kReplyAfterResetMs));
    inStep = true;
    throw EFtpError(QStringLiteral("The server %1 did not open the data connection: %2")
                        .arg(where, r.shown())
                        .toStdString());
  }

  // Active mode: only the server itself may bring the data connection. Anyone else's is
  // refused and ends the upload, and so does an accept that keeps failing.
  void acceptData(TChannel& listener, TChannel& data, Deadline deadline) {
    for (;;) {
      awaitConnectionWatchingControl(listener.fd, deadline);
      TAddress from;
      from.length = sizeof from.address;
      const int fd = ::accept4(listener.fd, reinterpret_cast<sockaddr*>(&from.address),
                               &from.length, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        // Gone before it was taken, or a network error of that one connection (accept(2)).
        switch (errno) {
          case EAGAIN:
          case EINTR:
          case ECONNABORTED:
          case EPROTO:
          case ENETDOWN:
          case ENOPROTOOPT:
          case EHOSTDOWN:
          case ENONET:
          case EHOSTUNREACH:
          case EOPNOTSUPP:
          case ENETUNREACH:
            continue;
          default:
            throw EFtpError(
                QStringLiteral("The data connection from the server %1 could not be taken: %2")
                    .arg(where, errnoText(errno))
                    .toStdString());
        }
      }
      if (!sameHost(from, peer)) {
        ::close(fd);
        throw EFtpError(QStringLiteral("A data connection came from %1 instead of the server "
                                       "%2, and was refused. Nothing was sent.")
                            .arg(addressText(from), where)
                            .toStdString());
      }
      data.fd = fd;
      listener.reset();
      return;
    }
  }

  // Sends the whole file on the data connection and closes it; `sent` counts the bytes written.
  TDataEnd sendFile(QFile& file, const QString& localFile, const QString& remoteName,
                    TChannel& data, qint64* sent) {
    const qint64 total = file.size();
    if (client.OnProgress) client.OnProgress(0, total);
    try {
      std::vector<char> buffer(static_cast<size_t>(kChunk));
      for (;;) {
        const qint64 n = file.read(buffer.data(), kChunk);
        if (n < 0) throw EReadFailed(localFile);
        if (n == 0) break;
        // A server that takes nothing for this long has stalled.
        send(data, buffer.data(), size_t(n), after(client.ResponseTimeoutMs));
        *sent += n;
        if (client.OnProgress) client.OnProgress(*sent, total);
      }
      // The server may still be reading the last of them, then has to confirm: not a stuck
      // "307200 of 307200 bytes" meanwhile.
      client.Status(
          TFtpStatus::ftpStatusText,
          QStringLiteral("All %1 bytes of \"%2\" have gone out; waiting for the server to "
                         "read the last of them and confirm.")
              .arg(*sent)
              .arg(remoteName));
      drain(data, client.ResponseTimeoutMs);
    } catch (const ETimedOut&) {
      throw;
    } catch (const EReadFailed&) {
      throw;
    } catch (const EFtpCancelled&) {
      throw;
    } catch (const EFtpError&) {
      data.reset();
      return TDataEnd::Reset;
    }
    return finishData(data) ? TDataEnd::Whole : TDataEnd::ResetAtClose;
  }

  // The size the server reports for a file, or -1 when it offers no SIZE.
  qint64 remoteSize(const QString& name, long timeoutMs = -1, bool honourCancel = true) {
    const TReply r = command("SIZE " + name.toUtf8(), timeoutMs, honourCancel);
    bool ok = false;
    const qint64 size = r.code == 213 ? r.text.section(QLatin1Char(' '), 0, 0).toLongLong(&ok) : -1;
    return ok ? size : -1;
  }

  // What stands under `name` by its SIZE: the bytes, kNothingThere, or kCannotTell (no SIZE, a
  // reply of no known kind, a lost connection or a cancel).
  qint64 sizeHeld(const QString& name, long timeoutMs) {
    try {
      const TReply r = command("SIZE " + name.toUtf8(), timeoutMs);
      bool ok = false;
      const qint64 size = r.text.section(QLatin1Char(' '), 0, 0).toLongLong(&ok);
      if (r.code == 213 && ok && size >= 0) return size;
      if (r.code == 550) return kNothingThere;
    } catch (const EFtpError&) {
      // Cannot tell.
    }
    return kCannotTell;
  }

  // RNFR and RNTO, to their end or time-out whatever a cancel says; the refusing reply in
  // `refusal`.
  bool rename(const QString& from, const QString& to, long timeoutMs, TReply* refusal) {
    *refusal = command("RNFR " + from.toUtf8(), timeoutMs, false);
    if (refusal->code != 350) return false;
    *refusal = command("RNTO " + to.toUtf8(), timeoutMs, false);
    return refusal->positive();
  }
};

// How far one STOR got.
struct TFtpClient::Stored {
  bool commanded = false;  // the STOR went out
  bool refused = false;    // answered with a refusal: nothing was made under the name
  bool taken = false;      // accepted: from then on the name may hold part of the file
  bool reached = false;    // the data connection was up: the server may have written under it
  qint64 sent = 0;
};

// A file whose copy under its temporary name arrived whole, on its way into place.
struct TFtpClient::Placing {
  QFile& file;
  QString localFile, temporary, remoteName;
  qint64 size = 0;
  bool oldDeleted = false;  // the old file under the real name was deleted to make way
  QString standsWhole() const {
    return QStringLiteral(" The sent file stands whole on the server under the name \"%1\".")
        .arg(temporary);
  }
};

// A deletion through a log-in of its own on a thread of its own: after a cancel, or when the
// upload's connection is lost or out of step. The twin client has the upload's settings and
// short time-outs, and gives up after kCleanupTotalMs in all.
struct TFtpClient::Cleanup {
  std::unique_ptr<TFtpClient> twin;
  std::thread thread;
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false, deleted = false;
  // Waits for the end, but not past a cancel; true when it ended.
  bool wait(const std::atomic<bool>& cancelled) {
    std::unique_lock lock(mutex);
    while (!done) {
      if (cancelled) return false;
      ended.wait_for(lock, std::chrono::milliseconds(kPollSliceMs));
    }
    return true;
  }
  bool finished() {
    std::lock_guard lock(mutex);
    return done;
  }
};

TFtpClient::TFtpClient() = default;

TFtpClient::~TFtpClient() {
  Drop();
  // Each is bounded by its own time-outs.
  std::lock_guard lock(cleanupsMutex_);
  for (const auto& c : cleanups_) c->thread.join();
}

void TFtpClient::GiveUpBy(Clock::time_point time) {
  std::lock_guard lock(cleanupsMutex_);
  for (Clock::time_point was = giveUpBy_.load();
       time < was && !giveUpBy_.compare_exchange_weak(was, time);) {
  }
  for (const auto& c : cleanups_) c->twin->GiveUpBy(time);
}

bool TFtpClient::Connected() const { return session_ != nullptr; }

void TFtpClient::Status(TFtpStatus status, const QString& text) {
  if (OnStatus) OnStatus(status, text);
}

void TFtpClient::Drop() {
  session_.reset();
  walked_.clear();
}

void TFtpClient::Connect() { Open(ConnectTimeoutMs, ResponseTimeoutMs); }

void TFtpClient::Open(long connectMs, long replyMs, bool again) {
  if (session_) return;
  for (const QString* field : {&Host, &Username, &Password})
    if (holdsLineBreak(*field))
      throw EFtpError("The host name, user name and password may not contain a line break.");
  const int port = Port >= 1 && Port <= 65535 ? Port : 21;
  const QString host = Host.trimmed();
  QUrl url;
  url.setScheme(QStringLiteral("ftp"));
  url.setHost(host, QUrl::StrictMode);
  if (host.isEmpty() || !url.isValid() || url.host().isEmpty())
    throw EFtpError(QStringLiteral("\"%1\" is not a valid host name.").arg(Host).toStdString());
  usedTls_ = false;
  dataProtected_ = false;
  Status(TFtpStatus::ftpConnecting, QStringLiteral("Connecting to %1:%2.").arg(Host).arg(port));
  session_ = std::make_unique<Session>(*this);
  session_->where = QStringLiteral("%1:%2").arg(Host).arg(port);
  session_->port = port;
  session_->replyMs = replyMs;
  session_->host = url.host(QUrl::FullyEncoded).toLatin1();
  if (session_->host.startsWith('[')) session_->host = session_->host.mid(1).chopped(1);
  try {
    LogIn(connectMs, again);
  } catch (...) {
    Drop();
    throw;
  }
  Status(TFtpStatus::ftpConnected, QStringLiteral("Connected."));
}

void TFtpClient::LogIn(long connectMs, bool again) {
  Session& s = *session_;
  const Deadline connectBy = after(connectMs);
  bool timedOut = false;
  QString why;
  const std::vector<TAddress> addresses =
      lookUp(s.host, s.port, std::min(connectBy, giveUpBy_.load()), cancelled_, &timedOut, &why);
  if (addresses.empty())
    throw EFtpError(
        s.couldNotConnect(timedOut ? QStringLiteral("the name was not found in time") : why)
            .toStdString());
  std::string failure;
  for (const TAddress& a : addresses) {
    try {
      s.connectTo(s.control, a, connectBy);
      s.peer = a;
      failure.clear();
      break;
    } catch (const EFtpCancelled&) {
      throw;
    } catch (const EFtpError& e) {
      failure = e.what();
    }
  }
  if (!failure.empty()) throw EFtpError(failure);
  s.local.length = sizeof s.local.address;
  ::getsockname(s.control.fd, reinterpret_cast<sockaddr*>(&s.local.address), &s.local.length);

  // The greeting is part of connecting: a server that accepts and stays silent is no server.
  TReply r = s.reply(connectBy);
  while (r.preliminary()) r = s.reply(connectBy);
  if (r.code != 220)
    throw EFtpError(QStringLiteral("The server %1 refused the connection: %2")
                        .arg(s.where, r.text)
                        .toStdString());

  if (UseTls) {
    s.makeTlsContext();
    r = s.command("AUTH TLS");
    // Anything but 234 may be someone in between: the user name and password do not follow.
    if (r.code != 234)
      throw EFtpNotEncrypted(QStringLiteral("The server %1 does not offer encryption: %2")
                                 .arg(s.where, r.shown())
                                 .toStdString(),
                             true);
    // Whatever came in clear behind the 234 was not said by the server over TLS: read later,
    // forged replies would pass for encrypted ones (a refused PROT P, say, to get the file).
    if (!s.pending.isEmpty())
      throw EFtpError(QStringLiteral("The server %1 agreed to encrypt the connection but sent "
                                     "more unencrypted text behind its agreement: someone in "
                                     "between may be changing what it says. Nothing more was "
                                     "sent.")
                          .arg(s.where)
                          .toStdString());
    s.startTls(s.control, nullptr, after(connectMs),
               QStringLiteral("Nothing was sent: not the user name, the password or the file."));
    usedTls_ = true;
  } else if (!again) {
    Status(TFtpStatus::ftpNotice,
           QStringLiteral("Uploading to %1 without encryption: the password and the file go "
                          "unencrypted.")
               .arg(s.where));
  }

  const QByteArray user = Username.isEmpty() ? QByteArray("anonymous") : Username.toUtf8();
  r = s.command("USER " + user);
  if (r.code == 331 || r.code == 332) {
    const QByteArray password = Username.isEmpty() ? QByteArray("anonymous@") : Password.toUtf8();
    r = s.command("PASS " + password);
  }
  if (r.code != 230 && r.code != 202)
    throw EFtpError(
        QStringLiteral("The server %1 refused the log-in: %2").arg(s.where, r.text).toStdString());

  if (usedTls_) {
    r = s.command("PBSZ 0");
    if (r.positive()) {
      r = s.command("PROT P");
      dataProtected_ = r.positive();
    }
    if (!dataProtected_) {
      if (!AllowUnencryptedData)
        throw EFtpNotEncrypted(
            QStringLiteral("The server %1 does not encrypt the data connection: %2")
                .arg(s.where, r.shown())
                .toStdString(),
            false);
      if (!again)
        Status(TFtpStatus::ftpNotice,
               QStringLiteral("The server %1 does not encrypt the data connection: the file goes "
                              "unencrypted.")
                   .arg(s.where));
    }
  }
  r = s.command("TYPE I");
  if (!r.positive())
    throw EFtpError(QStringLiteral("The server %1 refused binary transfers: %2")
                        .arg(s.where, r.text)
                        .toStdString());
}

void TFtpClient::ChangeDir(const QString& folder) {
  if (folder.isEmpty()) return;
  if (holdsLineBreak(folder)) {
    Drop();  // a half-walked folder must not lead the next upload astray
    throw EFtpError("A folder name may not contain a line break.");
  }
  Connect();
  Status(TFtpStatus::ftpStatusText, QStringLiteral("Changing to folder \"%1\"").arg(folder));
  try {
    const TReply r = session_->command("CWD " + folder.toUtf8());
    if (r.code != 200 && r.code != 250)
      throw EFtpError(QStringLiteral("The server %1 refused to change to the folder \"%2\": %3")
                          .arg(session_->where, folder, r.text)
                          .toStdString());
  } catch (...) {
    Drop();
    throw;
  }
  walked_ << folder;
}

void TFtpClient::Put(const QString& localFile, const QString& remoteName) {
  if (remoteName.isEmpty() || holdsLineBreak(remoteName) || remoteName.contains(QLatin1Char('/'))) {
    Drop();
    throw EFtpError(
        QStringLiteral("\"%1\" cannot be stored on an FTP server.").arg(remoteName).toStdString());
  }
  QFile file(localFile);
  if (!file.open(QIODevice::ReadOnly)) {
    Drop();
    throw EFtpError(
        QStringLiteral("The file \"%1\" could not be read.").arg(localFile).toStdString());
  }
  // A cancelled upload's clean-up may still delete under these names: it ends first.
  std::vector<std::shared_ptr<Cleanup>> cleanups;
  {
    std::lock_guard lock(cleanupsMutex_);
    cleanups = cleanups_;
  }
  for (const std::shared_ptr<Cleanup>& c : cleanups) {
    if (!c->finished())
      Status(TFtpStatus::ftpStatusText,
             QStringLiteral("Waiting for the clean-up of the last upload to end."));
    if (!c->wait(cancelled_)) {
      Drop();
      throw EFtpCancelled();
    }
  }
  Connect();
  const QStringList walked = walked_;
  Placing p{file, localFile, temporaryName(remoteName), remoteName};
  Status(TFtpStatus::ftpStatusText, QStringLiteral("Sending \"%1\"").arg(remoteName));
  Stored how;
  try {
    Store(file, localFile, p.temporary, remoteName, how);
  } catch (const EUnknownReply& e) {
    StopAtUnknownReply(e, p, how.commanded, walked);
  } catch (const EFtpCancelled&) {
    if (!how.refused) DeleteInBackground(p.temporary);
    Drop();
    throw;
  } catch (const EFtpError&) {
    // Not whole: it goes.
    if (!how.refused) Remove(p.temporary);
    Drop();
    throw;
  }
  // Whole from here on: the copy is deleted only once the file is in place, or when a cancel
  // calls the upload off before the old file was touched.
  p.size = how.sent;
  try {
    PlaceFile(p);
  } catch (const EUnknownReply& e) {
    StopAtUnknownReply(e, p, true, walked);
  } catch (...) {
    Drop();
    throw;
  }
}

void TFtpClient::StopAtUnknownReply(const EFtpError& reply, const Placing& p, bool temporarySent,
                                    const QStringList& walked) {
  Status(TFtpStatus::ftpStatusText, QStringLiteral("Checking what the server holds."));
  QString text = ended(QString::fromStdString(reply.what())) +
                 QStringLiteral(" The upload stopped there; nothing more was deleted or renamed.");
  if (p.oldDeleted)
    text += QStringLiteral(" The old \"%1\" had been deleted to make way for the sent file.")
                .arg(p.remoteName);
  // Asked on the same connection while it is in step, else through a log-in of its own.
  const long ms = std::min(ResponseTimeoutMs, kPlacingMs);
  if (!session_ || !session_->inStep) {
    Drop();
    try {
      Open(std::min(ConnectTimeoutMs, kPlacingMs), ms, true);
      for (const QString& step : walked) ChangeDir(step);
    } catch (const EFtpError&) {
      Drop();
    }
  }
  const qint64 total = p.file.size();
  const auto sizeText = [total](qint64 held) {
    return held == total ? QStringLiteral("%1 bytes, as many as the file has").arg(held)
                         : QStringLiteral("%1 bytes (the file has %2)").arg(held).arg(total);
  };
  const qint64 real = session_ ? session_->sizeHeld(p.remoteName, ms) : kCannotTell;
  if (real >= 0)
    text += QStringLiteral(" On the server, \"%1\" holds %2.").arg(p.remoteName, sizeText(real));
  else if (real == kNothingThere)
    text += QStringLiteral(" Nothing stands under the file's name on the server.");
  else
    text +=
        QStringLiteral(" What stands under the file's name on the server could not be checked.");
  // A copy under the temporary name is only spoken of where there may be one.
  if (temporarySent) {
    const qint64 copy = session_ ? session_->sizeHeld(p.temporary, ms) : kCannotTell;
    if (copy >= 0)
      text += QStringLiteral(" The copy sent first stands under the name \"%1\" with %2.")
                  .arg(p.temporary, sizeText(copy));
    else if (copy == kNothingThere)
      text += QStringLiteral(" No copy stands under a temporary name.");
    else
      text += QStringLiteral(
                  " Whether the copy sent first is still there could not be checked "
                  "(its name begins \"%1\").")
                  .arg(p.temporary.left(p.temporary.lastIndexOf(QLatin1String(".upload-")) + 8));
  }
  Drop();
  if (cancelled_) throw EFtpCancelled(("The upload was cancelled. " + text).toStdString());
  throw EFtpError(text.toStdString());
}

void TFtpClient::Store(QFile& file, const QString& localFile, const QString& storeName,
                       const QString& remoteName, Stored& how) {
  Session& s = *session_;
  if (!file.seek(0)) throw EReadFailed(localFile);
  TChannel data, listener;
  s.openData(data, listener, Passive);
  how.commanded = true;
  TReply r;
  try {
    r = s.command("STOR " + storeName.toUtf8());
  } catch (const EUnknownReply&) {
    s.inStep = false;  // a final reply may still follow that one
    throw;
  }
  if (!r.preliminary()) {
    how.refused = true;
    throw EFtpError(QStringLiteral("The server %1 refused the file \"%2\": %3")
                        .arg(s.where, remoteName, r.text)
                        .toStdString());
  }
  how.taken = true;
  s.inStep = false;  // until the final reply
  if (!Passive) s.acceptData(listener, data, after(ResponseTimeoutMs));
  if (dataProtected_)
    s.startTls(data, s.sessionToResume(), after(ConnectTimeoutMs),
               QStringLiteral("Nothing of the file was sent."));
  how.reached = true;

  const TDataEnd end = s.sendFile(file, localFile, remoteName, data, &how.sent);
  const qint64 sent = how.sent;

  // After a reset the server's reply, when it sends one at once, says why.
  TReply last;
  bool answered = true;
  try {
    last = s.reply(after(end == TDataEnd::Whole ? ResponseTimeoutMs
                                                : std::min(ResponseTimeoutMs, kReplyAfterResetMs)));
    s.inStep = true;
  } catch (const EFtpCancelled&) {
    throw;
  } catch (const EUnknownReply&) {
    throw;
  } catch (const EFtpError&) {
    if (end == TDataEnd::Whole) throw;
    answered = false;
  }
  if (answered && !last.positive()) {
    // 425: the server never opened the data connection, so nothing of ours reached the name.
    if (last.code == 425) how.reached = false;
    throw EFtpError(QStringLiteral("The server %1 did not take the file \"%2\": %3")
                        .arg(s.where, remoteName, last.text)
                        .toStdString());
  }
  if (end == TDataEnd::Reset || !answered)
    throw EFtpError(QStringLiteral("The data connection to %1 was reset while \"%2\" was being "
                                   "sent: the file did not arrive whole.")
                        .arg(s.where, remoteName)
                        .toStdString());

  // The server's word that it holds every byte; after a reset at the close, there must be one.
  const qint64 held = s.remoteSize(storeName);
  if (held >= 0 && held != sent)
    throw EFtpError(QStringLiteral("The server %1 holds %2 of the %3 bytes of \"%4\" that were "
                                   "sent: the file did not arrive whole.")
                        .arg(s.where)
                        .arg(held)
                        .arg(sent)
                        .arg(remoteName)
                        .toStdString());
  if (held < 0 && end == TDataEnd::ResetAtClose)
    throw EFtpError(QStringLiteral("The data connection to %1 was reset at the end of \"%2\", "
                                   "and the server cannot tell how much of it it holds.")
                        .arg(s.where, remoteName)
                        .toStdString());
}

void TFtpClient::PlaceFile(Placing& p) {
  Session& s = *session_;
  const long placingMs = std::min(ResponseTimeoutMs, kPlacingMs);
  enum class TFirst { Renamed, RntoRefused, RnfrRefused } first = TFirst::RnfrRefused;
  bool rntoSent = false;
  Status(TFtpStatus::ftpStatusText,
         QStringLiteral("Renaming the sent copy to \"%1\" on the server.").arg(p.remoteName));
  try {
    if (s.command("RNFR " + p.temporary.toUtf8()).code == 350) {
      // Complete: only now does the file take the place of the old one.
      rntoSent = true;
      TReply r;
      try {
        r = s.command("RNTO " + p.remoteName.toUtf8());
      } catch (const EFtpCancelled&) {
        // The server may be renaming already: its reply says what the site holds.
        const Deadline by = after(placingMs);
        r = s.finalReply(s.reply(by, false), "RNTO", by, false);
      }
      first = r.positive() ? TFirst::Renamed : TFirst::RntoRefused;
    }
  } catch (const EUnknownReply&) {
    throw;
  } catch (const EFtpCancelled&) {
    // At the RNFR: the old file was not touched. The upload is called off, and its copy goes too.
    DeleteInBackground(p.temporary);
    throw;
  } catch (const EFtpError& e) {
    const QString text =
        ended(QString::fromStdString(e.what())) +
        QStringLiteral(" The sent file may still stand whole on the server under the name \"%1\".")
            .arg(p.temporary);
    if (cancelled_ && rntoSent)
      throw EFtpCancelled((QStringLiteral("The upload was cancelled while the sent file was being "
                                          "renamed to \"%1\", and the server did not confirm the "
                                          "rename: \"%1\" holds the new file or still the old "
                                          "one. ")
                               .arg(p.remoteName) +
                           text)
                              .toStdString());
    throw EFtpError(text.toStdString());
  }
  if (first == TFirst::Renamed) {
    if (cancelled_) {
      CheckPlaced(p, placingMs, false);
      throw EFtpCancelled(QStringLiteral("The upload could no longer be cancelled: the server had "
                                         "already renamed the sent file to \"%1\", so the file "
                                         "was sent.")
                              .arg(p.remoteName)
                              .toStdString());
    }
    CheckPlaced(p, ResponseTimeoutMs, true);
    Status(TFtpStatus::ftpStatusText, QStringLiteral("\"%1\" was sent.").arg(p.remoteName));
    return;
  }
  // While the old file is as it was, a cancel calls the upload off, and its copy goes too.
  const auto heedCancel = [&] {
    if (!cancelled_ || p.oldDeleted) return;
    DeleteInBackground(p.temporary);
    throw EFtpCancelled();
  };
  heedCancel();
  if (first == TFirst::RntoRefused && MakeWay(p)) return;
  heedCancel();
  SendStraight(p);
}

// Some hosts refuse a rename onto an existing name: the old file goes first. From then on each
// step runs to its end or its short time-out before a cancel is heeded (a cancel in between
// would leave neither file), a failed rename is tried once more on a new connection, and the
// sent file is never deleted. False: the server keeps the old file or refuses the rename
// outright; the file goes straight under its name.
bool TFtpClient::MakeWay(Placing& p) {
  const long ms = std::min(ResponseTimeoutMs, kPlacingMs);
  bool placed = false, maybeDeleted = false;
  QString why;
  Status(TFtpStatus::ftpStatusText,
         QStringLiteral("Deleting the old \"%1\" on the server to make way for the sent file.")
             .arg(p.remoteName));
  try {
    if (!session_->command("DELE " + p.remoteName.toUtf8(), ms, false).positive()) return false;
    p.oldDeleted = true;
    TReply refusal;
    placed = session_->rename(p.temporary, p.remoteName, ms, &refusal);
    if (!placed && !cancelled_) return false;
    if (!placed) why = QStringLiteral("The server refused the rename: %1").arg(refusal.shown());
  } catch (const EUnknownReply&) {
    throw;
  } catch (const EFtpError& e) {
    // Lost, or not answered in time: the connection is out of step, and without an answer to
    // the DELE the old file may be gone or not.
    maybeDeleted = !p.oldDeleted;
    why = QString::fromStdString(e.what());
    if (!cancelled_) placed = RenameAfresh(p, maybeDeleted, &why);
  }
  if (!placed) {
    QString text = QStringLiteral(
                       "The old \"%1\" on the server %2 to make way for the sent file, which "
                       "could not be renamed into its place: it stands whole under the name "
                       "\"%3\".")
                       .arg(p.remoteName,
                            p.oldDeleted ? QStringLiteral("was deleted")
                                         : QStringLiteral("may have been deleted"),
                            p.temporary);
    if (!why.isEmpty()) text += QLatin1Char(' ') + ended(why);
    if (cancelled_) throw EFtpCancelled(("The upload was cancelled. " + text).toStdString());
    throw EFtpError(text.toStdString());
  }
  if (!cancelled_) CheckPlaced(p, ms, false);
  Status(TFtpStatus::ftpNotice,
         QStringLiteral("The server %1 does not rename onto an existing file: the old \"%2\" "
                        "was deleted first, then the sent file renamed into its place.")
             .arg(session_->where, p.remoteName));
  if (cancelled_)
    throw EFtpCancelled(QStringLiteral("The upload could no longer be cancelled once the old "
                                       "\"%1\" had been deleted: the sent file was renamed into "
                                       "its place.")
                            .arg(p.remoteName)
                            .toStdString());
  return true;
}

// The rename once more, on a new connection with short time-outs: the DELE again first where
// the old file may still be there, and a temporary file no longer there may be a rename done
// but not answered, which the real name's size tells.
bool TFtpClient::RenameAfresh(Placing& p, bool maybeDeleted, QString* why) {
  const QStringList walked = walked_;
  const long ms = std::min(ResponseTimeoutMs, kPlacingMs);
  Drop();
  Status(TFtpStatus::ftpStatusText,
         QStringLiteral("Connecting again to put \"%1\" in place.").arg(p.remoteName));
  try {
    Open(std::min(ConnectTimeoutMs, kPlacingMs), ms, true);
    for (const QString& step : walked) ChangeDir(step);
    Session& s = *session_;
    TReply r = s.command("RNFR " + p.temporary.toUtf8(), ms, false);
    if (r.code != 350) {
      if (s.remoteSize(p.remoteName, ms, false) == p.size) return true;
    } else {
      r = s.command("RNTO " + p.remoteName.toUtf8(), ms, false);
      if (r.positive()) return true;
      if (maybeDeleted && s.command("DELE " + p.remoteName.toUtf8(), ms, false).positive()) {
        p.oldDeleted = true;
        if (s.rename(p.temporary, p.remoteName, ms, &r)) return true;
      }
    }
    *why = QStringLiteral("The server %1 refused the rename: %2").arg(s.where, r.shown());
  } catch (const EUnknownReply&) {
    throw;
  } catch (const EFtpCancelled&) {
    why->clear();  // the message starts by saying the upload was cancelled
    Drop();
  } catch (const EFtpError& e) {
    *why = QString::fromStdString(e.what());
    Drop();
  }
  return false;
}

// After a rename the real name must hold all of the file, where the server offers SIZE: a
// server may answer 250 and rename nothing.
void TFtpClient::CheckPlaced(const Placing& p, long replyMs, bool honourCancel) {
  qint64 held = -1;
  try {
    held = session_->remoteSize(p.remoteName, replyMs, honourCancel);
  } catch (const EFtpCancelled&) {
    throw EFtpCancelled(QStringLiteral("The upload was cancelled after \"%1\" had been renamed "
                                       "into its place, before its size on the server was "
                                       "checked.")
                            .arg(p.remoteName)
                            .toStdString());
  } catch (const EUnknownReply&) {
    throw;
  } catch (const EFtpError&) {
    return;  // the rename was answered; a lost SIZE says nothing against it
  }
  if (held >= 0 && held != p.size)
    throw EFtpError(QStringLiteral("The server %1 answered that the sent file was renamed to "
                                   "\"%2\", but \"%2\" holds %3 bytes, not the %4 that were "
                                   "sent: the file did not take its place.")
                        .arg(session_->where, p.remoteName)
                        .arg(held)
                        .arg(p.size)
                        .toStdString() +
                    " The sent file may still stand whole on the server " +
                    QStringLiteral("under the name \"%1\".").arg(p.temporary).toStdString());
}

// No renames: the file goes straight under its name, as plain FTP clients send it. The copy
// under the temporary name stays until this one is whole: it may be the only one left.
void TFtpClient::SendStraight(Placing& p) {
  const QString where = session_->where;
  const QString untouched = QStringLiteral(
      " None of it reached the server: what stands under that name was left as it was.");
  Stored how;
  Status(TFtpStatus::ftpStatusText,
         QStringLiteral("Sending \"%1\" straight under its name: the server does not rename "
                        "files.")
             .arg(p.remoteName));
  try {
    Store(p.file, p.localFile, p.remoteName, p.remoteName, how);
  } catch (const EUnknownReply&) {
    throw;
  } catch (const EFtpCancelled&) {
    QString text = QStringLiteral(
                       "The upload was cancelled while \"%1\" was being sent "
                       "straight under its name, as the server does not rename files.")
                       .arg(p.remoteName);
    if (how.reached) {
      DeleteInBackground(p.remoteName);
      text += QStringLiteral(" What arrived of it in place of the old file is being deleted.") +
              p.standsWhole();
    } else if (p.oldDeleted) {
      text += QStringLiteral(" The old file on the server was deleted.") + p.standsWhole();
    } else {
      DeleteInBackground(p.temporary);
      text += untouched;
    }
    throw EFtpCancelled(text.toStdString());
  } catch (const EFtpError& e) {
    QString text = ended(QString::fromStdString(e.what()));
    if (how.reached) {
      // Once the data connection was up, the name holds whatever arrived: a cut file does not
      // stay in its place.
      text += QStringLiteral(
                  " The server does not rename files, so it was sent straight under "
                  "its name in place of the old file; what arrived of it %1.")
                  .arg(RemovedText(Remove(p.remoteName)));
    } else if (p.oldDeleted) {
      text += QStringLiteral(" The old file on the server was deleted.");
    } else if (how.taken) {
      text += untouched;
    }
    throw EFtpError((text + p.standsWhole()).toStdString());
  }
  QString way = QStringLiteral(
                    "The server %1 does not rename files: \"%2\" was sent straight "
                    "under its name.")
                    .arg(where, p.remoteName);
  // In place and whole: the copy has done its part.
  const TRemoved copy = Remove(p.temporary);
  if (copy != TRemoved::Deleted)
    way += QStringLiteral(" The copy sent first under the name \"%1\" %2.")
               .arg(p.temporary, RemovedText(copy));
  Status(TFtpStatus::ftpNotice, way);
}

QString TFtpClient::RemovedText(TRemoved removed) {
  switch (removed) {
    case TRemoved::Deleted:
      return QStringLiteral("was deleted");
    case TRemoved::InBackground:
      return QStringLiteral("is being deleted");
    case TRemoved::Unsure:
      return QStringLiteral("may not have been deleted");
    case TRemoved::NotDeleted:
      break;
  }
  return QStringLiteral("could not be deleted");
}

TFtpClient::TRemoved TFtpClient::Remove(const QString& name) {
  if (session_ && session_->inStep && !cancelled_) {
    const long ms = std::min(ResponseTimeoutMs, kCleanupMs);
    try {
      return session_->command("DELE " + name.toUtf8(), ms).positive() ? TRemoved::Deleted
                                                                       : TRemoved::NotDeleted;
    } catch (const EUnknownReply&) {
      // Neither done nor refused: not tried again; the name's SIZE tells.
      const qint64 held = session_->sizeHeld(name, ms);
      return held == kNothingThere ? TRemoved::Deleted
             : held >= 0           ? TRemoved::NotDeleted
                                   : TRemoved::Unsure;
    } catch (const EFtpError&) {
      // Lost, stalled or cancelled: through a log-in of its own.
    }
  }
  const std::shared_ptr<Cleanup> cleanup = DeleteInBackground(name);
  if (!cleanup->wait(cancelled_)) return TRemoved::InBackground;
  return cleanup->deleted ? TRemoved::Deleted : TRemoved::NotDeleted;
}

std::shared_ptr<TFtpClient::Cleanup> TFtpClient::DeleteInBackground(const QString& name) {
  // Under the lock from here on: GiveUpBy reaches every clean-up, also this one.
  std::lock_guard lock(cleanupsMutex_);
  std::erase_if(cleanups_, [](const std::shared_ptr<Cleanup>& c) {
    if (!c->finished()) return false;
    c->thread.join();
    return true;
  });
  auto cleanup = std::make_shared<Cleanup>();
  cleanup->twin = std::make_unique<TFtpClient>();
  TFtpClient& twin = *cleanup->twin;
  twin.Host = Host;
  twin.Username = Username;
  twin.Password = Password;
  twin.Port = Port;
  twin.Passive = Passive;
  twin.UseTls = UseTls;
  twin.AllowUnencryptedData = AllowUnencryptedData;
  twin.CaFile = CaFile;
  twin.ConnectTimeoutMs = std::min(ConnectTimeoutMs, kCleanupMs);
  twin.ResponseTimeoutMs = std::min(ResponseTimeoutMs, kCleanupMs);
  twin.giveUpBy_ = std::min(after(kCleanupTotalMs), giveUpBy_.load());
  // The thread is joined before its Cleanup goes (in the destructor, or once it finished).
  Cleanup* c = cleanup.get();
  cleanup->thread = std::thread([c, walked = walked_, name] {
    bool deleted = false;
    try {
      TFtpClient& t = *c->twin;
      t.Connect();
      for (const QString& step : walked) t.ChangeDir(step);
      deleted = t.session_->command("DELE " + name.toUtf8()).positive();
      t.Disconnect();
    } catch (const EFtpError&) {
      // Nobody waits for a word: the upload's own message says what was left.
    }
    {
      std::lock_guard lock(c->mutex);
      c->done = true;
      c->deleted = deleted;
    }
    c->ended.notify_all();
  });
  cleanups_.push_back(cleanup);
  return cleanup;
}

void TFtpClient::Disconnect() {
  if (!session_) return;
  Status(TFtpStatus::ftpDisconnecting, QStringLiteral("Disconnecting."));
  try {
    session_->command("QUIT", std::min(ResponseTimeoutMs, 2000L));
  } catch (const EFtpError&) {
    // Logged out either way once the connection is closed.
  }
  Drop();
  Status(TFtpStatus::ftpDisconnected, QStringLiteral("Disconnected."));
}

QStringList FtpDirectorySteps(const QString& directory) {
  QString d = directory;
  const qsizetype backslash = d.indexOf(QLatin1Char('\\'));
  const qsizetype slash = d.indexOf(QLatin1Char('/'));
  const bool walk =
      (backslash >= 0 && backslash < d.size() - 1) || (slash >= 0 && slash < d.size() - 1);
  if (!walk) return d.isEmpty() ? QStringList() : QStringList{d};

  d.replace(QLatin1Char('\\'), QLatin1Char('/'));
  QStringList steps;
  bool first = true;
  for (qsizetype at = d.indexOf(QLatin1Char('/')); at >= 0 && at < d.size() - 1;
       at = d.indexOf(QLatin1Char('/'))) {
    const QString name = d.left(at);
    // A leading "/" starts at the root; an empty name elsewhere ("a//b") is no step.
    if (!name.isEmpty())
      steps << name;
    else if (first)
      steps << QStringLiteral("/");
    first = false;
    d = d.mid(at + 1);
  }
  if (!d.isEmpty()) steps << d;
  return steps;
}

int FtpPortFromText(const QString& text) {
  bool ok = false;
  const int port = text.trimmed().toInt(&ok, 10);
  return ok && port >= 1 && port <= 65535 ? port : 21;
}

void FtpUploadFile(TFtpClient& client, const FTPRec& site, const QString& localFile) {
  client.Host = site.Host;
  client.Username = site.UserName;
  client.Password = site.Password;
  client.Port = FtpPortFromText(site.Port);
  client.Passive = site.Passive;
  client.Connect();
  for (const QString& step : FtpDirectorySteps(site.Directory)) client.ChangeDir(step);
  client.Put(localFile, QFileInfo(localFile).fileName());
  client.Disconnect();
}
