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
constexpr std::uint32_t kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;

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

// The pixel rows of a file whose rows hold `rowBytes` each (padded to 4 bytes), read whole.
QByteArray readPixels(QIODevice& device, const Header& h, QSize size, qint64 rowBytes,
                      qint64& stride) {
  stride = (rowBytes + 3) & ~qint64(3);
  const qint64 pixelBytes = stride * size.height();
  if (h.dataOffset < kFileHeader + qint64(h.infoSize)) invalid("bad pixel data offset");
  if (device.skip(h.dataOffset) < h.dataOffset) invalid("the file ends before its pixels");
  // The last row needs no padding.
  const qint64 needed = pixelBytes - (stride - rowBytes);
  QByteArray bytes = device.read(pixelBytes);
  if (bytes.size() < needed) invalid("the file ends inside its pixels");
  bytes.resize(pixelBytes, '\0');
  return bytes;
}

// Whether the fourth bytes of a plain 32-bit file are alpha. Other programs leave the byte
// unused: 0 (or 255) everywhere, or 0 nearly everywhere with a stray value; earlier versions of
// the program kept alpha there, where a see-through pixel was cleared to black. So the byte is
// alpha when it varies, and either most pixels have it non-zero or every pixel where it is 0 is
// black.
bool fourthByteIsAlpha(const std::uint8_t* pixels, qint64 count) {
  qint64 nonZero = 0;
  bool translucent = false, colourUnderZero = false;
  for (qint64 i = 0; i < count; ++i) {
    const std::uint8_t* p = pixels + 4 * i;
    if (p[3] != 0) {
      ++nonZero;
    } else {
      colourUnderZero |= (p[0] | p[1] | p[2]) != 0;
    }
    translucent |= p[3] != 255;
  }
  if (nonZero == 0 || !translucent) return false;
  return 2 * nonZero >= count || !colourUnderZero;
}

// 32-bit BI_RGB: Qt drops the fourth byte, which earlier versions of the program filled with
// alpha.
QImage readRgb32(QIODevice& device, const Header& h, QSize size) {
  qint64 stride = 0;
  const QByteArray bytes = readPixels(device, h, size, qint64(size.width()) * 4, stride);
  const auto* pixels = reinterpret_cast<const std::uint8_t*>(bytes.constData());
  const bool alpha = fourthByteIsAlpha(pixels, qint64(size.width()) * size.height());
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

// A channel of `bits` bits widened to 8 by repeating its high bits, so that the largest value
// is 255: what ImageMagick does, where a shift alone leaves white at 248.
int widen(std::uint32_t value, int bits) {
  if (bits >= 8) return int(value >> (bits - 8));
  std::uint32_t out = 0;
  int have = 0;
  for (; have < 8; have += bits) out = (out << bits) | value;
  return int(out >> (have - 8));
}

struct Channel {
  int shift = 0, bits = 0;
  explicit Channel(std::uint32_t mask) {
    if (!mask) return;
    while (!(mask & 1)) mask >>= 1, ++shift;
    while (mask & 1) mask >>= 1, ++bits;
  }
  int of(std::uint32_t pixel) const {
    return bits ? widen((pixel >> shift) & ((1u << bits) - 1), bits) : 0;
  }
};

// A mask of one run of set bits within 16 bits, or none.
bool usableMask(std::uint32_t mask) {
  if (mask == 0) return true;
  if (mask > 0xFFFF) return false;
  const std::uint32_t low = mask & (~mask + 1);
  return ((mask + low) & mask) == 0;
}

// 16-bit files, 5-5-5 without masks or the masks they declare; false when the masks are of a
// kind left to Qt.
bool readRgb16(QIODevice& device, const Header& h, QSize size, QImage& image) {
  std::uint32_t masks[4] = {0x7C00, 0x03E0, 0x001F, 0};
  if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
    const QByteArray b = device.peek(kFileHeader + kInfoHeader + 16);
    if (b.size() < kFileHeader + kInfoHeader + 12) return false;
    const bool alphaMask = h.infoSize >= 56 || h.compression == kAlphaBitFields;
    for (int i = 0; i < (alphaMask && b.size() >= kFileHeader + kInfoHeader + 16 ? 4 : 3); ++i)
      masks[i] = u32(b.constData() + kFileHeader + kInfoHeader + 4 * i);
    masks[3] = alphaMask ? masks[3] : 0;
  } else if (h.compression != kRgb) {
    return false;
  }
  for (std::uint32_t m : masks)
    if (!usableMask(m)) return false;
  qint64 stride = 0;
  const QByteArray bytes = readPixels(device, h, size, qint64(size.width()) * 2, stride);
  const auto* pixels = reinterpret_cast<const std::uint8_t*>(bytes.constData());
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
  bool anyAlpha = false;
  if (alpha.bits)
    for (int y = 0; y < size.height() && !anyAlpha; ++y)
      for (int x = 0; x < size.width() && !anyAlpha; ++x)
        anyAlpha = alpha.of(u16(reinterpret_cast<const char*>(pixels + stride * y + 2 * x))) != 0;
  image = QImage(size, anyAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) invalid("out of memory");
  const bool topDown = h.height < 0;
  for (int y = 0; y < size.height(); ++y) {
    const char* in =
        reinterpret_cast<const char*>(pixels) + stride * (topDown ? y : size.height() - 1 - y);
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      const std::uint32_t p = u16(in + 2 * x);
      out[x] = qRgba(red.of(p), green.of(p), blue.of(p), anyAlpha ? alpha.of(p) : 255);
    }
  }
  return true;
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
    QImage wide;
    if (size.isValid() && h.infoSize >= kInfoHeader && h.bitCount == 16 &&
        readRgb16(device, h, size, wide))
      return wide;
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
