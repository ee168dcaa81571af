// A blocking HTTP client over libcurl: one cookie jar per client, at most 20 redirects,
// connect and total time-outs, TLS peer verification on. A status of 400 or more is a failure.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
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
using THttpHeaders = QList<QPair<QByteArray, QByteArray>>;

class THttpClient {
 public:
  THttpClient();
  ~THttpClient();
  THttpClient(const THttpClient&) = delete;
  THttpClient& operator=(const THttpClient&) = delete;

  void setConnectTimeoutMs(long ms) { connectTimeoutMs_ = ms; }
  void setTimeoutMs(long ms) { timeoutMs_ = ms; }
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

  void* curl_ = nullptr;  // CURL*, kept so its cookies live as long as the client
  long connectTimeoutMs_ = 15000;
  long timeoutMs_ = 60000;
  qint64 maxBody_ = qint64(16) << 20;
  QByteArray userAgent_ = "Quorvex/9.02";
  QString caFile_;
  THttpHeaders headers_;
};
