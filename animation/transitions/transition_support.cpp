// Orientation, seeded permutations and the keyed reveal shared by the transition families.
#include "animation/transitions/transition_support.h"

#include <array>

namespace transitions {

// Turns pictures into and out of canonical orientation, shuffles from a seed, and composes frames
// in which each pixel switches at its own key. Directions without an entry in OrientFor, such as
// Right or In, give the identity. ToCanonical and FromCanonical undo each other exactly. Rank must
// run after the keys are filled, since ComposeKeyed then takes its threshold from the histogram
// instead of from progress itself.
TOrient OrientFor(TDirection direction) {
  switch (direction) {
    case TDirection::Left:
      return {true, false, false};
    case TDirection::Down:
      return {false, false, true};
    case TDirection::Up:
      return {true, false, true};
    case TDirection::DownLeft:
      return {true, false, false};
    case TDirection::UpRight:
      return {false, true, false};
    case TDirection::UpLeft:
      return {true, true, false};
    default:
      return {};
  }
}

QImage ToCanonical(const QImage& image, TOrient o) {
  if (o.identity()) return image;
  const int w = image.width(), h = image.height();
  const int cw = o.transpose ? h : w, ch = o.transpose ? w : h;
  QImage out(cw, ch, QImage::Format_RGB32);
  for (int v = 0; v < ch; ++v) {
    QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(v));
    const int v0 = o.mirrorY ? ch - 1 - v : v;
    for (int u = 0; u < cw; ++u) {
      const int u0 = o.mirrorX ? cw - 1 - u : u;
      // Mirrors act on canonical coordinates, then the transpose swaps them. For Up on a 3 by 2
      // picture, canonical (0, 1) reads x = 1, y = 1, so the bottom row becomes the left column.
      const int x = o.transpose ? v0 : u0, y = o.transpose ? u0 : v0;
      dst[u] = reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
    }
  }
  return out;
}

QImage FromCanonical(const QImage& image, TOrient o) {
  if (o.identity()) return image;
  const int cw = image.width(), ch = image.height();
  const int w = o.transpose ? ch : cw, h = o.transpose ? cw : ch;
  QImage out(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int u0 = o.transpose ? y : x, v0 = o.transpose ? x : y;
      const int u = o.mirrorX ? cw - 1 - u0 : u0, v = o.mirrorY ? ch - 1 - v0 : v0;
      dst[x] = reinterpret_cast<const QRgb*>(image.constScanLine(v))[u];
    }
  }
  return out;
}

std::vector<int> Permutation(int n, std::uint32_t seed) {
  std::vector<int> p(size_t(std::max(n, 0)));
  for (int i = 0; i < n; ++i) p[size_t(i)] = i;
  for (int i = n - 1; i > 0; --i) {
    // Fisher-Yates: place i swaps with one of 0..i, itself included, so the values stay a
    // permutation.
    const int j = int(Hash(seed, std::uint32_t(i), 0x51u) % std::uint32_t(i + 1));
    std::swap(p[size_t(i)], p[size_t(j)]);
  }
  return p;
}

void TKeyedReveal::Rank() {
  ranked = true;
  histogram.assign(size_t(1) << 16, 0);
  // Keys must lie in [0, 1): the upper limit of fill, 0.99999, lands in the last bin, 65535, while
  // 1.0 would index past the end.
  for (float k : map.keys) ++histogram[size_t(k * float(histogram.size()))];
}

namespace {
// The key below which exactly round(progress * pixels) of the keys lie, from their histogram.
float RankedThreshold(const TKeyedReveal& reveal, double progress) {
  const std::vector<std::uint32_t>& histogram = reveal.histogram;
  const int bins = int(histogram.size());
  const double target = progress * double(reveal.map.keys.size());
  double below = 0;
  for (int b = 0; b < bins; ++b) {
    // With a target of 50 and 40 keys below, a bin of 15 is taken, as 55 is nearer than 40, and a
    // bin of 30 is left. A tie leaves the bin.
    const double next = below + histogram[size_t(b)];
    // Take the whole bin when that lands nearer the target than leaving it.
    if (next > target) return (next - target < target - below ? b + 1 : b) / float(bins);
    below = next;
  }
  return 1.0f;
}
}  // namespace

QImage ComposeKeyed(const QImage& from, const QImage& to, double progress,
                    const TKeyedReveal& reveal) {
  const int w = from.width(), h = from.height();
  const TKeyMap& map = reveal.map;
  QImage out(w, h, QImage::Format_RGB32);
  if (reveal.ranked) {
    const float threshold = RankedThreshold(reveal, progress);
    for (int y = 0; y < h; ++y) {
      const QRgb* f = reinterpret_cast<const QRgb*>(from.constScanLine(y));
      const QRgb* t = reinterpret_cast<const QRgb*>(to.constScanLine(y));
      const float* k = map.keys.data() + size_t(y) * size_t(w);
      QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
      // Keys are binned like the histogram, so the count matches it.
      for (int x = 0; x < w; ++x)
        dst[x] = float(int(k[x] * 65536.0f)) / 65536.0f < threshold ? t[x] : f[x];
    }
    return out;
  }
  const float p = float(progress);
  const float s = float(reveal.soft);
  for (int y = 0; y < h; ++y) {
    const QRgb* f = reinterpret_cast<const QRgb*>(from.constScanLine(y));
    const QRgb* t = reinterpret_cast<const QRgb*>(to.constScanLine(y));
    const float* k = map.keys.data() + size_t(y) * size_t(w);
    QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    // A hard edge has its own branch because the blend below divides by s. A key equal to the
    // progress still shows the old picture.
    if (s <= 0) {
      for (int x = 0; x < w; ++x) dst[x] = k[x] < p ? t[x] : f[x];
      continue;
    }
    for (int x = 0; x < w; ++x) {
      // Progress is stretched by 1 + s so that the rim has passed every key by 1. With s = 0.1 and
      // p = 0.5, keys up to 0.45 are new, those from 0.55 old, and 0.5 is mixed half and half.
      const float a = std::clamp((p * (1 + s) - k[x]) / s, 0.0f, 1.0f);
      if (a <= 0) {
        dst[x] = f[x];
      } else if (a >= 1) {
        dst[x] = t[x];
      } else {
        dst[x] = RimMix(f[x], t[x], a);
      }
    }
  }
  return out;
}

}  // namespace transitions
