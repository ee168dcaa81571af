// Measures on rendered pixels: channel moments, connected blobs of ink and their overlap.
#include "support/ink_measure.h"

#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace inkmeasure {
namespace {
// Turns rendered images into numbers that tests can compare: weighted centre and spread, connected
// groups of inked pixels, a bounding box and a similarity ratio. The measures bring their input to
// premultiplied ARGB32 first, then read it pixel by pixel. InkOverlap builds on InkBox, cropping
// and scaling both inks before it compares their alpha. InkOnBackground and QtTextDrawing produce
// black ink on transparency that the measures can take.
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

// The measures cast scan lines to QRgb, which needs a 32-bit layout. An image already in the
// format is not converted again.
QImage Premultiplied(const QImage& image) {
  return image.format() == QImage::Format_ARGB32_Premultiplied
             ? image
             : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
}  // namespace

// Sums weight, weight times position and weight times position squared in one pass. Two fully
// covered pixels at x 0 and 1 give m 2, sx 2 and sxx 2.5, so the centroid is at 1.0 and varianceX
// is 1.25 - 1 = 0.25.
TMoments MomentsOf(const QImage& source, TChannel channel, QRect area) {
  const QImage image = Premultiplied(source);
  // A null area means the whole image. Otherwise the clip keeps the raw scan line reads in bounds,
  // and an area wholly outside leaves nothing to loop over.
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

// Flood fill with an explicit stack, so a large blob cannot exhaust the call stack. Blobs come out
// in the order a row by row scan meets them; label holds a pixel's index in blobs, or -1 while
// unvisited.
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
            // Labelled when pushed rather than when popped, so a pixel with several inked
            // neighbours is stacked and counted once.
            l = id;
            stack.push_back(QPoint(x, y));
          }
      }
      blob.centroid = QPointF(sx / m, sy / m);
      blobs.push_back(blob);
    }
  return blobs;
}

QImage InkOnBackground(const QImage& source, QRgb background) {
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      const int d =
          std::max({std::abs(qRed(p) - qRed(background)), std::abs(qGreen(p) - qGreen(background)),
                    std::abs(qBlue(p) - qBlue(background))});
      // Against white, a pixel of 255, 200, 100 gets alpha 155. Black is valid premultiplied at
      // any alpha, so the value can be written as it is.
      out.setPixel(x, y, qRgba(0, 0, 0, d));
    }
  return out;
}

QRect InkBox(const QImage& source, int threshold) {
  const QImage image = Premultiplied(source);
  // The edges start inside out, so the first pixel found sets all four; r still at -1 afterwards
  // means none passed the threshold.
  int l = image.width(), t = image.height(), r = -1, b = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(row[x]) > threshold) {
        l = std::min(l, x);
        r = std::max(r, x);
        t = std::min(t, y);
        b = std::max(b, y);
      }
  }
  return r < 0 ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
}

double InkOverlap(const QImage& a, const QImage& b, QSize size) {
  // Coverages, not a mask cut at one level: a shift of a fraction of a pixel moves an edge's
  // pixels across a cut and would weigh as much as a misplaced letter.
  const auto coverage = [size](const QImage& image) {
    const QImage p = Premultiplied(image);
    const QRect box = InkBox(p, 127);  // faint edges would move the box by a pixel
    std::vector<int> out;
    if (box.isEmpty()) return out;
    // Stretching to one size takes position, scale and proportions out of the comparison and gives
    // both vectors the same length.
    const QImage scaled = p.copy(box).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    out.reserve(std::size_t(size.width()) * std::size_t(size.height()));
    for (int y = 0; y < scaled.height(); ++y)
      for (int x = 0; x < scaled.width(); ++x) out.push_back(qAlpha(scaled.pixel(x, y)));
    return out;
  };
  const std::vector<int> x = coverage(a), y = coverage(b);
  if (x.empty() || y.empty()) return 0;
  double both = 0, either = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    // Alphas 255 and 128 against 255 and 0 give both 255 and either 383, a ratio of about 0.67.
    both += std::min(x[i], y[i]);
    either += std::max(x[i], y[i]);
  }
  return either > 0 ? both / either : 0;
}

QImage QtTextDrawing(const QString& family, int pixelSize, const QString& text, bool bold,
                     bool italic) {
  QFont font(family);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  font.setItalic(italic);
  font.setKerning(false);
  font.setHintingPreference(QFont::PreferNoHinting);
  QTextLayout layout(text, font);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(8000);
  layout.endLayout();
  // The margins leave room for glyphs that reach past their advance or line box: a pixelSize of 20
  // adds 40 to the width and 20 to the height.
  QImage out(int(line.naturalTextWidth()) + 2 * pixelSize, int(line.height()) + pixelSize,
             QImage::Format_ARGB32_Premultiplied);
  out.fill(0u);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::black);
  layout.draw(&p, QPointF(pixelSize - line.x(), pixelSize / 2.0));
  return out;
}
}  // namespace inkmeasure
