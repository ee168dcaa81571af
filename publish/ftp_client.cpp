// The FTP client over libcurl, the folder walk and the one-file upload.
#include "publish/ftp_client.h"

#include <curl/curl.h>

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <exception>

#include "editor/ftp_sites.h"

namespace {
// Publishes a file over FTP as libcurl requests on an easy handle. Connect makes the handle and
// runs a request without a file, which only logs in; ChangeDir merely queues folders, and Put
// sends the queue and the file in a further request. Both go through Perform, which sets the
// options, lets the trace callback fill a Session with the server's replies and turns a libcurl
// failure into an EFtpError. A non-null curl_ marks the client as connected; Drop clears it
// together with the queue.
struct CurlInit {
  CurlInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// Owns the list. libcurl keeps only the pointer given for CURLOPT_PREQUOTE, so the object has to
// outlive curl_easy_perform; the appended lines themselves are copied, so temporaries will do.
struct SList {
  curl_slist* list = nullptr;
  ~SList() { curl_slist_free_all(list); }
  void add(const QByteArray& line) { list = curl_slist_append(list, line.constData()); }
};

// FTP commands end at a line break, so one inside a name would split it into two commands; a zero
// character would cut the C string handed to libcurl.
bool holdsLineBreak(const QString& text) {
  return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) ||
         text.contains(QChar(0));
}

// The reply text without its code ("550 No such folder." -> "No such folder.").
QString replyText(const QString& reply) {
  // Needs more than the code and its separator: "550" alone comes back whole.
  if (reply.size() > 4 && reply[0].isDigit() && reply[1].isDigit() && reply[2].isDigit())
    return reply.mid(4).trimmed();
  return reply.trimmed();
}
}  // namespace

// What one request leaves behind: the server's last reply and the last folder asked for, read
// from libcurl's protocol trace. Commands that carry credentials are skipped, never stored.
struct TFtpClient::Session {
  TFtpClient* client = nullptr;
  QString lastReply;
  QString lastFolder;
  bool authAsked = false;
  QFile* file = nullptr;
  bool readFailed = false;
  std::exception_ptr statusError;

  // Called from inside libcurl, whose C code an exception must not unwind through. The first one
  // is kept for Perform to rethrow, and later texts are dropped; the transfer itself runs on.
  void status(TFtpStatus s, const QString& text) {
    if (statusError) return;
    try {
      client->Status(s, text);
    } catch (...) {
      statusError = std::current_exception();
    }
  }

  // One chunk may hold several lines. The last one that is not empty wins, so a multi-line reply
  // leaves its closing line for the error message.
  void incoming(const QByteArray& data) {
    for (const QByteArray& raw : data.split('\n')) {
      const QString line = QString::fromLatin1(raw).trimmed();
      if (line.isEmpty()) continue;
      lastReply = line;
      if (authAsked && line.startsWith(QLatin1String("234"))) client->usedTls_ = true;
    }
  }

  void outgoing(const QByteArray& data) {
    const QByteArray line = data.trimmed();
    // Splits at the first space only, so "CWD my site" yields the folder "my site".
    const qsizetype space = line.indexOf(' ');
    const QByteArray verb = (space < 0 ? line : line.left(space)).toUpper();
    const QString argument = space < 0 ? QString() : QString::fromUtf8(line.mid(space + 1));
    if (verb == "AUTH") {
      authAsked = true;
    } else if (verb == "CWD") {
      lastFolder = argument;
      status(TFtpStatus::ftpStatusText, QStringLiteral("Changing to folder \"%1\"").arg(argument));
    } else if (verb == "STOR") {
      status(TFtpStatus::ftpStatusText, QStringLiteral("Sending \"%1\"").arg(argument));
    }
    // USER, PASS and everything else are not looked at.
  }
};

namespace {
// The data is not zero-terminated, hence the explicit size. Other kinds of trace, the file's bytes
// among them, are ignored.
int traceCallback(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto* session = static_cast<TFtpClient::Session*>(user);
  if (type == CURLINFO_HEADER_IN)
    session->incoming(QByteArray(data, qsizetype(size)));
  else if (type == CURLINFO_HEADER_OUT)
    session->outgoing(QByteArray(data, qsizetype(size)));
  return 0;
}

size_t readCallback(char* buffer, size_t size, size_t count, void* user) {
  auto* session = static_cast<TFtpClient::Session*>(user);
  const qint64 n = session->file->read(buffer, qint64(size * count));
  // Zero means end of file to libcurl, so a read error has to abort instead, or a cut file would
  // pass for a whole one. The flag lets Perform name the local file as the cause.
  if (n < 0) {
    session->readFailed = true;
    return CURL_READFUNC_ABORT;
  }
  return size_t(n);
}

size_t discardCallback(char*, size_t size, size_t count, void*) { return size * count; }
}  // namespace

// The function-local static runs the global set-up once, with the first client, however many
// follow.
TFtpClient::TFtpClient() { static const CurlInit init; }

TFtpClient::~TFtpClient() { Drop(); }

void TFtpClient::Status(TFtpStatus status, const QString& text) {
  if (OnStatus) OnStatus(status, text);
}

QString TFtpClient::Address() const {
  QUrl url;
  url.setScheme(QStringLiteral("ftp"));
  url.setHost(Host.trimmed(), QUrl::StrictMode);
  if (Host.trimmed().isEmpty() || !url.isValid() || url.host().isEmpty())
    throw EFtpError(QStringLiteral("\"%1\" is not a valid host name.").arg(Host).toStdString());
  url.setPort(Port);
  return url.toString(QUrl::FullyEncoded);
}

// Ends the connection and forgets what belonged to it. Queued folders were relative to that
// log-in, and the local address may differ on the next one.
void TFtpClient::Drop() {
  if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
  curl_ = nullptr;
  pendingDirs_.clear();
  localAddress_.clear();
}

void TFtpClient::Connect() {
  if (curl_) return;
  for (const QString* field : {&Host, &Username, &Password})
    if (holdsLineBreak(*field))
      throw EFtpError("The host name, user name and password may not contain a line break.");
  if (Port < 1 || Port > 65535) Port = 21;
  // Checked before the handle exists, so a bad host name leaves the client unconnected.
  const QString address = Address();
  usedTls_ = false;
  Status(TFtpStatus::ftpConnecting, QStringLiteral("Connecting to %1:%2.").arg(Host).arg(Port));
  // Active data connections over TLS fail in this libcurl, so in active mode TLS guards the
  // log-in and the commands, and the file (which is being published anyway) goes in the clear.
  sslMode_ = Passive ? long(CURLUSESSL_TRY) : long(CURLUSESSL_CONTROL);
  curl_ = curl_easy_init();
  if (!curl_) throw EFtpError("The FTP client could not be started.");
  bool tlsRefused = false;
  Perform({}, {}, &tlsRefused);
  if (tlsRefused) {
    sslMode_ = long(CURLUSESSL_NONE);
    // Perform dropped the first handle when it set the flag, so the second attempt needs a new
    // one.
    curl_ = curl_easy_init();
    if (!curl_) throw EFtpError("The FTP client could not be started.");
    Perform({}, {});
  }
  Status(TFtpStatus::ftpConnected, QStringLiteral("Connected."));
}

void TFtpClient::ChangeDir(const QString& folder) {
  if (folder.isEmpty()) return;
  if (holdsLineBreak(folder)) {
    Drop();  // the steps queued so far must not lead the next upload astray
    throw EFtpError("A folder name may not contain a line break.");
  }
  // Only queued: the server sees the folder in the next Put, and a refusal is raised there.
  pendingDirs_ << folder;
}

void TFtpClient::Put(const QString& localFile, const QString& remoteName) {
  if (remoteName.isEmpty() || holdsLineBreak(remoteName) || remoteName.contains(QLatin1Char('/'))) {
    Drop();
    throw EFtpError(
        QStringLiteral("\"%1\" cannot be stored on an FTP server.").arg(remoteName).toStdString());
  }
  Connect();
  Perform(remoteName, localFile);
  // The steps went out with this file; left in the queue, they would be sent again with the next
  // one.
  pendingDirs_.clear();
  Status(TFtpStatus::ftpStatusText, QStringLiteral("\"%1\" was sent.").arg(remoteName));
}

void TFtpClient::Disconnect() {
  if (!curl_) return;
  Status(TFtpStatus::ftpDisconnecting, QStringLiteral("Disconnecting."));
  Drop();
  Status(TFtpStatus::ftpDisconnected, QStringLiteral("Disconnected."));
}

// Runs one request: an empty `localFile` only logs in, otherwise the file is stored as
// `remoteName`. Failures drop the connection and throw, except a TLS refusal when `tlsRefused` is
// given, which comes back as that flag.
void TFtpClient::Perform(const QString& remoteName, const QString& localFile, bool* tlsRefused) {
  CURL* curl = static_cast<CURL*>(curl_);
  Session session;
  session.client = this;

  QFile file(localFile);
  const bool upload = !localFile.isEmpty();
  if (upload && !file.open(QIODevice::ReadOnly)) {
    Drop();
    throw EFtpError(
        QStringLiteral("The file \"%1\" could not be read.").arg(localFile).toStdString());
  }
  session.file = &file;

  QString url = Address() + QLatin1Char('/');
  // Encoding keeps characters with a meaning in URLs part of the name: "a#1.txt" becomes
  // "a%231.txt".
  if (upload) url += QString::fromLatin1(QUrl::toPercentEncoding(remoteName));
  const QByteArray urlBytes = url.toUtf8();
  const QByteArray user = Username.toUtf8(), password = Password.toUtf8();
  const QByteArray caFile = QFile::encodeName(CaFile);
  char errorText[CURL_ERROR_SIZE] = {};

  SList prequote;
  // Steps "/", "a" become "CWD /", "CWD a", sent in that order before the file.
  for (const QString& dir : pendingDirs_) prequote.add("CWD " + dir.toUtf8());

  curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  // Without a user name libcurl logs in as anonymous by itself.
  if (!Username.isEmpty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
  }
  curl_easy_setopt(curl, CURLOPT_USE_SSL, sslMode_);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_CAINFO, CaFile.isEmpty() ? nullptr : caFile.constData());
  // Active mode offers the address the control connection came from; libcurl's own lookup
  // of it ("-") fails over TLS.
  const QByteArray activeAddress = localAddress_.isEmpty() ? QByteArray("-") : localAddress_;
  // A null value selects passive mode, any other active mode. The address is known only after a
  // successful request, so the log-in uses "-".
  curl_easy_setopt(curl, CURLOPT_FTPPORT, Passive ? nullptr : activeAddress.constData());
  // Passive data connections go to the control connection's host, whatever address the server's
  // PASV reply names.
  curl_easy_setopt(curl, CURLOPT_FTP_SKIP_PASV_IP, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, ConnectTimeoutMs);
  // This option counts whole seconds: 60000 gives 60, while 500 would give 0, which is no limit of
  // half a second, so 1 is the least.
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, std::max(1L, ResponseTimeoutMs / 1000));
  curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, ResponseTimeoutMs);
  // Together with the next option, ends a transfer that stays below one byte a second for the
  // whole response time-out.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, ResponseTimeoutMs / 1000));
  // The trace is read only for the server's replies and the folder and file names sent.
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, traceCallback);
  curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &session);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discardCallback);
  curl_easy_setopt(curl, CURLOPT_NOBODY, upload ? 0L : 1L);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, upload ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_APPEND, 0L);
  curl_easy_setopt(curl, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_NONE));
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, readCallback);
  curl_easy_setopt(curl, CURLOPT_READDATA, &session);
  // Knowing the size lets libcurl report an upload that ended short; -1 means unknown.
  curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload ? file.size() : -1));
  curl_easy_setopt(curl, CURLOPT_PREQUOTE, upload ? prequote.list : nullptr);

  const CURLcode rc = curl_easy_perform(curl);
  // Nothing of this request may outlive it in the handle.
  curl_easy_setopt(curl, CURLOPT_PREQUOTE, nullptr);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(curl, CURLOPT_DEBUGDATA, nullptr);
  curl_easy_setopt(curl, CURLOPT_READDATA, nullptr);
  curl_easy_setopt(curl, CURLOPT_USERNAME, nullptr);
  curl_easy_setopt(curl, CURLOPT_PASSWORD, nullptr);
  curl_easy_setopt(curl, CURLOPT_URL, nullptr);

  if (rc == CURLE_OK && !session.statusError) {
    char* ip = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_LOCAL_IP, &ip) == CURLE_OK && ip && *ip)
      localAddress_ = QByteArray(ip);
    return;
  }
  if (tlsRefused && rc == CURLE_USE_SSL_FAILED) {
    Drop();
    *tlsRefused = true;
    return;
  }
  const QString server = replyText(session.lastReply);
  const QString where = QStringLiteral("%1:%2").arg(Host).arg(Port);
  QString message;
  switch (rc) {
    // Reached only when a status callback threw during a request that succeeded; the rethrow below
    // needs no message.
    case CURLE_OK:
      break;
    case CURLE_LOGIN_DENIED:
      message = QStringLiteral("The server %1 refused the log-in: %2").arg(where, server);
      break;
    // The prequote list holds nothing but CWD commands, so this code means a refused folder, the
    // last one seen in the trace.
    case CURLE_QUOTE_ERROR:
      message = QStringLiteral("The server %1 refused to change to the folder \"%2\": %3")
                    .arg(where, session.lastFolder, server);
      break;
    case CURLE_UPLOAD_FAILED:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_DISK_FULL:
      message = QStringLiteral("The server %1 refused the file \"%2\": %3")
                    .arg(where, remoteName, server);
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      message =
          QStringLiteral("Could not connect to %1: %2").arg(where, QString::fromUtf8(errorText));
      break;
    case CURLE_OPERATION_TIMEDOUT:
      message = QStringLiteral("The server %1 did not answer in time.").arg(where);
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
      message = QStringLiteral("The certificate of the server %1 could not be verified: %2")
                    .arg(where, QString::fromUtf8(errorText));
      break;
    default:
      // Tested first, since libcurl would only report an abort by the callback. Its error buffer
      // can stay empty, hence the general text as a fallback.
      if (session.readFailed)
        message = QStringLiteral("The file \"%1\" could not be read.").arg(localFile);
      else
        message = QStringLiteral("The transfer with %1 failed: %2")
                      .arg(where, errorText[0] ? QString::fromUtf8(errorText)
                                               : QString::fromUtf8(curl_easy_strerror(rc)));
  }
  Drop();
  // The file may already be on the server here, as the exception came from the status callback and
  // not from the transfer.
  if (rc == CURLE_OK) std::rethrow_exception(session.statusError);
  throw EFtpError(message.toStdString());
}

QStringList FtpDirectorySteps(const QString& directory) {
  QString d = directory;
  const qsizetype backslash = d.indexOf(QLatin1Char('\\'));
  const qsizetype slash = d.indexOf(QLatin1Char('/'));
  const bool walk =
      (backslash >= 0 && backslash < d.size() - 1) || (slash >= 0 && slash < d.size() - 1);
  // A separator that only ends the text does not split it: in "a\" it stands at 1, the last index,
  // so the text stays one step as typed.
  if (!walk) return d.isEmpty() ? QStringList() : QStringList{d};

  d.replace(QLatin1Char('\\'), QLatin1Char('/'));
  QStringList steps;
  bool first = true;
  // Takes one name off the front per round: "a\b/c" is now "a/b/c", giving a, then b, and leaving
  // "c". A separator at the very end stops the loop and stays with the last name.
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
  // " 2121 " gives 2121; an empty text, "0" and "70000" all give 21.
  return ok && port >= 1 && port <= 65535 ? port : 21;
}

// The settings must be in place before Connect, which reads them. An exception skips Disconnect.
// The file keeps only its own name on the server: "out/index.html" is stored as "index.html".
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
