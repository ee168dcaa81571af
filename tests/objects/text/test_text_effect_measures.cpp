// The text effects measured on the drawn pixels against the values set: letter spacing, outline
// width, 3D edge depth and direction, shadow offset, blur spread, gradient end colours and the
// radius of circle text. The expected values come from the settings and the font file, never
// from the renderer's own output.
#include <gtest/gtest.h>

#include <QImage>
#include <QRawFont>
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "objects/text/true_type.h"
#include "support/ink_measure.h"
#include "support/test_support.h"

using inkmeasure::BlobsOf;
using inkmeasure::MomentsOf;
using inkmeasure::TChannel;

namespace {
const QString kBold = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";
constexpr int kPoints = 24;  // 32 pixels to the em
constexpr int kEm = 32;
constexpr int kFactor = 8;  // anti-aliased
// Colours 0x00BBGGRR: the face in pure red and every effect in pure blue, so that the red and
// blue channels of the drawn layer hold the coverage of each apart.
constexpr std::uint32_t kRed = 0x0000FF, kBlue = 0xFF0000;

double Rad(double degrees) { return degrees * std::numbers::pi / 180.0; }
double Deg(double radians) { return radians * 180.0 / std::numbers::pi; }

// The advance of one character at the supersampled size, back at banner pixels, read by Qt's
// own font reader.
double Advance(QChar c) {
  const QRawFont raw(kBold, kEm * kFactor);
  const QList<quint32> g = raw.glyphIndexesForString(QString(c));
  const QList<QPointF> a = raw.advancesForGlyphIndexes(g, QRawFont::UseDesignMetrics);
  return std::floor(a.front().x() + 0.5) / kFactor;
}

struct Text {
  TFont font;
  TTryeType t;
  explicit Text(const QString& text, int points = kPoints) {
    font.SetName(kBold);
    font.SetSize(points);
    font.SetStyle({true, false, false, false});
    t.Font = &font;
    t.SetText(text);
    t.AntiAliasing = true;
    t.Shadow = TTryeType::shNone;
    t.Edge3D = true;
    t.Fill = TTryeType::fmSolid;
    t.FrontColor = kRed;
    t.BorderColor = kBlue;
    t.ShadowColor = kBlue;
    t.ShadowAlpha = 255;
  }
  // Drawn as the text object paints: onto a transparent layer.
  QImage Layer() {
    t.Measure(false);
    t.Render();
    QImage layer(t.Bounds.Right + 8, t.Bounds.Bottom + 8, QImage::Format_ARGB32_Premultiplied);
    layer.fill(0u);
    t.Draw(layer);
    return layer;
  }
};

// Sums of one channel along a row or column of pixels, [from, to).
double RowSum(const QImage& img, int y, TChannel c, int from = 0, int to = -1) {
  return MomentsOf(img, c, QRect(QPoint(from, y), QPoint(to < 0 ? img.width() - 1 : to - 1, y)))
      .mass;
}
double ColumnSum(const QImage& img, int x, TChannel c) {
  return MomentsOf(img, c, QRect(x, 0, 1, img.height())).mass;
}
}  // namespace

TEST(TextEffectMeasures, LetterSpacingAddsTheMarginToEveryAdvance) {
  ASSERT_TRUE(testsupport::requireFile(kBold, "fonts-liberation2"));
  // Each "l" is one bar, so the distance between bar centroids is the advance plus the
  // character extra (margin + 1 with the 3D border style). Anti-aliased bars put their centroid
  // within a few hundredths of a pixel.
  const double advance = Advance('l');
  for (int margin : {0, 1, 3, 7}) {
    Text text("lll");
    text.t.CharacterMargin = margin;
    const auto bars = BlobsOf(text.Layer());
    ASSERT_EQ(bars.size(), 3u) << "margin " << margin;
    for (int i = 0; i < 2; ++i)
      EXPECT_NEAR(bars[i + 1].centroid.x() - bars[i].centroid.x(), advance + margin + 1, 0.1)
          << "margin " << margin << " bar " << i;
  }
}

TEST(TextEffectMeasures, OutlineRingIsHalfTheBorderWideOnEverySide) {
  ASSERT_TRUE(testsupport::requireFile(kBold, "fonts-liberation2"));
  // The outline is a pen of the border width centred on the glyph's outline, the face on top:
  // half of it shows outside. Through the middle of the "l" bar the row holds the face's width
  // in red and half the border in blue on either side; the column through it grows by the
  // border too. Straight edges at 8x supersampling measure to within 1/64 pixel a pixel.
  Text bare("l");
  bare.t.Edge3D = false;
  const QImage plain = bare.Layer();
  const auto bar = BlobsOf(plain);
  ASSERT_EQ(bar.size(), 1u);
  const double faceWidth = RowSum(plain, int(bar[0].centroid.y()), TChannel::Red);
  const double faceHeight = ColumnSum(plain, int(bar[0].centroid.x()), TChannel::Red);
  for (int border : {1, 2, 3, 6}) {
    Text text("l");
    text.t.Edge3D = false;
    text.t.BorderHeight = border;
    const QImage img = text.Layer();
    const auto blobs = BlobsOf(img);
    ASSERT_EQ(blobs.size(), 1u) << "border " << border;
    const int y = int(blobs[0].centroid.y()), x = int(blobs[0].centroid.x());
    EXPECT_NEAR(RowSum(img, y, TChannel::Red), faceWidth, 0.1) << "border " << border;
    EXPECT_NEAR(RowSum(img, y, TChannel::Alpha), faceWidth + border, 0.1) << "border " << border;
    EXPECT_NEAR(RowSum(img, y, TChannel::Blue, 0, x), border / 2.0, 0.1) << "border " << border;
    EXPECT_NEAR(RowSum(img, y, TChannel::Blue, x), border / 2.0, 0.1) << "border " << border;
    EXPECT_NEAR(ColumnSum(img, x, TChannel::Alpha), faceHeight + border, 0.1)
        << "border " << border;
  }
}

TEST(TextEffectMeasures, EdgeReachesHalfTheBorderTowardsTheViewDirection) {
  ASSERT_TRUE(testsupport::requireFile(kBold, "fonts-liberation2"));
  // The edge is the bar copied along (sin a, cos a), a = 180 - view direction, out to half
  // the border height. A rectangle swept along a segment is symmetric about the segment's
  // middle, so the centroid of all ink lies half the edge vector from the face's centroid.
  // Offsets are whole supersampled pixels, 1/8 pixel at most off the true line.
  struct Case {
    int border, view;
  };
  for (const Case c : {Case{4, 135}, Case{8, 90}, Case{8, 180}, Case{6, 300}, Case{10, 20}}) {
    Text text("l");
    text.t.BorderHeight = c.border;
    text.t.ViewDirection = c.view;
    const QImage img = text.Layer();
    const QPointF face = MomentsOf(img, TChannel::Red).centroid;
    const QPointF all = MomentsOf(img, TChannel::Alpha).centroid;
    const QPointF edge = 2 * (all - face);
    const double a = Rad(180.0 - c.view), depth = c.border / 2.0;
    EXPECT_NEAR(edge.x(), depth * std::sin(a), 0.2) << c.border << " at " << c.view;
    EXPECT_NEAR(edge.y(), depth * std::cos(a), 0.2) << c.border << " at " << c.view;
  }
}

namespace {
// The flying and lowered shadow's whole-pixel displacement for a view direction.
QPoint Displacement(std::uint8_t site, double altitude, int view) {
  const double a = Rad(site == TTryeType::siLowered ? view : 180.0 - view);
  return QPoint(int(std::trunc(std::sin(a) * altitude + 0.5)),
                int(std::trunc(std::cos(a) * altitude + 0.5)));
}
}  // namespace

TEST(TextEffectMeasures, SharpShadowSitsAtTheAltitudeTowardsTheViewDirection) {
  ASSERT_TRUE(testsupport::requireFile(kBold, "fonts-liberation2"));
  // A "." well clear of its shadow: the blue centroid minus the red one is the displacement
  // (the shadow's pen widens it alike on every side, which leaves the centroid in place).
  struct Case {
    std::uint8_t site;
    double altitude;
    int view;
  };
  for (const Case c : {Case{TTryeType::siFlying, 8, 150}, Case{TTryeType::siFlying, 12, 270},
                       Case{TTryeType::siFlying, 9, 20}, Case{TTryeType::siLowered, 8, 150},
                       Case{TTryeType::siLowered, 10, 250}}) {
    Text text(".");
    text.t.Shadow = TTryeType::shSharp;
    text.t.ShadowSite = c.site;
    text.t.Altitude = c.altitude;
    text.t.ViewDirection = c.view;
    const QImage img = text.Layer();
    const QPointF shift =
        MomentsOf(img, TChannel::Blue).centroid - MomentsOf(img, TChannel::Red).centroid;
    const QPoint want = Displacement(c.site, c.altitude, c.view);
    EXPECT_NEAR(shift.x(), want.x(), 0.1) << int(c.site) << " " << c.altitude << " " << c.view;
    EXPECT_NEAR(shift.y(), want.y(), 0.1) << int(c.site) << " " << c.altitude << " " << c.view;
  }
}

TEST(TextEffectMeasures, DiffuseShadowIsTheSharpOneBlurredByItsBox) {
  ASSERT_TRUE(testsupport::requireFile(kBold, "fonts-liberation2"));
  // The diffuse shadow is the sharp one moved by (2, -2) and averaged over an n x n box that
  // reaches right and up on screen: mass kept, centroid moved by (n - 1) / 2 left and down,
  // and (n^2 - 1) / 12 added to the variance along each axis. n follows the text height: 4
  // below 21, height / 10 + 2 up to 80, 8 above. The altitude keeps the shadow clear of the dot.
  struct Case {
    int points;
    double altitude;
  };
  for (const Case c : {Case{12, 8}, Case{24, 12}, Case{60, 30}}) {
    Text sharp(".", c.points), diffuse(".", c.points);
    sharp.t.Shadow = TTryeType::shSharp;
    diffuse.t.Shadow = TTryeType::shDiffuse;
    for (Text* t : {&sharp, &diffuse}) {
      t->t.Altitude = c.altitude;
      t->t.ViewDirection = 150;
    }
    const QImage s = sharp.Layer(), d = diffuse.Layer();
    const int h = diffuse.t.TextHeight;
    const int n = h < 21 ? 4 : h <= 80 ? h / 10 + 2 : 8;
    const auto sm = MomentsOf(s, TChannel::Blue), dm = MomentsOf(d, TChannel::Blue);
    const QPointF shift = dm.centroid - MomentsOf(d, TChannel::Red).centroid;
    const QPoint want = Displacement(TTryeType::siFlying, c.altitude, 150) + QPoint(2, -2);
    const std::string what = std::to_string(c.points) + " pt, box " + std::to_string(n);
    // Every average truncates: a little mass is lost.
    EXPECT_NEAR(dm.mass, sm.mass, sm.mass * 0.05) << what;
    EXPECT_NEAR(shift.x(), want.x() - (n - 1) / 2.0, 0.2) << what;
    EXPECT_NEAR(shift.y(), want.y() + (n - 1) / 2.0, 0.2) << what;
    EXPECT_NEAR(dm.varianceX - sm.varianceX, (n * n - 1) / 12.0, 0.2) << what;
    EXPECT_NEAR(dm.varianceY - sm.varianceY, (n * n - 1) / 12.0, 0.2) << what;
  }
}

TEST(TextEffectMeasures, GradientRunsFromTheTopLeftColourToTheBottomRightOne) {
  ASSERT_TRUE(testsupport::requireFile(kBold, "fonts-liberation2"));
  // The ramp spans the text rectangle (the text's cell): top to bottom for the vertical fill,
  // left to right for the horizontal one. A straight line fitted through the fully covered
  // pixels of the bars, run out to the rectangle's edges, gives the end colours to within a
  // few levels (each pixel averages 8 rows of the ramp and the bars stop short of the edges).
  const QRgb topLeft = qRgb(200, 100, 40), bottomRight = qRgb(20, 180, 240);
  for (const bool vertical : {true, false}) {
    Text text(vertical ? "l" : "lllllll");
    text.t.Fill = vertical ? TTryeType::fmVertical : TTryeType::fmHorizontal;
    text.t.GradientTopLeft = 0x2864C8;
    text.t.GradientBottomRight = 0xF0B414;
    const QImage img = text.Layer();
    // Least squares of each channel against the position along the ramp, and the spread of
    // each channel across it (none: a line across the ramp has one colour).
    double n = 0, sp = 0, spp = 0, sc[3] = {}, spc[3] = {};
    std::map<int, std::pair<int, int>> across[3];  // position -> lowest and highest level
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QRgb px = img.pixel(x, y);
        if (qAlpha(px) != 255) continue;
        const int at = vertical ? y : x;
        const double p = at + 0.5;
        const int v[3] = {qRed(px), qGreen(px), qBlue(px)};
        n += 1, sp += p, spp += p * p;
        for (int k = 0; k < 3; ++k) {
          sc[k] += v[k], spc[k] += p * v[k];
          auto& range = across[k].try_emplace(at, v[k], v[k]).first->second;
          range = {std::min(range.first, v[k]), std::max(range.second, v[k])};
        }
      }
    ASSERT_GT(n, 50) << vertical;
    const double from = vertical ? text.t.TextRect.Top : text.t.TextRect.Left;
    const double to = vertical ? text.t.TextRect.Bottom : text.t.TextRect.Right;
    const int begin[3] = {qRed(topLeft), qGreen(topLeft), qBlue(topLeft)};
    const int end[3] = {qRed(bottomRight), qGreen(bottomRight), qBlue(bottomRight)};
    for (int k = 0; k < 3; ++k) {
      const double slope = (n * spc[k] - sp * sc[k]) / (n * spp - sp * sp);
      const double at0 = (sc[k] - slope * sp) / n;
      EXPECT_NEAR(at0 + slope * from, begin[k], 3.0) << "vertical " << vertical << " channel " << k;
      EXPECT_NEAR(at0 + slope * to, end[k], 3.0) << "vertical " << vertical << " channel " << k;
    }
    for (const auto& channel : across)
      for (const auto& [at, range] : channel)
        EXPECT_LE(range.second - range.first, 1) << "vertical " << vertical << " at " << at;
  }
}

TEST(TextEffectMeasures, CircleTextLiesOnTheRadiusSet) {
  ASSERT_TRUE(testsupport::requireFile(kBold, "fonts-liberation2"));
  // Each "I" hangs inwards from its point on the circle, so its centroid lies the centroid's
  // depth below the cell top inside the radius, measured on the same letter written straight.
  // The letters start at the begin angle minus 180 degrees and step on by
  // (advance + margin / 8) / (radius - text height) radians, clockwise on screen, about the
  // centre of the text rectangle (a square of twice the radius). The step is worked out at 8x
  // with the margin left at banner pixels, so only an eighth of it shows.
  Text straight("I");
  const QImage line = straight.Layer();
  const auto letter = BlobsOf(line);
  ASSERT_EQ(letter.size(), 1u);
  const double depth =
      letter[0].centroid.y() - (straight.t.TextRect.Top + straight.t.TextOrigin.y());
  struct Case {
    int radius;
    double begin;
    int margin;
  };
  for (const Case c : {Case{60, 35, 0}, Case{90, 0, 2}, Case{150, 200, 0}}) {
    Text text("IIIIIIII");
    text.t.Circle = true;
    text.t.CircleRadius = c.radius;
    text.t.CircleBeginAngle = c.begin;
    text.t.CharacterMargin = c.margin;
    const QImage img = text.Layer();
    const auto blobs = BlobsOf(img);
    const std::string what = "radius " + std::to_string(c.radius);
    ASSERT_EQ(blobs.size(), 8u) << what;
    const QPointF centre(text.t.TextRect.Left + c.radius, text.t.TextRect.Top + c.radius);
    const double step = (Advance('I') + double(c.margin) / kFactor) /
                        (c.radius - text.t.TextHeight);  // radians per letter
    // Blobs come in scan order; put them in the order along the circle.
    std::vector<double> angles;
    for (const auto& b : blobs) {
      const QPointF v = b.centroid - centre;
      EXPECT_NEAR(std::hypot(v.x(), v.y()), c.radius - depth, 0.5) << what;
      double a = std::atan2(v.y(), v.x()) - Rad(c.begin - 180);
      a -= 2 * std::numbers::pi * std::floor(a / (2 * std::numbers::pi) + 0.05);
      angles.push_back(a);
    }
    std::sort(angles.begin(), angles.end());
    // The ink sits half the character extra before the point, a fraction of a degree.
    EXPECT_NEAR(Deg(angles.front()), 0, 1.5) << what;
    for (std::size_t i = 1; i < angles.size(); ++i)
      EXPECT_NEAR(Deg(angles[i] - angles[i - 1]), Deg(step), 0.3) << what << " letter " << i;
  }
}
