// Frames like the ones the editor renders: a 468 x 60 banner with a moving gradient, a noisy
// photo strip and anti-aliased text, thousands of colours each.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QString>
#include <algorithm>
#include <cmath>

namespace bannerframes {

inline QString FontFile() {
  return QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
}

// Frame `i` of an animation; `transparentKey` paints the top-right corner in that colour.
inline QImage Banner(int i, QRgb transparentKey = 0, bool useKey = false) {
  QImage img(468, 60, QImage::Format_ARGB32);
  for (int y = 0; y < 60; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < 468; ++x) {
      const double t = (x + i * 23) / 468.0;
      row[x] = qRgb(int(127 + 127 * std::sin(6.28 * t)), int(40 + 3 * y),
                    int(127 + 127 * std::cos(6.28 * t + y / 20.0)));
    }
  }
  // A photo-like strip: smooth shading plus grain.
  unsigned s = 12345u + unsigned(i);
  for (int y = 8; y < 52; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 320; x < 420; ++x) {
      s = s * 1103515245u + 12345u;
      const int g = int((s >> 16) % 31) - 15;
      row[x] = qRgb(std::clamp(150 + (x - 320) + g, 0, 255), std::clamp(100 + y * 2 + g, 0, 255),
                    std::clamp(60 + g, 0, 255));
    }
  }
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QRawFont raw(FontFile(), 30);
  QPainterPath path;
  const QString text = QStringLiteral("Sale %1%").arg(10 + i * 5);
  const auto glyphs = raw.glyphIndexesForString(text);
  const auto advances = raw.advancesForGlyphIndexes(glyphs);
  qreal x = 20 + i * 4;
  for (int k = 0; k < glyphs.size(); ++k) {
    path.addPath(raw.pathForGlyph(glyphs[k]).translated(x, 42));
    x += advances[k].x();
  }
  // A cheap 3D look: dark extrusion, then the face.
  for (int d = 4; d > 0; --d) p.fillPath(path.translated(d, d), QColor(40, 20, 10));
  p.fillPath(path, QColor(255, 230, 80));
  if (useKey) p.fillRect(440, 0, 28, 20, QColor::fromRgb(transparentKey));
  p.end();
  return img;
}

// Frame `i` of 20 of a banner over a still photo, as banners are timed: a text slides in,
// holds, then a badge blinks beside it. Every frame holds thousands of colours, so each is
// reduced to a full table of its own, and held frames repeat the one before.
inline QImage PhotoBanner(int i) {
  QImage img(468, 60, QImage::Format_ARGB32);
  unsigned s = 777u;  // the same grain in every frame: the photo does not change
  for (int y = 0; y < 60; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < 468; ++x) {
      s = s * 1103515245u + 12345u;
      const int g = int((s >> 16) % 17) - 8;
      const double hill = 38 + 8 * std::sin(x / 41.0) + 4 * std::cos(x / 13.0);
      const bool ground = y > hill;
      const int r = ground ? 60 + int(30 * std::sin(x / 17.0 + y / 9.0)) : 110 + y;
      const int gr =
          ground ? 110 + int(25 * std::cos(x / 23.0)) : 150 + y + int(20 * std::sin(x / 50.0));
      const int b = ground ? 40 + y / 2 : 230 - y;
      row[x] =
          qRgb(std::clamp(r + g, 0, 255), std::clamp(gr + g, 0, 255), std::clamp(b + g, 0, 255));
    }
  }
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QRawFont raw(FontFile(), 28);
  auto text = [&](const QString& t, qreal x, qreal y) {
    QPainterPath path;
    const auto glyphs = raw.glyphIndexesForString(t);
    const auto advances = raw.advancesForGlyphIndexes(glyphs);
    for (int k = 0; k < glyphs.size(); ++k) {
      path.addPath(raw.pathForGlyph(glyphs[k]).translated(x, y));
      x += advances[k].x();
    }
    for (int d = 3; d > 0; --d) p.fillPath(path.translated(d, d), QColor(30, 20, 60));
    p.fillPath(path, QColor(255, 240, 120));
  };
  text(QStringLiteral("Big Sale!"), 8 + std::min(i, 5) * 24, 40);
  if (i >= 12 && i % 2 == 0) {
    p.setBrush(QColor(200, 30, 40));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(380, 30), 26, 26);
    text(QStringLiteral("-50%"), 352, 40);
  }
  p.end();
  return img;
}

// Mean absolute channel difference of the 4 x 4 block averages of two images of one size
// (alpha ignored): dithering keeps the local average, not the single pixel.
inline double MeanError(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  double sum = 0;
  int blocks = 0;
  for (int r = 0; r + 4 <= x.height(); r += 4)
    for (int c = 0; c + 4 <= x.width(); c += 4) {
      int d[3] = {0, 0, 0};
      for (int i = 0; i < 16; ++i) {
        const QRgb p = x.pixel(c + i % 4, r + i / 4), q = y.pixel(c + i % 4, r + i / 4);
        d[0] += qRed(p) - qRed(q);
        d[1] += qGreen(p) - qGreen(q);
        d[2] += qBlue(p) - qBlue(q);
      }
      sum += (std::abs(d[0]) + std::abs(d[1]) + std::abs(d[2])) / 48.0;
      ++blocks;
    }
  return sum / std::max(1, blocks);
}
}  // namespace bannerframes
