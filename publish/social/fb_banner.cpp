// The five-piece profile banner.
#include "publish/social/fb_banner.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include "editor/document/jpeg_banner.h"

namespace fbbanner {

// Cuts a banner into five JPEG pieces, uploads them to an album and tags one person in each new
// picture. ParseFriendList reads the answer of a friend-list request into the persons to choose
// from. UploadBanner runs the rest in a fixed order: check, cut, count the album, upload, count
// again to find the new pictures, then post TagForm's form in a fresh session. The piece files are
// temporary and removed when it returns.
QString FriendListPath(const QString& userId) {
  const QString id = QString::fromLatin1(QUrl::toPercentEncoding(userId));
  // The two-argument arg() fills both markers in one pass. Chained calls could take a piece of the
  // encoded id for a marker, as "%1F" begins with "%1".
  return QStringLiteral(
             "/ajax/typeahead/first_degree.php?__a=1&viewer=%1&token=v7&filter[0]=user&options[0]="
             "friends_only&__user=%2")
      .arg(id, id);
}

QList<TfbFriend> ParseFriendList(const QString& answer, const QString& userId) {
  QList<TfbFriend> out;
  const QString flat = fbmatch::Flatten(answer);
  for (const fbmatch::Match& entry : fbmatch::All(QStringLiteral("{\"uid\"(.{1,})}"), flat)) {
    const QString id = fbmatch::First(QStringLiteral("\"uid\":(.{1,}),\""), entry.whole).group1;
    const fbmatch::Match type = fbmatch::First(QStringLiteral("\"type\":\"(.{1,})\""), entry.whole);
    // An entry without a type is kept; only a type other than "user" drops it.
    if (type.ok && type.group1.compare(QStringLiteral("user"), Qt::CaseInsensitive) != 0) continue;
    const QString name = fbmatch::First(QStringLiteral("\"text\":\"(.{1,})\""), entry.whole).group1;
    // The user's own entry is shown as "me (Ann)"; TagName takes the wrapping off again before the
    // name is sent.
    const bool me = id.compare(userId, Qt::CaseInsensitive) == 0;
    out.append({id, me ? QStringLiteral("me (") + name + QStringLiteral(")") : name});
  }
  return out;
}

QString ServiceErrorText(const QString& context, const QString& answer) {
  QString value = fbmatch::First(QStringLiteral("error\":(.{1,})\""), answer).group1;
  // Keeps the text up to the first comma: from 12,"summary" only 12 remains.
  if (const qsizetype comma = value.indexOf(','); comma >= 0) value.truncate(comma);
  return QStringLiteral("error: ") + value + QStringLiteral(" - ") + context;
}

QList<QRect> PieceRects(int width, int height) {
  QList<QRect> out;
  if (width < kMinBannerWidth || height <= 0) return out;
  // Edges at the nearest pixel to i/5 of the width, so every column is in exactly one piece.
  auto edge = [&](int i) { return int((2LL * i * width + 5) / 10); };
  // Each piece ends where the next begins. For width 503 the edges are 0, 101, 201, 302, 402 and
  // 503, which gives widths of 101, 100, 101, 100 and 101.
  for (int i = 0; i < 5; ++i) out.append(QRect(edge(i), 0, edge(i + 1) - edge(i), height));
  return out;
}

// Writes 0.jpg to 4.jpg from left to right and returns the paths in that order, which is also the
// upload order. A banner PieceRects refuses gives an empty list. Removing the files is left to the
// caller.
QStringList CutBanner(const QImage& banner, const QString& folder) {
  QStringList paths;
  const QList<QRect> rects = PieceRects(banner.width(), banner.height());
  for (int i = 0; i < rects.size(); ++i) {
    const QString path = QDir(folder).filePath(QString::number(i) + QStringLiteral(".jpg"));
    jpegbanner::Save(banner.copy(rects[i]), path, 90, false);
    paths << path;
  }
  return paths;
}

// "%2520" is "%20" with its percent sign encoded once more, so a space returns only after two
// decodings.
QString EncodeSpacesTwice(const QString& text) {
  return QString(text).replace(' ', QStringLiteral("%2520"));
}

QString SpacesToPlus(const QString& text) { return QString(text).replace(' ', '+'); }

QString TagName(const TfbFriend& person) {
  // For "me (Ann)", 8 characters long, this takes 3 characters from position 4: "Ann".
  if (person.display.startsWith(QStringLiteral("me (")) && person.display.endsWith(')'))
    return person.display.mid(4, person.display.size() - 5);
  return person.display;
}

namespace {
// Each word percent-encoded, the words joined by `blank`.
QString Encoded(const QString& text, const QString& blank) {
  // Splitting at each single space keeps double spaces: the empty word between them yields two
  // blanks.
  QStringList words = text.split(' ');
  for (QString& w : words) w = QString::fromLatin1(QUrl::toPercentEncoding(w));
  return words.join(blank);
}
}  // namespace

TfbForm TagForm(const QString& fbDtsg, const QString& postFormId, const QString& albumId,
                const QStringList& photoIds, const TfbFriend& person) {
  TfbForm form;
  form.setEncoded(QStringLiteral("charset_test"), kFbCharsetTest);
  form.set(QStringLiteral("fb_dtsg"), fbDtsg);
  form.set(QStringLiteral("post_form_id"), postFormId);
  form.set(QStringLiteral("aid"), albumId);
  form.set(QStringLiteral("save"), QStringLiteral("1"));
  form.set(QStringLiteral("publish"), QStringLiteral("1"));
  const QString name = TagName(person);
  const QString u = Encoded(person.id, QStringLiteral("%20"));
  // The name goes into the field name encoded twice over, into its value once.
  const QString words = Encoded(name, QStringLiteral(" "));
  // Percent signs are doubled up before the spaces are replaced, or the new "%2520" would be
  // encoded again. "José Li" becomes "Jos%25C3%25A9%2520Li" in the field name and "Jos%C3%A9+Li"
  // in the value.
  const QString nameInField = EncodeSpacesTwice(QString(words).replace('%', "%25"));
  const QString nameInValue = SpacesToPlus(words);
  for (const QString& p : photoIds) {
    const QString pe = Encoded(p, QStringLiteral("%20"));
    const QString fieldName = QStringLiteral("tag_*") + pe + QStringLiteral("_*") + u +
                              QStringLiteral("_*") + nameInField;
    const QString value = QStringLiteral("val_*") + pe + QStringLiteral("_*") + u +
                          QStringLiteral("_*") + nameInValue +
                          QStringLiteral("_*0.008130081300811_*0.079422382671481_*");
    form.setEncoded(fieldName, value.toLatin1());
  }
  form.setEncoded(QStringLiteral("save_changes"), "Save+Changes");
  return form;
}

QString RefusalText(Refusal refusal) {
  switch (refusal) {
    case Refusal::None:
      return {};
    case Refusal::NoAlbum:
      return QStringLiteral("Please select an album.");
    case Refusal::ProfilePictures:
      return QStringLiteral(
          "Profile Pictures cannot be used for facebook banners. Please select another album.");
    case Refusal::MobileUploads:
      return QStringLiteral(
          "Mobile Uploads cannot be used for facebook banners. Please select another album.");
    case Refusal::TooNarrow:
      return QStringLiteral(
                 "The banner must be at least %1 pixels wide to be cut into five pieces.")
          .arg(kMinBannerWidth);
  }
  return {};
}

// A negative index means that no album is selected. The titles are compared exactly, including
// case.
Refusal CheckAlbum(int albumIndex, const QString& albumLine) {
  if (albumIndex < 0) return Refusal::NoAlbum;
  if (albumLine == QStringLiteral("Profile Pictures")) return Refusal::ProfilePictures;
  if (albumLine == QStringLiteral("Mobile Uploads")) return Refusal::MobileUploads;
  return Refusal::None;
}

namespace {
// Removes the listed files when UploadBanner is left, whether by a return or an exception.
struct PieceFiles {
  QStringList paths;
  ~PieceFiles() {
    for (const QString& p : paths) QFile::remove(p);
  }
};
}  // namespace

// False has two meanings, told apart by `refusal`: any value but None means that nothing was sent,
// None that an upload or the final post failed.
bool UploadBanner(TfbClient& client, const QImage& banner, int albumIndex, const QString& albumLine,
                  const TfbFriend& person, const QString& pieceFolder, Refusal* refusal) {
  Refusal why =
      banner.width() < kMinBannerWidth ? Refusal::TooNarrow : CheckAlbum(albumIndex, albumLine);
  if (refusal) *refusal = why;
  if (why != Refusal::None) return false;

  PieceFiles pieces;
  pieces.paths = CutBanner(banner, pieceFolder);

  TfbAlbum album;
  client.Pictures.GetAlbum(albumIndex, album);
  // The count marks where the new pictures begin: with 12 before and 17 after, indexes 12 to 16
  // are read. This relies on new pictures standing at the end of the list.
  const int before = client.Pictures.GetPictureCount(album.ObjectId);
  // A refused piece, whether the answer said so or failed, ends the attempt: the caller offers
  // to try again.
  try {
    for (const QString& piece : pieces.paths)
      if (!client.Pictures.UploadPicture(piece, album.ObjectId, false)) return false;
  } catch (const EFbError&) {
    return false;
  }

  const int after = client.Pictures.GetPictureCount(album.ObjectId);
  QStringList photoIds;
  // The user id is escaped so that it matches literally. With id 77, "77_4512_n.jpg" gives the
  // photo id 4512.
  const QString pattern = QRegularExpression::escape(client.UserId) + QStringLiteral("_(.{1,})_");
  for (int i = before; i < after; ++i) {
    const fbmatch::Match id = fbmatch::First(pattern, client.Pictures.Pictures[i].Url);
    if (id.ok) photoIds << id.group1;
  }

  // A fresh session first, so the form's tokens belong to the session that posts it.
  client.ResetSession();
  const QString editPage = QStringLiteral("/editphoto.php?aid=") + album.AlbumId;
  client.AddCookieHeaders();
  const QString page = fbmatch::Flatten(client.Get(editPage));
  // Finds the named field in the page and reads the value that follows it; a field that is not
  // found gives an empty token.
  auto token = [&](const QString& pattern) {
    const fbmatch::Match tag = fbmatch::First(pattern, page);
    return tag.ok ? fbmatch::First(QStringLiteral("value=\"(.{1,})\""), tag.group1).group1
                  : QString();
  };
  const TfbForm form = TagForm(token(QStringLiteral("name=\"fb_dtsg\"(.{1,})>")),
                               token(QStringLiteral("name=\"post_form_id\"(.{1,})>")),
                               album.AlbumId, photoIds, person);
  try {
    client.Post(editPage, form);
  } catch (const EFbError&) {
    return false;
  }
  return true;
}

}  // namespace fbbanner
