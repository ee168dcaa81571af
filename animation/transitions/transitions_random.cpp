// Seeded random transitions: dissolve, random squares and bars, the speckled front and band.
// The ones that keep whole cells use a permutation, so the new picture covers the share of
// cells the progress says; the speckles are ranked so that they cover that share of pixels.
#include "animation/transitions/transition_support.h"

namespace transitions {

TKeyedReveal RandomKeys(int w, int h, const TTransitionParams& tp, std::uint32_t seed) {
  const TDirection d = tp.direction;
  TKeyedReveal reveal(w, h);
  TKeyMap& map = reveal.map;
  bool& ranked = reveal.ranked;
  switch (tp.kind) {
    case TTransitionKind::Dissolve:
      map.fill([&](int u, int v) { return Hash01(seed, std::uint32_t(u), std::uint32_t(v)); });
      ranked = true;
      break;
    case TTransitionKind::RandomSquares: {
      const int side = std::max(2, std::min(w, h) / 5);
      const int cols = (w + side - 1) / side, rows = (h + side - 1) / side, n = cols * rows;
      const std::vector<int> order = Permutation(n, seed);
      map.fill(
          [&](int u, int v) { return (order[size_t((v / side) * cols + u / side)] + 0.5) / n; });
      break;
    }
    case TTransitionKind::RandomBars: {
      const std::vector<int> order = Permutation(w, seed);
      map.fill([&](int u, int) { return (order[size_t(u)] + 0.5) / w; });
      break;
    }
    case TTransitionKind::Speckle:
      // Pixels near the starting edge come first, with a wide random spread.
      map.fill([&](int u, int v) {
        return 0.55 * Along(u, w) + 0.45 * Hash01(seed, std::uint32_t(u), std::uint32_t(v));
      });
      ranked = true;
      break;
    default: {  // SwarmWipe: a front with a speckled band behind it
      const int band = std::max(1, tp.band);
      const bool edge = d == TDirection::Right || d == TDirection::DownRight;
      const double reach = (edge ? w : std::max(w, h) / 2.0) + band;
      map.fill([&](int u, int v) {
        double pos;
        if (d == TDirection::DownRight)
          pos = (Along(u, w) + Along(v, h)) / 2 * w;
        else if (edge)
          pos = u + 0.5;
        else {
          const double fromMiddle = std::max(FromMiddle(u, w), FromMiddle(v, h));
          pos = (d == TDirection::In ? 1 - fromMiddle : fromMiddle) * std::max(w, h) / 2.0;
        }
        return (pos + band * Hash01(seed, std::uint32_t(u), std::uint32_t(v))) / reach;
      });
      ranked = true;
      break;
    }
  }
  if (ranked) reveal.Rank();
  return reveal;
}

}  // namespace transitions
