// Small helpers of the image-view codec tests: building bitmaps, reading files and images
// through the outside tools.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <functional>

#include "codecs/image_views/image_view.h"
#include "support/test_support.h"

namespace ietest {

// A 24-bit bitmap filled by `colour(x, y)`.
inline TIEBitmap makeRgb(int w, int h, const std::function<TIERGB(int, int)>& colour) {
  TIEBitmap b;
  b.Allocate(w, h, TIEPixelFormat::Rgb24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const TIERGB c = colour(x, y);
      std::uint8_t* p = b.Scanline(y) + 3 * x;
      p[0] = c.b, p[1] = c.g, p[2] = c.r;
    }
  return b;
}

// A smooth, photo-like test picture with every channel varying.
inline TIERGB photoish(int x, int y) {
  const int r = (x * 7 + y * 3) % 256, g = (x * x / 37 + y * 5) % 256;
  const int b = (128 + (x - y) * 2 + ((x * 31 + y * 17) % 23)) & 0xFF;
  return TIERGB::FromRGB(r, g, b);
}

inline QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeAll(const QString& path, const QByteArray& data) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(data);
}

// ImageMagick's RGBA bytes of a picture file (first frame), empty on failure.
inline QByteArray magickRgba(const QString& path) {
  QByteArray out;
  if (testsupport::run("convert", {path + "[0]", "-depth", "8", "rgba:-"}, &out) != 0) return {};
  return out;
}

inline QString magick(const QStringList& args) {
  QByteArray out;
  testsupport::run("identify", args, &out);
  return QString::fromLatin1(out).trimmed();
}

// RGBA bytes of a bitmap, in the order ImageMagick writes them.
inline QByteArray rgbaOf(const TIEBitmap& b) {
  QByteArray out;
  out.reserve(b.Width() * b.Height() * 4);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const TIERGB c = b.PixelRGB(x, y);
      out.append(char(c.r)).append(char(c.g)).append(char(c.b));
      out.append(char(b.HasAlpha() ? b.AlphaScanline(y)[x] : 255));
    }
  return out;
}

// The same bytes of a picture, to hold the registry's and Qt's readings against the same files.
inline QByteArray rgbaOf(const QImage& image) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  QByteArray out;
  out.reserve(argb.width() * argb.height() * 4);
  for (int y = 0; y < argb.height(); ++y)
    for (int x = 0; x < argb.width(); ++x) {
      const QRgb p = argb.pixel(x, y);
      out.append(char(qRed(p))).append(char(qGreen(p))).append(char(qBlue(p)));
      out.append(char(qAlpha(p)));
    }
  return out;
}

}  // namespace ietest
