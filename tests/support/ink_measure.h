// Measures on rendered pixels for the renderer tests: weighted moments of one channel, the
// connected blobs of ink and how alike two inks are in shape, read from premultiplied images.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>
#include <vector>

namespace inkmeasure {
// Channels of a premultiplied pixel, each read as a coverage from 0 to 1.
enum class TChannel { Alpha, Red, Green, Blue };

// Mass (sum of the channel's coverage), centroid of pixel centres and the variance along each
// axis; an empty area gives mass 0 and a zero centroid.
struct TMoments {
  double mass = 0;
  QPointF centroid;
  double varianceX = 0, varianceY = 0;
};
TMoments MomentsOf(const QImage& image, TChannel channel, QRect area = {});

// 8-connected groups of pixels with alpha above zero.
struct TBlob {
  int pixels = 0;
  QRect box;
  QPointF centroid;  // weighted by alpha
};
std::vector<TBlob> BlobsOf(const QImage& image);

// The ink of an opaque picture on a plain background: alpha is how far each pixel is from the
// background colour (the largest channel difference).
QImage InkOnBackground(const QImage& image, QRgb background);
// The smallest rectangle holding every pixel with alpha above `threshold`.
QRect InkBox(const QImage& image, int threshold = 0);
// How alike two inks are in shape: each cropped to its ink box (pixels over half covered) and
// scaled to `size`, the coverage both have over the coverage either has, pixel by pixel (1 for
// the same shape, 0 for none in common; 0 when either has no ink).
double InkOverlap(const QImage& a, const QImage& b, QSize size = {480, 96});
// Qt's own drawing of a text, black on transparent, laid out as a text box lays it out (its
// direction from its first strong letter), unhinted and without kerning as the text renderer
// places its letters.
QImage QtTextDrawing(const QString& family, int pixelSize, const QString& text, bool bold = false,
                     bool italic = false);
}  // namespace inkmeasure
