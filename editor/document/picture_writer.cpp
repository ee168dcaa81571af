// Picture files by extension.
#include "editor/document/picture_writer.h"

#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

#include "codecs/gif/gif_frame_convert.h"
#include "codecs/gif/gif_image.h"
#include "codecs/image_views/ie_jpeg.h"
#include "codecs/png/png_object.h"
#include "editor/document/bmp_writer.h"

namespace picturewriter {
namespace {
// Converts a picture to 32-bit ARGB and passes it to the codec its file extension selects. The
// pixel loops read rows as QRgb and depend on that conversion in Write. GIF and PNG carry
// transparency, each in its own way: GIF as one transparent index, PNG as a separate alpha
// channel. HasWriter and the branches of Write list the same extensions, so a new kind has to be
// added to both.
QString upperExtension(const QString& fileName) { return QFileInfo(fileName).suffix().toUpper(); }

bool hasAlpha(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(row[x]) != 255) return true;
  }
  return false;
}

void writeGif(const QImage& source, const QString& fileName) {
  // Hidden pixels take a colour already in the picture, so they cost no palette entry
  // beside the transparent one.
  QImage image = source;
  bool masked = false;
  QRgb filler = 0;
  bool haveFiller = false;
  for (int y = 0; y < image.height() && !haveFiller; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(row[x]) >= 128) {
        // Clearing the alpha byte keeps the filler itself transparent: 0xFFFF8000 becomes
        // 0x00FF8000. If no pixel is visible, the filler stays 0.
        filler = row[x] & 0x00FFFFFFu;
        haveFiller = true;
        break;
      }
  }
  for (int y = 0; y < image.height(); ++y) {
    // The non-const scanLine detaches the copy, so the caller's picture keeps its hidden colours.
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(row[x]) < 128) {
        row[x] = filler;
        masked = true;
      }
  }
  TGIFImage gif;
  bool exact = true;
  try {
    gif.Add(image);  // exact colours, alpha below 128 as the transparent index
  } catch (const GIFException&) {
    exact = false;
  }
  // Hidden pixels now carry a visible colour, so a frame without a transparent index would show
  // them. Such a frame counts as failed and is made again by reduction.
  if (exact && masked && !gif.Frames().GetFrame(0)->HasTransparency()) exact = false;
  if (!exact) {
    // More colours than a palette holds: reduce them.
    gif.Clear();
    AddBitmapFrame(gif, image);
  }
  gif.SaveToFile(fileName);
}

void writePng(const QImage& image, const QString& fileName) {
  TPNGObject png;
  // Colour and alpha travel separately: the RGB32 copy supplies the colours only, and the alpha is
  // copied row by row from the ARGB picture.
  png.AssignImage(image.convertToFormat(QImage::Format_RGB32));
  // A fully opaque picture gets no alpha channel.
  if (hasAlpha(image)) {
    png.AddAlphaChannel();
    for (int y = 0; y < image.height(); ++y) {
      std::uint8_t* alpha = png.GetAlphaLine(y);
      if (!alpha) break;
      const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) alpha[x] = std::uint8_t(qAlpha(row[x]));
    }
  }
  png.SaveToFile(fileName);
}
}  // namespace

bool HasWriter(const QString& fileName) {
  const QString e = upperExtension(fileName);
  return e == QLatin1String("GIF") || e == QLatin1String("PNG") || e == QLatin1String("JPG") ||
         e == QLatin1String("JPEG") || e == QLatin1String("BMP");
}

void Write(const QImage& picture, const QString& fileName) {
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  // Catches a null picture too, since converting one gives a null image again.
  if (image.isNull() || image.width() == 0 || image.height() == 0)
    throw std::runtime_error("There is no picture to write.");
  const QString e = upperExtension(fileName);
  if (e == QLatin1String("GIF")) {
    writeGif(image, fileName);
  } else if (e == QLatin1String("PNG")) {
    writePng(image, fileName);
  } else if (e == QLatin1String("JPG") || e == QLatin1String("JPEG")) {
    TJpegGraphic jpeg;
    // JPEG has no alpha, so the codec receives the picture in a format without it.
    jpeg.AssignImage(image.convertToFormat(QImage::Format_RGB32));
    jpeg.SaveToFile(fileName);
  } else if (e == QLatin1String("BMP")) {
    bmp::Save32(image, fileName);
  } else {
    throw std::runtime_error(QStringLiteral("Pictures cannot be written as \".%1\" files.")
                                 .arg(QFileInfo(fileName).suffix())
                                 .toStdString());
  }
}
}  // namespace picturewriter
