// The colour ramp and the ten band geometries.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <set>

#include "objects/raster/band_fill.h"

namespace {

// Red falls while green and blue rise, so one ramp steps in both directions.
const TColor kBegin = TColor::fromRGB(200, 10, 40);
const TColor kEnd = TColor::fromRGB(10, 250, 90);

QImage Paint(TSGradientType type, const GdiRect& r, int count, int w = 100, int h = 60) {
  QImage img(w, h, QImage::Format_ARGB32);
  // Starts fully transparent, so a pixel that no band reached still reads 0, which an opaque
  // colour never does.
  img.fill(0);
  QPainter p(&img);
  DrawBandGradient(p, type, r, kBegin, count, kEnd);
  return img;
}

TColor At(const QImage& img, int x, int y) { return fromQRgb(img.pixel(x, y)); }

// A ramp of n steps has n + 1 entries, both end colours included. Truncation shows in the falling
// blue channel: 9 - 9 div 2 = 5, where rounding the difference down would give 4.
TEST(ColorRamp, ChannelsStepByTruncatedDivision) {
  const TColorArray mid = ColorRamp(TColor(0), TColor::fromRGB(255, 255, 255), 2);
  ASSERT_EQ(mid.size(), 3u);
  EXPECT_EQ(mid[1], TColor::fromRGB(127, 127, 127));
  EXPECT_EQ(mid[2], TColor::fromRGB(255, 255, 255));
  // Descending channels truncate towards zero too: 255 - 255 div 2 = 128.
  EXPECT_EQ(ColorRamp(TColor::fromRGB(255, 0, 9), TColor::fromRGB(0, 0, 0), 2)[1],
            TColor::fromRGB(128, 0, 5));
  // Zero steps must not divide by zero; the ramp is then the begin colour alone.
  EXPECT_EQ(ColorRamp(kBegin, kEnd, 0), TColorArray{kBegin});
  EXPECT_EQ(ColorRamp(kBegin, kEnd, 7).front(), kBegin);
  EXPECT_EQ(ColorRamp(kBegin, kEnd, 7).back(), kEnd);
}

// The limits fit the shorter side, 60, divided by 2, 6 and 4. A height of 1 leaves no step, and a
// negative count is taken as 0.
TEST(BandFill, StepsAreLimitedBySize) {
  const GdiRect r{0, 0, 100, 60};
  EXPECT_EQ(BandSteps(gtHorizontal, r, 1000), 30);
  EXPECT_EQ(BandSteps(gtElliptical, r, 1000), 10);
  EXPECT_EQ(BandSteps(gtSquare, r, 1000), 15);
  EXPECT_EQ(BandSteps(gtVertical, r, 7), 7);
  EXPECT_EQ(BandSteps(gtVertical, {0, 0, 100, 1}, 7), 0);
  EXPECT_EQ(BandSteps(gtVertical, r, -3), 0);
}

// Where each type puts its begin and end colours, and that every pixel is painted.
struct Corners {
  // The two points are pixels that must hold exactly the first and the last colour of the ramp.
  TSGradientType type;
  QPoint begin, end;
};

TEST(BandFill, BeginAndEndLieWhereTheTypeSaysAndNothingIsLeftBare) {
  const std::vector<Corners> cases = {
      {gtBottomLeft, {0, 59}, {99, 0}},       {gtBottomRight, {99, 59}, {0, 0}},
      {gtElliptical, {0, 0}, {50, 30}},       {gtHorizontal, {0, 30}, {99, 30}},
      {gtSquare, {0, 0}, {50, 30}},           {gtTopLeft, {0, 0}, {99, 59}},
      {gtTopLeftDiagonal, {0, 0}, {99, 59}},  {gtTopRight, {99, 0}, {0, 59}},
      {gtTopRightDiagonal, {99, 0}, {0, 59}}, {gtVertical, {50, 0}, {50, 59}},
  };
  // From a single step up to a count that the size limits.
  for (int count : {1, 2, 5, 8, 1000}) {
    for (const Corners& c : cases) {
      const QImage img = Paint(c.type, {0, 0, 100, 60}, count);
      EXPECT_EQ(At(img, c.begin.x(), c.begin.y()), kBegin) << c.type << " count " << count;
      EXPECT_EQ(At(img, c.end.x(), c.end.y()), kEnd) << c.type << " count " << count;
      // The ramp has to be built from the limited count: asked for 1000 steps, the horizontal type
      // uses 30 and so paints 31 colours, not 1001.
      const TColorArray ramp = ColorRamp(kBegin, kEnd, BandSteps(c.type, {0, 0, 100, 60}, count));
      const std::set<std::int32_t> allowed = [&] {
        std::set<std::int32_t> s;
        for (TColor t : ramp) s.insert(t.value);
        return s;
      }();
      std::set<std::int32_t> seen;
      for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) {
          // Asserted, so that the first bare pixel ends the test instead of reporting up to 6000
          // of them.
          ASSERT_NE(img.pixel(x, y), 0u) << c.type << " count " << count << " at " << x << "," << y;
          seen.insert(At(img, x, y).value);
        }
      // Equal sets check both directions: no colour outside the ramp appears, and no band is lost.
      EXPECT_EQ(seen, allowed) << c.type << " count " << count;
    }
  }
}

TEST(BandFill, OneColourGivesTwoBands) {
  // One step means two colours, which split the 100 columns at 50.
  const QImage img = Paint(gtHorizontal, {0, 0, 100, 60}, 1);
  EXPECT_EQ(At(img, 49, 10), kBegin);
  EXPECT_EQ(At(img, 50, 10), kEnd);
}

TEST(BandFill, TooSmallForAStepPaintsTheBeginColour) {
  // The right and bottom edges are exclusive, so this is a single row, y = 10, x 10 to 89. It is
  // too low for a step, yet it must still be filled, and the pixels just past both edges must stay
  // untouched.
  const QImage img = Paint(gtVertical, {10, 10, 90, 11}, 20);
  for (int x = 10; x < 90; ++x) EXPECT_EQ(At(img, x, 10), kBegin);
  EXPECT_EQ(img.pixel(90, 10), 0u);
  EXPECT_EQ(img.pixel(50, 11), 0u);
}

TEST(BandFill, VerticalTruncatesWhereHorizontalRounds) {
  // 11 px with two steps: the step is 3.67, so band 1 starts at 4 across but at 3 down.
  const TColor mid = ColorRamp(kBegin, kEnd, 2)[1];
  // The side of 11 allows both steps, so three bands share it.
  const QImage across = Paint(gtHorizontal, {0, 0, 11, 11}, 2, 11, 11);
  const QImage down = Paint(gtVertical, {0, 0, 11, 11}, 2, 11, 11);
  EXPECT_EQ(At(across, 3, 5), kBegin);
  EXPECT_EQ(At(across, 4, 5), mid);
  EXPECT_EQ(At(down, 5, 2), kBegin);
  EXPECT_EQ(At(down, 5, 3), mid);
}

TEST(BandFill, EllipticalCornersKeepTheBeginColour) {
  const QImage img = Paint(gtElliptical, {0, 0, 100, 60}, 10);
  for (QPoint p : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 59), QPoint(99, 59), QPoint(4, 4)})
    EXPECT_EQ(At(img, p.x(), p.y()), kBegin);
  // Straight above the centre the outermost ellipse starts near the edge, so five pixels down is
  // already past the first band.
  EXPECT_NE(At(img, 50, 5), kBegin);
}

TEST(BandFill, DiagonalBandsRunParallelToTheDiagonal) {
  // The top-left diagonal's bands are symmetric under swapping the corners' roles: the pixel
  // reflected through the centre holds the mirrored ramp index.
  for (int count : {3, 4}) {
    // Three steps make four bands, which meet on the anti-diagonal; four steps make five, with the
    // middle one lying across it. The square area makes that line run at x + y = 99.
    const QImage img = Paint(gtTopLeftDiagonal, {0, 0, 100, 100}, count, 100, 100);
    const QImage mirrored = Paint(gtTopRightDiagonal, {0, 0, 100, 100}, count, 100, 100);
    for (int i = 0; i < 100; i += 7) {
      EXPECT_EQ(At(img, i, 99 - i), At(img, 99 - i, i)) << count;  // along the anti-diagonal
      // The top-right type must be the left-right mirror image of the top-left one, so column i is
      // compared with column 99 - i.
      EXPECT_EQ(At(img, i, 20), At(mirrored, 99 - i, 20)) << count;
    }
  }
}

}  // namespace
