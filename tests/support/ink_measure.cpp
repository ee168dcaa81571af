// Measures on rendered pixels: channel moments and connected blobs of ink.
#include "support/ink_measure.h"

#include <cstdint>

namespace inkmeasure {
namespace {
double Coverage(QRgb p, TChannel c) {
  switch (c) {
    case TChannel::Alpha:
      return qAlpha(p) / 255.0;
    case TChannel::Red:
      return qRed(p) / 255.0;
    case TChannel::Green:
      return qGreen(p) / 255.0;
    case TChannel::Blue:
      return qBlue(p) / 255.0;
  }
  return 0;
}

QImage Premultiplied(const QImage& image) {
  return image.format() == QImage::Format_ARGB32_Premultiplied
             ? image
             : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
}  // namespace

TMoments MomentsOf(const QImage& source, TChannel channel, QRect area) {
  const QImage image = Premultiplied(source);
  area = area.isNull() ? image.rect() : area & image.rect();
  double m = 0, sx = 0, sy = 0, sxx = 0, syy = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = area.left(); x <= area.right(); ++x) {
      const double w = Coverage(row[x], channel);
      if (w == 0) continue;
      const double cx = x + 0.5, cy = y + 0.5;
      m += w;
      sx += w * cx;
      sy += w * cy;
      sxx += w * cx * cx;
      syy += w * cy * cy;
    }
  }
  TMoments out;
  if (m == 0) return out;
  out.mass = m;
  out.centroid = QPointF(sx / m, sy / m);
  out.varianceX = sxx / m - out.centroid.x() * out.centroid.x();
  out.varianceY = syy / m - out.centroid.y() * out.centroid.y();
  return out;
}

std::vector<TBlob> BlobsOf(const QImage& source) {
  const QImage image = Premultiplied(source);
  const int w = image.width(), h = image.height();
  std::vector<int> label(std::size_t(w) * std::size_t(h), -1);
  const auto alpha = [&image](int x, int y) {
    return qAlpha(reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]);
  };
  std::vector<TBlob> blobs;
  std::vector<QPoint> stack;
  for (int y0 = 0; y0 < h; ++y0)
    for (int x0 = 0; x0 < w; ++x0) {
      if (alpha(x0, y0) == 0 || label[std::size_t(y0) * w + x0] >= 0) continue;
      TBlob blob;
      double m = 0, sx = 0, sy = 0;
      const int id = int(blobs.size());
      label[std::size_t(y0) * w + x0] = id;
      stack.assign(1, QPoint(x0, y0));
      while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        const double a = alpha(p.x(), p.y()) / 255.0;
        ++blob.pixels;
        blob.box |= QRect(p, QSize(1, 1));
        m += a;
        sx += a * (p.x() + 0.5);
        sy += a * (p.y() + 0.5);
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int x = p.x() + dx, y = p.y() + dy;
            if (x < 0 || y < 0 || x >= w || y >= h || alpha(x, y) == 0) continue;
            int& l = label[std::size_t(y) * w + x];
            if (l >= 0) continue;
            l = id;
            stack.push_back(QPoint(x, y));
          }
      }
      blob.centroid = QPointF(sx / m, sy / m);
      blobs.push_back(blob);
    }
  return blobs;
}
}  // namespace inkmeasure
