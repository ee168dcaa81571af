// The raster substrate of the drawing objects' renderers.
#include "objects/raster/raster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace raster {

int CheckedDiv(int a, int b) {
  if (b == 0) throw std::domain_error("Division by zero");
  if (a == INT_MIN && b == -1) throw EIntOverflow();
  return a / b;
}

namespace {
int ToIntChecked(double v) {
  if (!(v >= double(INT_MIN) && v <= double(INT_MAX))) throw EIntOverflow();
  return int(v);
}
}  // namespace

int RoundHalfEven(double v) {
  if (std::isnan(v)) throw EIntOverflow();
  return ToIntChecked(std::nearbyint(v));  // default rounding mode: to nearest, ties to even
}

int TruncHalfUp(double v) { return ToIntChecked(std::trunc(v + 0.5)); }

int TruncChecked(double v) { return ToIntChecked(std::trunc(v)); }

bool WithinWorkLimit(std::int64_t width, std::int64_t height) {
  if (width < 0 || height < 0) return false;
  if (width == 0 || height == 0) return true;
  if (width > kMaxWorkPixels || height > kMaxWorkPixels) return false;
  return width * height <= kMaxWorkPixels;
}

int FitFactor(std::int64_t width, std::int64_t height, int factor) {
  for (int f = factor; f >= 1; --f) {
    if (width > kMaxWorkPixels / f || height > kMaxWorkPixels / f) continue;
    if (WithinWorkLimit(width * f, height * f)) return f;
  }
  return 0;
}

TPixelView ViewOf(QImage& image) {
  if (image.isNull() || image.depth() != 32) return {};
  auto* bits = reinterpret_cast<std::uint32_t*>(image.bits());
  return {bits, image.width(), image.height(), std::ptrdiff_t(image.bytesPerLine() / 4)};
}

TConstPixelView ViewOf(const QImage& image) {
  if (image.isNull() || image.depth() != 32) return {};
  auto* bits = reinterpret_cast<const std::uint32_t*>(image.constBits());
  return {bits, image.width(), image.height(), std::ptrdiff_t(image.bytesPerLine() / 4)};
}

// ---- TWorkImage

TWorkImage::TWorkImage(TWorkImage&& o) noexcept
    : pixels_(std::move(o.pixels_)), width_(o.width_), height_(o.height_) {
  o.width_ = o.height_ = 0;
}

TWorkImage& TWorkImage::operator=(TWorkImage&& o) noexcept {
  pixels_ = std::move(o.pixels_);
  width_ = o.width_;
  height_ = o.height_;
  o.width_ = o.height_ = 0;
  return *this;
}

bool TWorkImage::Create(int width, int height) {
  if (width == width_ && height == height_ && !pixels_.empty()) {
    Clear();  // the same size again: the memory is already there
    return true;
  }
  Free();
  if (width < 0 || height < 0 || !WithinWorkLimit(width, height)) return false;
  try {
    pixels_.assign(std::size_t(width) * std::size_t(height), 0u);
  } catch (const std::bad_alloc&) {
    Free();
    return false;
  }
  width_ = width;
  height_ = height;
  return true;
}

bool TWorkImage::Remake(int width, int height, bool clear) {
  if (width < 0 || height < 0 || !WithinWorkLimit(width, height)) return Create(width, height);
  const std::size_t n = std::size_t(width) * std::size_t(height);
  if (n == 0 || pixels_.capacity() / 2 > n) return Create(width, height);
  try {
    // Room for a little more, so that a text a letter longer is made in the same memory.
    if (n > pixels_.capacity()) {
      Free();
      pixels_.reserve(std::min(n + n / 8, std::size_t(kMaxWorkPixels)));
    }
    if (clear)
      pixels_.assign(n, 0u);
    else
      pixels_.resize(n);
  } catch (const std::bad_alloc&) {
    Free();
    return false;
  }
  width_ = width;
  height_ = height;
  return true;
}

void TWorkImage::Free() {
  std::vector<std::uint32_t>().swap(pixels_);
  width_ = height_ = 0;
}

void TWorkImage::Clear() { std::fill(pixels_.begin(), pixels_.end(), 0u); }

TPixelView TWorkImage::View() {
  if (Empty()) return {};
  return {ScreenRow(0), width_, height_, -std::ptrdiff_t(width_)};
}

TConstPixelView TWorkImage::View() const {
  if (Empty()) return {};
  return {ScreenRow(0), width_, height_, -std::ptrdiff_t(width_)};
}

QImage TWorkImage::MemoryImage() {
  if (Empty()) return {};
  return QImage(reinterpret_cast<uchar*>(pixels_.data()), width_, height_, qsizetype(width_) * 4,
                QImage::Format_ARGB32_Premultiplied);
}

bool TWorkImage::BeginPaint(QPainter& painter, QImage& holder) {
  holder = MemoryImage();
  if (holder.isNull() || !painter.begin(&holder)) return false;
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // Screen row y lives in memory row height - 1 - y.
  painter.setTransform(QTransform(1, 0, 0, -1, 0, height_));
  return true;
}

QImage TWorkImage::ToImage() const {
  if (Empty()) return {};
  QImage out(width_, height_, QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return {};
  for (int y = 0; y < height_; ++y)
    std::memcpy(out.scanLine(y), ScreenRow(y), std::size_t(width_) * 4);
  return out;
}

TWorkImage TWorkImage::FromImage(const QImage& image) {
  TWorkImage w;
  if (image.isNull()) return w;
  const QImage src = image.format() == QImage::Format_ARGB32_Premultiplied
                         ? image
                         : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (!w.Create(src.width(), src.height())) return w;
  for (int y = 0; y < w.height_; ++y)
    std::memcpy(w.ScreenRow(y), src.constScanLine(y), std::size_t(w.width_) * 4);
  return w;
}

// ---- pixel passes

void MakeOpaque(std::uint32_t* pixels, std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) {
    const std::uint32_t p = pixels[i] & 0x00FFFFFFu;
    pixels[i] = p ? (p | 0xFF000000u) : 0u;
  }
}

void MakeOpaque(TWorkImage& image) { MakeOpaque(image.Bits(), image.PixelCount()); }

void Reduce(std::uint32_t* target, const std::uint32_t* source, int sourceWidth,
            std::int64_t sourcePixelCount, int factor) {
  if (factor < 1 || sourceWidth < factor || sourcePixelCount <= 0 || !target || !source) return;
  const int tw = sourceWidth / factor;
  const std::int64_t rows = sourcePixelCount / (std::int64_t(sourceWidth) * factor);
  const std::uint32_t area = std::uint32_t(factor) * std::uint32_t(factor);
  std::vector<std::uint32_t> sums(std::size_t(tw) * 4);
  for (std::int64_t r = 0; r < rows; ++r) {
    std::fill(sums.begin(), sums.end(), 0u);
    for (int j = 0; j < factor; ++j) {
      const std::uint32_t* line = source + (r * factor + j) * sourceWidth;
      for (int t = 0; t < tw; ++t) {
        std::uint32_t* s = &sums[std::size_t(t) * 4];
        const std::uint32_t* p = line + std::ptrdiff_t(t) * factor;
        for (int i = 0; i < factor; ++i) {
          const std::uint32_t v = p[i];
          if (!v) continue;
          s[0] += v & 0xFF;
          s[1] += (v >> 8) & 0xFF;
          s[2] += (v >> 16) & 0xFF;
          s[3] += v >> 24;
        }
      }
    }
    std::uint32_t* out = target + r * tw;
    for (int t = 0; t < tw; ++t) {
      const std::uint32_t* s = &sums[std::size_t(t) * 4];
      out[t] = s[3] == 0 ? 0u
                         : (s[0] / area) | ((s[1] / area) << 8) | ((s[2] / area) << 16) |
                               ((s[3] / area) << 24);
    }
  }
}

namespace {
// The sum of the eight bytes of x, each at most 8 (no carry out of a byte): a multiply, where a
// population count would be a library call on the baseline instruction set.
constexpr std::uint32_t ByteSum(std::uint64_t x) {
  return std::uint32_t((x * 0x0101010101010101ull) >> 56);
}

void ReduceOpaqueAny(std::uint32_t* target, std::uint32_t* source, int sourceWidth, int factor,
                     int c0, int c1, std::int64_t r0, std::int64_t r1) {
  const int tw = sourceWidth / factor;
  const std::uint32_t area = std::uint32_t(factor) * std::uint32_t(factor);
  std::vector<std::uint32_t> sums(std::size_t(c1 - c0) * 4);
  for (std::int64_t r = r0; r < r1; ++r) {
    std::fill(sums.begin(), sums.end(), 0u);
    for (int j = 0; j < factor; ++j) {
      std::uint32_t* line = source + (r * factor + j) * sourceWidth;
      for (int t = c0; t < c1; ++t) {
        std::uint32_t* s = &sums[std::size_t(t - c0) * 4];
        std::uint32_t* p = line + std::ptrdiff_t(t) * factor;
        for (int i = 0; i < factor; ++i) {
          if (!p[i]) continue;
          const std::uint32_t v = p[i] & 0x00FFFFFFu;
          p[i] = 0;
          if (!v) continue;
          s[0] += v & 0xFF;
          s[1] += (v >> 8) & 0xFF;
          s[2] += v >> 16;
          s[3] += 1;
        }
      }
    }
    std::uint32_t* out = target + r * tw;
    for (int t = c0; t < c1; ++t) {
      const std::uint32_t* s = &sums[std::size_t(t - c0) * 4];
      out[t] = Averaged(s[0], s[1], s[2], s[3], area);
    }
  }
}

#ifdef __SSE2__
// Factor 8: a block row is two registers of four pixels; 16-bit lanes hold the sums (at most
// 32 x 255 a lane), and block rows that are all zero are skipped, so they are not written either.
void ReduceOpaque8(std::uint32_t* target, std::uint32_t* source, int sourceWidth, int c0, int c1,
                   std::int64_t r0, std::int64_t r1) {
  const int tw = sourceWidth / 8;
  const __m128i zero = _mm_setzero_si128(), colour = _mm_set1_epi32(0x00FFFFFF);
  const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
  struct Lanes {
    __m128i v;
  };
  std::vector<Lanes> sums(std::size_t(c1 - c0));
  for (std::int64_t r = r0; r < r1; ++r) {
    std::fill(sums.begin(), sums.end(), Lanes{zero});
    for (int j = 0; j < 8; ++j) {
      std::uint32_t* line = source + (r * 8 + j) * sourceWidth;
      for (int t = c0; t < c1; ++t) {
        auto* p = reinterpret_cast<__m128i*>(line + std::ptrdiff_t(t) * 8);
        const __m128i ra = _mm_loadu_si128(p), rb = _mm_loadu_si128(p + 1);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(ra, rb), zero)) == 0xFFFF) continue;
        _mm_storeu_si128(p, zero);
        _mm_storeu_si128(p + 1, zero);
        const __m128i a = _mm_and_si128(ra, colour), b = _mm_and_si128(rb, colour);
        // Pixels with colour get alpha 255; the others stay 0.
        const __m128i oa = _mm_andnot_si128(_mm_cmpeq_epi32(a, zero), _mm_or_si128(a, opaque));
        const __m128i ob = _mm_andnot_si128(_mm_cmpeq_epi32(b, zero), _mm_or_si128(b, opaque));
        __m128i& s = sums[std::size_t(t - c0)].v;
        s = _mm_add_epi16(s,
                          _mm_add_epi16(_mm_unpacklo_epi8(oa, zero), _mm_unpackhi_epi8(oa, zero)));
        s = _mm_add_epi16(s,
                          _mm_add_epi16(_mm_unpacklo_epi8(ob, zero), _mm_unpackhi_epi8(ob, zero)));
      }
    }
    std::uint32_t* out = target + r * tw;
    for (int t = c0; t < c1; ++t) {
      const __m128i s = sums[std::size_t(t - c0)].v;
      const __m128i folded = _mm_add_epi16(s, _mm_srli_si128(s, 8));
      alignas(16) std::uint16_t lanes[8];
      _mm_store_si128(reinterpret_cast<__m128i*>(lanes), folded);
      out[t] = Averaged(lanes[0], lanes[1], lanes[2], lanes[3] / 255u, 64);
    }
  }
}
#endif

#ifdef __SSE2__
// Factor 8 on bytes: two blocks a register, their non-zero bytes (or one label bit) counted by
// a sum of absolute differences into each 64-bit half. Blocks that are all zero are skipped, so
// they are not written either.
struct TBlockPair {
  __m128i v;
};

// The counts of the bytes of two blocks that have `bit` set (any bit when `bit` is 0), and
// whether any byte of the two was non-zero; the bytes are cleared.
inline bool CountPair(std::uint8_t* p, int bit, __m128i& counts, __m128i& counts2) {
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1);
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i empty = _mm_cmpeq_epi8(v, zero);
  if (_mm_movemask_epi8(empty) == 0xFFFF) return false;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), zero);
  if (bit == 0) {
    counts = _mm_sad_epu8(_mm_andnot_si128(empty, one), zero);
  } else {
    counts = _mm_sad_epu8(_mm_and_si128(v, one), zero);
    counts2 = _mm_sad_epu8(_mm_and_si128(_mm_srli_epi16(v, 1), one), zero);
  }
  return true;
}

// A colour's blue, green and red and 1 for its count, in both halves; all 0 for no colour.
inline __m128i Weights(std::uint32_t c) {
  if (!HasColour(c)) return _mm_setzero_si128();
  const auto b = std::int16_t(c & 0xFF), g = std::int16_t((c >> 8) & 0xFF),
             r = std::int16_t((c >> 16) & 0xFF);
  return _mm_setr_epi16(b, g, r, 1, b, g, r, 1);
}

// Each half's count (at most 8) in all four of its lanes.
inline __m128i Spread(__m128i counts) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(counts, 0), 0);
}

void ReduceCoverage8(std::uint32_t* target, std::uint8_t* source, std::ptrdiff_t stride, int tw,
                     std::uint32_t colour, int column0, int column1, std::int64_t row0,
                     std::int64_t row1) {
  const int pairs = (column1 - column0) / 2;
  const bool odd = (column1 - column0) % 2 != 0;
  const std::uint32_t c = colour & 0x00FFFFFFu;
  std::vector<TBlockPair> counts(std::size_t(pairs) + 1);
  for (std::int64_t r = row0; r < row1; ++r) {
    std::fill(counts.begin(), counts.end(), TBlockPair{_mm_setzero_si128()});
    for (int j = 0; j < 8; ++j) {
      std::uint8_t* line = source + (r * 8 + j) * stride + std::ptrdiff_t(column0) * 8;
      for (int q = 0; q < pairs; ++q) {
        __m128i n, unused;
        if (CountPair(line + std::ptrdiff_t(q) * 16, 0, n, unused))
          counts[std::size_t(q)].v = _mm_add_epi64(counts[std::size_t(q)].v, n);
      }
      if (odd) {
        std::uint8_t* p = line + std::ptrdiff_t(pairs) * 16;
        std::uint64_t x;
        std::memcpy(&x, p, 8);
        if (!x) continue;
        constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7Full;
        const std::uint64_t top = (((x & kLow) + kLow) | x) & ~kLow;
        counts[std::size_t(pairs)].v =
            _mm_add_epi64(counts[std::size_t(pairs)].v, _mm_cvtsi32_si128(int(ByteSum(top >> 7))));
        std::memset(p, 0, 8);
      }
    }
    std::uint32_t* out = target + r * tw;
    for (int t = column0; t < column1; ++t) {
      alignas(16) std::uint64_t halves[2];
      _mm_store_si128(reinterpret_cast<__m128i*>(halves), counts[std::size_t(t - column0) / 2].v);
      const auto n = std::uint32_t(halves[(t - column0) % 2]);
      out[t] = Averaged(n * (c & 0xFF), n * ((c >> 8) & 0xFF), n * (c >> 16), n, 64);
    }
  }
}

// Labels by row at factor 8: a block's sums of blue, green, red and count stay below 2^14 (64
// pixels of at most 255), so two blocks' sums fit one register of 16-bit lanes.
void ReduceLabels8(std::uint32_t* target, std::uint8_t* source, std::ptrdiff_t stride, int tw,
                   std::uint32_t colour, const std::uint32_t* faceByRow, int column0, int column1,
                   std::int64_t row0, std::int64_t row1) {
  const int blocks = column1 - column0, pairs = (blocks + 1) / 2;
  std::vector<TBlockPair> sums(static_cast<std::size_t>(pairs));
  const __m128i labelOne = Weights(colour);
  for (std::int64_t r = row0; r < row1; ++r) {
    std::fill(sums.begin(), sums.end(), TBlockPair{_mm_setzero_si128()});
    for (int j = 0; j < 8; ++j) {
      const std::int64_t sourceRow = r * 8 + j;
      std::uint8_t* line = source + sourceRow * stride + std::ptrdiff_t(column0) * 8;
      const __m128i labelTwo = Weights(faceByRow ? faceByRow[sourceRow] : 0u);
      for (int q = 0; q < pairs; ++q) {
        std::uint8_t* p = line + std::ptrdiff_t(q) * 16;
        __m128i ones, twos;
        if (2 * q + 1 < blocks) {
          if (!CountPair(p, 1, ones, twos)) continue;
        } else {
          // The last block alone: its eight bytes in the low half.
          alignas(16) std::uint8_t last[16] = {};
          std::memcpy(last, p, 8);
          if (!CountPair(last, 1, ones, twos)) continue;
          std::memset(p, 0, 8);
        }
        __m128i& s = sums[std::size_t(q)].v;
        s = _mm_add_epi16(s, _mm_mullo_epi16(Spread(ones), labelOne));
        s = _mm_add_epi16(s, _mm_mullo_epi16(Spread(twos), labelTwo));
      }
    }
    std::uint32_t* out = target + r * tw;
    for (int t = column0; t < column1; ++t) {
      alignas(16) std::uint16_t lanes[8];
      _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sums[std::size_t(t - column0) / 2].v);
      const std::uint16_t* l = lanes + 4 * ((t - column0) % 2);
      out[t] = Averaged(l[0], l[1], l[2], l[3], 64);
    }
  }
}
#endif
// Clips a box of target pixels to the reduced image; false when nothing is left to reduce.
bool ClipReduceBox(const void* target, const void* source, int sourceWidth, int factor,
                   int& column0, int& column1, std::int64_t& row0, std::int64_t row1) {
  if (factor < 1 || sourceWidth < factor || !target || !source) return false;
  column0 = std::max(column0, 0);
  column1 = std::min(column1, sourceWidth / factor);
  row0 = std::max<std::int64_t>(row0, 0);
  return column0 < column1 && row0 < row1;
}
}  // namespace

void ReduceOpaqueAndClear(std::uint32_t* target, std::uint32_t* source, int sourceWidth, int factor,
                          int column0, int column1, std::int64_t row0, std::int64_t row1) {
  if (!ClipReduceBox(target, source, sourceWidth, factor, column0, column1, row0, row1)) return;
#ifdef __SSE2__
  if (factor == 8) return ReduceOpaque8(target, source, sourceWidth, column0, column1, row0, row1);
#endif
  ReduceOpaqueAny(target, source, sourceWidth, factor, column0, column1, row0, row1);
}

void ReduceCoverageAndClear(std::uint32_t* target, std::uint8_t* source, std::ptrdiff_t stride,
                            int sourceWidth, int factor, std::uint32_t colour, int column0,
                            int column1, std::int64_t row0, std::int64_t row1) {
  if (!ClipReduceBox(target, source, sourceWidth, factor, column0, column1, row0, row1)) return;
  const int tw = sourceWidth / factor;
#ifdef __SSE2__
  if (factor == 8)
    return ReduceCoverage8(target, source, stride, tw, colour, column0, column1, row0, row1);
#endif
  const std::uint32_t c = colour & 0x00FFFFFFu;
  const std::uint32_t area = std::uint32_t(factor) * std::uint32_t(factor);
  std::vector<std::uint32_t> counts(std::size_t(column1 - column0));
  for (std::int64_t r = row0; r < row1; ++r) {
    std::fill(counts.begin(), counts.end(), 0u);
    for (int j = 0; j < factor; ++j) {
      std::uint8_t* line = source + (r * factor + j) * stride;
      for (int t = column0; t < column1; ++t) {
        std::uint8_t* p = line + std::ptrdiff_t(t) * factor;
        std::uint32_t& n = counts[std::size_t(t - column0)];
        if (factor == 8) {
          // The non-zero bytes of a block row as their top bits, without carries between bytes.
          std::uint64_t x;
          std::memcpy(&x, p, 8);
          if (!x) continue;
          constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7Full;
          const std::uint64_t top = (((x & kLow) + kLow) | x) & ~kLow;
          n += ByteSum(top >> 7);
          std::memset(p, 0, 8);
        } else {
          for (int i = 0; i < factor; ++i) {
            n += p[i] != 0;
            p[i] = 0;
          }
        }
      }
    }
    std::uint32_t* out = target + r * tw;
    for (int t = column0; t < column1; ++t) {
      const std::uint32_t n = counts[std::size_t(t - column0)];
      out[t] = Averaged(n * (c & 0xFF), n * ((c >> 8) & 0xFF), n * (c >> 16), n, area);
    }
  }
}

void ReduceLabelsAndClear(std::uint32_t* target, std::uint8_t* source, std::ptrdiff_t stride,
                          int sourceWidth, int factor, std::uint32_t colour,
                          const std::uint32_t* faceByRow, const std::uint32_t* faceByColumn,
                          int column0, int column1, std::int64_t row0, std::int64_t row1) {
  if (!ClipReduceBox(target, source, sourceWidth, factor, column0, column1, row0, row1)) return;
  const int tw = sourceWidth / factor;
#ifdef __SSE2__
  if (factor == 8 && (faceByRow || !faceByColumn))
    return ReduceLabels8(target, source, stride, tw, colour, faceByRow, column0, column1, row0,
                         row1);
#endif
  const std::uint32_t area = std::uint32_t(factor) * std::uint32_t(factor);
  struct Sums {
    std::uint32_t b, g, r, n;
    void Add(std::uint32_t c, std::uint32_t k) {
      if (!HasColour(c) || !k) return;
      b += k * (c & 0xFF);
      g += k * ((c >> 8) & 0xFF);
      r += k * ((c >> 16) & 0xFF);
      n += k;
    }
  };
  std::vector<Sums> sums(std::size_t(column1 - column0));
  for (std::int64_t r = row0; r < row1; ++r) {
    std::fill(sums.begin(), sums.end(), Sums{0, 0, 0, 0});
    for (int j = 0; j < factor; ++j) {
      const std::int64_t sourceRow = r * factor + j;
      std::uint8_t* line = source + sourceRow * stride;
      const std::uint32_t rowFace = faceByRow ? faceByRow[sourceRow] : 0;
      const bool byRow = faceByRow || !faceByColumn;
      for (int t = column0; t < column1; ++t) {
        std::uint8_t* p = line + std::ptrdiff_t(t) * factor;
        Sums& s = sums[std::size_t(t - column0)];
        if (factor == 8 && byRow) {
          // Labels 1 and 2 are bits 0 and 1 of each byte: count both at once.
          std::uint64_t x;
          std::memcpy(&x, p, 8);
          if (!x) continue;
          s.Add(colour, ByteSum(x & 0x0101010101010101ull));
          s.Add(rowFace, ByteSum((x >> 1) & 0x0101010101010101ull));
          std::memset(p, 0, 8);
          continue;
        }
        for (int i = 0; i < factor; ++i) {
          if (p[i] == 1)
            s.Add(colour, 1);
          else if (p[i] == 2)
            s.Add(byRow ? rowFace : faceByColumn[std::ptrdiff_t(t) * factor + i], 1);
          p[i] = 0;
        }
      }
    }
    std::uint32_t* out = target + r * tw;
    for (int t = column0; t < column1; ++t) {
      const Sums& s = sums[std::size_t(t - column0)];
      out[t] = Averaged(s.b, s.g, s.r, s.n, area);
    }
  }
}

bool Reduce(TWorkImage& target, const TWorkImage& source, int factor) {
  if (factor < 1 || source.Width() < factor) {
    target.Free();
    return false;
  }
  const int tw = source.Width() / factor;
  const std::int64_t rows = source.PixelCount() / (std::int64_t(source.Width()) * factor);
  if (!target.Create(tw, int(rows))) return false;
  Reduce(target.Bits(), source.Bits(), source.Width(), source.PixelCount(), factor);
  return true;
}

namespace {
// A pixel's four channels in 16-bit lanes, so that sums of up to 257 pixels add without carries.
constexpr std::uint64_t Lanes(std::uint32_t p) {
  return std::uint64_t(p & 0xFF) | (std::uint64_t((p >> 8) & 0xFF) << 16) |
         (std::uint64_t((p >> 16) & 0xFF) << 32) | (std::uint64_t(p >> 24) << 48);
}

// The box blur as running sums: each pixel's sum along its block row, then per column (pixels a
// row step apart) the sum of n of those, moved on by one row sum in and one out. Every block
// reads only original pixels, which the row sums hold (in a ring from a row step behind the
// block to its last row), so writing in place is safe. Lane sums may wrap while they are moved
// on, never at the end, as every block's true sums fit; the division truncates as before, by a
// reciprocal that is exact for sums below 2^16.
void BlurSeparable(std::uint32_t* pixels, std::int64_t last, std::int64_t rowStep, int n) {
  const std::uint32_t area = std::uint32_t(n) * std::uint32_t(n);
  const std::uint64_t reciprocal = ((std::uint64_t(1) << 32) + area - 1) / area;
  const std::int64_t reach = (n - 1) * rowStep;  // from a block's first row to its last
  const std::size_t ring = std::size_t(reach + rowStep) + 1;
  std::vector<std::uint64_t> rows(ring);
  // The block sum of each column: of pixel k - rowStep until pixel k takes it on.
  std::vector<std::uint64_t> columns(std::size_t(std::max<std::int64_t>(rowStep, 1)));
  std::uint64_t sum = 0;
  for (int j = 0; j < n; ++j) sum += Lanes(pixels[j]);
  std::int64_t made = 0;  // row sums made so far, for pixels [0, made)
  std::size_t at = 0;     // ring slot of row sum `made`
  const auto make = [&] {
    rows[at] = sum;
    // The next pixel's row sum: drop this pixel, take the one n further.
    sum += Lanes(pixels[made + n]) - Lanes(pixels[made]);
    ++made;
    if (++at == ring) at = 0;
  };
  const auto step = [ring](std::size_t s, std::size_t by) {
    s += by;
    return s >= ring ? s - ring : s;
  };
  const std::int64_t needed = last + reach;  // the last row sum any block uses
  while (made < std::min<std::int64_t>(reach, needed)) make();
  const std::size_t up = std::size_t(rowStep), back = ring - up;
  std::size_t slot = 0;    // ring slot of row sum k
  std::size_t column = 0;  // k mod rowStep
  for (std::int64_t k = 0; k <= last; ++k) {
    if (made <= k + reach) {
      // The row sum of the last pixel is made without stepping past the buffer's end.
      if (made == needed) {
        rows[at] = sum;
        ++made;
        if (++at == ring) at = 0;
      } else {
        make();
      }
    }
    std::uint64_t v = 0;
    if (k < rowStep) {
      std::size_t s = slot;
      for (int r = 0; r < n; ++r) {
        v += rows[s];
        s = step(s, up);
      }
    } else if (rowStep > 0) {
      // The column's block one row up: its first row sum out, the one below its last in.
      v = columns[column] + rows[step(slot, std::size_t(reach))] - rows[step(slot, back)];
    } else {
      v = rows[slot] * std::uint64_t(n);
    }
    if (rowStep > 0) {
      columns[column] = v;
      if (++column == up) column = 0;
    }
    std::uint32_t out = 0;
    for (int c = 0; c < 4; ++c)
      out |= std::uint32_t((((v >> (16 * c)) & 0xFFFF) * reciprocal) >> 32) << (8 * c);
    pixels[k] = out;
    slot = step(slot, 1);
  }
}
#if defined(__SSE2__) && defined(__x86_64__)
// The same blur a row step at a time, two pixels to a register: the row sums of the row n - 1
// steps ahead (from original pixels, as every pixel they read lies at or past the row being
// written), each column's block moved on by that row in and the row a step behind out, and the
// lanes divided by the area exactly (by a multiplier and shifts that are exact for every 16-bit
// sum). Lanes wrap alike in 16 bits, and the true block sums fit.
void BlurRows(std::uint32_t* pixels, std::int64_t last, std::int64_t rowStep, int n) {
  const std::size_t step = std::size_t(rowStep);
  const auto area = std::uint32_t(n) * std::uint32_t(n);
  int l = 0;
  while ((std::uint32_t(1) << l) < area) ++l;
  const auto multiplier =
      std::uint32_t((std::uint64_t(1) << 16) * ((std::uint64_t(1) << l) - area) / area + 1);
  const __m128i m = _mm_set1_epi16(std::int16_t(std::uint16_t(multiplier)));
  const __m128i shift1 = _mm_cvtsi32_si128(std::min(l, 1));
  const __m128i shift2 = _mm_cvtsi32_si128(std::max(l - 1, 0));
  const __m128i zero = _mm_setzero_si128();
  const auto divide = [&](__m128i v) {
    const __m128i t = _mm_mulhi_epu16(v, m);
    return _mm_srl_epi16(_mm_add_epi16(t, _mm_srl_epi16(_mm_sub_epi16(v, t), shift1)), shift2);
  };
  // Row sums of n + 1 rows in a ring (a row step each) and each column's block sum, as four
  // 16-bit lanes a pixel.
  const std::size_t depth = std::size_t(n) + 1;
  std::vector<std::uint64_t> ring(depth * step), blocks(step);
  // Row sums of the pixels [from, from + count): the pixels spread to lanes once, then the sums
  // of each pair moved on from the pair before by the two pixels in and the two out.
  std::vector<std::uint64_t> spread(step + std::size_t(n) + 4);
  const auto rowSums = [&](std::int64_t from, std::size_t count, std::uint64_t* out) {
    const std::uint32_t* p = pixels + from;
    const std::size_t width = count + std::size_t(n) - 1;  // the pixels the sums read
    std::uint64_t* w = spread.data();
    std::size_t i = 0;
    for (; i + 4 <= width; i += 4) {
      const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w + i), _mm_unpacklo_epi8(four, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w + i + 2), _mm_unpackhi_epi8(four, zero));
    }
    for (; i < width; ++i) w[i] = Lanes(p[i]);
    const auto at = [w](std::size_t x) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + x));
    };
    if (count < 2) {
      std::uint64_t sum = 0;
      for (int j = 0; j < n; ++j) sum += w[j];
      if (count) out[0] = sum;
      return;
    }
    __m128i pair = zero;
    for (int j = 0; j < n; ++j) pair = _mm_add_epi16(pair, at(std::size_t(j)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), pair);
    const std::size_t m = std::size_t(n);
    for (i = 2; i + 2 <= count; i += 2) {
      const __m128i in = _mm_add_epi16(at(i + m - 2), at(i + m - 1));
      const __m128i gone = _mm_add_epi16(at(i - 2), at(i - 1));
      pair = _mm_add_epi16(pair, _mm_sub_epi16(in, gone));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), pair);
    }
    if (i < count) {
      std::uint64_t sum = 0;
      for (int j = 0; j < n; ++j) sum += w[i + std::size_t(j)];
      out[i] = sum;
    }
  };
  const auto slot = [&](std::int64_t row) { return ring.data() + std::size_t(row) % depth * step; };
  const std::int64_t rows = last / rowStep + 1;
  for (std::int64_t row = 0; row < rows; ++row) {
    const std::int64_t k0 = row * rowStep;
    const std::size_t count = std::size_t(std::min<std::int64_t>(rowStep, last + 1 - k0));
    std::uint64_t* b = blocks.data();
    if (row == 0) {
      for (int r = 0; r < n; ++r) rowSums(std::int64_t(r) * rowStep, count, slot(r));
      std::fill_n(b, count, std::uint64_t(0));
      for (int r = 0; r < n; ++r) {
        const std::uint64_t* in = slot(r);
        for (std::size_t i = 0; i < count; ++i)
          b[i] = std::uint64_t(_mm_cvtsi128_si64(_mm_add_epi16(
              _mm_cvtsi64_si128(std::int64_t(b[i])), _mm_cvtsi64_si128(std::int64_t(in[i])))));
      }
    } else {
      std::uint64_t* in = slot(row + n - 1);
      rowSums((row + n - 1) * rowStep, count, in);
      const std::uint64_t* out = slot(row - 1);
      std::size_t i = 0;
      for (; i + 2 <= count; i += 2) {
        const auto at = [](const std::uint64_t* q) {
          return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(b + i),
                         _mm_sub_epi16(_mm_add_epi16(at(b + i), at(in + i)), at(out + i)));
      }
      for (; i < count; ++i)
        b[i] = std::uint64_t(
            _mm_cvtsi128_si64(_mm_sub_epi16(_mm_add_epi16(_mm_cvtsi64_si128(std::int64_t(b[i])),
                                                          _mm_cvtsi64_si128(std::int64_t(in[i]))),
                                            _mm_cvtsi64_si128(std::int64_t(out[i])))));
    }
    std::uint32_t* target = pixels + k0;
    std::size_t i = 0;
    for (; i + 2 <= count; i += 2) {
      const __m128i q = divide(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(target + i), _mm_packus_epi16(q, zero));
    }
    for (; i < count; ++i)
      target[i] = std::uint32_t(
          _mm_cvtsi128_si32(_mm_packus_epi16(divide(_mm_cvtsi64_si128(std::int64_t(b[i]))), zero)));
  }
}
#endif
}  // namespace

void Blur(std::uint32_t* pixels, std::int64_t count, std::int64_t rowStep, int n) {
  if (!pixels || n < 1 || rowStep < 0 || count <= 0) return;
  if (count < rowStep * n) return;
  // Last k whose block lies inside the buffer: the far row ends at k + (n-1) rowStep + n - 1.
  const std::int64_t last = std::min(count - rowStep * n, count - 1 - (n - 1) * rowStep - (n - 1));
  if (last < 0) return;
#if defined(__SSE2__) && defined(__x86_64__)
  // Wide rows go a row at a time.
  if (n <= 16 && rowStep >= 8) return BlurRows(pixels, last, rowStep, n);
#endif
  if (n <= 16) return BlurSeparable(pixels, last, rowStep, n);
  const std::uint32_t area = std::uint32_t(n) * std::uint32_t(n);
  // Running sums over the block; the block of k + 1 drops column k of each row and adds
  // column k + n. Only pixel k itself is overwritten before it is dropped, so keep its value.
  std::uint32_t s[4] = {0, 0, 0, 0};
  auto add = [&s](std::uint32_t v) {
    s[0] += v & 0xFF;
    s[1] += (v >> 8) & 0xFF;
    s[2] += (v >> 16) & 0xFF;
    s[3] += v >> 24;
  };
  auto sub = [&s](std::uint32_t v) {
    s[0] -= v & 0xFF;
    s[1] -= (v >> 8) & 0xFF;
    s[2] -= (v >> 16) & 0xFF;
    s[3] -= v >> 24;
  };
  for (int r = 0; r < n; ++r)
    for (int j = 0; j < n; ++j) add(pixels[r * rowStep + j]);
  for (std::int64_t k = 0; k <= last; ++k) {
    const std::uint32_t original = pixels[k];
    pixels[k] =
        (s[0] / area) | ((s[1] / area) << 8) | ((s[2] / area) << 16) | ((s[3] / area) << 24);
    if (k == last) break;
    for (int r = 0; r < n; ++r) {
      const std::int64_t start = k + r * rowStep;
      sub(start == k ? original : pixels[start]);
      add(pixels[start + n]);
    }
  }
}

void Blur(TWorkImage& image, std::int64_t rowStep, int n) {
  Blur(image.Bits(), image.PixelCount(), rowStep, n);
}

std::uint32_t BlendPixel(std::uint32_t dst, std::uint32_t src, int constAlpha) {
  const std::uint32_t ca = std::uint32_t(std::clamp(constAlpha, 0, 255));
  std::uint32_t s[4], d[4];
  for (int i = 0; i < 4; ++i) {
    s[i] = Div255(((src >> (8 * i)) & 0xFF) * ca);
    d[i] = (dst >> (8 * i)) & 0xFF;
  }
  const std::uint32_t inv = 255 - s[3];
  std::uint32_t out = 0;
  for (int i = 0; i < 4; ++i)
    out |= std::min<std::uint32_t>(255, s[i] + Div255(d[i] * inv)) << (8 * i);
  return out;
}

void AlphaBlend(const TPixelView& dst, int x, int y, const TConstPixelView& src, int constAlpha) {
  if (dst.Empty() || src.Empty() || constAlpha <= 0) return;
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = int(std::min<std::int64_t>(dst.width, std::int64_t(x) + src.width));
  const int y1 = int(std::min<std::int64_t>(dst.height, std::int64_t(y) + src.height));
#ifdef __SSE2__
  // Four pixels at a time in 16-bit lanes, with the same rounding as BlendPixel; a source of 0
  // leaves the target as it is either way.
  const __m128i zero = _mm_setzero_si128(), c128 = _mm_set1_epi16(128);
  const __m128i c255 = _mm_set1_epi16(255), c257 = _mm_set1_epi16(257);
  const __m128i ca = _mm_set1_epi16(std::int16_t(std::clamp(constAlpha, 0, 255)));
  const bool opaque = constAlpha >= 255;
  const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
  // Div255 as (x + 128) x 257 / 65536, which is the same for every x up to 255 x 255.
  const auto div255 = [&](__m128i v) { return _mm_mulhi_epu16(_mm_add_epi16(v, c128), c257); };
  const auto blend2 = [&](__m128i s16, __m128i d16) {
    // At full constant alpha the source stays as it is (x 255 / 255 is exact).
    const __m128i sc = opaque ? s16 : div255(_mm_mullo_epi16(s16, ca));
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sc, 0xFF), 0xFF);
    const __m128i dd = div255(_mm_mullo_epi16(d16, _mm_sub_epi16(c255, a)));
    return _mm_min_epi16(_mm_add_epi16(sc, dd), c255);
  };
#endif
  for (int yy = y0; yy < y1; ++yy) {
    std::uint32_t* d = dst.Row(yy);
    const std::uint32_t* s = src.Row(yy - y);
    int xx = x0;
#ifdef __SSE2__
    for (; xx + 4 <= x1; xx += 4) {
      const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + (xx - x)));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(sp, zero)) == 0xFFFF) continue;
      auto* dp = reinterpret_cast<__m128i*>(d + xx);
      // Opaque source pixels at full alpha come out as they are (the blend's rounding is exact
      // there): a text's inside.
      if (opaque &&
          (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(sp, alpha), alpha)) == 0xFFFF)) {
        _mm_storeu_si128(dp, sp);
        continue;
      }
      const __m128i dv = _mm_loadu_si128(dp);
      const __m128i lo = blend2(_mm_unpacklo_epi8(sp, zero), _mm_unpacklo_epi8(dv, zero));
      const __m128i hi = blend2(_mm_unpackhi_epi8(sp, zero), _mm_unpackhi_epi8(dv, zero));
      _mm_storeu_si128(dp, _mm_packus_epi16(lo, hi));
    }
#endif
    for (; xx < x1; ++xx) {
      const std::uint32_t sp = s[xx - x];
      if (sp == 0) continue;
      d[xx] = BlendPixel(d[xx], sp, constAlpha);
    }
  }
}

TTriVertex Vertex(int x, int y, std::uint32_t bgrColour) {
  TTriVertex v;
  v.x = x;
  v.y = y;
  v.red = std::uint16_t((bgrColour & 0xFF) << 8);
  v.green = std::uint16_t(((bgrColour >> 8) & 0xFF) << 8);
  v.blue = std::uint16_t(((bgrColour >> 16) & 0xFF) << 8);
  v.alpha = 0;
  return v;
}

namespace {
std::uint32_t PackHigh(std::int64_t r, std::int64_t g, std::int64_t b, std::int64_t a) {
  return std::uint32_t((b >> 8) & 0xFF) | (std::uint32_t((g >> 8) & 0xFF) << 8) |
         (std::uint32_t((r >> 8) & 0xFF) << 16) | (std::uint32_t((a >> 8) & 0xFF) << 24);
}
}  // namespace

void GradientFillRect(const TPixelView& dst, const TTriVertex& a, const TTriVertex& b,
                      bool vertical) {
  if (dst.Empty()) return;
  const TTriVertex& lo = vertical ? (a.y <= b.y ? a : b) : (a.x <= b.x ? a : b);
  const TTriVertex& hi = &lo == &a ? b : a;
  const int left = std::min(a.x, b.x), right = std::max(a.x, b.x);
  const int top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
  const std::int64_t n = vertical ? std::int64_t(bottom) - top : std::int64_t(right) - left;
  if (n <= 0 || right <= left || bottom <= top) return;
  auto at = [&](std::int64_t i) {
    auto mix = [&](int c0, int c1) { return c0 + (std::int64_t(c1) - c0) * i / n; };
    return PackHigh(mix(lo.red, hi.red), mix(lo.green, hi.green), mix(lo.blue, hi.blue),
                    mix(lo.alpha, hi.alpha));
  };
  const int x0 = std::max(0, left), x1 = std::min(dst.width, right);
  const int y0 = std::max(0, top), y1 = std::min(dst.height, bottom);
  if (x0 >= x1 || y0 >= y1) return;
  if (vertical) {
    for (int y = y0; y < y1; ++y) {
      const std::uint32_t p = at(y - top);
      std::fill(dst.Row(y) + x0, dst.Row(y) + x1, p);
    }
  } else {
    std::vector<std::uint32_t> line(std::size_t(x1 - x0));
    for (int x = x0; x < x1; ++x) line[std::size_t(x - x0)] = at(x - left);
    for (int y = y0; y < y1; ++y) std::copy(line.begin(), line.end(), dst.Row(y) + x0);
  }
}

void GradientFillTriangle(const TPixelView& dst, const TTriVertex& a, const TTriVertex& b,
                          const TTriVertex& c) {
  if (dst.Empty()) return;
  // Doubled coordinates, so pixel centres (2x + 1, 2y + 1) are integers and the edge tests exact.
  const std::int64_t ax = 2 * std::int64_t(a.x), ay = 2 * std::int64_t(a.y);
  const std::int64_t bx = 2 * std::int64_t(b.x), by = 2 * std::int64_t(b.y);
  const std::int64_t cx = 2 * std::int64_t(c.x), cy = 2 * std::int64_t(c.y);
  std::int64_t area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  if (area == 0) return;
  const std::int64_t sign = area > 0 ? 1 : -1;
  area *= sign;
  const int minX = std::max(0, std::min({a.x, b.x, c.x}));
  const int maxX = std::min(dst.width - 1, std::max({a.x, b.x, c.x}));
  const int minY = std::max(0, std::min({a.y, b.y, c.y}));
  const int maxY = std::min(dst.height - 1, std::max({a.y, b.y, c.y}));
  auto edge = [](std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                 std::int64_t px,
                 std::int64_t py) { return (x1 - x0) * (py - y0) - (y1 - y0) * (px - x0); };
  auto mix = [&](std::int64_t wa, std::int64_t wb, std::int64_t wc, int ca, int cb, int cc) {
    return (wa * ca + wb * cb + wc * cc) / area;
  };
  for (int y = minY; y <= maxY; ++y) {
    std::uint32_t* row = dst.Row(y);
    const std::int64_t py = 2 * std::int64_t(y) + 1;
    for (int x = minX; x <= maxX; ++x) {
      const std::int64_t px = 2 * std::int64_t(x) + 1;
      const std::int64_t wa = sign * edge(bx, by, cx, cy, px, py);
      const std::int64_t wb = sign * edge(cx, cy, ax, ay, px, py);
      const std::int64_t wc = sign * edge(ax, ay, bx, by, px, py);
      if (wa < 0 || wb < 0 || wc < 0) continue;
      row[x] = PackHigh(
          mix(wa, wb, wc, a.red, b.red, c.red), mix(wa, wb, wc, a.green, b.green, c.green),
          mix(wa, wb, wc, a.blue, b.blue, c.blue), mix(wa, wb, wc, a.alpha, b.alpha, c.alpha));
    }
  }
}

}  // namespace raster
