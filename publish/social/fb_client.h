// The social-network client: logs in through the service's web forms, reads albums and pictures
// out of its pages and uploads pictures, logging in afresh once after a broken connection.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <stdexcept>

#include "platform/http.h"

// A request the client passes on to its caller, or a missing file; the text is fit for a box.
class EFbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The service's addresses: plain-HTTP web pages, the HTTPS login form and the upload host,
// each a scheme and host (and port) without a final slash.
struct TfbHosts {
  QString web;
  QString login;
  QString upload;
};

// The addresses of a service host name: the upload host has "upload." after the first label.
TfbHosts FbHostsFor(const QString& hostName);

// An ordered name=value form: a name is added when it first gets a non-empty value, a later
// value replaces it in place and an empty value takes it out. Values are percent-encoded unless
// they are given already encoded.
class TfbForm {
 public:
  void set(const QString& name, const QString& value);
  void setEncoded(const QString& name, const QByteArray& encodedValue);
  QByteArray body() const;
  QList<QPair<QString, QByteArray>> fields() const { return fields_; }

 private:
  void put(const QString& name, const QByteArray& encoded, bool empty);
  QList<QPair<QString, QByteArray>> fields_;  // name (sent as it stands), encoded value
};

// The login form's fixed character-set probe, already percent-encoded.
extern const QByteArray kFbCharsetTest;

// Matching as the service's pages need it: case-insensitive, "." across lines, lazy.
namespace fbmatch {
struct Match {
  bool ok = false;
  QString whole;
  QString group1;
};
Match First(const QString& pattern, const QString& text);
QList<Match> All(const QString& pattern, const QString& text);
// The page without its CR LF pairs.
QString Flatten(const QString& page);
}  // namespace fbmatch

struct TfbAlbum {
  QString Name;
  QString ObjectId;
  QString AlbumId;
};

struct TfbPicture {
  QString PictureId;
  QString Url;
};

class TfbClient;

class TFbPictures {
 public:
  explicit TFbPictures(TfbClient& client) : Client(client) {}

  TfbClient& Client;
  QList<TfbAlbum> Albums;
  bool AlbumsLoaded = false;
  QList<TfbPicture> Pictures;
  QString LoadedAlbumId;

  void LoadAlbums();
  int GetAlbumCount();
  // An index outside the list leaves `album` as it was.
  void GetAlbum(int index, TfbAlbum& album);
  QString GetAlbumId(const QString& objectId) const;
  void LoadPictures(const QString& objectId);
  int GetPictureCount(const QString& objectId);
  // Raises EFbError "Index out of bounds" past the list.
  TfbPicture GetPicture(const QString& objectId, int index);
  bool IsProfileAlbum(const QString& objectId) const;
  // True when the service confirmed the upload; raises EFbError "File not found".
  bool UploadPicture(const QString& fileName, const QString& objectId, bool reload);

  // Forgets every list, as after a new session.
  void Reset();

 private:
  void ReadUploadTokens(QString& fbDtsg, QString& postFormId);
};

class TfbClient {
 public:
  explicit TfbClient(TfbHosts hosts, QString caFile = {});
  TfbClient(const TfbClient&) = delete;
  TfbClient& operator=(const TfbClient&) = delete;

  TFbPictures Pictures{*this};
  bool LoggedIn = false;
  std::unique_ptr<THttpClient> HTTP;
  QString UserId;
  QString Email;
  QString Password;
  // Why the last login failed when its form could not be posted (a refused redirect, say);
  // empty otherwise.
  QString LoginError;

  // 0 logged in, 1 failed, 2 already logged in; never raises.
  int Login(const QString& email, const QString& password);
  void Logout();
  // The page at `address` (a path on the web host or a whole address); after a broken
  // connection the session is rebuilt and the request sent once more. Raises EFbError.
  QString Get(const QString& address);
  QString Post(const QString& address, const TfbForm& form);
  void ResetSession();
  // While set (by a caller running the client on a worker thread), every request stops once the
  // flag turns true and reports its bytes; they hold across a rebuilt session.
  void SetCancelFlag(const std::atomic<bool>* flag);
  void SetProgress(THttpProgress progress);
  // The longest a request may take (60 s unless set); it holds across a rebuilt session.
  void SetTimeoutMs(long ms);
  // Cookies travel through the HTTP client's own cookie engine, which sends each one only to the
  // host, path and scheme it belongs to; nothing needs adding by hand.
  void AddCookieHeaders() {}

  const TfbHosts& Hosts() const { return hosts_; }
  QString WebUrl(const QString& path) const;
  QString UploadUrl(const QString& path) const;

 private:
  void MakeHttp();
  QString Send(const QString& url, const TfbForm* form);
  TfbHosts hosts_;
  QString caFile_;
  const std::atomic<bool>* cancel_ = nullptr;
  THttpProgress progress_;
  long timeoutMs_ = 60000;
};
