// 32-bit BMP writer.
#include "editor/document/bmp_writer.h"

#include <QtEndian>

#include "platform/text_file.h"

namespace bmp {
namespace {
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

QByteArray Encode32(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  const quint32 w = quint32(image.width()), h = quint32(image.height());
  const quint32 pixelBytes = w * h * 4;
  QByteArray out;
  out.reserve(int(54 + pixelBytes));
  out.append("BM", 2);
  put32(out, 54 + pixelBytes);
  put32(out, 0);
  put32(out, 54);
  put32(out, 40);
  put32(out, w);
  put32(out, h);  // positive: bottom-up
  put16(out, 1);
  put16(out, 32);
  put32(out, 0);  // BI_RGB
  put32(out, pixelBytes);
  put32(out, 2835);  // 72 dpi
  put32(out, 2835);
  put32(out, 0);
  put32(out, 0);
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

void Save32(const QImage& image, const QString& path) {
  textfile::WriteFileAtomically(path, Encode32(image));
}
}  // namespace bmp
