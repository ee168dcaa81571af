// Vertex tables and filled areas of the 29 outline kinds.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "objects/shapes/shape_outline.h"

namespace {

using P = std::vector<QPoint>;
// The unequal sides show which one a rule uses: corner sizes come from the shorter side, 60, while
// most polygons stretch to both.
const GdiRect kWide{0, 0, 100, 60};
const GdiRect kSquare{0, 0, 60, 60};

// Pixels a winding fill of the outline covers, as GDI's FillPath would.
int FilledPixels(const ShapeOutline& o, int w = 120, int h = 80, QImage* out = nullptr) {
  // The image starts fully transparent, so a pixel the white fill touched reads as non-zero and an
  // untouched one reads as 0.
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(0);
  {
    // The inner scope ends the painter before the pixels are read and the image is handed out.
    QPainter p(&img);
    // Without antialiasing a pixel is either filled or not, so the count is an exact area: 100 x
    // 60 gives 6000.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillPath(o.ToPath(), Qt::white);
  }
  int n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) n += img.pixel(x, y) != 0;
  if (out) *out = img;
  return n;
}

// The expected points are compared as a whole list, so the starting point, the direction and
// repeated points all count, not just the figure they draw.
struct VertexCase {
  TSShape kind;
  P vertices;
};

// Most polygons are stretched to the rectangle's ellipse. The pentagon's left point is x = 50 - 50
// * cos 18° = 2.4, rounded to 2, and y = 30 - 30 * sin 18° = 20.7, rounded to 21. The round-corner
// kinds list the arc's start twice and end on it again.
TEST(ShapeOutline, VertexTablesOnWideRectangle) {
  const std::vector<VertexCase> cases = {
      {sstRectangle, {{0, 0}, {100, 0}, {100, 60}, {0, 60}}},
      {sstTriangle, {{24, 45}, {50, 0}, {76, 45}}},
      {sstArrowUp, {{0, 60}, {50, 0}, {100, 60}}},
      {sstArrowLeft, {{100, 60}, {0, 30}, {100, 0}}},
      {sstArrowRight, {{0, 60}, {100, 30}, {0, 0}}},
      {sstArrowDown, {{0, 0}, {50, 60}, {100, 0}}},
      {sstDiamond, {{0, 30}, {50, 60}, {100, 30}, {50, 0}}},
      {sstPentagon, {{21, 54}, {2, 21}, {50, 0}, {98, 21}, {79, 54}}},
      {sstHexagon, {{25, 56}, {0, 30}, {25, 4}, {75, 4}, {100, 30}, {75, 56}}},
      {sstComb, {{30, 0}, {0, 30}, {30, 60}, {70, 60}, {100, 30}, {70, 0}}},
      {sstStar,
       {{50, 0},
        {65, 23},
        {100, 23},
        {70, 36},
        {85, 60},
        {50, 45},
        {15, 60},
        {30, 36},
        {0, 23},
        {35, 23}}},
      {sstHLine, {{0, 0}, {100, 0}}},
      {sstVLine, {{0, 0}, {0, 60}}},
      // RoundPercent 33: D = round(min(33, 19.8)) = 20, r = 10.
      {sst1RoundCornerLowerLeft,
       {{0, 50}, {0, 50}, {10, 60}, {100, 60}, {100, 0}, {0, 0}, {0, 50}}},
      {sst1RoundCornerLowerRight,
       {{90, 60}, {90, 60}, {100, 50}, {100, 0}, {0, 0}, {0, 60}, {90, 60}}},
      {sst1RoundCornerUpperLeft,
       {{10, 0}, {10, 0}, {0, 10}, {0, 60}, {100, 60}, {100, 0}, {10, 0}}},
      {sst1RoundCornerUpperRight,
       {{100, 10}, {100, 10}, {90, 0}, {0, 0}, {0, 60}, {100, 60}, {100, 10}}},
      {sst2RoundCornersBottom,
       {{0, 50}, {0, 50}, {10, 60}, {90, 60}, {100, 50}, {100, 0}, {0, 0}, {0, 50}}},
      {sst2RoundCornersLeft,
       {{10, 0}, {10, 0}, {0, 10}, {0, 50}, {10, 60}, {100, 60}, {100, 0}, {10, 0}}},
      {sst2RoundCornersRight,
       {{90, 60}, {90, 60}, {100, 50}, {100, 10}, {90, 0}, {0, 0}, {0, 60}, {90, 60}}},
      {sst2RoundCornersTop,
       {{100, 10}, {100, 10}, {90, 0}, {10, 0}, {0, 10}, {0, 60}, {100, 60}, {100, 10}}},
  };
  for (const VertexCase& c : cases)
    EXPECT_EQ(BuildOutline(kWide, c.kind, 33).Vertices(), c.vertices) << "kind " << c.kind;
}

TEST(ShapeOutline, WholeFiguresAndPointCounts) {
  // An ellipse is a single step that carries the whole rectangle, with no points and a corner of
  // 0.
  EXPECT_EQ(BuildOutline(kWide, sstEllipse, 33).steps,
            (std::vector<OutlineStep>{{OutlineStep::Ellipse, {}, {}, kWide, 0}}));
  // The pill's corner is the full shorter side, 60, whatever the percentage; the round rectangle's
  // is 33% of that side, 19.8, rounded to 20.
  EXPECT_EQ(BuildOutline(kWide, sstPill, 33).steps.at(0).corner, 60);
  EXPECT_EQ(BuildOutline(kWide, sstRoundRect, 33).steps.at(0).corner, 20);
  EXPECT_EQ(BuildOutline(kWide, sstHeptagon, 33).Vertices().size(), 7u);
  EXPECT_EQ(BuildOutline(kWide, sstOctagon, 33).Vertices().size(), 8u);
  // A star has an outer and an inner vertex for each point, so 16 points give 32 vertices.
  EXPECT_EQ(BuildOutline(kWide, sst16Star, 33).Vertices().size(), 32u);
  EXPECT_EQ(BuildOutline(kWide, sst24Star, 33).Vertices().size(), 48u);
  EXPECT_EQ(BuildOutline(kWide, sst32Star, 33).Vertices().size(), 64u);
  // Stars are stretched to the ellipse: the first outer point lies on it, inner at 0.8.
  const P star = BuildOutline(kWide, sst16Star, 33).Vertices();
  // Dividing by the half axes, 50 and 30, turns the ellipse into a unit circle. Even vertices are
  // outer, odd ones inner. The tolerance covers rounding to whole pixels, where half a pixel of
  // height is already 0.5 / 30, about 0.017.
  for (std::size_t i = 0; i < star.size(); ++i) {
    const double dx = (star[i].x() - 50) / 50.0, dy = (star[i].y() - 30) / 30.0;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), i % 2 ? 0.8 : 1.0, 0.04) << i;
  }
}

TEST(ShapeOutline, PolygonsAreSymmetricAboutTheVerticalAxis) {
  for (TSShape k : {sstTriangle, sstPentagon, sstHexagon, sstHeptagon, sstOctagon, sstStar,
                    sst16Star, sst24Star, sst32Star, sstDiamond, sstComb}) {
    for (const GdiRect& r : {kWide, kSquare}) {
      const P v = BuildOutline(r, k, 33).Vertices();
      for (QPoint p : v) {
        // Mirroring is exact, so rounding must treat both halves alike: on the wide rectangle the
        // pentagon's x = 21 needs a partner at 100 - 21 = 79.
        const QPoint mirrored(r.Left + r.Right - p.x(), p.y());
        EXPECT_NE(std::find(v.begin(), v.end(), mirrored), v.end()) << "kind " << k;
      }
    }
  }
}

TEST(ShapeOutline, SquareCasesAndAreas) {
  // A rectangle covers columns Left..Right-1.
  QImage img;
  EXPECT_EQ(FilledPixels(BuildOutline(kWide, sstRectangle, 33), 120, 80, &img), 6000);
  EXPECT_NE(img.pixel(99, 59), 0u);
  EXPECT_EQ(img.pixel(100, 30), 0u);
  EXPECT_EQ(img.pixel(50, 60), 0u);

  // RoundPercent 0: every rounded kind is the plain rectangle.
  const int square = FilledPixels(BuildOutline(kSquare, sstRectangle, 0));
  EXPECT_EQ(square, 3600);
  // This loop depends on the order of the enumeration: the round-corner kinds run from
  // sst1RoundCornerLowerLeft to the end, and whatever lies between sstRoundRect and them is
  // skipped.
  for (int k = sstRoundRect; k < kShapeKindCount; ++k) {
    if (k != sstRoundRect && k < sst1RoundCornerLowerLeft) continue;
    EXPECT_EQ(FilledPixels(BuildOutline(kSquare, TSShape(k), 0)), square) << "kind " << k;
  }
  // With rounding the corners lose area, and a pill on a square is a circle.
  for (int k = sst1RoundCornerLowerLeft; k < kShapeKindCount; ++k)
    EXPECT_LT(FilledPixels(BuildOutline(kSquare, TSShape(k), 50)), square) << "kind " << k;
  QImage pill, circle;
  const int pillArea = FilledPixels(BuildOutline(kSquare, sstPill, 33), 120, 80, &pill);
  const int circleArea = FilledPixels(BuildOutline(kSquare, sstEllipse, 33), 120, 80, &circle);
  // The two figures are built from different steps, so a few rim pixels may differ.
  EXPECT_NEAR(pillArea, circleArea, 4);
  // The ideal area is about 2827 pixels; 60 either way allows for the stepped rim.
  EXPECT_NEAR(circleArea, 3.14159 * 30 * 30, 60);
  EXPECT_EQ(pill.pixel(0, 0), 0u);
  EXPECT_EQ(pill.pixel(59, 59), 0u);

  // The corner arc bulges outwards: the rounded corner keeps its centre and loses its tip.
  QImage corner;
  // Only the image matters here, not the count. At 100% the corner is 60 across with a radius of
  // 30, so pixel (1, 58), about 40 from the arc's centre at (30, 30), must stay empty.
  FilledPixels(BuildOutline(kSquare, sst1RoundCornerLowerLeft, 100), 120, 80, &corner);
  EXPECT_EQ(corner.pixel(1, 58), 0u);
  EXPECT_NE(corner.pixel(30, 30), 0u);
  EXPECT_NE(corner.pixel(58, 58), 0u);
}

TEST(ShapeOutline, LinesEncloseNoArea) {
  for (TSShape k : {sstHLine, sstVLine}) {
    const ShapeOutline o = BuildOutline(kWide, k, 33);
    // An open outline can still be stroked, but its two points give a fill nothing to cover.
    EXPECT_FALSE(o.closed);
    EXPECT_EQ(FilledPixels(o), 0);
  }
}

TEST(ShapeOutline, TriangleKeepsEqualRadii) {
  // On a wide rectangle the triangle is as wide as on a square of the smaller side.
  const P v = BuildOutline({0, 0, 200, 60}, sstTriangle, 0).Vertices();
  // The radius is half the shorter side, 30, so the base corners lie 30 * cos 30°, about 26,
  // either side of the centre: 100 - 26 = 74 and 100 + 26 = 126.
  EXPECT_EQ(v, (P{{74, 45}, {100, 0}, {126, 45}}));
}

}  // namespace
