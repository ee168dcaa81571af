// The colour quantizer: method choice, the grey ramp, exact colours, the sampling factor, the
// variance boxes, and reduction to N colours as ImageMagick counts them.
#include <gtest/gtest.h>

#include <QDir>
#include <cmath>
#include <set>

#include "codecs/image_views/ie_quantizer.h"
#include "tests/codecs/ie_test_util.h"

using ietest::makeRgb;

namespace {
TIERGB colourNo(int i) { return TIERGB::FromRGB((i * 37) & 0xFF, (i * 91) & 0xFF, i & 0xFF); }
}  // namespace

TEST(IEQuantizer, ExactColoursKeptInOrderUntilOneTooMany) {
  for (const int count : {64, 200}) {
    // `count` distinct colours, first seen in order 0, 1, 2 … though repeated later.
    const TIEBitmap exact = makeRgb(count, 3, [](int x, int y) { return colourNo(y ? x / 2 : x); });
    std::vector<TIERGB> palette(count);
    const TIEQuantizer q(exact, palette, count);
    ASSERT_EQ(q.UsedMethod(), TIEQuantizer::Method::Exact) << count;
    EXPECT_EQ(q.FilledCount(), count);
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(palette[i], colourNo(i)) << i;
      EXPECT_EQ(q.GetColorIndex(colourNo(i)), i);
    }
    EXPECT_EQ(q.GetColorIndex(TIERGB::FromRGB(1, 2, 250)), -1);

    const TIEBitmap more = makeRgb(count + 1, 1, [](int x, int) { return colourNo(x); });
    std::vector<TIERGB> p2(count);
    const TIEQuantizer q2(more, p2, count);
    EXPECT_EQ(q2.UsedMethod(),
              count < 128 ? TIEQuantizer::Method::Variance : TIEQuantizer::Method::NeuQuant);
  }
}

TEST(IEQuantizer, GreyImageUsesTheRamp) {
  const TIEBitmap grey = makeRgb(300, 2, [](int x, int) {
    const int v = x % 256;
    return TIERGB::FromRGB(v, v, v);
  });
  std::vector<TIERGB> palette(16);
  const TIEQuantizer q(grey, palette, 16);
  EXPECT_TRUE(q.IsGray());
  EXPECT_EQ(q.UsedMethod(), TIEQuantizer::Method::GrayRamp);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(palette[i],
              (TIERGB{std::uint8_t(16 * i), std::uint8_t(16 * i), std::uint8_t(16 * i)}));
  EXPECT_EQ(q.GetColorIndex(TIERGB::FromRGB(200, 200, 200)), 12);
  EXPECT_EQ(q.GetColorIndex(TIERGB::FromRGB(255, 255, 255)), 15);
}

TEST(IEQuantizer, SampleFactorFollowsImageSize) {
  const struct {
    std::int64_t pixels;
    int factor;
  } cases[] = {{1, 1}, {1999, 1}, {2000, 2}, {468 * 60, 4}, {1165 * 859, 30}, {100000000, 30}};
  for (const auto& c : cases) EXPECT_EQ(NeuQuantSampleFactor(c.pixels), c.factor) << c.pixels;
}

TEST(IEQuantizer, VarianceBoxesNeverExceedTheFilledCells) {
  // 300 distinct colours that fall into three 5-bit cells.
  const TIERGB base[3] = {TIERGB::FromRGB(16, 40, 200), TIERGB::FromRGB(128, 64, 8),
                          TIERGB::FromRGB(240, 240, 96)};
  const TIEBitmap img = makeRgb(300, 1, [&](int x, int) {
    const TIERGB b = base[x % 3];
    const int k = x / 3;  // 0..99: varies the low 3 bits of every channel
    return TIERGB::FromRGB(b.r + k % 8, b.g + (k / 8) % 8, b.b + (k / 64) % 8);
  });
  std::vector<TIERGB> palette(64);
  const TIEQuantizer q(img, palette, 64);
  ASSERT_EQ(q.UsedMethod(), TIEQuantizer::Method::Variance);
  EXPECT_EQ(q.FilledCount(), 3);
  std::set<int> used;
  // Each box holds one cell, so each entry is the mean of that cell's 100 colours.
  int sums[3][3] = {};
  for (int x = 0; x < 300; ++x) {
    const TIERGB c = img.PixelRGB(x, 0);
    sums[x % 3][0] += c.r, sums[x % 3][1] += c.g, sums[x % 3][2] += c.b;
  }
  for (int x = 0; x < 300; ++x) {
    const TIERGB c = img.PixelRGB(x, 0);
    const int i = q.GetColorIndex(c);
    ASSERT_GE(i, 0);
    ASSERT_LT(i, 3);
    used.insert(i);
    const int* sum = sums[x % 3];
    EXPECT_EQ(palette[i],
              TIERGB::FromRGB(int(std::lround(sum[0] / 100.0)), int(std::lround(sum[1] / 100.0)),
                              int(std::lround(sum[2] / 100.0))));
  }
  EXPECT_EQ(used.size(), 3u);
}

// Colours alone in their boxes keep their 8-bit values: white stays white, black black.
TEST(IEQuantizer, VarianceEntriesOfLoneColoursAreExact) {
  const TIERGB lone[] = {TIERGB::FromRGB(255, 255, 255), TIERGB::FromRGB(0, 0, 0),
                         TIERGB::FromRGB(255, 0, 0), TIERGB::FromRGB(201, 30, 151)};
  // 200 colours in two 5-bit cells beside the four lone ones: more than the palette's 64, so
  // the boxes decide, with room for every cell.
  const TIEBitmap img = makeRgb(240, 2, [&](int x, int y) {
    if (y == 1) return lone[x % 4];
    const int k = x % 100;
    return x < 100 ? TIERGB::FromRGB(64 + k % 8, 96 + k / 8 % 8, 32 + k / 64)
                   : TIERGB::FromRGB(160 + k % 8, 24 + k / 8 % 8, 200 + k / 64);
  });
  std::vector<TIERGB> palette(64);
  const TIEQuantizer q(img, palette, 64);
  ASSERT_EQ(q.UsedMethod(), TIEQuantizer::Method::Variance);
  for (const TIERGB& c : lone) {
    const int i = q.GetColorIndex(c);
    ASSERT_GE(i, 0);
    EXPECT_EQ(palette[size_t(i)], c) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }
}

TEST(IEQuantizer, PaletteImageGivesItsOwnEntries) {
  TIEBitmap pal;
  pal.Allocate(4, 1, TIEPixelFormat::Pal8);
  pal.Palette() = {TIERGB::FromRGB(255, 0, 0), TIERGB::FromRGB(0, 255, 0),
                   TIERGB::FromRGB(0, 0, 255)};
  std::vector<TIERGB> palette(2, TIERGB::FromRGB(9, 9, 9));
  const TIEQuantizer q(pal, palette, 2);
  EXPECT_EQ(palette[0], pal.Palette()[0]);
  EXPECT_EQ(palette[1], pal.Palette()[1]);
  EXPECT_EQ(q.GetColorIndex(TIERGB::FromRGB(0, 0, 255)), 2);
  EXPECT_EQ(q.GetColorIndex(TIERGB::FromRGB(1, 1, 1)), 3);
}

namespace {
double meanError(const TIEBitmap& a, const TIEBitmap& b) {
  double err = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const TIERGB p = a.PixelRGB(x, y), q = b.PixelRGB(x, y);
      err += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
    }
  return err / (3.0 * a.Width() * a.Height());
}
}  // namespace

// Held against ImageMagick's own reduction of the same picture: at most N colours by its
// count, and an error not much above its error.
TEST(IEQuantizer, ReductionKeepsAtMostNColoursAndStaysClose) {
  ASSERT_TRUE(testsupport::requireTool("convert"));
  const QString dir = testsupport::scratchDir();
  TIEImage source;
  source.Bitmap = makeRgb(468, 60, ietest::photoish);
  const QString sourceFile = QDir(dir).filePath("source.png");
  ASSERT_TRUE(source.SaveToFile(sourceFile));
  for (const int n : {3, 16, 100, 128, 256}) {
    TIEImage img;
    img.Assign(source);
    ASSERT_GT(img.CalcColorCount(), n);
    img.ReduceColors(n);
    EXPECT_LE(img.CalcColorCount(), n);
    const QString file = QDir(dir).filePath(QString("reduced%1.png").arg(n));
    ASSERT_TRUE(img.SaveToFile(file));
    EXPECT_LE(ietest::magick({"-format", "%k", file}).toInt(), n) << n;

    const QString theirs = QDir(dir).filePath(QString("magick%1.png").arg(n));
    ASSERT_EQ(
        testsupport::run("convert", {sourceFile, "+dither", "-colors", QString::number(n), theirs}),
        0);
    TIEImage reference;
    ASSERT_TRUE(reference.LoadFromFile(theirs));
    EXPECT_LT(meanError(source.Bitmap, img.Bitmap),
              1.25 * meanError(source.Bitmap, reference.Bitmap))
        << n;
  }
}
