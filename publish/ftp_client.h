// TFtpClient: a blocking FTP client for publishing one file at a time: log-in, folder changes
// one CWD at a time, storing under a temporary name renamed into place, passive or active mode,
// and TLS (log-in and data) whenever the server offers it, with the certificate checked. The
// password goes only into the PASS command: never a status text, an error text or a log.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

struct FTPRec;

class EFtpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The server's certificate could not be verified; `Reason` says why ("self-signed certificate").
class EFtpCertificateError : public EFtpError {
 public:
  EFtpCertificateError(const std::string& message, QString reason)
      : EFtpError(message), Reason(std::move(reason)) {}
  QString Reason;
};

// Cancel() stopped the upload.
class EFtpCancelled : public EFtpError {
 public:
  EFtpCancelled() : EFtpError("The upload was cancelled.") {}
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
  // False: plain FTP even when the server offers TLS (the user's choice for a site whose
  // certificate cannot be verified).
  bool UseTls = true;
  // Certificates a TLS server is checked against besides the system's store (tests).
  QString CaFile;
  long ConnectTimeoutMs = 15000;
  long ResponseTimeoutMs = 60000;
  // Each step of a transfer, as it happens; never carries the password. Called on the thread
  // that runs the client.
  std::function<void(TFtpStatus status, const QString& text)> OnStatus;
  // Bytes of the file sent so far, of `total`.
  std::function<void(qint64 sent, qint64 total)> OnProgress;

  // Connects and logs in, unless connected. Raises EFtpError.
  void Connect();
  bool Connected() const;
  // A change into `folder` relative to the current one ("/" is the server's root; an empty name
  // changes nothing). Only the replies 200 and 250 count as done.
  void ChangeDir(const QString& folder);
  // Stores `localFile` as `remoteName` in the current folder, replacing a file of that name:
  // sent under a temporary name, renamed into place once complete, removed when anything fails.
  // Raises EFtpError; after any failure the connection is dropped, so the next Connect logs in
  // afresh.
  void Put(const QString& localFile, const QString& remoteName);
  // Logs out; nothing when not connected.
  void Disconnect();

  // From any thread: the running step stops within a fraction of a second with EFtpCancelled.
  void Cancel() { cancelled_ = true; }
  // Lets the next upload run after a Cancel.
  void ResetCancel() { cancelled_ = false; }
  bool Cancelled() const { return cancelled_; }

  // Whether the last connection ran over TLS, and whether its file went encrypted.
  bool UsedTls() const { return usedTls_; }
  bool DataProtected() const { return dataProtected_; }

  struct Session;

 private:
  void Drop();
  void Status(TFtpStatus status, const QString& text);
  void LogIn();
  void RemoveQuietly(const QString& name);

  std::unique_ptr<Session> session_;
  QStringList walked_;  // the folder changes since the log-in, to come back for a clean-up
  std::atomic<bool> cancelled_{false};
  bool usedTls_ = false;
  bool dataProtected_ = false;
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
