// ReduceSpans: per target row, the final runs of each source row (later fills over earlier
// ones), summed into the row's blocks: partial blocks at a run's ends directly, the blocks
// wholly inside it through running differences.
#include "objects/raster/span_reduce.h"

#include <algorithm>
#include <climits>

#include "objects/raster/raster.h"

namespace {
struct TRun {
  std::int32_t left, right;
  std::uint8_t label;
};

// Channel sums of a block (blue, green, red and the count of samples with colour). A block
// holds at most 64 x 255 of a channel, well inside the range.
struct TSum {
  std::int32_t b = 0, g = 0, r = 0, n = 0;
  TSum& operator+=(const TSum& o) {
    b += o.b, g += o.g, r += o.r, n += o.n;
    return *this;
  }
  TSum& operator-=(const TSum& o) {
    b -= o.b, g -= o.g, r -= o.r, n -= o.n;
    return *this;
  }
  TSum operator*(std::int32_t k) const { return {b * k, g * k, r * k, n * k}; }
};
// Running sums along a row of face colours, which may pass the range of a block's sums: they
// wrap, and the difference of two is the exact sum between them.
struct TRunningSum {
  std::uint32_t b = 0, g = 0, r = 0, n = 0;
  TRunningSum Plus(const TSum& s) const {
    return {b + std::uint32_t(s.b), g + std::uint32_t(s.g), r + std::uint32_t(s.r),
            n + std::uint32_t(s.n)};
  }
};
TSum operator-(const TRunningSum& a, const TRunningSum& o) {
  return {std::int32_t(a.b - o.b), std::int32_t(a.g - o.g), std::int32_t(a.r - o.r),
          std::int32_t(a.n - o.n)};
}

// A colour as the sums of one sample: nothing for a colour without colour bytes (empty).
TSum Weight(std::uint32_t c) {
  if (!raster::HasColour(c)) return {};
  return {std::int32_t(c & 0xFF), std::int32_t((c >> 8) & 0xFF), std::int32_t((c >> 16) & 0xFF), 1};
}

// `under` with the runs [xs[0], xs[1]), [xs[2], xs[3]) ... of `label` painted over it, cut to
// [left, right); both sorted and apart.
void Overlay(const std::vector<TRun>& under, const std::int32_t* xs, const std::int32_t* end,
             std::uint8_t label, std::int32_t left, std::int32_t right, std::vector<TRun>& out) {
  out.clear();
  std::size_t next = 0;
  // The parts of `under` within [l, r).
  const auto keep = [&](std::int32_t l, std::int32_t r) {
    while (next < under.size() && under[next].right <= l) ++next;
    for (std::size_t k = next; k < under.size() && under[k].left < r; ++k)
      out.push_back({std::max(under[k].left, l), std::min(under[k].right, r), under[k].label});
  };
  std::int32_t done = INT_MIN;
  for (; xs < end; xs += 2) {
    const std::int32_t l = std::max(left, xs[0]), r = std::min(right, xs[1]);
    if (r <= l) continue;
    keep(done, l);
    out.push_back({l, r, label});
    done = r;
  }
  keep(done, INT_MAX);
}
}  // namespace

void ReduceSpans(std::uint32_t* target, int targetWidth, int targetHeight, int factor,
                 const std::vector<TSpanLayer>& layers, std::uint32_t colour,
                 const std::uint32_t* faceByRow, const std::uint32_t* faceByColumn, bool writeAll) {
  if (!target || targetWidth < 1 || targetHeight < 1) return;
  // The target rows [from, to) or the pixels [from, to) of one row, cleared where all are
  // written.
  const auto clearRows = [&](int from, int to) {
    if (writeAll && to > from)
      std::fill(target + std::ptrdiff_t(from) * targetWidth,
                target + std::ptrdiff_t(to) * targetWidth, 0u);
  };
  if (factor < 1) return clearRows(0, targetHeight);
  const int width = targetWidth * factor, height = targetHeight * factor;
  const auto f = std::int32_t(factor);
  // Each layer's source rows and columns, as Paint cuts them to its part and the mask.
  struct TCut {
    int top, bottom;
    std::int32_t left, right;
  };
  std::vector<TCut> cuts;
  int top = height, bottom = 0;
  for (const TSpanLayer& layer : layers) {
    const TSpans& s = *layer.spans;
    TCut c{std::max({s.top, layer.only.top, 0}),
           std::min({s.top + int(s.rowEnds.size()), layer.only.bottom, height}),
           std::max(0, layer.only.left), std::min(width, layer.only.right)};
    if (s.Empty() || c.bottom <= c.top || c.right <= c.left) c = {0, 0, 0, 0};
    cuts.push_back(c);
    if (c.bottom > c.top) top = std::min(top, c.top), bottom = std::max(bottom, c.bottom);
  }
  if (bottom <= top) return clearRows(0, targetHeight);

  const bool byRow = faceByRow || !faceByColumn;
  const TSum one = Weight(colour);
  // By column: sums of the face colours of the source columns before each, and of each block.
  std::vector<TRunningSum> before;
  std::vector<TSum> blocks;
  if (!byRow) {
    before.resize(std::size_t(width) + 1);
    for (int x = 0; x < width; ++x)
      before[std::size_t(x) + 1] = before[std::size_t(x)].Plus(Weight(faceByColumn[x]));
    blocks.resize(std::size_t(targetWidth));
    for (int t = 0; t < targetWidth; ++t)
      blocks[std::size_t(t)] = before[std::size_t(t + 1) * f] - before[std::size_t(t) * f];
  }
  // A target row's sums as they are gathered: for the blocks a run covers in part, its samples
  // directly; for those it covers whole, differences that a running sum along the row adds up.
  // Label 1 is counted alone and coloured at the end.
  const std::size_t n = std::size_t(targetWidth) + 1;
  std::vector<std::int32_t> count(n), countWhole(n), blocksWhole(byRow ? 0 : n);
  std::vector<TSum> face(n), faceWhole(n);
  int lo = targetWidth, hi = -1;
  bool faces = false;
  TSum rowFace;
  // The block of a sample column, by a shift at the usual factor, else (a factor lowered for a
  // long text) by a reciprocal, exact while the column times the factor stays below 2^32.
  const int shift = factor == 8 ? 3 : -1;
  const std::uint64_t byFactor =
      ((std::uint64_t(1) << 32) + std::uint64_t(f) - 1) / std::uint64_t(f);
  const bool narrow = std::uint64_t(width) * std::uint64_t(f) < (std::uint64_t(1) << 32);
  const auto block = [shift, f, byFactor, narrow](std::int32_t x) {
    if (shift >= 0) return x >> shift;
    return narrow && x >= 0 ? std::int32_t((std::uint64_t(x) * byFactor) >> 32) : x / f;
  };
  // The samples [a, b) of label 1, counted.
  const auto countRun = [&](std::int32_t a, std::int32_t b) {
    const std::int32_t t0 = block(a), t1 = block(b - 1);
    const std::size_t i0 = std::size_t(t0), i1 = std::size_t(t1);
    if (t0 == t1) {
      count[i0] += b - a;
    } else {
      count[i0] += (t0 + 1) * f - a;
      count[i1] += b - t1 * f;
      countWhole[i0 + 1] += f;  // cancels out at once where t1 is t0 + 1
      countWhole[i1] -= f;
    }
  };
  const auto add = [&](std::int32_t a, std::int32_t b, std::uint8_t label) {
    const int t0 = block(a), t1 = block(b - 1);
    const std::size_t i0 = std::size_t(t0), i1 = std::size_t(t1);
    if (label != 2) {
      if (one.n == 0) return;
      countRun(a, b);
    } else if (byRow) {
      if (rowFace.n == 0) return;
      if (t0 == t1) {
        face[i0] += rowFace * (b - a);
      } else {
        face[i0] += rowFace * ((t0 + 1) * f - a);
        face[i1] += rowFace * (b - t1 * f);
        if (t1 - t0 > 1) faceWhole[i0 + 1] += rowFace * f, faceWhole[i1] -= rowFace * f;
      }
      faces = true;
    } else {
      if (t0 == t1) {
        face[i0] += before[std::size_t(b)] - before[std::size_t(a)];
      } else {
        face[i0] += before[std::size_t(t0 + 1) * f] - before[std::size_t(a)];
        face[i1] += before[std::size_t(b)] - before[std::size_t(t1) * f];
        if (t1 - t0 > 1) ++blocksWhole[i0 + 1], --blocksWhole[i1];
      }
      faces = true;
    }
    lo = std::min(lo, t0), hi = std::max(hi, t1);
  };
  std::vector<TRun> runs, painted, together;
  const std::uint32_t area = std::uint32_t(factor) * std::uint32_t(factor);
  // A block's sums are at most 255 times its area: below 2^16 for every factor up to 16, where
  // a reciprocal divides them exactly.
  const bool small = area * 255 < (std::uint32_t(1) << 16);
  const std::uint64_t byArea = ((std::uint64_t(1) << 32) + area - 1) / area;
  const auto pixel = [&](const TSum& s) {
    const auto b = std::uint32_t(s.b), g = std::uint32_t(s.g), r = std::uint32_t(s.r),
               k = std::uint32_t(s.n);
    // The usual factor's area divides by shifts.
    if (factor == 8) return raster::Averaged(b, g, r, k, 64);
    if (!small) return raster::Averaged(b, g, r, k, area);
    if (k == 0) return 0u;
    const auto divided = [byArea](std::uint32_t v) {
      return std::uint32_t((std::uint64_t(v) * byArea) >> 32);
    };
    return divided(b) | (divided(g) << 8) | (divided(r) << 16) | (divided(k * 255) << 24);
  };
  // Label 1 alone: the pixel of each count of samples.
  std::vector<std::uint32_t> ofCount(area + 1);
  for (std::uint32_t k = 0; k <= area; ++k) ofCount[k] = pixel(one * std::int32_t(k));
  const int firstRow = top / factor, endRow = (bottom + factor - 1) / factor;
  clearRows(0, firstRow);
  clearRows(endRow, targetHeight);
  for (int row = firstRow; row < endRow; ++row) {
    lo = targetWidth, hi = -1;
    faces = false;
    for (int y = row * factor; y < (row + 1) * factor; ++y) {
      if (byRow) rowFace = Weight(faceByRow ? faceByRow[y] : 0u);
      // One layer on the row adds its runs as they are; more are painted over each other first.
      std::size_t first = layers.size(), active = 0;
      for (std::size_t i = 0; i < layers.size(); ++i) {
        if (y < cuts[i].top || y >= cuts[i].bottom) continue;
        if (active++ == 0) first = i;
      }
      if (active == 0) continue;
      if (active == 2) {
        // Two fills: the upper one's runs, and the lower one's where the upper leaves it.
        std::size_t second = first + 1;
        while (y < cuts[second].top || y >= cuts[second].bottom) ++second;
        const auto rowOf = [y](const TSpanLayer& layer) {
          const TSpans& s = *layer.spans;
          const std::size_t r = std::size_t(y - s.top);
          return std::pair{s.xs.data() + (r ? s.rowEnds[r - 1] : 0), s.xs.data() + s.rowEnds[r]};
        };
        const TCut &lc = cuts[first], &uc = cuts[second];
        const std::uint8_t ll = layers[first].label, ul = layers[second].label;
        const auto [l0, l1] = rowOf(layers[first]);
        const auto [u0, u1] = rowOf(layers[second]);
        if (ll != 2 && ul != 2) {
          // Both in the one colour (a shadow's stroke and fill): what either sets is counted
          // once, so the two rows' runs are merged into their union and counted as it goes.
          if (one.n == 0) continue;
          const std::int32_t* x = l0;
          const std::int32_t* u = u0;
          std::int32_t a = 0, b = INT_MIN;  // the union run being gathered
          for (;;) {
            std::int32_t na, nb;
            // The next run by its left end, cut to its layer's columns.
            if (x < l1 && (u >= u1 || std::max(lc.left, x[0]) <= std::max(uc.left, u[0]))) {
              na = std::max(lc.left, x[0]), nb = std::min(lc.right, x[1]);
              x += 2;
            } else if (u < u1) {
              na = std::max(uc.left, u[0]), nb = std::min(uc.right, u[1]);
              u += 2;
            } else {
              break;
            }
            if (na >= nb) continue;
            if (na <= b) {
              b = std::max(b, nb);
              continue;
            }
            if (b > a) {
              countRun(a, b);
              lo = std::min(lo, int(block(a))), hi = std::max(hi, int(block(b - 1)));
            }
            a = na, b = nb;
          }
          if (b > a) {
            countRun(a, b);
            lo = std::min(lo, int(block(a))), hi = std::max(hi, int(block(b - 1)));
          }
          continue;
        }
        for (const std::int32_t* x = u0; x < u1; x += 2) {
          const std::int32_t a = std::max(uc.left, x[0]), b = std::min(uc.right, x[1]);
          if (a < b) add(a, b, ul);
        }
        const std::int32_t* u = u0;  // the first upper run that may reach the lower run
        for (const std::int32_t* x = l0; x < l1; x += 2) {
          std::int32_t a = std::max(lc.left, x[0]);
          const std::int32_t b = std::min(lc.right, x[1]);
          if (a >= b) continue;
          while (u < u1 && std::min(uc.right, u[1]) <= a) u += 2;
          for (const std::int32_t* k = u; a < b; k += 2) {
            const std::int32_t ua = k < u1 ? std::max(uc.left, k[0]) : b;
            const std::int32_t ub = k < u1 ? std::min(uc.right, k[1]) : b;
            if (ua >= ub && k < u1) continue;  // an upper run cut away
            if (ua >= b) {
              add(a, b, ll);
              break;
            }
            if (ua > a) add(a, ua, ll);
            a = std::max(a, ub);
          }
        }
        continue;
      }
      runs.clear();
      for (std::size_t i = first; i < layers.size(); ++i) {
        const TCut& c = cuts[i];
        if (y < c.top || y >= c.bottom) continue;
        const TSpans& s = *layers[i].spans;
        const std::size_t r = std::size_t(y - s.top);
        const std::int32_t* xs = s.xs.data() + (r ? s.rowEnds[r - 1] : 0);
        const std::int32_t* end = s.xs.data() + s.rowEnds[r];
        if (xs == end) continue;
        if (active == 1 && layers[i].label != 2) {
          // The common row: one fill in one colour, counted as `add` does.
          if (one.n == 0) break;
          // The runs are in order: the row's first and last block come from the ends.
          lo = std::min(lo, int(block(std::max(c.left, xs[0]))));
          hi = std::max(hi, int(block(std::min(c.right, end[-1]) - 1)));
          for (; xs < end; xs += 2) {
            const std::int32_t a = std::max(c.left, xs[0]), b = std::min(c.right, xs[1]);
            if (a < b) countRun(a, b);
          }
          break;
        }
        if (active == 1) {
          for (; xs < end; xs += 2) {
            const std::int32_t a = std::max(c.left, xs[0]), b = std::min(c.right, xs[1]);
            if (a < b) add(a, b, layers[i].label);
          }
          break;
        }
        Overlay(runs, xs, end, layers[i].label, c.left, c.right, painted);
        runs.swap(painted);
      }
      if (active > 1)
        for (const TRun& run : runs) add(run.left, run.right, run.label);
    }
    std::uint32_t* out = target + std::ptrdiff_t(row) * targetWidth;
    if (hi < lo) {
      clearRows(row, row + 1);
      continue;
    }
    if (writeAll) {
      std::fill(out, out + lo, 0u);
      std::fill(out + hi + 1, out + targetWidth, 0u);
    }
    std::int32_t counted = 0;
    if (!faces) {
      for (int t = lo; t <= hi; ++t) {
        const std::size_t i = std::size_t(t);
        counted += countWhole[i];
        const std::int32_t k = count[i] + counted;
        count[i] = countWhole[i] = 0;
        out[t] = ofCount[std::size_t(k)];
      }
      continue;
    }
    TSum faced;
    std::int32_t blocksFaced = 0;
    for (int t = lo; t <= hi; ++t) {
      const std::size_t i = std::size_t(t);
      counted += countWhole[i];
      faced += faceWhole[i];
      TSum s = one * (count[i] + counted);
      s += face[i];
      s += faced;
      if (!byRow) {
        blocksFaced += blocksWhole[i];
        s += blocks[i] * blocksFaced;
        blocksWhole[i] = 0;
      }
      count[i] = countWhole[i] = 0;
      face[i] = faceWhole[i] = {};
      out[t] = pixel(s);
    }
  }
}
