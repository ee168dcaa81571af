// Colour reduction and dithering.
#include "codecs/gif/gif_color_reduction.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <memory>
#include <stdexcept>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "codecs/gif/gif_quantizer.h"

// Reduces pictures to 8-bit indexed images through a palette, a colour lookup and a dither engine.
// ReduceGraphicColors reads 24-bit rows through TDIBReader, picks a palette and a lookup by mode,
// and lets the engine map each pixel while it carries the rounding error onward; TDIBWriter
// collects the indices and hands the image over when it is destroyed. Pictures with few enough
// colours skip search and dithering: ReduceExactColors counts their colours directly, and
// ReducePaletteBitmap does the same from a colour table. A null image reports a reduction that
// could not be done.
TPixelFormat PixelFormatOf(const QImage& image) {
  switch (image.format()) {
    case QImage::Format_Invalid:
      return TPixelFormat::pfDevice;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
      return TPixelFormat::pf1bit;
    case QImage::Format_Indexed8:
      return TPixelFormat::pf8bit;
    case QImage::Format_BGR888:
      return TPixelFormat::pf24bit;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
      return TPixelFormat::pf32bit;
    default:
      return TPixelFormat::pfCustom;
  }
}

void SetPixelFormat(QImage& image, TPixelFormat format) {
  if (image.isNull()) return;
  switch (format) {
    case TPixelFormat::pf1bit:
      if (image.format() != QImage::Format_Mono) image = image.convertToFormat(QImage::Format_Mono);
      break;
    case TPixelFormat::pf8bit: {
      if (image.format() != QImage::Format_Indexed8)
        image = image.convertToFormat(QImage::Format_Indexed8);
      QVector<QRgb> table = image.colorTable();
      // Padding the table with black gives every possible index byte an entry, so later code may
      // write any value from 0 to 255.
      if (table.size() < 256) {
        table.resize(256, qRgb(0, 0, 0));
        image.setColorTable(table);
      }
      break;
    }
    case TPixelFormat::pf24bit:
      if (image.format() != QImage::Format_BGR888)
        image = image.convertToFormat(QImage::Format_BGR888);
      break;
    case TPixelFormat::pf32bit:
      // Compared through PixelFormatOf, so a premultiplied image already counts as 32-bit and is
      // left as it is.
      if (PixelFormatOf(image) != TPixelFormat::pf32bit)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                              : QImage::Format_RGB32);
      break;
    default:
      throw GIFException(gifmsg::UnsupportedPixelFormat);
  }
}

// Bytes in a line after its bits are rounded up to a multiple of `alignment`. Five pixels of 24
// bits with alignment 32 make 120 bits, rounded up to 128, so 16 bytes. The width limit leaves
// room for the multiplication and for the rounding term.
qint64 AlignedLineSize(qint64 width, int bitsPerPixel, int alignment) {
  if (width < 0 || bitsPerPixel <= 0 || alignment <= 0 ||
      width > std::numeric_limits<qint64>::max() / 64 / bitsPerPixel)
    throw std::overflow_error("Integer overflow");
  const qint64 bits = width * bitsPerPixel;
  return (bits + alignment - 1) / alignment * alignment / 8;
}

// --- scan-line access --------------------------------------------------------------------------

TDIBReader::TDIBReader(QImage& bitmap, TPixelFormat format) : TDIB(bitmap, format) {
  SetPixelFormat(bitmap_, format);
}

std::uint8_t* TDIBReader::GetRow(int row) {
  if (row < 0 || row >= bitmap_.height())
    throw EInvalidGraphicOperation(gifmsg::ScanLineOutOfRange);
  return bitmap_.scanLine(row);
}

TDIBWriter::TDIBWriter(QImage& target, const TPalette& palette, int width, int height,
                       TPixelFormat format)
    : TDIB(target, format), palette_(palette), width_(width), height_(height) {
  if (format != TPixelFormat::pf8bit && format != TPixelFormat::pf24bit)
    throw GIFException(gifmsg::UnsupportedPixelFormat);
  if (width <= 0 || height <= 0) throw GIFException(gifmsg::InvalidImageDimensions);
}

// The target receives the picture only here, so it must not be read while the writer lives. A
// writer that was never asked for a row has no picture and leaves the target unchanged.
TDIBWriter::~TDIBWriter() {
  if (!dib_.isNull()) bitmap_ = std::move(dib_);
}

void TDIBWriter::CreateDIB() {
  const bool indexed = format_ == TPixelFormat::pf8bit;
  AlignedLineSize(width_, indexed ? 8 : 24, 32);
  dib_ = QImage(width_, height_, indexed ? QImage::Format_Indexed8 : QImage::Format_BGR888);
  if (dib_.isNull()) throw EOutOfMemory(gifmsg::DIBAllocFailed);
  // The colour table goes in before the fill; pixels that nobody writes then stay at index 0.
  if (indexed) ApplyPalette();
  dib_.fill(0);
}

void TDIBWriter::ApplyPalette() {
  QVector<QRgb> table(256, qRgb(0, 0, 0));
  // A longer palette is cut at 256 entries, a shorter one leaves black behind it, and the alpha is
  // forced to opaque.
  for (int i = 0; i < std::min<int>(256, int(palette_.size())); ++i)
    table[i] = palette_[i] | 0xFF000000u;
  dib_.setColorTable(table);
}

// Replaces the colours without touching the indices. Before the first row is fetched the palette
// is just kept for CreateDIB; afterwards the existing picture is recoloured, which
// ReduceExactColors relies on when it learns the palette last.
void TDIBWriter::SetPalette(const TPalette& palette) {
  palette_ = palette;
  if (!dib_.isNull() && format_ == TPixelFormat::pf8bit) ApplyPalette();
}

std::uint8_t* TDIBWriter::GetRow(int row) {
  // The picture is allocated by the first request for a row, and later calls return rows of that
  // same picture.
  if (dib_.isNull()) CreateDIB();
  if (row < 0 || row >= height_) throw EInvalidGraphicOperation(gifmsg::ScanLineOutOfRange);
  return dib_.scanLine(row);
}

// --- lookups -----------------------------------------------------------------------------------

namespace {
// Small cells of 16 levels a channel, large ones of 32.
constexpr int kSmallBits = 4, kLargeBits = 5;
constexpr int kCacheBits = 12;
// Numbers the cube's cells with blue running fastest. With 5 bits there are 8 cells a side, so
// (200, 100, 50) lies in cell (6, 3, 1), number (6 * 8 + 3) * 8 + 1 = 409 of 512.
int CellOf(int red, int green, int blue, int bits) {
  const int perSide = 256 >> bits;
  return ((red >> bits) * perSide + (green >> bits)) * perSide + (blue >> bits);
}
}  // namespace

// The pool begins with the whole palette in index order, and each cell's candidates are appended
// behind it when first needed. Cells refer to the pool by offset and count, because its storage
// may move as it grows. An empty palette leaves ColorCount at 0, which ReduceGraphicColors checks.
TSlowColorLookup::TSlowColorLookup(const TPalette& palette) {
  const int n = std::min<int>(256, int(palette.size()));
  palette_.assign(palette.begin(), palette.begin() + n);
  ColorCount = n;
  pool_.reserve(size_t(n) * 8);
  for (int i = 0; i < n; ++i) {
    const QRgb c = palette_[size_t(i)];
    pool_.push_back(
        {std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c)), std::uint8_t(i)});
  }
  large_.resize(size_t(1) << (3 * (8 - kLargeBits)));
  small_.resize(size_t(1) << (3 * (8 - kSmallBits)));
  cache_.resize(size_t(1) << kCacheBits);
}

// Collects, from `count` pool entries starting at `from`, those that can be nearest to some colour
// in the cell. Take the cell with red 16-31 and green and blue 0-15: the entry (24, 8, 8) is at
// most 8 * 8 * 3 = 192 from any of its colours. The entry (48, 8, 8) is at least 17 * 17 = 289
// away and is dropped, while (40, 8, 8), at least 81 away, stays.
void TSlowColorLookup::List(Cell& cell, int bits, int red, int green, int blue, int from,
                            int count) {
  const int side = 1 << bits;
  // Masking with -side clears the low bits and gives the cell's lower corner: with side 16, 200
  // becomes 192 and the upper corner is 207.
  const float low[3] = {float(red & -side), float(green & -side), float(blue & -side)};
  const float high[3] = {low[0] + float(side - 1), low[1] + float(side - 1),
                         low[2] + float(side - 1)};
  // Squared distances are whole numbers below 2^18, which floats hold exactly. The entries are
  // padded to whole groups of four with copies of the first, which change no minimum.
  const size_t padded = (size_t(count) + 3) & ~size_t(3);
  for (std::vector<float>* v : {&red_, &green_, &blue_, &nearest_}) v->resize(padded);
  for (size_t i = 0; i < padded; ++i) {
    const Entry& e = pool_[size_t(from) + (i < size_t(count) ? i : 0)];
    red_[i] = e.red;
    green_[i] = e.green;
    blue_[i] = e.blue;
  }
  // Every colour of the cell lies within `reach` of some entry, so an entry farther than that
  // from the whole cell is never the nearest, nor tied with it.
  float reach = std::numeric_limits<float>::max();
#ifdef __SSE2__
  const float* channels[3] = {red_.data(), green_.data(), blue_.data()};
  __m128 reaches = _mm_set1_ps(reach);
  for (size_t i = 0; i < padded; i += 4) {
    __m128 nearest = _mm_setzero_ps(), farthest = _mm_setzero_ps();
    for (int k = 0; k < 3; ++k) {
      const __m128 v = _mm_loadu_ps(channels[k] + i);
      const __m128 below = _mm_sub_ps(_mm_set1_ps(low[k]), v);
      const __m128 above = _mm_sub_ps(v, _mm_set1_ps(high[k]));
      // At most one of the two differences is positive, and neither is when the entry lies inside
      // the cell's range for this channel, which makes the distance 0.
      const __m128 near = _mm_max_ps(_mm_max_ps(below, above), _mm_setzero_ps());
      // Negated, the two differences are the distances to the low and high faces; the larger one
      // belongs to the farthest colour of the cell.
      const __m128 far =
          _mm_max_ps(_mm_sub_ps(_mm_setzero_ps(), below), _mm_sub_ps(_mm_setzero_ps(), above));
      nearest = _mm_add_ps(nearest, _mm_mul_ps(near, near));
      farthest = _mm_add_ps(farthest, _mm_mul_ps(far, far));
    }
    // The nearest distances are stored because `reach` is known only after all entries have been
    // measured.
    _mm_storeu_ps(nearest_.data() + i, nearest);
    reaches = _mm_min_ps(reaches, farthest);
  }
  alignas(16) float r[4];
  _mm_store_ps(r, reaches);
  reach = std::min({r[0], r[1], r[2], r[3]});
#else
  for (size_t i = 0; i < padded; ++i) {
    const float v[3] = {red_[i], green_[i], blue_[i]};
    float nearest = 0, farthest = 0;
    for (int k = 0; k < 3; ++k) {
      const float near = std::max({low[k] - v[k], v[k] - high[k], 0.0f});
      const float far = std::max(v[k] - low[k], high[k] - v[k]);
      nearest += near * near;
      farthest += far * far;
    }
    nearest_[i] = nearest;
    reach = std::min(reach, farthest);
  }
#endif
  // Every entry is written and only the near ones kept: no branch to guess.
  const int start = int(pool_.size());
  // The pool grows before the pointers are taken, since resizing may move it. The output starts
  // behind every existing entry, so it can't overwrite the input.
  pool_.resize(size_t(start + count));
  Entry* out = pool_.data() + start;
  const Entry* in = pool_.data() + from;
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    out[kept] = in[i];
    // The test keeps equality so that ties survive, and the entries keep their order, so the
    // lowest index still wins. For a nonempty input at least one entry stays: the one that set
    // `reach` is never farther from the cell than `reach`.
    kept += nearest_[size_t(i)] <= reach ? 1 : 0;
  }
  pool_.resize(size_t(start + kept));
  cell.first = start;
  cell.count = kept;
}

// Returns the index of the nearest palette entry and overwrites the arguments with that entry's
// colour, from which the dither engines compute their error. An empty palette returns 0 and leaves
// the arguments alone.
int TSlowColorLookup::FindColor(int& red, int& green, int& blue) {
  if (palette_.empty()) return 0;
  int first = 0, count = int(palette_.size());
  // A colour outside the cube (no engine asks for one) is measured against every entry.
  const bool inCube = ((red | green | blue) & ~0xFF) == 0;
  // The bit above the 24 colour bits keeps even black's key from being 0, so black can't match a
  // slot whose key is 0.
  const std::uint32_t key = 0x01000000u | std::uint32_t(red << 16 | green << 8 | blue);
  // The top 12 bits of the product choose one of 4096 slots. Each slot remembers one colour, and a
  // colliding colour simply replaces it.
  Slot& slot = cache_[((key * 2654435761u) >> (32 - kCacheBits))];
  int index = 0;
  if (inCube && slot.key == key) {
    index = slot.index;
  } else {
    if (inCube) {
      Cell& small = small_[size_t(CellOf(red, green, blue, kSmallBits))];
      if (small.count < 0) {
        Cell& large = large_[size_t(CellOf(red, green, blue, kLargeBits))];
        // The large cell is filtered from the whole palette, the small one from the large cell's
        // list. This is exact because the small cell lies wholly inside the large one, so its
        // nearest entries are already in that list.
        if (large.count < 0) List(large, kLargeBits, red, green, blue, 0, count);
        List(small, kSmallBits, red, green, blue, large.first, large.count);
      }
      first = small.first;
      count = small.count;
    }
    // The distance and the index in one number, whose minimum is the nearest entry and, among
    // equally near ones, the first (a squared distance takes at most 18 bits).
    const Entry* e = pool_.data() + first;
    std::uint32_t best = std::numeric_limits<std::uint32_t>::max();
    for (int i = 0; i < count; ++i) {
      const int dr = e[i].red - red, dg = e[i].green - green, db = e[i].blue - blue;
      // With squared distance 25, index 7 gives 25 * 256 + 7 = 6407 and index 3 gives 6403, so the
      // smaller index wins the tie.
      best = std::min(best, std::uint32_t(dr * dr + dg * dg + db * db) << 8 | e[i].index);
    }
    index = int(best & 0xFF);
    if (inCube) slot = {key, index};
  }
  const QRgb c = palette_[size_t(index)];
  red = qRed(c);
  green = qGreen(c);
  blue = qBlue(c);
  return index;
}

int TNetscapeColorLookup::FindColor(int& red, int& green, int& blue) {
  // Steps lie 51 apart, and a value goes up only from 3 below the next step: 200 becomes 153, but
  // 201 becomes 204. 255 gives 5, so the index stays within 0-215. The palette is never consulted
  // here, so its entries must stand in this red, green, blue order.
  const int r = (red + 3) / 51, g = (green + 3) / 51, b = (blue + 3) / 51;
  red = r * 51;
  green = g * 51;
  blue = b * 51;
  return r * 36 + g * 6 + b;
}

int TGrayScaleLookup::FindColor(int& red, int& green, int& blue) {
  // The weights add up to 256, so white gives exactly 255 and the level can serve as the index.
  // Pure red gives 255 * 77 / 256 = 76.
  const int y = (red * 77 + green * 150 + blue * 29) / 256;
  red = green = blue = y;
  return y;
}

int TMonochromeLookup::FindColor(int& red, int& green, int& blue) {
  // The sum is 256 times the grey level, so the threshold falls just above level 127: grey 127
  // gives 32512 and turns black, grey 128 gives 32768 and turns white.
  const bool white = red * 77 + green * 150 + blue * 29 >= 32513;
  red = green = blue = white ? 255 : 0;
  return white ? 1 : 0;
}

// --- dither engines ----------------------------------------------------------------------------

TDitherEngine::TDitherEngine(int width, TColorLookup& lookup) : lookup_(lookup), width_(width) {}

// Mapping also moves to the next column, so a caller must read Column() first to know where the
// index belongs.
int TDitherEngine::MapPixel(int& red, int& green, int& blue) {
  column_ += direction_;
  return lookup_.FindColor(red, green, blue);
}

// Rows run alternately left to right and right to left. With width 5, the first row ends at column
// 5, the second starts at 4 and ends at -1, and the third starts at 0 again.
void TDitherEngine::NextRow() {
  direction_ = -direction_;
  column_ = direction_ > 0 ? 0 : width_ - 1;
}

TFloydSteinbergDitherer::TFloydSteinbergDitherer(int width, TColorLookup& lookup)
    : TDitherEngine(width, lookup) {
  // One spare cell on each side lets the error of an edge pixel be written without a bounds test;
  // column c is kept at c + 1.
  for (auto& row : errors_) row.assign(size_t(width) + 2, 0);
}

// One row of errors serves both the current and the next row. A pixel's own cell is read first,
// and the cell behind it, already used, then receives the finished sum for the row below.
int TFloydSteinbergDitherer::MapPixel(int& red, int& green, int& blue) {
  int* v[3] = {&red, &green, &blue};
  int value[3];
  for (int ch = 0; ch < 3; ++ch) {
    // Errors are kept in sixteenths and divided only here: the row above's share plus 7/16 from
    // the pixel before. Adding 8 rounds positive sums to the nearest, so 40 gives 3.
    const int acc = errors_[size_t(ch)][size_t(column_ + 1)] + next_[size_t(ch)];
    value[ch] = Clamp(*v[ch] + (acc + 8) / 16);
  }
  red = value[0];
  green = value[1];
  blue = value[2];
  const int index = lookup_.FindColor(red, green, blue);
  for (int ch = 0; ch < 3; ++ch) {
    const size_t c = size_t(ch);
    // The error is measured from the clamped value, so whatever the clamp cut off is not passed
    // on.
    const int d = value[ch] - *v[ch];
    // A cell below collects 1 part from the pixel before it, 5 from the pixel above it and 3 from
    // the one after, so it is complete one pixel late. On a fresh row, an error of 16 puts 48 in
    // the cell behind, holds 80 and 16 back for the next two cells, and sends 112 ahead, which
    // adds 7 to the next pixel.
    errors_[c][size_t(column_ - direction_ + 1)] = belowBehind_[c] + 3 * d;
    belowBehind_[c] = below_[c] + 5 * d;
    below_[c] = d;
    next_[c] = 7 * d;
  }
  lastColumn_ = column_;
  column_ += direction_;
  return index;
}

void TFloydSteinbergDitherer::NextRow() {
  for (size_t c = 0; c < 3; ++c) {
    // MapPixel stores only the cell behind it, so the last pixel's cell is stored here. Without
    // this, the row below would read a stale value there. A row without pixels has nothing to
    // store.
    if (lastColumn_ >= 0) errors_[c][size_t(lastColumn_ + 1)] = belowBehind_[c];
    next_[c] = below_[c] = belowBehind_[c] = 0;
  }
  lastColumn_ = -1;
  TDitherEngine::NextRow();
}

TMultiRowDitherer::TMultiRowDitherer(int width, TColorLookup& lookup, int rows, int margin,
                                     int divisor)
    : TDitherEngine(width, lookup), rows_(rows), margin_(margin), divisor_(divisor) {
  // Each channel has its own rows, with row 0 for the line being mapped. The margin must cover the
  // widest sideways reach of the weights, and `rows` their deepest row, because Spread does not
  // check bounds.
  for (auto& channel : errors_)
    channel.assign(size_t(rows), std::vector<int>(size_t(width) + 2 * size_t(margin), 0));
}

int TMultiRowDitherer::MapPixel(int& red, int& green, int& blue) {
  int* v[3] = {&red, &green, &blue};
  int value[3];
  const size_t at = size_t(column_ + margin_);
  for (int ch = 0; ch < 3; ++ch) {
    const int acc = errors_[size_t(ch)][0][at];
    value[ch] = Clamp(*v[ch] + (acc + divisor_ / 2) / divisor_);
  }
  red = value[0];
  green = value[1];
  blue = value[2];
  const int index = lookup_.FindColor(red, green, blue);
  for (int ch = 0; ch < 3; ++ch) {
    const int e = value[ch] - *v[ch];
    // The error is spread before the column moves, since Spread places the weights relative to the
    // current column.
    if (e != 0) SpreadError(ch, e);
  }
  column_ += direction_;
  return index;
}

void TMultiRowDitherer::Spread(int channel, int error, const TDitherWeight* weights, int n) {
  auto& rows = errors_[size_t(channel)];
  const int base = column_ + margin_;
  for (int i = 0; i < n; ++i)
    rows[size_t(weights[i].row)][size_t(base + weights[i].ahead * direction_)] +=
        weights[i].weight * error;
}

void TMultiRowDitherer::NextRow() {
  for (auto& rows : errors_) {
    // The finished row is cleared and rotated to the end to serve as the new farthest row; every
    // other row moves up by one.
    std::fill(rows[0].begin(), rows[0].end(), 0);
    std::rotate(rows.begin(), rows.begin() + 1, rows.end());
  }
  TDitherEngine::NextRow();
}

namespace {
// Each weight gives the row below, the columns ahead in the direction of travel, and the share. In
// row 0 the offset must be positive, as the pixels behind are already mapped.
constexpr TDitherWeight kStucki[] = {{0, 1, 8},  {0, 2, 4}, {1, -2, 2}, {1, -1, 4},
                                     {1, 0, 8},  {1, 1, 4}, {1, 2, 2},  {2, -2, 1},
                                     {2, -1, 2}, {2, 0, 4}, {2, 1, 2},  {2, 2, 1}};
constexpr TDitherWeight kSierra[] = {{0, 1, 5}, {0, 2, 3}, {1, -2, 2}, {1, -1, 4}, {1, 0, 5},
                                     {1, 1, 4}, {1, 2, 2}, {2, -1, 2}, {2, 0, 3},  {2, 1, 2}};
constexpr TDitherWeight kJaJuNi[] = {{0, 1, 7},  {0, 2, 5}, {1, -2, 3}, {1, -1, 5},
                                     {1, 0, 7},  {1, 1, 5}, {1, 2, 3},  {2, -2, 1},
                                     {2, -1, 3}, {2, 0, 5}, {2, 1, 3},  {2, 2, 1}};
// This pattern reaches three rows down and three columns sideways, so it needs four rows and a
// margin of at least 3.
constexpr TDitherWeight kSteveArche[] = {{0, 2, 32}, {1, -3, 12}, {1, -1, 26}, {1, 1, 30},
                                         {1, 3, 16}, {2, -2, 12}, {2, 0, 26},  {2, 2, 12},
                                         {3, -3, 5}, {3, -1, 12}, {3, 1, 12},  {3, 3, 5}};
constexpr TDitherWeight kBurkes[] = {{0, 1, 8}, {0, 2, 4}, {1, -2, 2}, {1, -1, 4},
                                     {1, 0, 8}, {1, 1, 4}, {1, 2, 2}};
template <size_t N>
constexpr int Sum(const TDitherWeight (&w)[N]) {
  int s = 0;
  for (const auto& x : w) s += x.weight;
  return s;
}
// A ditherer's divisor must equal its sum here to pass on the whole error; a smaller one would
// amplify it from pixel to pixel.
static_assert(Sum(kStucki) == 42 && Sum(kSierra) == 32 && Sum(kJaJuNi) == 48 &&
              Sum(kSteveArche) == 200 && Sum(kBurkes) == 32);
}  // namespace

void TStuckiDitherer::SpreadError(int ch, int e) { Spread(ch, e, kStucki, std::size(kStucki)); }
void TSierraDitherer::SpreadError(int ch, int e) { Spread(ch, e, kSierra, std::size(kSierra)); }
void TJaJuNiDitherer::SpreadError(int ch, int e) { Spread(ch, e, kJaJuNi, std::size(kJaJuNi)); }
void TSteveArcheDitherer::SpreadError(int ch, int e) {
  Spread(ch, e, kSteveArche, std::size(kSteveArche));
}
void TBurkesDitherer::SpreadError(int ch, int e) { Spread(ch, e, kBurkes, std::size(kBurkes)); }

// An unknown method gives a null pointer, which the caller must test. The engine keeps using
// `lookup`, so the lookup has to outlive it.
std::unique_ptr<TDitherEngine> CreateDitherEngine(int method, int width, TColorLookup& lookup) {
  switch (method) {
    case 0:
      return std::make_unique<TDitherEngine>(width, lookup);
    case 1:
      return std::make_unique<TFloydSteinbergDitherer>(width, lookup);
    case 2:
      return std::make_unique<TStuckiDitherer>(width, lookup);
    case 3:
      return std::make_unique<TSierraDitherer>(width, lookup);
    case 4:
      return std::make_unique<TJaJuNiDitherer>(width, lookup);
    case 5:
      return std::make_unique<TSteveArcheDitherer>(width, lookup);
    case 6:
      return std::make_unique<TBurkesDitherer>(width, lookup);
    default:
      return nullptr;
  }
}

// --- reduction ---------------------------------------------------------------------------------

namespace {
// The palette of the exact reduction of distinct 24-bit colours (at most 256), padded with black
// to `limit` entries; `order[i]` is the entry of colours[i]. The octree keeps each colour as a
// leaf and visits the children of a node by the bits of red, green and blue at that level,
// highest level first: the order of the colours' interleaved bits.
TPalette ExactPalette(const std::vector<std::uint32_t>& colours, int limit,
                      std::array<std::uint8_t, 256>& order) {
  // Interleaves the channels' bits into a 24-bit key. Blue 128 sorts before red 128, because blue
  // is the lowest bit of each group, but red 127 comes before both, as its top bit is clear.
  const auto walkOrder = [](std::uint32_t c) {
    std::uint32_t key = 0;
    for (int bit = 7; bit >= 0; --bit)
      key =
          key << 3 | ((c >> (16 + bit)) & 1) << 2 | ((c >> (8 + bit)) & 1) << 1 | ((c >> bit) & 1);
    return key;
  };
  // Each colour's key is made once (the keys differ as the colours do), not per comparison; the
  // low bits keep where the colour came from.
  std::vector<std::uint64_t> ordered(colours.size());
  for (size_t i = 0; i < colours.size(); ++i)
    ordered[i] = std::uint64_t(walkOrder(colours[i])) << 32 | std::uint64_t(i);
  std::sort(ordered.begin(), ordered.end());
  TPalette palette(limit, qRgb(0, 0, 0));
  for (size_t k = 0; k < ordered.size(); ++k) {
    const size_t i = size_t(ordered[k] & 0xFFFFFFFFu);
    palette[qsizetype(k)] = 0xFF000000u | colours[i];
    order[i] = std::uint8_t(k);
  }
  return palette;
}

// The reduction of a bitmap that holds no more than `limit` colours, into `result`; false for
// more (`result` then holds nothing of use). The octree keeps each such colour as a leaf of its
// own, so its palette is the colours in the order of the tree's walk, and every pixel finds its own
// colour at distance 0: no error is left for any dither engine to spread. The colour search and the
// dithering are skipped; the palette and indices are theirs.
bool ReduceExactColors(TDIBReader& reader, int limit, QImage& result) {
  const int width = reader.Width(), height = reader.Height();
  // Open addressing over four times the most colours taken.
  constexpr int kSlots = 1024;
  // No 24-bit colour can equal this mark. As at most 256 of the 1024 slots are filled, a probe
  // always reaches its colour or an empty slot.
  constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
  std::array<std::uint32_t, kSlots> keys;
  keys.fill(kEmpty);
  // Each slot's colour numbered in the order the colours first appear (at most 256 of them).
  std::array<std::uint8_t, kSlots> seen{};
  std::vector<std::uint32_t> colours;
  colours.reserve(size_t(limit));
  const auto slotOf = [&keys](std::uint32_t c) {
    std::uint32_t s = (c * 2654435761u) >> 22;
    while (keys[s] != kEmpty && keys[s] != c) s = (s + 1) & (kSlots - 1);
    return s;
  };
  // Each pixel first gets its colour's number in order of appearance, renumbered below once the
  // palette's order is known: no colour is looked up twice. A picture with too many colours
  // stops after a few rows.
  TDIBWriter writer(result, TPalette(limit, qRgb(0, 0, 0)), width, height, TPixelFormat::pf8bit);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* p = reader.GetRow(y);
    std::uint8_t* dst = writer.GetRow(y);
    std::uint32_t last = kEmpty;
    std::uint8_t number = 0;
    for (int x = 0; x < width; ++x, p += 3) {
      const std::uint32_t c = std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
      // Runs of one colour skip the table. Starting each row at the empty mark forces a lookup for
      // its first pixel.
      if (c != last) {
        last = c;
        const std::uint32_t s = slotOf(c);
        if (keys[s] != c) {
          // Tested before the new colour gets a number, so numbers stay below `limit` and fit a
          // byte. The writer still hands over the half-filled picture when this returns.
          if (int(colours.size()) == limit) return false;
          keys[s] = c;
          seen[s] = std::uint8_t(colours.size());
          colours.push_back(c);
        }
        number = seen[s];
      }
      dst[x] = number;
    }
  }
  std::array<std::uint8_t, 256> order{};
  const TPalette palette = ExactPalette(colours, limit, order);
  std::array<std::uint8_t, 256> renumber{};
  // If white appears first and black second, they are numbered 0 and 1; the palette puts black
  // first, so `renumber` maps 0 to 1 and 1 to 0.
  for (size_t i = 0; i < colours.size(); ++i) renumber[seen[slotOf(colours[i])]] = order[i];
  writer.SetPalette(palette);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* dst = writer.GetRow(y);
    for (int x = 0; x < width; ++x) dst[x] = renumber[dst[x]];
  }
  return true;
}
}  // namespace

std::array<QRgb, 256> TrueColourEntries(const QImage& indexed) {
  // Every index once, converted as the whole picture would be.
  QImage entries(256, 1, QImage::Format_Indexed8);
  entries.setColorTable(indexed.colorTable());
  for (int i = 0; i < 256; ++i) entries.scanLine(0)[i] = uchar(i);
  const QImage argb = entries.convertToFormat(QImage::Format_ARGB32);
  std::array<QRgb, 256> out{};
  std::copy_n(reinterpret_cast<const QRgb*>(argb.constScanLine(0)), 256, out.begin());
  return out;
}

// Reads one byte per pixel, so the picture must be in an 8-bit indexed format.
std::array<bool, 256> UsedIndexes(const QImage& indexed) {
  std::array<bool, 256> used{};
  const int width = indexed.width(), height = indexed.height();
  for (int y = 0; y < height; ++y) {
    const uchar* row = indexed.constScanLine(y);
    for (int x = 0; x < width; ++x) used[row[x]] = true;
  }
  return used;
}

// Gives the exact reduction without making a 24-bit copy of the picture. A null result means that
// this shortcut does not apply: another format, mode or dither method, an empty picture, or more
// colours in use than the palette holds.
QImage ReducePaletteBitmap(const QImage& bitmap, int reductionMode, int ditherMethod,
                           int paletteBits) {
  if (bitmap.format() != QImage::Format_Indexed8 || reductionMode != 7 || ditherMethod < 0 ||
      ditherMethod > 6)
    return QImage();
  const int width = bitmap.width(), height = bitmap.height();
  if (width <= 0 || height <= 0) return QImage();
  // What each entry's pixels become in the whole copy, indices past the table included.
  std::array<QRgb, 256> argb = TrueColourEntries(bitmap);
  // The entries take the same step to 24 bits that TDIBReader applies to a picture, so colours are
  // compared by the same values. `bgr` points into `rgb`, which must stay alive.
  const QImage rgb = QImage(reinterpret_cast<uchar*>(argb.data()), 256, 1, QImage::Format_ARGB32)
                         .convertToFormat(QImage::Format_BGR888);
  const uchar* bgr = rgb.constScanLine(0);
  const int limit = 1 << std::clamp(paletteBits, 1, 8);
  // The table and the index of every entry when the pixels use the entries `used`; false for
  // more colours than the palette holds.
  QList<QRgb> table;
  std::array<std::uint8_t, 256> index{};
  const auto plan = [&](const std::array<bool, 256>& used) {
    std::vector<std::uint32_t> colours;
    std::array<std::uint8_t, 256> colourOf{};
    for (int i = 0; i < 256; ++i) {
      if (!used[size_t(i)]) continue;
      const uchar* p = bgr + 3 * i;
      const std::uint32_t c = std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
      const auto at = std::find(colours.begin(), colours.end(), c);
      if (at == colours.end() && int(colours.size()) == limit) return false;
      // Entries of equal colour share one number, and a new colour's number is the current count.
      // It is computed before push_back, which may invalidate the iterator.
      colourOf[size_t(i)] = std::uint8_t(at - colours.begin());
      if (at == colours.end()) colours.push_back(c);
    }
    std::array<std::uint8_t, 256> order{};
    const TPalette palette = ExactPalette(colours, limit, order);
    // Entries not marked as used keep number 0 and so point at the first colour; this is harmless
    // only while no pixel uses them.
    for (int i = 0; i < 256; ++i) index[size_t(i)] = order[colourOf[size_t(i)]];
    // As the palette writer makes it: opaque entries, black past the palette.
    table = QList<QRgb>(256, qRgb(0, 0, 0));
    for (int i = 0; i < std::min<int>(256, int(palette.size())); ++i)
      table[i] = palette[i] | 0xFF000000u;
    return true;
  };
  QImage result(width, height, QImage::Format_Indexed8);
  if (result.isNull()) throw EOutOfMemory(gifmsg::DIBAllocFailed);
  const auto remap = [&] {
    result.setColorTable(table);
    for (int y = 0; y < height; ++y) {
      const uchar* src = bitmap.constScanLine(y);
      uchar* dst = result.scanLine(y);
      for (int x = 0; x < width; ++x) dst[x] = index[src[x]];
    }
  };
  // Mostly every entry of the table is used and no index lies past it: the pixels are then
  // renumbered in the same pass that finds which entries they use.
  std::array<bool, 256> assumed{};
  for (int i = 0; i < std::min<int>(256, int(bitmap.colorCount())); ++i) assumed[size_t(i)] = true;
  std::array<bool, 256> used{};
  if (plan(assumed)) {
    result.setColorTable(table);
    for (int y = 0; y < height; ++y) {
      const uchar* src = bitmap.constScanLine(y);
      uchar* dst = result.scanLine(y);
      for (int x = 0; x < width; ++x) {
        used[src[x]] = true;
        dst[x] = index[src[x]];
      }
    }
    // If a pixel used an index past the table, or an entry went unused, the plan rested on the
    // wrong set of colours. It is then made again from the indices actually seen.
    if (used == assumed) return result;
  } else {
    // Too many colours in the table need not mean too many in the picture: with 4 palette bits the
    // limit is 16, and a full table passes if its pixels use only ten colours.
    used = UsedIndexes(bitmap);
  }
  if (!plan(used)) return QImage();
  remap();
  return result;
}

QImage ReduceGraphicColors(QImage& source, int reductionMode, int ditherMethod,
                           const TPalette& givenPalette, int paletteBits) {
  if (reductionMode == 0) return source.convertToFormat(QImage::Format_BGR888);
  // The reader converts `source` itself to 24 bits, so the caller's picture changes; mode 0 has
  // already returned a converted copy without touching it.
  TDIBReader reader(source, TPixelFormat::pf24bit);
  if (reductionMode < 0 || reductionMode > 9) return QImage();
  TPalette palette;
  switch (reductionMode) {
    case 1:
      palette = CreateSystemDefaultPalette();
      break;
    case 2:
      palette = CreateScreenHalftonePalette();
      break;
    case 3:
      palette = CreateSystemGreyPalette();
      break;
    case 4:
      palette = CreateBlackWhitePalette();
      break;
    case 5:
      palette = CreateGreyRampPalette();
      break;
    case 6:
      palette = CreateWebSafePalette();
      break;
    case 7: {
      // Bits outside 1-8 are clamped, so the palette holds between 2 and 256 colours: 0 bits count
      // as 1 and 9 as 8.
      const int colours = 1 << std::clamp(paletteBits, 1, 8);
      // An unknown dither method must not succeed through the exact route; it falls through to the
      // engine test below and yields a null image.
      if (ditherMethod >= 0 && ditherMethod <= 6) {
        QImage exact;
        if (ReduceExactColors(reader, colours, exact)) return exact;
      }
      palette = CreateQuantizedPalette(reader, colours, 8, false);
      break;
    }
    case 8:
      palette = CreateQuantizedPalette(reader, 256, 8, true);
      break;
    default:
      palette = givenPalette;
      break;
  }
  std::unique_ptr<TColorLookup> lookup;
  // Modes 4 to 6 compute the index from the colour by arithmetic alone, so their palettes must be
  // ordered to match; the other modes search the palette they are given.
  switch (reductionMode) {
    case 4:
      lookup = std::make_unique<TMonochromeLookup>();
      break;
    case 5:
      lookup = std::make_unique<TGrayScaleLookup>();
      break;
    case 6:
      lookup = std::make_unique<TNetscapeColorLookup>();
      break;
    default:
      lookup = std::make_unique<TSlowColorLookup>(palette);
      break;
  }
  if (lookup->ColorCount == 0) return QImage();
  const int width = reader.Width(), height = reader.Height();
  auto engine = CreateDitherEngine(ditherMethod, width, *lookup);
  if (!engine) return QImage();
  QImage result;
  {
    // The inner scope destroys the writer, and with it fills `result`, before the return statement
    // reads it.
    TDIBWriter writer(result, palette, width, height, TPixelFormat::pf8bit);
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* src = reader.GetRow(y);
      std::uint8_t* dst = writer.GetRow(y);
      while (engine->Column() >= 0 && engine->Column() < width) {
        // The column is saved before MapPixel advances it. The loop tests both ends because
        // alternate rows run backwards.
        const int x = engine->Column();
        const std::uint8_t* p = src + 3 * x;
        int r = p[2], g = p[1], b = p[0];
        dst[x] = std::uint8_t(engine->MapPixel(r, g, b));
      }
      // Needed after every row: it turns the direction round and, in the diffusing engines, makes
      // the errors ready for the row below.
      engine->NextRow();
    }
  }
  return result;
}
