// TImageShackResult: what the image host answered for one upload, as plain values, for the
// image-host window and the preview page. Links from the host are shown, opened or written into
// pages only when they are http or https addresses (SafeWebLink).
#pragma once

#include <QString>
#include <QUrl>
#include <cstdint>

struct TImageShackResult {
  QString ImageLink;
  QString ThumbLink;
  QString AdLink;
  QString ThumbExists;
  int32_t TotalRaters = 0;
  QString AveRating;
  QString ImageLocation;
  QString ThumbLocation;
  QString Server;
  QString ImageName;
  QString DonePage;
  QString Resolution;
  uint32_t Filesize = 0;
  QString ImageClass;

  bool operator==(const TImageShackResult&) const = default;
};

// `link` when it is an http or https address with a host, else empty.
inline QString SafeWebLink(const QString& link) {
  const QUrl url(link.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    return {};
  return link.trimmed();
}
