// libcurl behind THttpClient.
#include "platform/http.h"

#include <curl/curl.h>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <chrono>
#include <mutex>
#include <optional>

#include "platform/checked_file.h"

namespace {
void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
  QByteArray* buffer = nullptr;
  TCheckedFile* file = nullptr;
  qint64 received = 0;
  qint64 limit = 0;
  bool tooLarge = false;
  bool writeFailed = false;
};

size_t writeBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  sink->received += qint64(n);
  if (sink->limit > 0 && sink->received > sink->limit) {
    sink->tooLarge = true;
    return 0;
  }
  if (sink->file) {
    if (!sink->file->Write(data, qint64(n))) {
      sink->writeFailed = true;
      return 0;
    }
  } else {
    sink->buffer->append(data, qsizetype(n));
  }
  return n;
}

// What the header callback keeps of the answers of one request.
struct HeaderState {
  CURL* curl = nullptr;
  QList<QPair<QByteArray, QByteArray>>* headers = nullptr;
  long status = 0;
  bool locationSeen = false;
  // The blank line that ends the last answer's headers came (not after a 1xx).
  bool ended = false;
  // The plain-http address a secure one sent the request on to; the transfer stops at the end
  // of that answer's headers.
  QString refusedRedirect;
  // The address of the request last sent, for the check before the next one goes out.
  QString lastUrl;
};

bool isSecure(const QUrl& url) { return url.scheme() == QLatin1String("https"); }

QString effectiveUrl(CURL* curl) {
  char* current = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &current) != CURLE_OK || !current) return {};
  return QString::fromUtf8(current);
}

// libcurl follows the first Location of any 3xx answer, and its allowed protocols hold for the
// whole chain, so a redirect from https to http is stopped here, before libcurl reaches it: the
// request (a login form's password, say) would go out again in clear.
bool downgrades(CURL* curl, const QByteArray& location, QString& target) {
  const QUrl from(effectiveUrl(curl));
  if (!isSecure(from)) return false;
  const QUrl to = from.resolved(QUrl(QString::fromUtf8(location)));
  if (isSecure(to)) return false;
  target = to.toString();
  return true;
}

size_t writeHeader(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<HeaderState*>(user);
  const size_t n = size * count;
  const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
  // A new status line starts the headers of the next answer (after a redirect).
  if (line.startsWith("HTTP/")) {
    state->headers->clear();
    const QList<QByteArray> words = line.split(' ');
    state->status = words.size() > 1 ? words[1].toLong() : 0;
    state->locationSeen = false;
    state->ended = false;
  } else if (line.isEmpty()) {
    state->ended = state->status < 100 || state->status >= 200;
    // A refused redirect ends the transfer only once all of its answer's headers are in: the
    // cookies it sets count.
    if (!state->refusedRedirect.isEmpty()) return 0;
  } else if (const int colon = line.indexOf(':'); colon > 0) {
    const QByteArray name = line.left(colon).trimmed(), value = line.mid(colon + 1).trimmed();
    state->headers->append({name, value});
    if (state->status >= 300 && state->status < 400 && !state->locationSeen &&
        name.compare("Location", Qt::CaseInsensitive) == 0) {
      state->locationSeen = true;
      downgrades(state->curl, value, state->refusedRedirect);
    }
  }
  return n;
}

// Called before each request of a chain goes out: whatever way libcurl got to it (an answer cut
// before the end of its headers still has its Location followed), nothing a secure address
// sent on goes out in clear.
int beforeRequest(void* user, char*, char*, int, int) {
  auto* state = static_cast<HeaderState*>(user);
  const QString url = effectiveUrl(state->curl);
  const bool downgrade = isSecure(QUrl(state->lastUrl)) && !isSecure(QUrl(url));
  state->lastUrl = url;
  if (!downgrade) return CURL_PREREQFUNC_OK;
  if (state->refusedRedirect.isEmpty()) state->refusedRedirect = url;
  return CURL_PREREQFUNC_ABORT;
}

// Addresses in messages lose user info, query and fragment: they may carry secrets.
QString shownAddress(const QString& url) {
  return QUrl(url)
      .adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
      .toString();
}

// Why a transfer failed, in our words: libcurl's own texts ("Failure when receiving data from
// the peer") mean nothing to the people who read these messages.
QString failureText(CURLcode code, const QString& address, const QString& caFile) {
  QString text;
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
      // Also libcurl's word for a web server's answer that is no HTTP at all.
      if (const QString scheme = QUrl(address).scheme();
          scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        text = QStringLiteral("%1 sent an answer that is not valid HTTP.");
      else
        text = QStringLiteral("%1 is not a web address (http or https).");
      break;
    case CURLE_URL_MALFORMAT:
      text = QStringLiteral("\"%1\" is not a valid web address.");
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
      text = QStringLiteral(
          "The server of %1 was not found. Check the address and the "
          "connection to the Internet.");
      break;
    case CURLE_COULDNT_RESOLVE_PROXY:
      text = QStringLiteral("The proxy server for %1 was not found.");
      break;
    case CURLE_COULDNT_CONNECT:
      text = QStringLiteral(
          "Could not connect to %1: the server refused the connection or "
          "cannot be reached.");
      break;
    case CURLE_PROXY:
      text = QStringLiteral("The proxy server refused the connection to %1.");
      break;
    case CURLE_OPERATION_TIMEDOUT:
      text = QStringLiteral("The connection to %1 timed out.");
      break;
    case CURLE_TOO_MANY_REDIRECTS:
      text = QStringLiteral(
          "%1 sent the request on to other addresses too many times; the page "
          "could not be reached.");
      break;
    case CURLE_SEND_ERROR:
      text = QStringLiteral("The connection to %1 broke while the request was being sent.");
      break;
    case CURLE_RECV_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
      text = QStringLiteral("The connection to %1 broke while the answer was being received.");
      break;
    case CURLE_GOT_NOTHING:
      text = QStringLiteral("%1 closed the connection without answering.");
      break;
    case CURLE_PARTIAL_FILE:
      text = QStringLiteral("The answer from %1 was cut off before its end.");
      break;
    case CURLE_WEIRD_SERVER_REPLY:
      text = QStringLiteral("%1 sent an answer that is not valid HTTP.");
      break;
    case CURLE_BAD_CONTENT_ENCODING:
      text = QStringLiteral("%1 sent a compressed answer that could not be unpacked.");
      break;
    case CURLE_FILESIZE_EXCEEDED:
      text = QStringLiteral("The answer from %1 is too large.");
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
      text = QStringLiteral(
          "The certificate of %1 could not be verified, so no secure "
          "connection was made.");
      break;
    case CURLE_SSL_CACERT_BADFILE:
      if (caFile.isEmpty())
        text = QStringLiteral("The system's certificates could not be loaded to check %1.");
      else
        return QStringLiteral("The certificate file \"%1\" could not be loaded to check %2.")
            .arg(caFile, address);
      break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
      text = QStringLiteral("The secure connection to %1 could not be made.");
      break;
    case CURLE_READ_ERROR:
      text = QStringLiteral("A file to be sent to %1 could not be read.");
      break;
    case CURLE_WRITE_ERROR:
      text = QStringLiteral("The answer from %1 could not be stored.");
      break;
    case CURLE_OUT_OF_MEMORY:
      text = QStringLiteral("There was not enough memory for the request to %1.");
      break;
    case CURLE_LOGIN_DENIED:
    case CURLE_REMOTE_ACCESS_DENIED:
      text = QStringLiteral("%1 refused access.");
      break;
    default:
      return QStringLiteral("The request to %1 failed (error %2).").arg(address).arg(int(code));
  }
  return text.arg(address);
}

struct CurlSlist {
  curl_slist* list = nullptr;
  ~CurlSlist() { curl_slist_free_all(list); }
  void add(const QByteArray& line) { list = curl_slist_append(list, line.constData()); }
};

struct CurlMime {
  curl_mime* mime = nullptr;
  ~CurlMime() { curl_mime_free(mime); }
};

struct Progress {
  const std::atomic<bool>* cancel = nullptr;
  const THttpProgress* report = nullptr;
};

int onProgress(void* user, curl_off_t receiveTotal, curl_off_t received, curl_off_t sendTotal,
               curl_off_t sent) {
  const auto* p = static_cast<const Progress*>(user);
  if (p->cancel && p->cancel->load()) return 1;
  if (p->report && *p->report) (*p->report)(sent, sendTotal, received, receiveTotal);
  return 0;
}

// Runs the transfer through a multi handle that wakes every 100 ms, so the cancel flag is seen
// even while a connect or a silent server keeps every callback quiet.
// The multi handle is the client's own and outlives the request, so its connections are reused.
CURLcode performCancellable(CURL* curl, CURLM* multi, const std::atomic<bool>* cancel) {
  if (!multi) return CURLE_OUT_OF_MEMORY;
  CURLcode code = CURLE_OK;
  if (curl_multi_add_handle(multi, curl) != CURLM_OK) return CURLE_FAILED_INIT;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      code = CURLE_FAILED_INIT;
      break;
    }
    if (running == 0) {
      int left = 0;
      while (CURLMsg* m = curl_multi_info_read(multi, &left))
        if (m->msg == CURLMSG_DONE) code = m->data.result;
      break;
    }
    if (cancel && cancel->load()) {
      code = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    curl_multi_poll(multi, nullptr, 0, 100, nullptr);
  }
  curl_multi_remove_handle(multi, curl);
  return code;
}
}  // namespace

QByteArray THttpResponse::header(const QByteArray& name) const {
  for (const auto& h : headers)
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
  return {};
}

THttpPart THttpPart::field(const QByteArray& name, const QByteArray& value) {
  THttpPart p;
  p.name = name;
  p.value = value;
  return p;
}

THttpPart THttpPart::file(const QByteArray& name, const QString& path,
                          const QByteArray& contentType) {
  THttpPart p;
  p.name = name;
  p.filePath = path;
  p.fileName = QFile::encodeName(QFileInfo(path).fileName());
  p.contentType = contentType;
  return p;
}

struct THttpClient::Request {
  enum class Kind { Get, Post, Multipart } kind = Kind::Get;
  QString url;
  QByteArray body;
  QByteArray contentType;
  const std::vector<THttpPart>* parts = nullptr;
  TCheckedFile* file = nullptr;
};

THttpClient::THttpClient() {
  globalInit();
  curl_ = curl_easy_init();
  // The cookie engine is switched on once. The handle is never reset: curl_easy_reset drops
  // the cookie-file list without freeing it, and naming the file per request adds to it.
  if (curl_) curl_easy_setopt(static_cast<CURL*>(curl_), CURLOPT_COOKIEFILE, "");
  multi_ = curl_multi_init();
}

THttpClient::~THttpClient() {
  // The easy handle goes first: it may still hold a connection of the multi handle's cache.
  curl_easy_cleanup(static_cast<CURL*>(curl_));
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

QByteArray THttpClient::urlEncode(const QString& text) { return QUrl::toPercentEncoding(text); }

THttpResponse THttpClient::get(const QString& url) {
  Request r;
  r.url = url;
  return perform(r);
}

THttpResponse THttpClient::postForm(const QString& url, const THttpFields& fields) {
  QByteArray body;
  for (const auto& f : fields) {
    if (!body.isEmpty()) body += '&';
    body += urlEncode(f.first) + '=' + urlEncode(f.second);
  }
  return post(url, body, "application/x-www-form-urlencoded");
}

THttpResponse THttpClient::post(const QString& url, const QByteArray& body,
                                const QByteArray& contentType) {
  Request r;
  r.kind = Request::Kind::Post;
  r.url = url;
  r.body = body;
  r.contentType = contentType;
  return perform(r);
}

THttpResponse THttpClient::postMultipart(const QString& url, const std::vector<THttpPart>& parts) {
  for (const THttpPart& p : parts) {
    if (!p.filePath.isEmpty() && !QFileInfo(p.filePath).isFile()) {
      THttpResponse failed;
      failed.error = QStringLiteral("The file %1 could not be read.").arg(p.filePath);
      return failed;
    }
  }
  Request r;
  r.kind = Request::Kind::Multipart;
  r.url = url;
  r.parts = &parts;
  return perform(r);
}

THttpResponse THttpClient::download(const QString& url, const QString& path) {
  std::optional<TCheckedFile> file;
  try {
    file.emplace(path);
  } catch (const EFileWriteError& e) {
    THttpResponse failed;
    failed.error = QString::fromStdString(e.what());
    return failed;
  }
  Request r;
  r.url = url;
  r.file = &*file;
  THttpResponse response = perform(r);
  if (!response.ok) return response;  // the temporary goes with `file`
  try {
    file->Commit();
  } catch (const EFileWriteError& e) {
    response.ok = false;
    response.error = QString::fromStdString(e.what());
  }
  return response;
}

QStringList THttpClient::cookies() const {
  QStringList out;
  curl_slist* list = nullptr;
  if (curl_easy_getinfo(static_cast<CURL*>(curl_), CURLINFO_COOKIELIST, &list) == CURLE_OK) {
    for (curl_slist* i = list; i; i = i->next) out << QString::fromLatin1(i->data);
    curl_slist_free_all(list);
  }
  return out;
}

void THttpClient::clearCookies() {
  curl_easy_setopt(static_cast<CURL*>(curl_), CURLOPT_COOKIELIST, "ALL");
}

THttpResponse THttpClient::perform(const Request& request) {
  THttpResponse response;
  CURL* curl = static_cast<CURL*>(curl_);
  if (!curl) {
    response.error = QStringLiteral("The HTTP client could not be started.");
    return response;
  }
  // Every option a request depends on is set here; the kind's own ones below.
  const QByteArray url = request.url.toUtf8();
  Sink sink;
  sink.buffer = &response.body;
  sink.file = request.file;
  sink.limit = maxBody_;
  CurlSlist headerList;
  for (const auto& h : headers_) headerList.add(h.first + ": " + h.second);
  CurlMime mime;

  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 20L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs_);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs_);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  const QByteArray caFile = QFile::encodeName(caFile_);
  if (!caFile.isEmpty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent_.constData());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, writeHeader);
  HeaderState headerState;
  headerState.curl = curl;
  headerState.headers = &response.headers;
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &headerState);
  curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, beforeRequest);
  curl_easy_setopt(curl, CURLOPT_PREREQDATA, &headerState);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, stallTimeoutSec_ > 0 ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stallTimeoutSec_);
  Progress progress{cancel_, &progress_};
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &progress);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

  switch (request.kind) {
    case Request::Kind::Get:
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
      break;
    case Request::Kind::Post:
      curl_easy_setopt(curl, CURLOPT_POST, 1L);
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.constData());
      if (!request.contentType.isEmpty()) headerList.add("Content-Type: " + request.contentType);
      break;
    case Request::Kind::Multipart:
      mime.mime = curl_mime_init(curl);
      for (const THttpPart& p : *request.parts) {
        curl_mimepart* part = curl_mime_addpart(mime.mime);
        curl_mime_name(part, p.name.constData());
        if (!p.filePath.isEmpty())
          curl_mime_filedata(part, QFile::encodeName(p.filePath).constData());
        else
          curl_mime_data(part, p.value.constData(), size_t(p.value.size()));
        if (!p.fileName.isEmpty()) curl_mime_filename(part, p.fileName.constData());
        if (!p.contentType.isEmpty()) curl_mime_type(part, p.contentType.constData());
      }
      curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.mime);
      break;
  }
  // Keeps libcurl from waiting for "100 Continue" on larger posts.
  headerList.add("Expect:");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList.list);

  const auto started = std::chrono::steady_clock::now();
  CURLcode code = performCancellable(curl, static_cast<CURLM*>(multi_), cancel_);
  const bool outOfTime = timeoutMs_ > 0 && std::chrono::steady_clock::now() - started >=
                                               std::chrono::milliseconds(timeoutMs_);
  long version = CURL_HTTP_VERSION_NONE;
  curl_easy_getinfo(curl, CURLINFO_HTTP_VERSION, &version);
  // Over HTTP/1 libcurl takes an answer cut before the end of its headers as complete.
  if (code == CURLE_OK && !headerState.ended &&
      (version == CURL_HTTP_VERSION_1_0 || version == CURL_HTTP_VERSION_1_1))
    code = CURLE_PARTIAL_FILE;
  // Once the whole time is used up, that is why it failed, whatever state libcurl found the
  // answer in (headers arriving a byte at a time, say).
  if (code != CURLE_OK && code != CURLE_ABORTED_BY_CALLBACK && outOfTime)
    code = CURLE_OPERATION_TIMEDOUT;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  char* effective = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
    response.effectiveUrl = QString::fromUtf8(effective);
  // The handle must not keep pointers into this call's buffers.
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(curl, CURLOPT_MIMEPOST, nullptr);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(-1));
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, nullptr);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, nullptr);
  curl_easy_setopt(curl, CURLOPT_PREREQDATA, nullptr);

  // The address that failed: after a redirect, the one refused or not reached, not the first.
  const QString shown = shownAddress(
      response.effectiveUrl.isEmpty() || code == CURLE_TOO_MANY_REDIRECTS ? request.url
                                                                          : response.effectiveUrl);
  if (!headerState.refusedRedirect.isEmpty()) {
    response.refusedRedirect = headerState.refusedRedirect;
    response.error = QStringLiteral(
                         "The request was not sent on to %1: that address is not encrypted, and "
                         "the secure address %2 sent it there.")
                         .arg(shownAddress(headerState.refusedRedirect), shown);
  } else if (code == CURLE_ABORTED_BY_CALLBACK && cancel_ && cancel_->load()) {
    response.cancelled = true;
    response.error = QStringLiteral("The transfer with %1 was cancelled.").arg(shown);
  } else if (sink.tooLarge) {
    response.error = QStringLiteral("The answer from %1 is too large.").arg(shown);
  } else if (sink.writeFailed) {
    response.error = QStringLiteral("The download from %1 could not be written.").arg(shown);
  } else if (code != CURLE_OK) {
    response.connectionFailed = code == CURLE_COULDNT_CONNECT || code == CURLE_SEND_ERROR ||
                                code == CURLE_RECV_ERROR || code == CURLE_GOT_NOTHING ||
                                code == CURLE_PARTIAL_FILE;
    response.notConnected = code == CURLE_COULDNT_CONNECT;
    response.error = failureText(code, shown, caFile_);
  } else if (response.status >= 400) {
    response.error =
        QStringLiteral("The server answered %1 for %2.").arg(response.status).arg(shown);
  } else {
    response.ok = true;
  }
  return response;
}
