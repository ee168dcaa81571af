// The raster substrate: reduction, blur, blending, gradient fills, rounding and limits.
#include <gtest/gtest.h>

#include <QPainter>
#include <QRect>
#include <climits>
#include <vector>

#include "objects/raster/raster.h"

using namespace raster;

namespace {
// Blue is the low byte and alpha the high one. The casts come before the shifts because 255 << 24
// does not fit a signed int.
std::uint32_t Argb(int a, int r, int g, int b) {
  return std::uint32_t(b) | (std::uint32_t(g) << 8) | (std::uint32_t(r) << 16) |
         (std::uint32_t(a) << 24);
}

// The blur as written: every block read from the original pixels (a block never reads a pixel
// already overwritten), restricted to blocks inside the buffer.
std::vector<std::uint32_t> NaiveBlur(std::vector<std::uint32_t> p, std::int64_t step, int n) {
  const auto original = p;
  const std::int64_t count = std::int64_t(p.size());
  // A buffer with fewer pixels than n row steps is returned unchanged.
  if (count < step * n) return p;
  for (std::int64_t k = 0; k <= count - step * n; ++k) {
    // The loop bound alone is enough only while the step is at least n. With a smaller step the
    // block's last pixel, k + (n - 1) x step + n - 1, can pass the end first: for step 0, n 3 and
    // 25 pixels the loop would run to k = 25, but the last whole block starts at 22.
    if (k + (n - 1) * step + n - 1 >= count) break;
    std::uint32_t s[4] = {0, 0, 0, 0};
    for (int r = 0; r < n; ++r)
      for (int j = 0; j < n; ++j)
        for (int c = 0; c < 4; ++c) s[c] += (original[k + r * step + j] >> (8 * c)) & 0xFF;
    std::uint32_t v = 0;
    // The channels are averaged apart, so no sum carries into its neighbour, and the division
    // truncates.
    for (int c = 0; c < 4; ++c) v |= (s[c] / (n * n)) << (8 * c);
    p[k] = v;
  }
  return p;
}
}  // namespace

// RoundHalfEven sends a tie to the even neighbour, so 1.5 and 2.5 both give 2. TruncHalfUp adds a
// half and then cuts the fraction, so 2.5 gives 3.
TEST(Rounding, HalvesGoToEvenAndOverflowRaises) {
  const struct {
    double in;
    int out;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.4999, 2}, {-2.6, -3}};
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
  EXPECT_EQ(TruncHalfUp(2.5), 3);
  EXPECT_EQ(TruncHalfUp(-2.5), -2);  // -2.0 truncated
  // 3e9 is beyond an int and a NaN has no integer value; both must raise rather than reach an
  // undefined conversion.
  EXPECT_THROW(RoundHalfEven(3e9), EIntOverflow);
  EXPECT_THROW(RoundHalfEven(std::nan("")), EIntOverflow);
  EXPECT_THROW(CheckedMul(INT_MAX, 2), EIntOverflow);
  EXPECT_THROW(CheckedAdd(INT_MAX, 1), EIntOverflow);
  EXPECT_THROW(CheckedSub(INT_MIN, 1), EIntOverflow);
  // The one quotient that overflows: negating INT_MIN gives 2^31, one more than INT_MAX.
  EXPECT_THROW(CheckedDiv(INT_MIN, -1), EIntOverflow);
  // Cut towards zero; rounding down would give -4.
  EXPECT_EQ(CheckedDiv(-7, 2), -3);
}

TEST(WorkLimit, FactorIsLoweredUntilTheImageFits) {
  EXPECT_EQ(FitFactor(1000, 1000, 8), 8);  // 8000 x 8000 = 64e6 <= 2^26
  // The factor falls one at a time: 8 gives 128e6 pixels, 7 gives 98e6 and 6 gives 72e6, all above
  // 2^26 = 67.1e6, while 5 gives 50e6.
  EXPECT_EQ(FitFactor(1000, 2000, 8), 5);  // 7, 6 too big; 5000 x 10000 fits
  // Even at factor 1 this is 1e8 pixels, so 0 reports that nothing fits. An empty side, as in the
  // next case, never exceeds the limit and keeps the full factor.
  EXPECT_EQ(FitFactor(10000, 10000, 8), 0);
  EXPECT_EQ(FitFactor(0, 50000, 8), 8);
  TWorkImage w;
  // 8192 x 8192 is exactly 2^26, so 8193 a side is just too big. A refused image must stay empty.
  EXPECT_FALSE(w.Create(8193, 8193));
  EXPECT_TRUE(w.Empty());
  EXPECT_FALSE(w.Create(-1, 4));
  EXPECT_TRUE(w.Create(3, 2));
  // In bytes: three pixels of four bytes.
  EXPECT_EQ(w.RowSize(), 12);
  EXPECT_EQ(w.PixelCount(), 6);
}

TEST(WorkImage, MemoryStartsWithTheBottomRowAndPaintingUsesScreenRows) {
  TWorkImage w;
  ASSERT_TRUE(w.Create(4, 3));
  // Declared before the painter, so it is destroyed after it and outlives the painting.
  QImage holder;
  QPainter p;
  ASSERT_TRUE(w.BeginPaint(p, holder));
  p.fillRect(QRect(1, 0, 2, 1), QColor(255, 0, 0));  // top screen row
  p.end();
  // With three rows the top screen row is memory row 2. Only columns 1 and 2 were filled, and
  // memory row 0, the bottom of the screen, stays empty.
  EXPECT_EQ(w.MemoryRow(2)[1], 0xFFFF0000u);
  EXPECT_EQ(w.MemoryRow(2)[2], 0xFFFF0000u);
  EXPECT_EQ(w.MemoryRow(2)[0], 0u);
  EXPECT_EQ(w.MemoryRow(0)[1], 0u);
  const QImage img = w.ToImage();
  EXPECT_EQ(img.pixel(1, 0), 0xFFFF0000u);
  // Going out to a QImage and back flips the rows twice, so Pixel, which takes screen coordinates,
  // finds the red at y = 0 again.
  const TWorkImage back = TWorkImage::FromImage(img);
  EXPECT_EQ(back.Pixel(2, 0), 0xFFFF0000u);
  EXPECT_EQ(back.Pixel(2, 2), 0u);
}

// Only the colour bits decide, and the old alpha is dropped. Black therefore counts as empty
// whatever its alpha: 0x7F000000 becomes 0, while 0x00000001 becomes opaque.
TEST(MakeOpaque, ColouredPixelsGetFullAlphaOthersNone) {
  std::vector<std::uint32_t> p = {0x00000001u, 0x7F000000u, 0x00010101u, 0x00000000u, 0x12FFFFFFu};
  MakeOpaque(p.data(), std::int64_t(p.size()));
  EXPECT_EQ(p, (std::vector<std::uint32_t>{0xFF000001u, 0u, 0xFF010101u, 0u, 0xFFFFFFFFu}));
}

TEST(Reduce, FactorTwoAveragesBlocksInMemoryOrderAndDropsPartialRows) {
  // 4 wide, 5 rows: two target rows from memory rows 0-3; row 4 (top on screen) is dropped.
  const std::uint32_t A = Argb(255, 200, 100, 40), B = Argb(255, 1, 3, 5);
  std::vector<std::uint32_t> src = {
      A, A, B, 0,  // memory row 0
      A, A, 0, 0,  // 1
      0, 0, B, B,  // 2
      0, 0, B, B,  // 3
      A, A, A, A,  // 4
  };
  // The target has room for exactly two rows of two, prefilled so that an entry left unwritten
  // would show.
  std::vector<std::uint32_t> dst(4, 0xDEADBEEFu);
  // The source length is given in pixels: 20 at a width of 4 is five rows, and only two pairs of
  // them make target rows.
  Reduce(dst.data(), src.data(), 4, std::int64_t(src.size()), 2);
  EXPECT_EQ(dst[0], A);
  EXPECT_EQ(dst[1], Argb(63, 0, 0, 1));  // one of four: 255/4, 1/4, 3/4, 5/4
  EXPECT_EQ(dst[2], 0u);
  EXPECT_EQ(dst[3], B);
}

TEST(Reduce, FactorEightTruncatesAndAlphaFreeBlocksStayEmpty) {
  // Two 8x8 blocks side by side: 16 opaque pixels in the first, colour without alpha in the second.
  TWorkImage src;
  ASSERT_TRUE(src.Create(16, 8));
  // A 4 x 4 square in the corner of the first block: i / 4 is the row, 16 pixels apart, and i % 4
  // the column.
  for (int i = 0; i < 16; ++i) src.Bits()[(i / 4) * 16 + (i % 4)] = Argb(255, 0x10, 0x20, 0x30);
  // The second block starts at column 8. A plain average would leave 9 in the colour channels, but
  // a block without alpha must come out as 0.
  for (int i = 0; i < 64; ++i) src.Bits()[(i / 8) * 16 + 8 + i % 8] = Argb(0, 9, 9, 9);
  TWorkImage dst;
  // This overload sizes the target itself: 16 x 8 over 8 is 2 x 1.
  ASSERT_TRUE(Reduce(dst, src, 8));
  ASSERT_EQ(dst.Width(), 2);
  ASSERT_EQ(dst.Height(), 1);
  EXPECT_EQ(dst.Bits()[0], Argb(63, 4, 8, 12));  // 4080/64, 256/64, 512/64, 768/64
  EXPECT_EQ(dst.Bits()[1], 0u);
}

// The windowed reductions give what MakeOpaque and Reduce give inside the window, leave the
// target alone outside it and the source read all zero; sparse noise with alpha-only and
// black pixels, at the SSE2 factor and others.
TEST(Reduce, WindowedReductionsMatchTheWholeOneAndClearTheirSource) {
  for (const int f : {8, 3, 2}) {
    SCOPED_TRACE(f);
    // The extra f - 1 columns never fill a block. At factor 8 the width is 13 x 8 + 7 = 111, which
    // still makes 13 target columns, and rows must advance by 111, not by 104.
    const int tw = 13, th = 7, w = tw * f + f - 1, h = th * f;  // a partial block at the right
    std::vector<std::uint32_t> src(std::size_t(w) * h);
    // A fixed seed, so each run tests the same noise. The kind of pixel is taken from bit 16
    // upwards because the low bits of such a generator repeat quickly.
    unsigned v = 7;
    for (auto& p : src) {
      v = v * 1103515245u + 12345u;
      const unsigned k = (v >> 16) % 10;
      // Half the pixels are empty, a tenth are alpha without colour and a tenth opaque black. The
      // last two must reduce as if they were empty.
      p = k < 5 ? 0u : k == 5 ? 0x7F000000u : k == 6 ? 0xFF000000u : (v & 0xFFFFFFFFu);
    }
    // The reference takes two passes, MakeOpaque and then Reduce; the windowed call gets the raw
    // pixels and must do both in one.
    std::vector<std::uint32_t> opaque = src;
    MakeOpaque(opaque.data(), std::int64_t(opaque.size()));
    std::vector<std::uint32_t> whole(std::size_t(tw) * th);
    Reduce(whole.data(), opaque.data(), w, std::int64_t(src.size()), f);
    // Half-open ranges in target pixels, columns 2 to 10 and rows 1 to 5. They keep clear of the
    // four edges, so a reduction running over on any side hits a prefilled value.
    const int c0 = 2, c1 = 11, r0 = 1, r1 = 6;
    std::vector<std::uint32_t> got(whole.size(), 0xDEADBEEFu), work = src;
    ReduceOpaqueAndClear(got.data(), work.data(), w, f, c0, c1, r0, r1);
    for (int r = 0; r < th; ++r)
      for (int c = 0; c < tw; ++c) {
        const bool inside = c >= c0 && c < c1 && r >= r0 && r < r1;
        EXPECT_EQ(got[std::size_t(r * tw + c)],
                  inside ? whole[std::size_t(r * tw + c)] : 0xDEADBEEFu)
            << r << "," << c;
      }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // The window scaled back to the source: at factor 8, x 16 to 87 and y 8 to 47. Pixels
        // outside it must keep their values, not merely be left out of the result.
        const bool read = x >= c0 * f && x < c1 * f && y >= r0 * f && y < r1 * f;
        const std::size_t i = std::size_t(y) * w + std::size_t(x);
        ASSERT_EQ(work[i], read ? 0u : src[i]) << x << "," << y;
      }
    // One colour as coverage bytes (rows padded) against the same drawing in 32 bits.
    const std::uint32_t colour = Argb(255, 200, 30, 7);
    // Padding makes the row distance differ from the width, so using one for the other would show.
    const std::ptrdiff_t stride = w + 5;
    std::vector<std::uint8_t> bytes(std::size_t(stride) * h, 0);
    std::vector<std::uint32_t> drawn(src.size());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool on = (src[std::size_t(y) * w + x] & 0xFF) > 100;
        // Covered bytes run from 1 to 200 while the reference draws the full colour. A byte must
        // count as covered or not and never as a weight.
        bytes[std::size_t(y * stride + x)] = on ? std::uint8_t(1 + x % 200) : 0;
        drawn[std::size_t(y) * w + x] = on ? colour : 0;
      }
    // MakeOpaque is not needed here: the one colour is already opaque, and the rest is 0.
    Reduce(whole.data(), drawn.data(), w, std::int64_t(drawn.size()), f);
    std::fill(got.begin(), got.end(), 0xDEADBEEFu);
    ReduceCoverageAndClear(got.data(), bytes.data(), stride, w, f, colour, c0, c1, r0, r1);
    for (int r = r0; r < r1; ++r)
      for (int c = c0; c < c1; ++c)
        EXPECT_EQ(got[std::size_t(r * tw + c)], whole[std::size_t(r * tw + c)]) << r << "," << c;
    EXPECT_EQ(got[0], 0xDEADBEEFu);
    for (int y = r0 * f; y < r1 * f; ++y)
      for (int x = c0 * f; x < c1 * f; ++x) ASSERT_EQ(bytes[std::size_t(y * stride + x)], 0);
  }
}

TEST(Reduce, LabelsReduceAsTheirColoursDrawnIn32BitsWould) {
  // Labels 1 (one colour) and 2 (a face colour by row, or by column), black colours counting as
  // empty, against MakeOpaque and Reduce of the same drawing.
  for (const int f : {8, 5, 2, 1}) {
    for (const bool byRow : {true, false}) {
      // Opaque black has no colour bits, so with it label 1 must come out empty, as MakeOpaque
      // makes it in the reference.
      for (const std::uint32_t colour : {Argb(255, 10, 220, 30), Argb(255, 0, 0, 0)}) {
        SCOPED_TRACE(testing::Message() << f << " " << byRow << " " << colour);
        const int tw = 11, th = 6, w = tw * f, h = th * f;
        const std::ptrdiff_t stride = w + 3;
        // One face colour for each source row or column, depending on the direction.
        std::vector<std::uint32_t> face(std::size_t(byRow ? h : w));
        // One entry in seven is empty, so label 2 also has stretches that must add nothing,
        // neither colour nor alpha.
        for (std::size_t i = 0; i < face.size(); ++i)
          face[i] = i % 7 == 3 ? 0u : Argb(255, int(i * 37 % 256), int(i * 11 % 256), 90);
        std::vector<std::uint8_t> labels(std::size_t(stride) * h, 0);
        std::vector<std::uint32_t> drawn(std::size_t(w) * h, 0);
        unsigned v = 99;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            v = v * 1103515245u + 12345u;
            const std::uint8_t l = std::uint8_t((v >> 16) % 3);
            labels[std::size_t(y * stride + x)] = l;
            const std::uint32_t c = l == 1 ? colour : l == 2 ? face[std::size_t(byRow ? y : x)] : 0;
            drawn[std::size_t(y) * w + x] = c;
          }
        // Turns the black of label 1 into empty pixels before the reference is reduced.
        MakeOpaque(drawn.data(), std::int64_t(drawn.size()));
        std::vector<std::uint32_t> whole(std::size_t(tw) * th);
        Reduce(whole.data(), drawn.data(), w, std::int64_t(drawn.size()), f);
        // All of it (an odd number of blocks a row), and a window of an even number.
        for (const QRect window : {QRect(0, 0, tw, th), QRect(1, 1, 8, 4)}) {
          SCOPED_TRACE(window.left());
          // The reduction wipes the labels it reads, so each window starts from a fresh copy.
          std::vector<std::uint8_t> work = labels;
          std::vector<std::uint32_t> got(whole.size(), 0xDEADBEEFu), want = got;
          // Exactly one of the two face pointers is set, and that one tells whether label 2 is
          // looked up by row or by column. The window ends are exclusive, while QRect's right and
          // bottom are the last column and row inside, hence the + 1.
          ReduceLabelsAndClear(got.data(), work.data(), stride, w, f, colour,
                               byRow ? face.data() : nullptr, byRow ? nullptr : face.data(),
                               window.left(), window.right() + 1, window.top(),
                               window.bottom() + 1);
          for (int r = 0; r < th; ++r)
            for (int c = 0; c < tw; ++c)
              if (window.contains(c, r))
                want[std::size_t(r * tw + c)] = whole[std::size_t(r * tw + c)];
          // Outside the window both sides still hold the prefilled value, so one comparison also
          // proves that nothing was written there.
          EXPECT_EQ(got, want);
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < int(stride); ++x) {
              const std::size_t i = std::size_t(y * stride + x);
              const bool read = window.contains(x / f, y / f) && x < w;
              ASSERT_EQ(work[i], read ? 0 : labels[i]) << x << "," << y;
            }
        }
      }
    }
  }
}

TEST(Blur, HandComputedBlocksIncludingTheSlantedStepAndUntouchedTail) {
  // The values sit in the blue channel, so the averages can be read as plain numbers.
  auto blue = [](std::vector<int> v) {
    std::vector<std::uint32_t> p;
    for (int x : v) p.push_back(std::uint32_t(x));
    return p;
  };
  // 3 x 2 image, n = 2. True row step: only pixel 0 has a whole block.
  auto p = blue({10, 20, 30, 40, 50, 60});
  // Pixel 0 averages 10, 20, 40 and 50, which is 120 / 4 = 30.
  Blur(p.data(), 6, 3, 2);
  EXPECT_EQ(p, blue({30, 20, 30, 40, 50, 60}));
  // Row step width - 2 = 1 slants the block; the block at 4 would reach pixel 6, past the end,
  // so pixel 4 keeps its value.
  p = blue({10, 20, 30, 40, 50, 60});
  // Pixel 0 reads 10, 20 and, one pixel further on, 20, 30, which gives 80 / 4 = 20. Pixel 3 reads
  // 40, 50, 50, 60 and gives 50. These are original values: pixel 1 has not yet been overwritten
  // when pixel 0 is computed.
  Blur(p.data(), 6, 1, 2);
  EXPECT_EQ(p, blue({20, 30, 40, 50, 50, 60}));
  // A buffer smaller than one block row x n is left alone.
  p = blue({10, 20, 30});
  Blur(p.data(), 3, 2, 2);
  EXPECT_EQ(p, blue({10, 20, 30}));
}

TEST(Blur, MatchesTheBlockDefinitionAndStaysInsideTheBuffer) {
  // The mix covers a block wider than the image (3 wide, n = 4), a step of 0 that reads one row n
  // times, n = 1, which changes nothing, and steps two or four short of the width.
  const struct {
    int width, height, step, n;
  } cases[] = {{20, 10, 20, 4},    {20, 10, 18, 4}, {3, 40, 3, 4},   {3, 40, 1, 8},
               {5, 5, 0, 3},       {30, 8, 30, 8},  {9, 9, 7, 10},   {40, 40, 40, 16},
               {40, 40, 38, 17},   {7, 3, 7, 1},    {50, 20, 48, 6}, {470, 30, 470, 6},
               {470, 30, 468, 16}, {12, 30, 8, 12}, {9, 40, 9, 16}};
  for (const auto& c : cases) {
    const std::size_t count = std::size_t(c.width) * c.height;
    // 32 guard pixels stand before and 32 after the image, so a write past either end lands in
    // memory the test can inspect.
    std::vector<std::uint32_t> guarded(count + 64, 0xA5A5A5A5u);
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < count; ++i) {
      seed = seed * 1103515245u + 12345u;
      guarded[32 + i] = seed;
    }
    const std::vector<std::uint32_t> input(guarded.begin() + 32, guarded.begin() + 32 + count);
    Blur(guarded.data() + 32, std::int64_t(count), c.step, c.n);
    const std::vector<std::uint32_t> got(guarded.begin() + 32, guarded.begin() + 32 + count);
    EXPECT_EQ(got, NaiveBlur(input, c.step, c.n)) << c.width << "x" << c.height << " " << c.step;
    for (int i = 0; i < 32; ++i) {
      EXPECT_EQ(guarded[i], 0xA5A5A5A5u);
      EXPECT_EQ(guarded[32 + count + i], 0xA5A5A5A5u);
    }
  }
}

TEST(AlphaBlend, ConstantAlphaScalesThePremultipliedSource) {
  const std::uint32_t blue = 0xFF0000FFu, halfRed = Argb(128, 128, 0, 0);
  // The source is already multiplied by its alpha, so it is added as it is, and the target keeps
  // the rest: 255 - 128 = 127 of blue.
  EXPECT_EQ(BlendPixel(blue, halfRed, 255), Argb(255, 128, 0, 127));
  // The constant alpha scales colour and alpha of the source together, 128 x 128 / 255 = 64, which
  // leaves 255 - 64 = 191 of blue.
  EXPECT_EQ(BlendPixel(blue, halfRed, 128), Argb(255, 64, 0, 191));
  EXPECT_EQ(BlendPixel(blue, halfRed, 0), blue);
  EXPECT_EQ(BlendPixel(0u, Argb(255, 10, 20, 30), 255), Argb(255, 10, 20, 30));

  QImage dst(3, 2, QImage::Format_ARGB32_Premultiplied);
  dst.fill(blue);
  QImage src(2, 2, QImage::Format_ARGB32_Premultiplied);
  src.fill(Argb(255, 255, 0, 0));
  // At (2, -1) the 2 x 2 source covers columns 2 and 3 and rows -1 and 0. The target ends at
  // column 2, so a single pixel remains.
  AlphaBlend(ViewOf(dst), 2, -1, ViewOf(src), 255);  // clipped to the one pixel at (2, 0)
  EXPECT_EQ(dst.pixel(2, 0), 0xFFFF0000u);
  EXPECT_EQ(dst.pixel(1, 0), blue);
  EXPECT_EQ(dst.pixel(2, 1), blue);
  // Into a bottom-up work image in screen coordinates.
  TWorkImage w;
  ASSERT_TRUE(w.Create(2, 2));
  AlphaBlend(w.View(), 0, 0, ViewOf(std::as_const(src)), 255);
  EXPECT_EQ(w.Pixel(1, 1), 0xFFFF0000u);
}

// Whole rows blend as BlendPixel does pixel by pixel, at any offset, alpha and row length.
TEST(AlphaBlend, RowsMatchThePixelFormula) {
  unsigned v = 99;
  // The sequence is unsigned and wraps at 2^32, which is well defined.
  auto next = [&v] { return v = v * 1103515245u + 12345u; };
  QImage dst(23, 5, QImage::Format_ARGB32_Premultiplied),
      src(19, 4, QImage::Format_ARGB32_Premultiplied);
  // 300 lies above the range of a byte; the row code must treat it just as BlendPixel does.
  for (const int alpha : {255, 200, 1, 300}) {
    for (int y = 0; y < dst.height(); ++y)
      for (int x = 0; x < dst.width(); ++x) dst.setPixel(x, y, next());
    for (int y = 0; y < src.height(); ++y)
      for (int x = 0; x < src.width(); ++x)
        reinterpret_cast<std::uint32_t*>(src.scanLine(y))[x] = next() % 3 == 0 ? 0u : next();
    // A deep copy, because the blend overwrites the target that the formula needs as its input.
    const QImage before = dst.copy();
    AlphaBlend(ViewOf(dst), 3, 1, ViewOf(std::as_const(src)), alpha);
    for (int y = 0; y < dst.height(); ++y)
      for (int x = 0; x < dst.width(); ++x) {
        const std::uint32_t d = reinterpret_cast<const std::uint32_t*>(before.constScanLine(y))[x];
        // The 19 x 4 source at (3, 1) covers columns 3 to 21 and rows 1 to 4. The top row, three
        // columns on the left and one on the right must stay as they were.
        const bool inside = x >= 3 && x < 22 && y >= 1;
        const std::uint32_t s =
            inside ? reinterpret_cast<const std::uint32_t*>(src.constScanLine(y - 1))[x - 3] : 0;
        ASSERT_EQ(reinterpret_cast<const std::uint32_t*>(dst.constScanLine(y))[x],
                  s ? BlendPixel(d, s, alpha) : d)
            << x << "," << y << " alpha " << alpha;
      }
  }
}

TEST(GradientFill, RectangleRampsFromTheFirstCornerAndBlackStaysEmpty) {
  QImage img(4, 2, QImage::Format_ARGB32_Premultiplied);
  img.fill(0u);
  // Vertex colours hold red in the low byte, so 0x0000FF is red, while the image keeps red in bits
  // 16 to 23. The second corner is exclusive, so the last column gets 3/4 of the ramp and 255 is
  // never reached.
  GradientFillRect(ViewOf(img), Vertex(0, 0, 0x000000), Vertex(4, 2, 0x0000FF), false);
  const int reds[] = {0, 63, 127, 191};  // 0xFF00 x i / 4, high byte
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(img.pixel(x, 0), std::uint32_t(reds[x]) << 16) << x;  // alpha 0
    EXPECT_EQ(img.pixel(x, 1), img.pixel(x, 0));
  }
  // The fill writes no alpha, so colour bits alone tell drawn from empty, and the black start of a
  // ramp counts as empty.
  EXPECT_FALSE(HasColour(img.pixel(0, 0)));
  img.fill(0u);
  // The last argument turns the ramp downwards: row 0 has the full blue and row 1 half of it,
  // 0xFF00 / 2 = 0x7F80, high byte 0x7F.
  GradientFillRect(ViewOf(img), Vertex(0, 0, 0xFF0000), Vertex(4, 2, 0x000000), true);
  EXPECT_EQ(img.pixel(3, 0), 0x000000FFu);  // blue at the top edge
  EXPECT_EQ(img.pixel(3, 1), 0x0000007Fu);
}

TEST(GradientFill, TrianglesShadeBarycentricallyAndTwoCoverTheRectangle) {
  QImage img(2, 2, QImage::Format_ARGB32_Premultiplied);
  img.fill(0u);
  // Colours are taken at pixel centres. In this triangle the weight of the red corner is x / 2, so
  // both pixels of column 0 get 0.5 / 2 = 1/4 and column 1 gets 1.5 / 2 = 3/4. A centre exactly on
  // the slanted edge, as at (0, 0), is still painted.
  GradientFillTriangle(ViewOf(img), Vertex(0, 0, 0), Vertex(0, 2, 0), Vertex(2, 2, 0x0000FF));
  EXPECT_EQ(img.pixel(0, 0), 63u << 16);  // centre on the diagonal: a quarter of the way
  EXPECT_EQ(img.pixel(0, 1), 63u << 16);
  EXPECT_EQ(img.pixel(1, 1), 191u << 16);  // three quarters
  EXPECT_EQ(img.pixel(1, 0), 0u);          // outside the lower-left triangle

  QImage full(5, 3, QImage::Format_ARGB32_Premultiplied);
  full.fill(0u);
  // No corner is black, so a pixel without colour can only be a gap. The two triangles share the
  // edge from tl to br, where a pixel missed by both would appear.
  const auto tl = Vertex(0, 0, 0x0A0A0A), bl = Vertex(0, 3, 0xFFFF00), br = Vertex(5, 3, 0xFFFFFF),
             tr = Vertex(5, 0, 0xFFFF00);
  GradientFillTriangle(ViewOf(full), tl, bl, br);
  GradientFillTriangle(ViewOf(full), tl, tr, br);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_TRUE(HasColour(full.pixel(x, y))) << x << "," << y;
  // Degenerate triangles and off-image ones draw nothing and touch nothing outside.
  QImage none(2, 2, QImage::Format_ARGB32_Premultiplied);
  none.fill(0u);
  // The three corners lie on one line, so the area that the weights are divided by is 0.
  GradientFillTriangle(ViewOf(none), Vertex(0, 0, 0xFF), Vertex(1, 1, 0xFF), Vertex(2, 2, 0xFF));
  // Wholly at negative coordinates: clipping must leave no pixel to write.
  GradientFillTriangle(ViewOf(none), Vertex(-9, -9, 0xFF), Vertex(-9, -5, 0xFF),
                       Vertex(-5, -5, 0xFF));
  EXPECT_EQ(none.pixel(0, 0) | none.pixel(1, 1) | none.pixel(0, 1), 0u);
}
