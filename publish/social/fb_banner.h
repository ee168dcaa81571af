// The five-piece profile banner: cutting the banner, reading the friend list, and uploading the
// pieces with the tag form that makes them read as one picture. No windows here.
#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include "publish/social/fb_client.h"

namespace fbbanner {

struct TfbFriend {
  QString id;
  QString display;  // the user's own entry reads "me (" + name + ")"
  bool operator==(const TfbFriend&) const = default;
};

// Narrower banners cannot give five pieces of at least one pixel.
constexpr int kMinBannerWidth = 5;

// The friend list request for the logged-in user.
QString FriendListPath(const QString& userId);
// Every "user" entry of the answer in answer order; empty when none matched.
QList<TfbFriend> ParseFriendList(const QString& answer, const QString& userId);
// "error: " + the service's error value + " - " + context.
QString ServiceErrorText(const QString& context, const QString& answer);

// Five side-by-side rectangles that together cover the whole banner, the widths as equal as
// whole pixels allow.
QList<QRect> PieceRects(int width, int height);
// Writes the pieces as "0.jpg" .. "4.jpg" into `folder`; returns their paths.
QStringList CutBanner(const QImage& banner, const QString& folder);

QString EncodeSpacesTwice(const QString& text);
QString SpacesToPlus(const QString& text);
// The name a tag carries: the user's own entry without "me (" and ")".
QString TagName(const TfbFriend& person);
// The album edit form that tags every photo with `person`.
TfbForm TagForm(const QString& fbDtsg, const QString& postFormId, const QString& albumId,
                const QStringList& photoIds, const TfbFriend& person);

enum class Refusal { None, NoAlbum, ProfilePictures, MobileUploads, TooNarrow };
// The message of a refusal, empty for None.
QString RefusalText(Refusal refusal);
Refusal CheckAlbum(int albumIndex, const QString& albumLine);

// Uploads the five pieces of `banner` into album `albumIndex` of the client's list and tags the
// new photos with `person`. False when a refusal applies (`refusal` says which), a piece was
// refused, or the tag form failed; the piece files are deleted in every case.
bool UploadBanner(TfbClient& client, const QImage& banner, int albumIndex, const QString& albumLine,
                  const TfbFriend& person, const QString& pieceFolder, Refusal* refusal = nullptr);

}  // namespace fbbanner
