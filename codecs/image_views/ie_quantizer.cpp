// The colour quantizer: method choice, NeuQuant and the variance-splitting box quantizer.
#include "codecs/image_views/ie_quantizer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

int roundEven(double v) { return int(std::nearbyint(v)); }

// A palette image counts as grey only if all its entries are, used or not. Formats other than Pal8
// and Rgb24 are taken as grey without looking at the pixels.
bool isGrayImage(const TIEBitmap& image) {
  if (image.Format() == TIEPixelFormat::Pal8) {
    for (const TIERGB& c : image.Palette())
      if (c.r != c.g || c.g != c.b) return false;
    return true;
  }
  if (image.Format() != TIEPixelFormat::Rgb24) return true;
  for (int y = 0; y < image.Height(); ++y) {
    const std::uint8_t* p = image.Scanline(y);
    for (int x = 0; x < image.Width(); ++x, p += 3)
      if (p[0] != p[1] || p[1] != p[2]) return false;
  }
  return true;
}

// Distinct colours in order of first appearance; false when there are more than `count`.
bool buildExactPalette(const TIEBitmap& image, int count, std::vector<int>& colours,
                       std::unordered_map<int, int>& index) {
  index.reserve(std::size_t(count) * 2);
  int last = -1;
  for (int y = 0; y < image.Height(); ++y) {
    const std::uint8_t* p = image.Scanline(y);
    for (int x = 0; x < image.Width(); ++x, p += 3) {
      const int c = (p[2] << 16) | (p[1] << 8) | p[0];
      // Runs of one colour skip the hash lookup. The starting -1 cannot equal a packed colour,
      // which lies between 0 and 0xFFFFFF.
      if (c == last) continue;
      last = c;
      // The size before the push is the new colour's palette position, so the map and the list
      // stay in step.
      if (index.try_emplace(c, int(colours.size())).second) {
        colours.push_back(c);
        // Gives up at colour count + 1, leaving both containers partly filled; the constructor
        // clears the map afterwards.
        if (int(colours.size()) > count) return false;
      }
    }
  }
  return true;
}

}  // namespace

// Compares by the sum of the three channel differences. On a tie the lowest index wins, and an
// empty palette gives 0.
int NearestPaletteIndex(std::span<const TIERGB> palette, TIERGB c) {
  int best = 0, bestDist = 1 << 30;
  for (int i = 0; i < int(palette.size()); ++i) {
    const int d =
        std::abs(palette[i].r - c.r) + std::abs(palette[i].g - c.g) + std::abs(palette[i].b - c.b);
    if (d < bestDist) bestDist = d, best = i;
  }
  return best;
}

// ---- NeuQuant ----

struct TNeuQuant {
  int n = 0;
  // Values are 16 times the 8-bit level during training and plain 8-bit levels afterwards, when
  // the list is also sorted by green. The fourth number remembers the palette position from before
  // the sort.
  std::vector<std::array<int, 4>> net;  // blue, green, red, starting index
  // For each green level, the place in the sorted list where a search starts.
  std::array<int, 256> netindex{};

  // Walks up and down from the green index at the same time. As the list is sorted by green, a
  // direction ends once the green difference alone reaches the best distance: with g = 100 and a
  // best of 12, the upward walk ends at green 112. The initial 1000 exceeds the largest possible
  // distance, 3 * 255 = 765, so some neuron is found.
  int ColorIndex(int b, int g, int r) const {
    int bestd = 1000, best = -1;
    int i = netindex[g], j = i - 1;
    while (i < n || j >= 0) {
      if (i < n) {
        const auto& p = net[i];
        int dist = p[1] - g;
        if (dist >= bestd) {
          i = n;
        } else {
          ++i;
          dist = std::abs(dist) + std::abs(p[0] - b);
          // Red is added only while blue and green together still beat the best, which saves work
          // on most candidates far from the colour.
          if (dist < bestd) {
            dist += std::abs(p[2] - r);
            if (dist < bestd) bestd = dist, best = p[3];
          }
        }
      }
      if (j >= 0) {
        const auto& p = net[j];
        int dist = g - p[1];
        if (dist >= bestd) {
          j = -1;
        } else {
          --j;
          dist = std::abs(dist) + std::abs(p[0] - b);
          if (dist < bestd) {
            dist += std::abs(p[2] - r);
            if (dist < bestd) bestd = dist, best = p[3];
          }
        }
      }
    }
    return best;
  }
};

// Larger images are sampled more thinly: 150,000 pixels give 13 + 2 = 15, so one pixel in 15 is
// used. The result is held to 30 at most.
int NeuQuantSampleFactor(std::int64_t pixels) {
  if (pixels < 2000) return 1;
  const int f = roundEven(double(pixels - 2000) * 13.0 / 148000.0 + 2.0);
  return std::clamp(f, 1, 30);
}

namespace {

// Trains n neurons on samples of a 24-bit image, writes them to the palette, then sorts them by
// green for ColorIndex. The palette keeps the order before the sort, so indices returned later
// match it.
std::unique_ptr<TNeuQuant> createNeuQuant(const TIEBitmap& image, std::span<TIERGB> palette, int n,
                                          int quality) {
  auto q = std::make_unique<TNeuQuant>();
  q->n = n;
  q->net.resize(n);
  std::vector<int> freq(n, 65536 / n), bias(n, 0);
  for (int i = 0; i < n; ++i) {
    // Starts the neurons evenly along the grey diagonal, scaled by 16: with 256 of them the values
    // are 0, 16, 32 up to 4080.
    const int v = i * 4096 / n;
    q->net[i] = {v, v, v, 0};
  }
  const std::int64_t pixels = std::int64_t(image.Width()) * image.Height();
  // A negative quality selects the factor by image size. Otherwise 100 uses each pixel (factor 1),
  // 50 gives 14 + 1 = 15, and 0 gives 30.
  const int f = quality < 0 ? NeuQuantSampleFactor(pixels)
                            : int(std::trunc((100 - quality) / 100.0 * 29)) + 1;
  const int alphadec = 30 + (f - 1) / 3;
  const std::int64_t samples = (pixels * 3) / (3 * f);
  // Splits training into about 100 stages of decay. The minimum of 1 keeps the modulo in the loop
  // from dividing by zero on small images.
  const std::int64_t delta = std::max<std::int64_t>(1, samples / 100);
  int alpha = 1024;
  // The radius is kept in units of 1/64 so that it can shrink gradually: 256 neurons give 2048, a
  // reach of 32.
  int radius = (n / 8) * 64;
  int rad = radius >> 6;
  if (rad <= 1) rad = 0;
  // Sized for the first reach, which is the largest, since the radius only shrinks from here.
  std::vector<int> weight(std::max(rad, 1));
  auto computeWeights = [&] {
    // The pull weakens with the square of the distance. With a reach of 32 and k = 16 the factor
    // is 768 * 256 / 1024 = 192 out of 256, or three quarters of alpha.
    for (int k = 0; k < rad; ++k) weight[k] = alpha * (((rad * rad - k * k) * 256) / (rad * rad));
  };
  computeWeights();

  const std::int64_t bytes = pixels * 3;
  // A prime step that does not divide the pixel count visits each pixel once before any repeats;
  // one that did divide it would circle among a few. Multiplying by 3 does not affect the test for
  // these primes.
  std::int64_t step;
  if (bytes % 499 != 0)
    step = 499;
  else if (bytes % 491 != 0)
    step = 491;
  else if (bytes % 487 != 0)
    step = 487;
  else
    step = 503;

  const int width = image.Width(), height = image.Height();
  std::int64_t pos = 0;
  for (std::int64_t i = 0; i < samples;) {
    // The modulo keeps the row inside the image even when the position has run past the pixel
    // count, which happens when the step is larger than a small image.
    const int row = int((pos / width) % height), col = int(pos % width);
    const std::uint8_t* px = image.Scanline(row) + col * 3;
    // Scaled by 16 to match the neurons.
    const int b = px[0] << 4, g = px[1] << 4, r = px[2] << 4;

    // Contest: the closest neuron and the one closest after its bias.
    int bestd = 0x7fffffff, bestbiasd = bestd, bestpos = -1, bestbiaspos = -1;
    for (int k = 0; k < n; ++k) {
      const auto& nk = q->net[k];
      const int dist = std::abs(nk[0] - b) + std::abs(nk[1] - g) + std::abs(nk[2] - r);
      if (dist < bestd) bestd = dist, bestpos = k;
      const int biasdist = dist - (bias[k] >> 12);
      if (biasdist < bestbiasd) bestbiasd = biasdist, bestbiaspos = k;
      // Each round, a neuron's frequency decays by about 1/1024 and its bias rises accordingly, so
      // neurons that seldom win become easier to choose.
      const int betafreq = freq[k] >> 10;
      freq[k] -= betafreq;
      bias[k] += betafreq << 10;
    }
    freq[bestpos] += 64;
    // A win costs 65536, which the shift by 12 turns into 16 distance units, one 8-bit level. This
    // keeps a few neurons from taking all the samples.
    bias[bestpos] -= 65536;
    // The neuron that moves is the winner after bias, although the win was booked to the truly
    // closest one.
    const int j = bestbiaspos;

    auto& w = q->net[j];
    // Moves the neuron by alpha / 1024 of the gap: with alpha 512, a value of 800 and a sample of
    // 400 give 600. At the initial 1024 it lands on the sample.
    w[0] -= (w[0] - b) * alpha / 1024;
    w[1] -= (w[1] - g) * alpha / 1024;
    w[2] -= (w[2] - r) * alpha / 1024;
    if (rad > 0) {
      for (int d = 1; d < rad; ++d) {
        // Weights carry a further factor of 256, hence the division by 1024 * 256 = 262144.
        const int a = weight[d];
        for (int k : {j + d, j - d}) {
          if (k < 0 || k >= n) continue;
          auto& p = q->net[k];
          p[0] -= (p[0] - b) * a / 262144;
          p[1] -= (p[1] - g) * a / 262144;
          p[2] -= (p[2] - r) * a / 262144;
        }
      }
    }

    pos += step;
    if (pos >= pixels) pos -= pixels;
    ++i;
    // After each stage both the learning rate and the reach shrink, so early samples arrange the
    // whole net and late ones only refine it. The first radius step from 2048 gives 1980, a reach
    // of 30. The weights depend on both and must be recomputed.
    if (i % delta == 0) {
      alpha -= alpha / alphadec;
      radius -= radius / 30;
      rad = radius >> 6;
      if (rad <= 1) rad = 0;
      computeWeights();
    }
  }

  for (int i = 0; i < n; ++i) {
    auto& p = q->net[i];
    // Back to 8-bit levels; the clamp keeps the values within a byte.
    for (int c = 0; c < 3; ++c) p[c] = std::clamp(p[c] >> 4, 0, 255);
    p[3] = i;
    palette[i] = TIERGB{std::uint8_t(p[0]), std::uint8_t(p[1]), std::uint8_t(p[2])};
  }

  // Sort by green and build the green index.
  int previous = 0, startpos = 0;
  // Selection sort by green; each swap carries the stored palette position along.
  for (int i = 0; i < n; ++i) {
    int smallpos = i, smallval = q->net[i][1];
    for (int k = i + 1; k < n; ++k)
      if (q->net[k][1] < smallval) smallpos = k, smallval = q->net[k][1];
    if (smallpos != i) std::swap(q->net[i], q->net[smallpos]);
    // A green level in use points to the middle of its run, and a missing one to the next neuron
    // above. For greens 10, 10, 10, 40, level 10 maps to (0 + 3) >> 1 = 1, and levels 11 to 39 map
    // to 3.
    if (smallval != previous) {
      q->netindex[previous] = (startpos + i) >> 1;
      for (int k = previous + 1; k < smallval; ++k) q->netindex[k] = i;
      previous = smallval;
      startpos = i;
    }
  }
  q->netindex[previous] = (startpos + n - 1) >> 1;
  // Levels above the highest green start at the last neuron, so the whole table is valid.
  for (int k = previous + 1; k < 256; ++k) q->netindex[k] = n - 1;
  return q;
}

// ---- Variance boxes ----

constexpr double kFailedScore = 17523.6;

// A block of the 32 × 32 × 32 colour cube, with channels in the order red, green, blue. `variance`
// is the box's share of the whole image's spread and decides which box is split next.
struct Box {
  double variance = 0;
  double mean[3] = {0, 0, 0};
  std::int64_t count = 0;
  // Pixels per level along each channel, counting only cells inside the box.
  std::int64_t hist[3][32] = {};
  // Half-open ranges: `lo` belongs to the box and `hi` does not.
  int lo[3] = {0, 0, 0}, hi[3] = {32, 32, 32};
};

struct VarianceBuilder {
  // Pixel counts by colour cut to 5 bits per channel, indexed as r * 1024 + g * 32 + b.
  std::vector<std::int64_t> cells = std::vector<std::int64_t>(32768, 0);
  double total = 1;

  // Rebuilds the three histograms from the cells within the bounds. It leaves `count` alone, so
  // the caller must set that.
  void recount(Box& box) const {
    for (auto& h : box.hist) std::fill(std::begin(h), std::end(h), 0);
    for (int r = box.lo[0]; r < box.hi[0]; ++r)
      for (int g = box.lo[1]; g < box.hi[1]; ++g)
        for (int b = box.lo[2]; b < box.hi[2]; ++b) {
          const std::int64_t c = cells[r * 1024 + g * 32 + b];
          if (!c) continue;
          box.hist[0][r] += c;
          box.hist[1][g] += c;
          box.hist[2][b] += c;
        }
  }

  // Pulls the bounds in past empty levels. Only empty cells leave the box, so the cells the image
  // uses stay covered.
  static void shrink(Box& box) {
    for (int ch = 0; ch < 3; ++ch) {
      int lo = box.lo[ch], hi = box.hi[ch];
      while (lo < hi && box.hist[ch][lo] == 0) ++lo;
      while (hi > lo && box.hist[ch][hi - 1] == 0) --hi;
      box.lo[ch] = lo;
      box.hi[ch] = hi;
    }
  }

  void stats(Box& box) const {
    double var = 0;
    for (int ch = 0; ch < 3; ++ch) {
      double sum = 0, squares = 0;
      for (int j = box.lo[ch]; j < box.hi[ch]; ++j) {
        sum += double(j) * box.hist[ch][j];
        squares += double(j) * j * box.hist[ch][j];
      }
      box.mean[ch] = box.count ? sum / box.count : 0;
      // Sum of squares less n times the squared mean. Two pixels at levels 4 and 8 give 80 - 2 *
      // 36 = 8, or 4 after dividing by a total of 2.
      var += squares - box.mean[ch] * box.mean[ch] * box.count;
    }
    box.variance = var / total;
  }

  // Looks for the best place to divide the box along one channel and builds both halves. False
  // means no division was found, and `lower` and `upper` are then not to be used.
  bool cut(const Box& box, int ch, Box& lower, Box& upper) const {
    const int lo = box.lo[ch], hi = box.hi[ch];
    // A single level cannot be divided.
    if (hi <= lo + 1) return false;
    const double n = double(box.count), m = box.mean[ch];
    // Only levels from halfway between the lower bound and the mean to halfway between the mean
    // and the upper bound are tried, which avoids slicing off thin edges.
    const int start = std::max(lo, roundEven((lo + m) / 2));
    const int end = std::min(hi - 1, roundEven((m + hi) / 2));
    const auto& h = box.hist[ch];
    double running = 0;
    for (int j = lo; j < start; ++j) running += h[j];
    double partial = 0, best = -1, lowerCount = 0;
    int cutAt = -1;
    for (int e = start; e <= end; ++e) {
      running += h[e];
      // Nothing would remain for the upper half, and the score below would divide by zero.
      if (running == n) break;
      partial += h[e] * e / n;
      const double score = running / (n - running) * (m - partial) * (m - partial);
      if (score > best) best = score, cutAt = e, lowerCount = running;
    }
    if (cutAt < 0) return false;
    lower = box;
    upper = box;
    // The cut level goes to the lower half: cutting 8..20 at 12 gives 8..13 and 13..20, upper ends
    // excluded.
    lower.hi[ch] = cutAt + 1;
    lower.count = std::int64_t(lowerCount);
    upper.lo[ch] = cutAt + 1;
    upper.count = box.count - lower.count;
    if (lower.count == 0 || upper.count == 0) return false;
    for (Box* b : {&lower, &upper}) {
      // The order is fixed: shrink reads the histograms that recount builds, and stats needs the
      // final bounds as well as the count set above.
      recount(*b);
      shrink(*b);
      stats(*b);
    }
    return true;
  }

  // Tries all three channels and keeps the division that leaves the least variance; on a tie red
  // comes before green and green before blue. The failure score is far above any real sum, which
  // cannot exceed 3 * 15.5 * 15.5, about 721.
  bool split(const Box& box, Box& lower, Box& upper) const {
    Box parts[3][2];
    double score[3];
    for (int ch = 0; ch < 3; ++ch)
      score[ch] = cut(box, ch, parts[ch][0], parts[ch][1])
                      ? parts[ch][0].variance + parts[ch][1].variance
                      : kFailedScore;
    int ch;
    if (score[0] < kFailedScore && score[0] <= score[1] && score[0] <= score[2])
      ch = 0;
    else if (score[1] < kFailedScore && score[1] <= score[0] && score[1] <= score[2])
      ch = 1;
    else if (score[2] < kFailedScore)
      ch = 2;
    else
      return false;
    lower = parts[ch][0];
    upper = parts[ch][1];
    return true;
  }
};

}  // namespace

// Splits the colour cube into at most `count` boxes, and no more than 256, then gives each a
// palette entry. The pixels are read as three bytes each, so the image must be 24-bit. An empty
// image or a count below 1 gives a null result and leaves the palette alone.
std::unique_ptr<TVarianceQuantizer> CreateVarianceQuantizer(const TIEBitmap& image,
                                                            std::span<TIERGB> palette, int count) {
  if (image.Empty() || count < 1) return nullptr;
  count = std::min(count, 256);
  VarianceBuilder vb;
  for (int y = 0; y < image.Height(); ++y) {
    const std::uint8_t* p = image.Scanline(y);
    for (int x = 0; x < image.Width(); ++x, p += 3)
      ++vb.cells[(p[2] >> 3) * 1024 + (p[1] >> 3) * 32 + (p[0] >> 3)];
  }
  vb.total = double(image.Width()) * image.Height();
  std::vector<Box> boxes(1);
  boxes[0].count = std::int64_t(vb.total);
  vb.recount(boxes[0]);
  vb.stats(boxes[0]);
  // Divides the box with the largest variance each time. Boxes of zero variance are not picked, so
  // an image with few distinct cells ends with fewer boxes than requested.
  while (int(boxes.size()) < count) {
    int pick = -1;
    double largest = 0;
    for (int i = 0; i < int(boxes.size()); ++i)
      if (boxes[i].variance > largest) largest = boxes[i].variance, pick = i;
    if (pick < 0) break;
    Box lower, upper;
    if (vb.split(boxes[pick], lower, upper)) {
      boxes[pick] = lower;
      boxes.push_back(upper);
    } else {
      // Marks a box that cannot be divided; otherwise it would be picked again and the loop would
      // not end.
      boxes[pick].variance = 0;
    }
  }
  auto q = std::make_unique<TVarianceQuantizer>();
  q->boxes = int(boxes.size());
  // Boxes do not overlap and cover all cells the image uses, so each of those cells gets one
  // palette index.
  for (int i = 0; i < q->boxes; ++i) {
    const Box& b = boxes[i];
    for (int r = b.lo[0]; r < b.hi[0]; ++r)
      for (int g = b.lo[1]; g < b.hi[1]; ++g)
        for (int bl = b.lo[2]; bl < b.hi[2]; ++bl) q->lookup[r * 1024 + g * 32 + bl] = i;
  }
  // Each entry is the mean of the 8-bit colours its box holds: the 5-bit cells choose the boxes,
  // but a mean of cells times 8 can never reach 255, so white would come back grey.
  std::vector<std::array<std::int64_t, 4>> sums(std::size_t(q->boxes), {0, 0, 0, 0});
  for (int y = 0; y < image.Height(); ++y) {
    const std::uint8_t* p = image.Scanline(y);
    for (int x = 0; x < image.Width(); ++x, p += 3) {
      auto& s = sums[std::size_t(q->lookup[(p[2] >> 3) * 1024 + (p[1] >> 3) * 32 + (p[0] >> 3)])];
      s[0] += p[2], s[1] += p[1], s[2] += p[0], ++s[3];
    }
  }
  for (int i = 0; i < q->boxes; ++i) {
    const auto& s = sums[std::size_t(i)];
    // Avoids dividing by zero for a box without pixels.
    const double n = double(std::max<std::int64_t>(1, s[3]));
    palette[i] = TIERGB::FromRGB(std::min(255, roundEven(double(s[0]) / n)),
                                 std::min(255, roundEven(double(s[1]) / n)),
                                 std::min(255, roundEven(double(s[2]) / n)));
  }
  return q;
}

// Only the top five bits of each channel matter: 0xFF8040 looks up 31 * 1024 + 16 * 32 + 8 =
// 32264. Colours that share a cell share an index.
int VarianceQuantizerColorIndex(const TVarianceQuantizer& q, int colour) {
  const int r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
  return q.lookup[(r >> 3) * 1024 + (g >> 3) * 32 + (b >> 3)];
}

// Picks the method from the image and fills the caller's palette at once. The palette must hold at
// least one entry, since the count is clamped between 1 and its size. Palette and grey images are
// settled first, then images with few enough colours are kept exactly; only the rest are
// approximated.
TIEQuantizer::TIEQuantizer(const TIEBitmap& image, std::span<TIERGB> palette, int count,
                           int quality)
    : image_(image), count_(std::clamp(count, 1, int(palette.size()))) {
  gray_ = isGrayImage(image);
  const bool rgb = image.Format() == TIEPixelFormat::Rgb24;
  if (gray_ || !rgb) {
    if (image.Format() == TIEPixelFormat::Pal8) {
      method_ = Method::OwnPalette;
      filled_ = std::min(count_, int(image.Palette().size()));
      std::copy_n(image.Palette().begin(), filled_, palette.begin());
    } else if (gray_) {
      method_ = Method::GrayRamp;
      filled_ = count_;
      for (int i = 0; i < count_; ++i) {
        // An even ramp from black: 16 entries give 0, 16, 32 up to 240, and 256 entries give each
        // level itself.
        const auto v = std::uint8_t(std::min(255, 256 * i / count_));
        palette[i] = TIERGB{v, v, v};
      }
    }
    return;
  }
  std::vector<int> colours;
  // With no more colours than entries, the palette reproduces the image without loss.
  if (buildExactPalette(image, count_, colours, exact_)) {
    method_ = Method::Exact;
    filled_ = int(colours.size());
    for (int i = 0; i < filled_; ++i)
      palette[i] = TIERGB::FromRGB(colours[i] >> 16, (colours[i] >> 8) & 0xFF, colours[i] & 0xFF);
    return;
  }
  // The failed attempt left its first colours in the map; they are of no use to the other methods.
  exact_.clear();
  // Small palettes use the variance boxes, which may fill fewer entries than requested; from 128
  // on NeuQuant is used and fills all of them.
  if (count_ < 128) {
    method_ = Method::Variance;
    variance_ = CreateVarianceQuantizer(image, palette, count_);
    filled_ = variance_ ? variance_->boxes : 0;
  } else {
    method_ = Method::NeuQuant;
    neuquant_ = createNeuQuant(image, palette, count_, quality);
    filled_ = count_;
  }
}

TIEQuantizer::~TIEQuantizer() = default;

// Takes a colour packed as 0xRRGGBB. The answer may lie outside the palette, as the cases show, so
// callers must check it before use.
int TIEQuantizer::GetColorIndex(int colour) const {
  switch (method_) {
    case Method::Exact: {
      // Bits above the colour are masked off. -1 means that the image did not contain this colour.
      const auto it = exact_.find(colour & 0xFFFFFF);
      return it == exact_.end() ? -1 : it->second;
    }
    case Method::GrayRamp:
      // Uses red alone, as the channels of a grey are equal. It reverses the ramp: with 16
      // entries, level 200 gives 3200 / 256 = 12, whose entry is 192.
      return std::min(count_ - 1, ((colour >> 16) & 0xFF) * count_ / 256);
    case Method::NeuQuant:
      return neuquant_->ColorIndex(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    case Method::Variance:
      return variance_ ? VarianceQuantizerColorIndex(*variance_, colour) : 0;
    case Method::OwnPalette:
      break;
  }
  if (image_.Format() == TIEPixelFormat::Pal8) {
    const auto& pal = image_.Palette();
    for (int i = 0; i < int(pal.size()); ++i)
      if (pal[i].Packed() == (colour & 0xFFFFFF)) return i;
    // One past the last entry signals that the palette has no exact match.
    return int(pal.size());
  }
  return 0;
}
