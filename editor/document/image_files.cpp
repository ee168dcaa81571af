// Picture-file helpers of the image objects.
#include "editor/document/image_files.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QMimeData>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "codecs/gif/gif_image.h"
#include "codecs/picture.h"
#include "platform/exception_text.h"

namespace imagefiles {

namespace {
// Takes pictures out of GIF files and the clipboard, picks free file names and computes fitted
// sizes. Both GIF readers skip empty frames in the same way, so any index below GifFrameCount
// names the same picture in LoadGifFrame. They differ on a broken file: counting turns the error
// into 0, while LoadGifFrame lets it reach the caller. ClipboardPicture takes an image that is
// already decoded first and then tries the encoded formats, with one pair of size limits for both.
bool isGifName(const QString& fileName) {
  return QFileInfo(fileName).suffix().compare(QStringLiteral("gif"), Qt::CaseInsensitive) == 0;
}

std::unique_ptr<TGIFImage> readGif(const QString& fileName) {
  auto gif = std::make_unique<TGIFImage>();
  gif->LoadFromFile(fileName);
  return gif;
}
}  // namespace

int GifFrameCount(const QString& fileName) {
  if (!isGifName(fileName)) return 0;
  try {
    // Pictures, not blocks: a comment after the only picture makes no second frame.
    const auto gif = readGif(fileName);
    int pictures = 0;
    for (const auto& f : gif->Frames()) pictures += f->GetEmpty() ? 0 : 1;
    return pictures;
  } catch (const std::exception&) {
    return 0;
  }
}

bool IsAnimatedGif(const QString& fileName) { return GifFrameCount(fileName) > 1; }

int LoadGifFrame(TPicture& picture, const QString& gifFile, int index, const QString& scratchFile,
                 bool* cutShort) {
  auto gif = readGif(gifFile);
  if (cutShort) *cutShort = gif->CutShort();
  TGIFImageList& frames = gif->Frames();
  std::vector<int> pictures;
  for (int i = 0; i < frames.GetCount(); ++i)
    if (!frames.GetFrame(i)->GetEmpty()) pictures.push_back(i);
  if (index < 0 || index >= int(pictures.size())) index = 0;
  // Turns the picture number into a frame index: if frame 1 is empty, pictures holds 0 and 2, so
  // index 1 keeps frame 2. Without any picture frame 0 stays.
  const int kept = pictures.empty() ? 0 : pictures[size_t(index)];
  // Deleting from the end keeps the indices still to be visited valid. With four frames and kept =
  // 2, frame 3 goes first, then 1 and 0.
  for (int i = frames.GetCount() - 1; i >= 0; --i)
    if (i != kept) frames.Delete(i);
  // The picture is loaded from the scratch file, so the reduced GIF must be saved before the load.
  // Whatever the file held before is replaced.
  gif->SaveToFile(scratchFile);
  picture.LoadFromFile(scratchFile);
  return index;
}

TRandomFileNames::TRandomFileNames()
    : generator_(std::uint32_t(std::chrono::steady_clock::now().time_since_epoch().count() ^
                               std::random_device{}())) {}

QString TRandomFileNames::Pick(const QString& folder, const QString& extension) {
  static constexpr char kChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXY";
  // The bounds are inclusive and sizeof counts the closing NUL: 35 characters give 36, so the
  // highest index is 34, the 'Y'.
  std::uniform_int_distribution<int> pick(0, int(sizeof kChars) - 2);
  const QDir dir(folder);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    QString name;
    for (int i = 0; i < 8; ++i) name += QLatin1Char(kChars[pick(generator_)]);
    name += extension;
    if (!QFileInfo::exists(dir.filePath(name))) return name;
  }
  return {};
}

QSize FitToBanner(QSize picture, QSize banner, double aspectRatio) {
  int width = picture.width(), height = picture.height();
  // The ratio is width divided by height. Without a positive one no side can be derived, so the
  // picture keeps its size even if it exceeds the banner.
  if (aspectRatio <= 0) return picture;
  // nearbyint rounds halves to the even neighbour in the default rounding mode.
  if (width > banner.width()) {
    width = banner.width();
    height = int(std::nearbyint(width / aspectRatio));
  }
  // Tests the height the width step may have changed. A 1000 x 800 picture with ratio 1.25 in a
  // 468 x 60 banner first becomes 468 x 374, then 75 x 60.
  if (height > banner.height()) {
    height = banner.height();
    width = int(std::nearbyint(height * aspectRatio));
  }
  return {width, height};
}

namespace {
// The product is formed in 64 bits, since two large sides could overflow an int.
bool tooLarge(QSize size) {
  return size.width() > kMaxPictureSide || size.height() > kMaxPictureSide ||
         qint64(size.width()) * size.height() > kMaxPicturePixels;
}
}  // namespace

QString PictureTooLargeMessage(QSize size) {
  return QStringLiteral(
             "The picture on the clipboard is too large to paste (%1 x %2 pixels). A picture "
             "can have at most %3 pixels and at most %4 pixels on a side.")
      .arg(size.width())
      .arg(size.height())
      .arg(QLocale(QLocale::English).toString(kMaxPicturePixels))
      .arg(kMaxPictureSide);
}

QImage ClipboardPicture(const QMimeData& data, QString& refusal) {
  refusal.clear();
  if (data.hasImage()) {
    const QImage image = qvariant_cast<QImage>(data.imageData());
    // A null image is not an error yet: the encoded formats below still get their chance.
    if (!image.isNull()) {
      if (!tooLarge(image.size())) return image;
      refusal = PictureTooLargeMessage(image.size());
      return {};
    }
  }
  // Encoded pictures, best kept first; each read by the codec of its file extension.
  static const std::pair<const char*, const char*> kEncoded[] = {{"image/png", "png"},
                                                                 {"image/bmp", "bmp"},
                                                                 {"image/x-bmp", "bmp"},
                                                                 {"image/jpeg", "jpg"},
                                                                 {"image/gif", "gif"}};
  // Holds the latest codec error. It reaches the user only if no later format yields a picture.
  QString failure;
  for (const auto& [mime, ext] : kEncoded) {
    if (!data.hasFormat(QString::fromLatin1(mime))) continue;
    QBuffer buffer;
    buffer.setData(data.data(QString::fromLatin1(mime)));
    buffer.open(QIODevice::ReadOnly);
    // The size from the header first, so a picture too large is refused before it is decoded.
    const QSize size = QImageReader(&buffer).size();
    if (size.isValid() && tooLarge(size)) {
      // Too large ends the search at once; the remaining formats are not tried.
      refusal = PictureTooLargeMessage(size);
      return {};
    }
    // Reading the header moved the position, and the codec has to start at the first byte.
    buffer.seek(0);
    // No such file exists; the name only carries the extension that selects the codec.
    std::unique_ptr<TGraphic> graphic = CreateGraphicForFile(QStringLiteral("clipboard.") + ext);
    if (!graphic) continue;
    try {
      graphic->LoadFromStream(buffer);
      QImage image = graphic->ToImage();
      if (!image.isNull()) return image;
    } catch (const std::exception& e) {
      failure = ExceptionText(e);
    }
  }
  refusal = failure.isEmpty() ? QStringLiteral("The clipboard holds no picture.") : failure;
  return {};
}

}  // namespace imagefiles
