// Shared machinery of the transition families: canonical orientation, seeded hashing and the
// keyed reveal in which every pixel turns from the old picture to the new one at its own moment.
#pragma once

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "animation/transitions/transition_params.h"

namespace transitions {

// A family is written once, for motion to the right (or down and right); the other
// directions mirror and transpose the pictures into that orientation and back.
struct TOrient {
  bool mirrorX = false;  // in canonical coordinates
  bool mirrorY = false;
  bool transpose = false;
  bool identity() const { return !mirrorX && !mirrorY && !transpose; }
};

// Right/DownRight are canonical; Left mirrors, Down transposes, Up transposes and mirrors.
TOrient OrientFor(TDirection direction);
// The picture seen in canonical orientation, and back.
QImage ToCanonical(const QImage& image, TOrient orient);
QImage FromCanonical(const QImage& image, TOrient orient);

inline std::uint32_t Hash(std::uint32_t seed, std::uint32_t a, std::uint32_t b = 0) {
  std::uint64_t z = (std::uint64_t(seed) << 32) ^ (std::uint64_t(a) * 0x9E3779B97F4A7C15ull) ^
                    (std::uint64_t(b) * 0xC2B2AE3D27D4EB4Full);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return std::uint32_t((z ^ (z >> 31)) >> 16);
}
inline float Hash01(std::uint32_t seed, std::uint32_t a, std::uint32_t b = 0) {
  return float(Hash(seed, a, b) >> 8) * (1.0f / 16777216.0f);
}

// A seeded shuffle of 0..n-1, the same on every platform.
std::vector<int> Permutation(int n, std::uint32_t seed);

// The moment at which each pixel turns, in [0, 1); the pixel shows the new picture once the
// progress has passed it.
struct TKeyMap {
  int width = 0, height = 0;
  std::vector<float> keys;
  TKeyMap(int w, int h) : width(w), height(h), keys(size_t(w) * size_t(h)) {}
  float& at(int x, int y) { return keys[size_t(y) * size_t(width) + size_t(x)]; }
  template <class F>
  void fill(F key) {
    for (int y = 0; y < height; ++y) {
      float* row = keys.data() + size_t(y) * size_t(width);
      for (int x = 0; x < width; ++x) row[x] = std::clamp(float(key(x, y)), 0.0f, 0.99999f);
    }
  }
};

// A keyed reveal as a transition's frames share it: the moments, `soft` (key units) blending a
// rim, and for a `ranked` one the histogram of its moments, by which they are respaced so that
// the new picture covers exactly `progress` of the area.
struct TKeyedReveal {
  TKeyMap map;
  double soft = 0;
  bool ranked = false;
  std::vector<std::uint32_t> histogram;
  TKeyedReveal(int w, int h) : map(w, h) {}
  // Makes the reveal ranked, once its moments are filled in.
  void Rank();
};
// The frame at `progress` of pictures of the map's size.
QImage ComposeKeyed(const QImage& from, const QImage& to, double progress,
                    const TKeyedReveal& reveal);

// A pixel `a` (0..1) of the way across a soft rim.
inline QRgb RimMix(QRgb f, QRgb t, float a) {
  const int ai = int(a * 256.0f + 0.5f);
  auto mix = [ai](int c0, int c1) { return (c0 * (256 - ai) + c1 * ai + 128) >> 8; };
  return qRgb(mix(qRed(f), qRed(t)), mix(qGreen(f), qGreen(t)), mix(qBlue(f), qBlue(t)));
}

// Position of pixel centre x within [0, n), normalised to 0..1, and distance from the middle.
inline double Along(int x, int n) { return (x + 0.5) / n; }
inline double FromMiddle(int x, int n) { return std::fabs((x + 0.5) - n / 2.0) / (n / 2.0); }

// Interlaced lines are thick enough that a picture has about thirty of them; squares too.
inline int InterlaceLineWidth(int extent) { return std::max(1, extent / 30); }
inline int InterlaceLines(int extent) {
  return (extent + InterlaceLineWidth(extent) - 1) / InterlaceLineWidth(extent);
}
inline int InterlaceSquare(int w, int h) {
  return std::max(4, int(std::sqrt(double(w) * double(h) / 30.0)));
}

// The families, each on canonical pictures of one size with 0 < progress < 1. The reveals and
// the random transitions give the moments of their pixels, which do not change with progress.
QImage MotionFrame(const QImage& from, const QImage& to, double p, const TTransitionParams& t);
TKeyedReveal RevealKeys(int width, int height, const TTransitionParams& t, std::uint32_t seed);
TKeyedReveal RandomKeys(int width, int height, const TTransitionParams& t, std::uint32_t seed);
QImage ColourFrame(const QImage& from, const QImage& to, double p, const TTransitionParams& t);

// Whether the family draws in canonical orientation (the dispatcher turns the pictures).
bool UsesOrientation(const TTransitionParams& t);

}  // namespace transitions
