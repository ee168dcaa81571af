// BMP reading beside Qt's codec, and the 32-bit BMP writer.
#include "codecs/bmp_file.h"

#include <QImageReader>
#include <QtEndian>
#include <algorithm>
#include <climits>
#include <cstdint>

#include "codecs/picture.h"

namespace bmp {
namespace {
constexpr int kFileHeader = 14, kInfoHeader = 40, kV5Header = 124;
constexpr std::uint32_t kRgb = 0, kBitFields = 3;

struct Header {
  qint64 width = 0, height = 0;  // height as stored: negative for rows top-down
  int bitCount = 0;
  std::uint32_t compression = 0, infoSize = 0, dataOffset = 0;
};

std::uint32_t u32(const char* p) { return qFromLittleEndian<std::uint32_t>(p); }
std::int32_t i32(const char* p) { return qFromLittleEndian<std::int32_t>(p); }
std::uint16_t u16(const char* p) { return qFromLittleEndian<std::uint16_t>(p); }

bool peekHeader(QIODevice& device, Header& h) {
  const QByteArray b = device.peek(kFileHeader + kInfoHeader);
  if (b.size() < kFileHeader + 12 || !b.startsWith("BM")) return false;
  const char* p = b.constData();
  h.dataOffset = u32(p + 10);
  h.infoSize = u32(p + 14);
  if (h.infoSize == 12) {  // the OS/2 core header: 16-bit sides
    h.width = u16(p + 18);
    h.height = u16(p + 20);
    h.bitCount = u16(p + 24);
    return true;
  }
  if (h.infoSize < 16 || b.size() < kFileHeader + 16) return false;
  h.width = i32(p + 18);
  h.height = i32(p + 22);
  h.bitCount = u16(p + 28);
  h.compression = b.size() >= kFileHeader + 20 ? u32(p + 30) : kRgb;
  return true;
}

QSize sizeOf(const Header& h) {
  auto side = [](qint64 v) { return int(std::min<qint64>(v, INT_MAX)); };
  if (h.width <= 0 || h.height == 0) return {};
  return QSize(side(h.width), side(h.height < 0 ? -h.height : h.height));
}

[[noreturn]] void invalid(const QString& reason) {
  throw EInvalidGraphic(QStringLiteral("Bitmap image is not valid (%1)").arg(reason).toStdString());
}

// 32-bit BI_RGB: Qt drops the fourth byte, which earlier versions of the program filled with
// alpha. All 0 is the unused byte of other programs, so such a file stays opaque.
QImage readRgb32(QIODevice& device, const Header& h, QSize size) {
  const qint64 stride = qint64(size.width()) * 4;
  const qint64 pixelBytes = stride * size.height();
  if (h.dataOffset < kFileHeader + qint64(h.infoSize)) invalid("bad pixel data offset");
  if (device.skip(h.dataOffset) < h.dataOffset) invalid("the file ends before its pixels");
  const QByteArray bytes = device.read(pixelBytes);
  if (bytes.size() < pixelBytes) invalid("the file ends inside its pixels");
  const auto* pixels = reinterpret_cast<const std::uint8_t*>(bytes.constData());
  bool anyAlpha = false, translucent = false;
  for (qint64 i = 3; i < pixelBytes; i += 4) {
    anyAlpha |= pixels[i] != 0;
    translucent |= pixels[i] != 255;
  }
  const bool alpha = anyAlpha && translucent;
  QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) invalid("out of memory");
  const bool topDown = h.height < 0;
  for (int y = 0; y < size.height(); ++y) {
    const std::uint8_t* in = pixels + stride * (topDown ? y : size.height() - 1 - y);
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x, in += 4)
      out[x] = qRgba(in[2], in[1], in[0], alpha ? in[3] : 255);
  }
  return image;
}

void put16(QByteArray& out, quint16 v) {
  char b[2];
  qToLittleEndian(v, b);
  out.append(b, 2);
}
void put32(QByteArray& out, quint32 v) {
  char b[4];
  qToLittleEndian(v, b);
  out.append(b, 4);
}
}  // namespace

QSize PeekSize(QIODevice& device) {
  Header h;
  return peekHeader(device, h) ? sizeOf(h) : QSize();
}

bool HasTransparency(const QImage& image) {
  if (!image.hasAlphaChannel()) return false;
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x)
      if (qAlpha(row[x]) != 255) return true;
  }
  return false;
}

QImage Read(QIODevice& device) {
  Header h;
  if (peekHeader(device, h)) {
    const QSize size = sizeOf(h);
    if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide ||
        qint64(size.width()) * size.height() > kMaxPicturePixels)
      throw EInvalidGraphic("Invalid image dimensions");
    if (size.isValid() && h.infoSize >= kInfoHeader && h.bitCount == 32 && h.compression == kRgb)
      return readRgb32(device, h, size);
  }
  QImageReader reader(&device, "bmp");
  QImage image = reader.read();
  if (image.isNull()) invalid(reader.errorString());
  return image;
}

QByteArray Encode32(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  const bool alpha = HasTransparency(image);
  const quint32 w = quint32(image.width()), h = quint32(image.height());
  const quint32 pixelBytes = w * h * 4;
  const quint32 offset = kFileHeader + (alpha ? kV5Header : kInfoHeader);
  QByteArray out;
  out.reserve(int(offset + pixelBytes));
  out.append("BM", 2);
  put32(out, offset + pixelBytes);
  put32(out, 0);
  put32(out, offset);
  put32(out, alpha ? kV5Header : kInfoHeader);
  put32(out, w);
  put32(out, h);  // positive: bottom-up
  put16(out, 1);
  put16(out, 32);
  put32(out, alpha ? kBitFields : kRgb);
  put32(out, pixelBytes);
  put32(out, 2835);  // 72 dpi
  put32(out, 2835);
  put32(out, 0);
  put32(out, 0);
  if (alpha) {
    for (quint32 mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) put32(out, mask);
    put32(out, 0x73524742);              // LCS_sRGB
    out.append(QByteArray(36 + 12, 0));  // end points and gamma, unused with sRGB
    put32(out, 4);                       // LCS_GM_IMAGES
    put32(out, 0);                       // no profile
    put32(out, 0);
    put32(out, 0);
  }
  for (int y = int(h) - 1; y >= 0; --y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (quint32 x = 0; x < w; ++x) {
      const QRgb p = row[x];
      const char px[4] = {char(qBlue(p)), char(qGreen(p)), char(qRed(p)), char(qAlpha(p))};
      out.append(px, 4);
    }
  }
  return out;
}
}  // namespace bmp
