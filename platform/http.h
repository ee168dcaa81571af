// A blocking HTTP client over libcurl: one cookie jar per client, at most 20 redirects and none
// from https to plain http, connect, stall and total time-outs, TLS peer verification on, a cancel
// flag and progress reports for callers on a worker thread. A status of 400 or more is a failure.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

struct THttpResponse {
  bool ok = false;  // the transfer finished and the status is below 400
  long status = 0;  // 0 when no answer came
  QByteArray body;
  QString error;  // why it failed, fit for a message box
  QString effectiveUrl;
  // No complete answer came: refused, reset or cut off mid-answer (not a time-out).
  bool connectionFailed = false;
  // The connection was never made, so nothing of the request was sent.
  bool notConnected = false;
  // Stopped through the cancel flag.
  bool cancelled = false;
  // A secure address sent the request on to this address without encryption, and it was not
  // followed. Redirects from https to plain http are never followed, also further down a chain.
  QString refusedRedirect;
  QList<QPair<QByteArray, QByteArray>> headers;  // of the last answer, names as sent

  // The first header of that name (case-insensitive), or empty.
  QByteArray header(const QByteArray& name) const;
};

// One part of a multipart form: a plain field, or a file sent under its own name.
struct THttpPart {
  QByteArray name;
  QByteArray value;     // the field's text, or the file's content when `filePath` is empty
  QString filePath;     // a file read from disk
  QByteArray fileName;  // the name the server sees; a file part needs one
  QByteArray contentType;

  static THttpPart field(const QByteArray& name, const QByteArray& value);
  static THttpPart file(const QByteArray& name, const QString& path,
                        const QByteArray& contentType = {});
};

using THttpFields = QList<QPair<QString, QString>>;
// Bytes sent and to send, received and to receive (0 while unknown); called on the thread that
// runs the request.
using THttpProgress =
    std::function<void(qint64 sent, qint64 sendTotal, qint64 received, qint64 receiveTotal)>;
using THttpHeaders = QList<QPair<QByteArray, QByteArray>>;

class THttpClient {
 public:
  THttpClient();
  ~THttpClient();
  THttpClient(const THttpClient&) = delete;
  THttpClient& operator=(const THttpClient&) = delete;

  void setConnectTimeoutMs(long ms) { connectTimeoutMs_ = ms; }
  void setTimeoutMs(long ms) { timeoutMs_ = ms; }
  // A transfer that moves no byte for this long fails (0: only the total time-out holds).
  void setStallTimeoutSec(long seconds) { stallTimeoutSec_ = seconds; }
  // A request stops within a tenth of a second once the flag turns true, and fails as cancelled.
  // The flag must outlive the client's requests.
  void setCancelFlag(const std::atomic<bool>* flag) { cancel_ = flag; }
  void setProgress(THttpProgress progress) { progress_ = std::move(progress); }
  void setUserAgent(const QByteArray& agent) { userAgent_ = agent; }
  // Answers longer than this are refused (16 MiB unless set).
  void setMaxBodySize(qint64 bytes) { maxBody_ = bytes; }
  // Certificates to trust instead of the system's (a test's own authority).
  void setCaFile(const QString& path) { caFile_ = path; }
  // Sent with every request of this client.
  void setHeaders(const THttpHeaders& headers) { headers_ = headers; }

  THttpResponse get(const QString& url);
  // application/x-www-form-urlencoded
  THttpResponse postForm(const QString& url, const THttpFields& fields);
  THttpResponse post(const QString& url, const QByteArray& body, const QByteArray& contentType);
  THttpResponse postMultipart(const QString& url, const std::vector<THttpPart>& parts);
  // Writes the answer to `path` through a temporary file; the target is replaced only on success.
  THttpResponse download(const QString& url, const QString& path);

  // Cookies of this client in Netscape form (one line each), and clearing them.
  QStringList cookies() const;
  void clearCookies();

  // Percent-encodes a form field.
  static QByteArray urlEncode(const QString& text);

 private:
  struct Request;
  THttpResponse perform(const Request& request);

  void* curl_ = nullptr;   // CURL*, kept so its cookies live as long as the client
  void* multi_ = nullptr;  // CURLM* that runs each request and keeps its connections
  long connectTimeoutMs_ = 15000;
  long timeoutMs_ = 60000;
  long stallTimeoutSec_ = 0;
  const std::atomic<bool>* cancel_ = nullptr;
  THttpProgress progress_;
  qint64 maxBody_ = qint64(16) << 20;
  QByteArray userAgent_ = "Quorvex/9.02";
  QString caFile_;
  THttpHeaders headers_;
};
