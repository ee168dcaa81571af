// TFtpClient: a blocking FTP client over libcurl for publishing one file at a time: log-in,
// folder changes one CWD at a time, storing under a bare name, passive or active mode, and TLS
// whenever the server offers it, with the certificate checked. The password reaches libcurl only
// through its password option: never an address, a status text, an error text or a log.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

struct FTPRec;

class EFtpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TFtpStatus {
  ftpConnecting,
  ftpConnected,
  ftpStatusText,
  ftpDisconnecting,
  ftpDisconnected
};

class TFtpClient {
 public:
  TFtpClient();
  ~TFtpClient();
  TFtpClient(const TFtpClient&) = delete;
  TFtpClient& operator=(const TFtpClient&) = delete;

  QString Host;
  QString Username;  // empty: anonymous
  QString Password;
  int Port = 21;
  bool Passive = false;
  // Certificates a TLS server is checked against besides the system's store (tests).
  QString CaFile;
  long ConnectTimeoutMs = 15000;
  long ResponseTimeoutMs = 60000;
  // Each step of a transfer, as it happens; never carries the password.
  std::function<void(TFtpStatus status, const QString& text)> OnStatus;

  // Connects and logs in, unless connected. Raises EFtpError.
  void Connect();
  bool Connected() const { return curl_ != nullptr; }
  // A change into `folder` relative to the current one ("/" is the server's root; an empty name
  // changes nothing). The server answers it with the next Put, which fails when it refuses.
  void ChangeDir(const QString& folder);
  // Stores `localFile` as `remoteName` in the current folder, replacing a file of that name.
  // Raises EFtpError; after any failure the connection is dropped, so the next Connect logs in
  // afresh.
  void Put(const QString& localFile, const QString& remoteName);
  // Logs out; nothing when not connected.
  void Disconnect();

  // Whether the last connection ran over TLS.
  bool UsedTls() const { return usedTls_; }

  // The state of one request, read by libcurl's callbacks.
  struct Session;

 private:
  // One request: a log-in only when `localFile` is empty, else the pending folder changes and the
  // store. With `tlsRefused`, a server that refuses TLS sets it instead of raising.
  void Perform(const QString& remoteName, const QString& localFile, bool* tlsRefused = nullptr);
  void Drop();
  void Status(TFtpStatus status, const QString& text);
  QString Address() const;

  void* curl_ = nullptr;  // CURL*, kept so its connection lives between requests
  QStringList pendingDirs_;
  QByteArray localAddress_;  // of the control connection
  bool usedTls_ = false;
  long sslMode_ = 0;  // curl_usessl
};

// The CWD steps for a site's "Directory": backslashes and slashes separate names when one stands
// before the last character; a leading "/" is the root; an empty text or empty names change
// nothing. "a/b" -> a, b; "/a/b" -> /, a, b; "a/b/" -> a, b/; "a\" -> a\.
QStringList FtpDirectorySteps(const QString& directory);

// A site's port text as a number: 21 when it is no port number.
int FtpPortFromText(const QString& text);

// The upload of one file to a site: the site's settings on the client, connect unless connected,
// the folder steps, the file stored under its own name, disconnect. Raises EFtpError.
void FtpUploadFile(TFtpClient& client, const FTPRec& site, const QString& localFile);
