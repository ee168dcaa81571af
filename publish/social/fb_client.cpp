// The social-network client and its album and picture lists.
#include "publish/social/fb_client.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

// Works the service through its web pages: fetches HTML, picks tokens, ids and links out of it
// with lazy patterns, and posts forms back. TfbClient owns the HTTP client and the session;
// TFbPictures keeps the album and picture lists and asks its client for pages. Get and Post go
// through Send, which rebuilds the session after a broken connection and thereby empties those
// lists. The album list must be loaded before pictures are read or uploaded, because album ids are
// looked up in it.
const QByteArray kFbCharsetTest =
    "%E2%82%AC%2C%C2%B4%2C%E2%82%AC%2C%C2%B4%2C%E6%B0%B4%2C%D0%94%2C%D0%84";

// Splits after the first dot: in "a.b.c" it is at 1, so the upload host becomes "a.upload.b.c". A
// name without a dot gets the prefix in front, as in "upload.localhost".
TfbHosts FbHostsFor(const QString& hostName) {
  const qsizetype dot = hostName.indexOf('.');
  const QString upload =
      dot < 0 ? QStringLiteral("upload.") + hostName
              : hostName.left(dot + 1) + QStringLiteral("upload.") + hostName.mid(dot + 1);
  return {QStringLiteral("http://") + hostName, QStringLiteral("https://") + hostName,
          QStringLiteral("http://") + upload};
}

// Both setters end here, which keeps each name in the list at most once, so the search may stop at
// the first hit. A name that is emptied and later filled again moves to the end.
void TfbForm::put(const QString& name, const QByteArray& encoded, bool empty) {
  for (qsizetype i = 0; i < fields_.size(); ++i) {
    if (fields_[i].first != name) continue;
    if (empty)
      fields_.removeAt(i);
    else
      fields_[i].second = encoded;
    return;
  }
  if (!empty) fields_.append({name, encoded});
}

void TfbForm::set(const QString& name, const QString& value) {
  put(name, QUrl::toPercentEncoding(value), value.isEmpty());
}

void TfbForm::setEncoded(const QString& name, const QByteArray& encodedValue) {
  put(name, encodedValue, encodedValue.isEmpty());
}

// Setting a to "x y" and b to "1" gives "a=x%20y&b=1". Values go out as stored; encoding them here
// would turn "%20" into "%2520".
QByteArray TfbForm::body() const {
  QByteArray out;
  for (const auto& [name, value] : fields_) {
    if (!out.isEmpty()) out += '&';
    out += name.toUtf8() + '=' + value;
  }
  return out;
}

namespace fbmatch {
namespace {
// InvertedGreediness makes the plain {1,} in the patterns stop at the earliest possible end.
// Adding ? to a quantifier would turn it greedy, and one match could then run on to the last
// closing tag of the page.
QRegularExpression Compile(const QString& pattern) {
  return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption |
                                         QRegularExpression::DotMatchesEverythingOption |
                                         QRegularExpression::InvertedGreedinessOption);
}
// Without a match both strings stay empty, so callers can read group1 straight away and take an
// empty text as not found.
Match From(const QRegularExpressionMatch& m) {
  Match out;
  out.ok = m.hasMatch();
  if (out.ok) {
    out.whole = m.captured(0);
    out.group1 = m.captured(1);
  }
  return out;
}
}  // namespace

Match First(const QString& pattern, const QString& text) {
  return From(Compile(pattern).match(text));
}

QList<Match> All(const QString& pattern, const QString& text) {
  QList<Match> out;
  auto it = Compile(pattern).globalMatch(text);
  while (it.hasNext()) out.append(From(it.next()));
  return out;
}

QString Flatten(const QString& page) {
  QString out = page;
  out.remove(QStringLiteral("\r\n"));
  return out;
}
}  // namespace fbmatch

namespace {
// The value attribute inside the tag that `pattern` finds, empty when either fails.
QString TokenValue(const QString& page, const QString& pattern) {
  // Group 1 is the rest of the tag after the name, so the value attribute is found only when it
  // follows the name.
  const fbmatch::Match tag = fbmatch::First(pattern, page);
  if (!tag.ok) return {};
  return fbmatch::First(QStringLiteral("value=\"(.{1,})\""), tag.group1).group1;
}

QByteArray MimeTypeOf(const QString& path) {
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext == "png") return "image/png";
  if (ext == "gif") return "image/gif";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "bmp") return "image/bmp";
  return "application/octet-stream";
}
}  // namespace

// --- TfbClient ---

TfbClient::TfbClient(TfbHosts hosts, QString caFile)
    : hosts_(std::move(hosts)), caFile_(std::move(caFile)) {
  MakeHttp();
}

// Replaces the HTTP client, and its cookies go with it. Every setting has to be kept in a member
// and handed on here; one given only to the old client would be lost at the next rebuild.
void TfbClient::MakeHttp() {
  HTTP = std::make_unique<THttpClient>();
  HTTP->setTimeoutMs(timeoutMs_);
  if (!caFile_.isEmpty()) HTTP->setCaFile(caFile_);
  HTTP->setCancelFlag(cancel_);
  HTTP->setProgress(progress_);
}

void TfbClient::SetCancelFlag(const std::atomic<bool>* flag) {
  cancel_ = flag;
  HTTP->setCancelFlag(flag);
}

void TfbClient::SetTimeoutMs(long ms) {
  timeoutMs_ = ms;
  HTTP->setTimeoutMs(ms);
}

void TfbClient::SetProgress(THttpProgress progress) {
  progress_ = std::move(progress);
  HTTP->setProgress(progress_);
}

QString TfbClient::WebUrl(const QString& path) const {
  return path.startsWith(QStringLiteral("http://")) || path.startsWith(QStringLiteral("https://"))
             ? path
             : hosts_.web + path;
}

QString TfbClient::UploadUrl(const QString& path) const { return hosts_.upload + path; }

// A null form means GET. The lambda looks HTTP up at each call because ResetSession replaces that
// object between the two attempts.
QString TfbClient::Send(const QString& url, const TfbForm* form) {
  auto once = [&] {
    return form ? HTTP->post(url, form->body(), "application/x-www-form-urlencoded")
                : HTTP->get(url);
  };
  AddCookieHeaders();
  THttpResponse r = once();
  // One repeat at most, and only for a broken connection; other errors and a cancelled request go
  // straight to the throw. After a repeat the caller's picture lists have been emptied.
  if (!r.ok && r.connectionFailed && !r.cancelled) {
    ResetSession();
    r = once();
  }
  if (!r.ok) throw EFbError(r.error.toStdString());
  return QString::fromUtf8(r.body);
}

QString TfbClient::Get(const QString& address) { return Send(WebUrl(address), nullptr); }

QString TfbClient::Post(const QString& address, const TfbForm& form) {
  return Send(WebUrl(address), &form);
}

// Uses HTTP directly instead of Get and Post, since those can call ResetSession, which calls back
// here.
int TfbClient::Login(const QString& email, const QString& password) {
  int result = 1;
  LoginError.clear();
  // Three outcomes: no value when the request failed, an empty string when the page shows no sign
  // of a session, the page itself when logged in.
  auto loggedInPage = [&](bool orButton) {
    const THttpResponse r = HTTP->get(hosts_.web + QStringLiteral("/home.php"));
    if (!r.ok) return std::optional<QString>();
    const QString page = QString::fromUtf8(r.body);
    const bool in =
        page.contains(QStringLiteral("log out"), Qt::CaseInsensitive) ||
        (orButton && page.contains(QStringLiteral("logoutButton"), Qt::CaseInsensitive));
    return in ? std::optional<QString>(page) : std::optional<QString>(QString());
  };
  const std::optional<QString> before = loggedInPage(true);
  if (!before) return result;
  if (!before->isEmpty()) return 2;

  TfbForm form;
  form.setEncoded(QStringLiteral("charset_test"), kFbCharsetTest);
  form.set(QStringLiteral("lsd"), QStringLiteral("raxTQ"));
  form.set(QStringLiteral("locale"), QStringLiteral("en_US"));
  form.set(QStringLiteral("email"), email);
  form.set(QStringLiteral("pass"), password);
  form.set(QStringLiteral("persistent"), QStringLiteral("1"));
  form.set(QStringLiteral("default_persistent"), QStringLiteral("1"));
  const QString refsrc =
      QString::fromLatin1(QUrl::toPercentEncoding(hosts_.web + QStringLiteral("/")));
  const QString loginUrl = hosts_.login + QStringLiteral("/login.php?m=m&amp;refsrc=") + refsrc +
                           QStringLiteral("&amp;refid=8");
  AddCookieHeaders();
  const THttpResponse posted =
      HTTP->post(loginUrl, form.body(), "application/x-www-form-urlencoded");
  if (!posted.ok) {
    LoginError = posted.error;
    const QByteArray location = posted.header("Location");
    // A refused redirect to plain http is not taken by hand either.
    if (!location.isEmpty() && posted.refusedRedirect.isEmpty()) {
      AddCookieHeaders();
      // Resolved against the address that answered, so a relative Location such as "/home.php"
      // stays on that host. The result of this request is not looked at; the home page fetched
      // below decides.
      const QUrl base(posted.effectiveUrl.isEmpty() ? loginUrl : posted.effectiveUrl);
      HTTP->get(base.resolved(QUrl(QString::fromUtf8(location))).toString());
    }
  }

  const std::optional<QString> after = loggedInPage(false);
  if (!after || after->isEmpty()) {
    LoggedIn = false;
    return result;
  }
  const QString& page = *after;
  UserId.clear();
  Email = email;
  Password = password;

  // The id comes from the first navigation item that mentions Profile: a link ending in ?id=42"
  // yields "=42", and removing the equals sign leaves 42.
  if (const fbmatch::Match nav = fbmatch::First(QStringLiteral("pageNav(.{1,})</ul"), page);
      nav.ok) {
    for (const fbmatch::Match& item :
         fbmatch::All(QStringLiteral("<li>(.{1,})</li>"), nav.group1)) {
      if (!item.group1.contains(QStringLiteral("Profile"), Qt::CaseInsensitive)) continue;
      const fbmatch::Match href =
          fbmatch::First(QStringLiteral("href(.{1,})accesskey"), item.whole);
      if (href.ok) {
        const fbmatch::Match id = fbmatch::First(QStringLiteral("id(.{1,})\""), href.whole);
        if (id.ok) UserId = QString(id.group1).remove('=');
      }
      break;
    }
  }
  // Falls back to the page's env script: in "user":"42", the match runs up to the comma, the colon
  // is removed here and the quotes further down. If this finds nothing either, the login still
  // counts and UserId stays empty.
  if (UserId.isEmpty()) {
    if (const fbmatch::Match env = fbmatch::First(QStringLiteral("env(.{1,})/script"), page);
        env.ok) {
      const fbmatch::Match user = fbmatch::First(QStringLiteral("user(.{1,}),"), env.group1);
      if (user.ok) UserId = QString(user.group1).remove(':');
    }
  }
  result = 0;
  LoggedIn = true;
  LoginError.clear();
  UserId.remove('\'').remove('"');
  return result;
}

void TfbClient::Logout() {
  if (!LoggedIn) return;
  LoggedIn = false;
  Pictures.Albums.clear();
  Pictures.AlbumsLoaded = false;
  const QString page = fbmatch::Flatten(Get(hosts_.web + QStringLiteral("/")));
  const QString fbDtsg = TokenValue(page, QStringLiteral("fb_dtsg(.{1,})>"));
  const QString postFormId = TokenValue(page, QStringLiteral("post_form_id(.{1,})>"));
  // From a link to "/logout.php?h=ab&ref=mb" this takes "ab". A token that was not found is empty,
  // and set() then leaves its field out.
  QString h;
  if (const fbmatch::Match link =
          fbmatch::First(QStringLiteral("href=\"/logout.php(.{1,})\""), page);
      link.ok)
    h = fbmatch::First(QStringLiteral("h=(.{1,})&"), link.group1).group1;
  TfbForm form;
  form.set(QStringLiteral("post_form_id"), postFormId);
  form.set(QStringLiteral("fb_dtsg"), fbDtsg);
  form.set(QStringLiteral("ref"), QStringLiteral("mb"));
  form.set(QStringLiteral("h"), h);
  AddCookieHeaders();
  Post(QStringLiteral("/logout.php"), form);
}

void TfbClient::ResetSession() {
  MakeHttp();
  // The lists are emptied in place: a method of Pictures may be the caller.
  Pictures.Reset();
  // Login returns without touching this flag when its first page request fails, so it must already
  // be false.
  LoggedIn = false;
  Login(Email, Password);
}

// --- TFbPictures ---

void TFbPictures::Reset() {
  Albums.clear();
  AlbumsLoaded = false;
  Pictures.clear();
  LoadedAlbumId.clear();
}

void TFbPictures::LoadAlbums() {
  AlbumsLoaded = true;
  Albums.clear();
  const QString page = fbmatch::Flatten(Client.Get(QStringLiteral("/media/albums/")));
  // Read after Get, which may have logged in again and set UserId anew. Escaped because it becomes
  // part of a pattern.
  const QString userId = QRegularExpression::escape(Client.UserId);
  for (const fbmatch::Match& block :
       fbmatch::All(QStringLiteral("\"photoText\"(.{1,})/div>"), page)) {
    TfbAlbum album;
    album.Name = fbmatch::First(QStringLiteral("<strong>(.{1,})<"), block.whole)
                     .group1.replace(QStringLiteral("&#039;"), QStringLiteral("'"));
    const fbmatch::Match href = fbmatch::First(QStringLiteral("href=\"(.{1,})\""), block.whole);
    if (href.ok) {
      const fbmatch::Match set =
          fbmatch::First(QStringLiteral("=a.(.{1,}).") + userId, href.group1);
      // With user 33, "set=a.11.22.33" gives group 1 "11.22", hence object id 11 and album id 22.
      // A block without such a link is still appended, with empty ids, so indexes follow the page
      // order.
      const QStringList parts = set.group1.split('.');
      if (set.ok && parts.size() >= 2) {
        album.ObjectId = parts[0];
        album.AlbumId = parts[1];
      }
    }
    Albums.append(album);
  }
}

int TFbPictures::GetAlbumCount() {
  if (!AlbumsLoaded) LoadAlbums();
  return int(Albums.size());
}

void TFbPictures::GetAlbum(int index, TfbAlbum& album) {
  if (!AlbumsLoaded) LoadAlbums();
  if (index >= 0 && index < Albums.size()) album = Albums[index];
}

// Searches what LoadAlbums has stored and does not load it; an unknown object id gives an empty
// string. If an id occurs twice, the last one wins.
QString TFbPictures::GetAlbumId(const QString& objectId) const {
  QString id;
  for (const TfbAlbum& a : Albums)
    if (a.ObjectId.compare(objectId, Qt::CaseInsensitive) == 0) id = a.AlbumId;
  return id;
}

void TFbPictures::LoadPictures(const QString& objectId) {
  // An empty LoadedAlbumId means nothing is loaded, so an empty objectId must not count as a hit.
  if (objectId == LoadedAlbumId && !objectId.isEmpty()) return;
  LoadedAlbumId = objectId;
  Pictures.clear();
  Client.AddCookieHeaders();
  const QString page = Client.Get(QStringLiteral("/media/set/?set=a.%1.%2.%3&type=1")
                                      .arg(objectId, GetAlbumId(objectId), Client.UserId));
  const fbmatch::Match grid = fbmatch::First(QStringLiteral("fbPhotosGrid(.{1,})/table"), page);
  if (!grid.ok) return;
  for (const fbmatch::Match& cell :
       fbmatch::All(QStringLiteral("\"dragWrapper(.{1,})</td>"), grid.group1)) {
    TfbPicture picture;
    // The whole match is searched because it keeps the closing quote that the inner pattern needs:
    // id="pic_7" gives 7.
    if (const fbmatch::Match id = fbmatch::First(QStringLiteral("id=\"(.{1,})\""), cell.whole);
        id.ok)
      picture.PictureId = fbmatch::First(QStringLiteral("pic_(.{1,})\""), id.whole).group1;
    // The brackets in the url pattern are regex groups, so for "url(x);" group 1 is "(x)" with its
    // literal brackets, which are then removed.
    if (const fbmatch::Match bg =
            fbmatch::First(QStringLiteral("background-image(.{1,})\""), cell.whole);
        bg.ok)
      picture.Url =
          fbmatch::First(QStringLiteral("url((.{1,}));"), bg.whole).group1.remove('(').remove(')');
    Pictures.append(picture);
  }
}

int TFbPictures::GetPictureCount(const QString& objectId) {
  if (objectId != LoadedAlbumId || objectId.isEmpty()) LoadPictures(objectId);
  return int(Pictures.size());
}

TfbPicture TFbPictures::GetPicture(const QString& objectId, int index) {
  if (objectId != LoadedAlbumId || objectId.isEmpty()) LoadPictures(objectId);
  if (index < 0 || index >= Pictures.size()) throw EFbError("Index out of bounds");
  return Pictures[index];
}

bool TFbPictures::IsProfileAlbum(const QString& objectId) const {
  for (const TfbAlbum& a : Albums)
    if (a.ObjectId == objectId)
      return a.Name.compare(QStringLiteral("Profile pictures"), Qt::CaseInsensitive) == 0;
  return false;
}

// Get passes the upload address through unchanged because it already has its scheme. Tokens that
// are not found come back empty.
void TFbPictures::ReadUploadTokens(QString& fbDtsg, QString& postFormId) {
  Client.AddCookieHeaders();
  const QString page = fbmatch::Flatten(Client.Get(Client.UploadUrl(QStringLiteral("/"))));
  fbDtsg = TokenValue(page, QStringLiteral("name=\"fb_dtsg\"(.{1,})>"));
  postFormId = TokenValue(page, QStringLiteral("name=\"post_form_id\"(.{1,})>"));
}

bool TFbPictures::UploadPicture(const QString& fileName, const QString& objectId, bool reload) {
  if (!QFileInfo(fileName).isFile()) throw EFbError("File not found");
  // Gives up before any request when the album list is not loaded or does not hold this object id.
  const QString albumId = GetAlbumId(objectId);
  if (albumId.isEmpty()) return false;
  QString fbDtsg, postFormId;
  ReadUploadTokens(fbDtsg, postFormId);
  const QString userId = Client.UserId;
  auto field = [](const char* name, const QString& value) {
    return THttpPart::field(name, value.toUtf8());
  };
  std::vector<THttpPart> parts;
  QString path, success;
  if (IsProfileAlbum(objectId)) {
    parts = {
        field("fb_dtsg", fbDtsg),
        field("post_form_id", postFormId),
        field("return", QStringLiteral("editphoto.php?aid=") + albumId),
        field("id", userId),
        field("post_form_id", postFormId),
        field("type", QStringLiteral("profile")),
        field("return",
              QStringLiteral("/ajax/profile/picture/upload_iframe.php?pic_type=1&id=") + userId),
        THttpPart::file("pic", fileName, MimeTypeOf(fileName))};
    path = QStringLiteral("/pic_upload.php");
    success = QStringLiteral("upload_success");
  } else {
    parts = {THttpPart::field("charset_test", kFbCharsetTest),
             field("fb_dtsg", fbDtsg),
             field("post_form_id", postFormId),
             field("return", QStringLiteral("editphoto.php?aid=") + albumId),
             field("aid", albumId),
             field("id", userId),
             field("add", QStringLiteral("1")),
             field("return", QStringLiteral("/editphoto.php?aid=") + albumId +
                                 QStringLiteral("&id=") + userId),
             THttpPart::file("file1", fileName, MimeTypeOf(fileName))};
    path = QStringLiteral("/photos_upload.php");
    success = QStringLiteral("upload complete");
  }
  Client.AddCookieHeaders();
  // Posted through HTTP itself, as Send would repeat the request after any broken connection.
  THttpResponse r = Client.HTTP->postMultipart(Client.UploadUrl(path), parts);
  // Sent again only when the first never reached the server, so no picture lands twice.
  if (!r.ok && r.notConnected) r = Client.HTTP->postMultipart(Client.UploadUrl(path), parts);
  // LoadPictures skips an album whose id is still recorded, so clearing it makes the next read
  // fetch the pictures again. This precedes the throw because a failed request may still have
  // added the picture.
  const QString before = LoadedAlbumId;
  LoadedAlbumId.clear();
  if (!r.ok) throw EFbError(r.error.toStdString());
  const bool confirmed = QString::fromUtf8(r.body).contains(success, Qt::CaseInsensitive);
  // Reloads the album that was loaded before, which need not be the one uploaded to.
  if (reload && !before.isEmpty()) LoadPictures(before);
  return confirmed;
}
