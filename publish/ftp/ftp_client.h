// TFtpClient: a blocking FTP client for publishing one file at a time: log-in, folder changes
// one CWD at a time, storing under a temporary name renamed into place (or straight under its
// name on servers that refuse renames), passive or active mode, and TLS on both connections
// with the certificate checked; nothing goes unencrypted unless the caller allows it. The
// password goes only into the PASS command: never a status text, an error text or a log.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

class QFile;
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

// The server does not encrypt what would be sent next: the log-in and the file (`PasswordToo`)
// or only the file. Nothing more was sent on that connection; the caller may allow it for one
// upload (UseTls false, or AllowUnencryptedData).
class EFtpNotEncrypted : public EFtpError {
 public:
  EFtpNotEncrypted(const std::string& message, bool passwordToo)
      : EFtpError(message), PasswordToo(passwordToo) {}
  bool PasswordToo;
};

// Cancel() stopped the upload; where the server's files changed on the way, the message says
// what it now holds.
class EFtpCancelled : public EFtpError {
 public:
  EFtpCancelled() : EFtpError("The upload was cancelled.") {}
  explicit EFtpCancelled(const std::string& message) : EFtpError(message) {}
};

enum class TFtpStatus {
  ftpConnecting,
  ftpConnected,
  ftpStatusText,
  // What went unencrypted, or that the file took another way than the temporary name: a text
  // worth keeping in sight after the upload.
  ftpNotice,
  ftpDisconnecting,
  ftpDisconnected
};

class TFtpClient {
 public:
  TFtpClient();
  // Waits for the clean-ups it started, each bounded by its own time-outs or by GiveUpBy.
  ~TFtpClient();
  TFtpClient(const TFtpClient&) = delete;
  TFtpClient& operator=(const TFtpClient&) = delete;

  QString Host;
  QString Username;  // empty: anonymous
  QString Password;
  int Port = 21;  // 21 is used when it is no port number
  bool Passive = false;
  // False: plain FTP, the password and the file unencrypted (the user's choice for one upload
  // to a site without TLS or whose certificate cannot be verified). True: a server that does
  // not take AUTH TLS stops the upload with EFtpNotEncrypted before the user name goes out.
  bool UseTls = true;
  // True: a server that encrypts the log-in but not the data connection gets the file
  // unencrypted (the user's choice for one upload); false stops such an upload with
  // EFtpNotEncrypted before a data connection opens.
  bool AllowUnencryptedData = false;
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
  // sent under a temporary name and renamed into place once the server holds all of it (by its
  // SIZE, where offered, also under the name after the rename). A server that refuses a rename
  // onto an existing name gets the old file deleted first, and from then on the sent file is
  // never thrown away: a failed rename is tried once more on a new connection, and if that
  // fails too the file stays under its temporary name, which the error names. One that refuses
  // renames gets the file straight under its name, checked the same way; what arrived of a cut
  // one is deleted, and the whole copy under the temporary name stays until the file is in
  // place. A temporary file that did not arrive whole is deleted. A reply of no kind FTP knows
  // (no code, or a first digit outside 1 to 5) stops the upload where it stands: nothing more is
  // deleted or renamed, and the error says what the server holds under both names, by SIZE.
  // Raises EFtpError (after a Cancel, EFtpCancelled saying what the server holds where that
  // changed); after any failure the connection is dropped, so the next Connect logs in afresh.
  void Put(const QString& localFile, const QString& remoteName);
  // Logs out; nothing when not connected.
  void Disconnect();

  // From any thread: the running step stops within a fraction of a second with EFtpCancelled.
  // A rename that may put the sent file in place (sent, or once the old file may be gone) runs
  // to its reply or a short time-out first. What a cancelled upload leaves to delete is deleted
  // in the background through a log-in of its own.
  void Cancel() { cancelled_ = true; }
  // Lets the next upload run after a Cancel.
  void ResetCancel() { cancelled_ = false; }
  bool Cancelled() const { return cancelled_; }
  // From any thread: every wait of this client, and of the clean-ups it started or starts, ends
  // by `time` at the latest (the program's exit bounds what it lets end in the background).
  void GiveUpBy(std::chrono::steady_clock::time_point time);

  // Whether the last connection ran over TLS, and whether its file went encrypted.
  bool UsedTls() const { return usedTls_; }
  bool DataProtected() const { return dataProtected_; }

  struct Session;

 private:
  struct Cleanup;
  struct Placing;
  struct Stored;
  void Drop();
  void Status(TFtpStatus status, const QString& text);
  // Connects and logs in with these time-outs; `again` for a further log-in of the same upload,
  // whose notices the first one gave.
  void Open(long connectMs, long replyMs, bool again = false);
  void LogIn(long connectMs, bool again);
  // One STOR of the whole file under `storeName`, counted as sent only when every byte got
  // there; `remoteName` is the name messages give. `how` tells how far it got.
  void Store(QFile& file, const QString& localFile, const QString& storeName,
             const QString& remoteName, Stored& how);
  // The stored temporary file takes the place of its real name, the way the server allows.
  void PlaceFile(Placing& p);
  bool MakeWay(Placing& p);
  bool RenameAfresh(Placing& p, bool maybeDeleted, QString* why);
  void CheckPlaced(const Placing& p, long replyMs, bool honourCancel);
  void SendStraight(Placing& p);
  // After a reply of no kind FTP knows: ends the upload with it and what the site now holds
  // under the file's name and (once its STOR went out) the temporary one, asked by SIZE.
  [[noreturn]] void StopAtUnknownReply(const EFtpError& reply, const Placing& p, bool temporarySent,
                                       const QStringList& walked);
  // Deletes `name`: on the connection while it is in step, else through a log-in of its own,
  // waited for unless the upload was cancelled.
  enum class TRemoved { Deleted, NotDeleted, InBackground, Unsure };
  TRemoved Remove(const QString& name);
  // "was deleted", "is being deleted", "could not be deleted", "may not have been deleted".
  static QString RemovedText(TRemoved removed);
  // Starts deleting `name` through a log-in of its own, bounded, on a thread of its own.
  std::shared_ptr<Cleanup> DeleteInBackground(const QString& name);

  std::unique_ptr<Session> session_;
  QStringList walked_;  // the folder changes since the log-in, to come back for a clean-up
  std::atomic<bool> cancelled_{false};
  bool usedTls_ = false;
  bool dataProtected_ = false;
  // Every wait ends by then at the latest (a clean-up's whole budget, or the program's exit).
  std::atomic<std::chrono::steady_clock::time_point> giveUpBy_{
      std::chrono::steady_clock::time_point::max()};
  // The clean-ups, shared with GiveUpBy's thread.
  std::mutex cleanupsMutex_;
  std::vector<std::shared_ptr<Cleanup>> cleanups_;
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
