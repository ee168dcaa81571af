// A photo-like input for the codec benchmarks: a real photo from the system's samples when it is
// there (else a smooth pattern), scaled, with sensor grain so it has a real photo's many colours.
#pragma once

#include <QImage>
#include <QString>
#include <algorithm>
#include <cmath>

inline QImage GrainyPhoto(int width, int height, QImage::Format format) {
  const QImage src(QStringLiteral("/usr/share/go-1.19/src/image/testdata/video-001.png"));
  QImage img;
  if (!src.isNull()) {
    img = src.convertToFormat(format).scaled(width, height, Qt::IgnoreAspectRatio,
                                             Qt::SmoothTransformation);
  } else {
    img = QImage(width, height, format);
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        img.setPixel(x, y,
                     qRgb(int(128 + 100 * std::sin(x / 90.0)), int(128 + 90 * std::cos(y / 70.0)),
                          (x + y) / 8 & 0xFF));
  }
  unsigned s = 99;
  for (int y = 0; y < img.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      s = s * 1103515245u + 12345u;
      const int n = int((s >> 16) % 9) - 4;
      row[x] = qRgb(std::clamp(qRed(row[x]) + n, 0, 255), std::clamp(qGreen(row[x]) - n, 0, 255),
                    std::clamp(qBlue(row[x]) + n / 2, 0, 255));
    }
  }
  return img;
}
