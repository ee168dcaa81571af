// The browser preview page of a saved picture ("temp3.html"): heading picture, the picture, a
// file information table and ready-made link HTML, with the image host's links when there are.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/color.h"
#include "publish/image_host/image_host_links.h"

struct TPreviewPageInput {
  QString imagePath;
  int height = 0;
  int width = 0;
  TColor pageColor{0xFFFFD7};
  QString programDirectory;  // holds "quorvex preview.gif"; ends in "/"
  QString publisherSite;     // ends in "/"
  QString placeholderSite;   // the link target proposed in the HTML
  // Set when the picture was uploaded to the image host and its link is usable.
  std::optional<TImageHostLinks> host;
  // The file's size in bytes when known (the host's figure is used with a host link).
  std::optional<qint64> fileSize;
};

namespace previewpage {
inline const QString kFileName = QStringLiteral("temp3.html");
inline const QString kHeadingPicture = QStringLiteral("quorvex preview.gif");

// The host links that count: an http or https image link; a done page only when it is one too.
std::optional<TImageHostLinks> UsableHostLinks(bool uploadAfterSave, const TImageHostLinks& links);
// Bytes as whole kilobytes, rounded to the nearest (halves to even).
qint64 KiloBytes(qint64 bytes);

QStringList LinkBlockLines(const TPreviewPageInput& input);
QStringList PageLines(const TPreviewPageInput& input);
}  // namespace previewpage
