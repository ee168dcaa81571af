// Measures on rendered pixels for the renderer tests: weighted moments of one channel and the
// connected blobs of ink, read from premultiplied images.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRect>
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
}  // namespace inkmeasure
