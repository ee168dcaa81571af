// The text renderer: font metrics against an outside reader, layout tables, rendering rules and
// a full banner text written as PNG.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <functional>
#include <vector>

#include "objects/text/true_type.h"
#include "support/test_support.h"

namespace {
// These are file paths, not family names: the renderer takes them as face names and the Python
// script opens them directly, so both sides measure the same font file.
const QString kLiberationBold = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";
const QString kLiberation = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const QString kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const QString kPython = "/usr/bin/python3";

// Metrics and glyph boxes straight from the font file's tables.
const char* kOracle = R"(
import json, sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1]); text = sys.argv[2]
cmap = f.getBestCmap(); glyf = f['glyf'] if 'glyf' in f else None
out = {'upem': f['head'].unitsPerEm, 'winAscent': f['OS/2'].usWinAscent,
       'winDescent': f['OS/2'].usWinDescent, 'advances': [], 'boxes': []}
for ch in text:
    name = cmap.get(ord(ch), '.notdef')
    out['advances'].append(f['hmtx'][name][0])
    g = glyf[name] if glyf else None
    out['boxes'].append([g.xMin, g.yMin, g.xMax, g.yMax] if g is not None and g.numberOfContours else None)
print(json.dumps(out))
)";

// Runs the script on one font and text and parses the JSON it prints. The check is EXPECT because
// gtest's ASSERT macros cannot be used in a function that returns a value. Output that does not
// parse gives an empty object, so a caller has to test for that before it trusts the numbers.
QJsonObject Oracle(const QString& font, const QString& text) {
  QByteArray out, err;
  const int rc = testsupport::run(kPython, {"-c", kOracle, font, text}, &out, &err);
  EXPECT_EQ(rc, 0) << err.toStdString();
  return QJsonDocument::fromJson(out).object();
}

// Rounds to the nearest integer with halves going up, so 2.5 gives 3 and -2.5 gives -2.
int RoundUp(double v) { return int(std::floor(v + 0.5)); }

// The size is in points: 36 here becomes the 48 px em that the banner test calculates with.
TFont BoldFont(const QString& path, int size) {
  TFont f;
  f.SetName(path);
  f.SetSize(size);
  f.SetStyle({true, false, false, false});
  return f;
}

// Ink box (alpha > 0) of a work image in screen coordinates.
QRect InkBox(const raster::TWorkImage& img) {
  // A default QRect is null and uniting it with a pixel gives just that pixel, so no starting
  // value is needed. An image without ink returns the null box, whose right() and bottom() are -1;
  // callers that test upper limits must check isEmpty() first.
  QRect box;
  for (int y = 0; y < img.Height(); ++y)
    for (int x = 0; x < img.Width(); ++x)
      if (img.Pixel(x, y) >> 24) box |= QRect(x, y, 1, 1);
  return box;
}
}  // namespace

TEST(TextFont, AdvancesAndWinMetricsAgreeWithTheFontTables) {
  ASSERT_TRUE(testsupport::requireFile(kPython, "python3"));
  // Every character here is a single UTF-16 unit, so index i of the QString and entry i of the
  // script's lists mean the same letter.
  const QString text = "Quorvex, jig! 0";
  for (const QString& path : {kLiberationBold, kDejaVu}) {
    const QJsonObject o = Oracle(path, text);
    ASSERT_FALSE(o.isEmpty());
    const double upem = o["upem"].toDouble();
    for (int em : {12, 48, 384}) {
      TLogFont lf;
      lf.faceName = path;
      // A negative height asks for an em of that many pixels, which is what the scaling by em /
      // upem assumes.
      lf.height = -em;
      const TTextFont font(lf);
      ASSERT_TRUE(font.Valid());
      EXPECT_EQ(font.Ascent(), RoundUp(o["winAscent"].toDouble() * em / upem))
          << path.toStdString();
      EXPECT_EQ(font.Descent(), RoundUp(o["winDescent"].toDouble() * em / upem))
          << path.toStdString();
      const std::vector<int> adv = font.Advances(text);
      ASSERT_EQ(adv.size(), std::size_t(text.size()));
      int sum = 0;
      for (int i = 0; i < text.size(); ++i) {
        // Each advance is rounded by itself before summing. An advance of 1000 units in a 2048
        // unit em at 48 px is 23.44, so 23; rounding only the total would give a different width.
        const int expected = RoundUp(o["advances"][i].toDouble() * em / upem);
        EXPECT_EQ(adv[std::size_t(i)], expected) << path.toStdString() << " " << i;
        // The extra of 3 follows every character, the last one included, so the 15 characters add
        // 45 px to the extent.
        sum += expected + 3;
      }
      EXPECT_EQ(font.TextExtent(text, 3), QSize(sum, font.Height()));
    }
    // A positive height is the cell height.
    TLogFont cell;
    cell.faceName = path;
    cell.height = 40;
    EXPECT_EQ(TTextFont(cell).Height(), 40);
  }
}

TEST(TextFont, FamilyNamesResolveAndMissingFamiliesFallBack) {
  TLogFont lf;
  lf.faceName = "DejaVu Sans";
  lf.height = -20;
  EXPECT_TRUE(TTextFont(lf).Valid());
  // An unknown family must still give a usable font, which the positive width confirms beyond
  // Valid().
  lf.faceName = "No Such Family Anywhere";
  const TTextFont fallback(lf);
  ASSERT_TRUE(fallback.Valid());
  EXPECT_GT(fallback.TextExtent("abc", 0).width(), 0);
}

TEST(Measure, BlurSizeByHeightAndStyle) {
  // Blur does not simply grow with height: diffuse reaches 10 at 80 and drops to 8 at 81, where
  // glow and sharp both get 4. The rows at 80 and 81 hold that limit in place.
  const struct {
    int h;
    std::uint8_t style;
    int blur;
  } cases[] = {{20, TTryeType::shDiffuse, 4}, {21, TTryeType::shDiffuse, 4},
               {55, TTryeType::shGlow, 7},    {80, TTryeType::shDiffuse, 10},
               {81, TTryeType::shDiffuse, 8}, {81, TTryeType::shGlow, 4},
               {81, TTryeType::shSharp, 4}};
  for (const auto& c : cases) EXPECT_EQ(TTryeType::BlurSizeFor(c.h, c.style), c.blur) << c.h;
}

TEST(LayOut, GlowShiftsByTextHeight) {
  // Neighbouring heights such as 19 and 20, 50 and 51, or 120 and 121 sit on both sides of a
  // change of rule. Within a band the shift still slides, from -4 at 91 to -7 at 120.
  const struct {
    int h;
    QPoint shift;
  } cases[] = {{19, {2, -4}}, {20, {0, -1}},  {50, {-3, -1}}, {51, {-2, 0}},
               {91, {-4, 0}}, {120, {-7, 0}}, {121, {-5, 0}}};
  for (const auto& c : cases) {
    TTryeType t;
    t.Shadow = TTryeType::shGlow;
    t.TextHeight = c.h;
    t.BlurSize = 4;
    t.TextRect = {0, 0, 100, c.h};
    // LayOut is called without Measure, so the height, blur and text box it works from are set by
    // hand above.
    t.LayOut(false);
    // Only the distance between the two boxes is compared, so a move applied to both of them drops
    // out.
    EXPECT_EQ(t.ShadowTextRect.Left - t.TextRect.Left, c.shift.x()) << c.h;
    EXPECT_EQ(t.ShadowTextRect.Top - t.TextRect.Top, c.shift.y()) << c.h;
  }
}

TEST(LayOut, RotateBoundsTurnsTheBoxAndMovesTheOrigin) {
  // Angles are tenths of a degree, counterclockwise. At 450 the 100 x 20 box needs 100 x 0.707 +
  // 20 x 0.707 = 84.9, so 85 each way, and its old top left corner lands 100 x 0.707 = 71 px down.
  // -900 must match 2700.
  const struct {
    int tenths;
    int w, h;
    QPoint origin;
  } cases[] = {{0, 100, 20, {0, 0}},       {450, 85, 85, {0, 71}},   {900, 20, 100, {0, 100}},
               {1800, 100, 20, {100, 20}}, {2700, 20, 100, {20, 0}}, {-900, 20, 100, {20, 0}}};
  for (const auto& c : cases) {
    TTryeType t;
    t.Rotation = c.tenths;
    // The box starts away from zero to show that its left edge stays put and that TextOrigin is
    // relative to the box: without rotation the origin is (0, 0), not (3, 4).
    t.TextRect = {3, 4, 103, 24};
    t.TextOrigin = {};
    t.RotateBounds();
    EXPECT_EQ(t.TextRect.Left, 3);
    EXPECT_EQ(t.TextRect.Width(), c.w) << c.tenths;
    EXPECT_EQ(t.TextRect.Height(), c.h) << c.tenths;
    EXPECT_EQ(t.TextOrigin, c.origin) << c.tenths;
  }
}

TEST(LayOut, EmptyTextStillGetsMarginsAndCircleTextIsASquare) {
  TFont font = BoldFont(kLiberation, 20);
  TTryeType t;
  t.Font = &font;
  t.Shadow = TTryeType::shNone;
  const TEdgeRect empty = t.Measure(false);
  EXPECT_EQ(t.TextHeight, 0);
  EXPECT_GT(empty.Width(), 0);
  EXPECT_GT(empty.Height(), 0);

  t.Circle = true;
  // The square's side is twice the radius, 2 x 30 = 60, whatever the length of the text.
  t.CircleRadius = 30;
  for (const char* text : {"A", "A much longer text than the circle"}) {
    t.SetText(text);
    t.Measure(false);
    EXPECT_EQ(t.TextRect.Width(), 60);
    EXPECT_EQ(t.TextRect.Height(), 60);
  }
}

TEST(LayOut, KeepBoundsHoldsPlacedBoundsUnlessTheirCentreTouchesAnAxis) {
  TFont font = BoldFont(kLiberation, 20);
  TTryeType t;
  t.Font = &font;
  t.SetText("Hi");
  // Measured without kept bounds first, as the reference for the case where the placed bounds are
  // given up.
  const TEdgeRect natural = t.Measure(false);
  t.Bounds = {10, 10, 20, 20};
  EXPECT_EQ(t.Measure(true), (TEdgeRect{10, 10, 20, 20}));
  // The centre y is still 15, so a zero on one axis is enough to make Measure(true) lay the text
  // out afresh.
  t.Bounds = {-5, 10, 5, 20};  // centre x is 0
  EXPECT_EQ(t.Measure(true), natural);
}

TEST(Render, EdgeOffsetsRunFarToNearWithoutRepeats) {
  // 45 degrees: 4 x 0.707 + 0.5 -> 3, then 2, 1, and m = 1 repeats m = 2.
  EXPECT_EQ(TTryeType::EdgeOffsets(135, 4), (std::vector<QPoint>{{3, 3}, {2, 2}, {1, 1}}));
  // Angles run clockwise from straight up, so 180 points down and y grows.
  EXPECT_EQ(TTryeType::EdgeOffsets(180, 2), (std::vector<QPoint>{{0, 2}, {0, 1}}));
  // The 0.5 is added whatever the sign and the sum is cut toward zero: -2 + 0.5 gives -1 and -1 +
  // 0.5 gives 0. Upward edges therefore reach one pixel less far than downward ones.
  EXPECT_EQ(TTryeType::EdgeOffsets(0, 2), (std::vector<QPoint>{{0, -1}, {0, 0}}));
  EXPECT_TRUE(TTryeType::EdgeOffsets(150, 0).empty());
}

TEST(Render, CircleTextWalksCodePointsAndStopsAfterOneTurn) {
  TLogFont lf;
  lf.faceName = kLiberation;
  lf.height = -20;
  const TTextFont font(lf);
  TTryeType t;
  // Without a margin the step between letters depends on their advances alone, which the count
  // below relies on.
  t.CharacterMargin = 0;
  t.SetText(QString(400, 'M'));
  const auto all = t.CircleLayout(0, 0, 60, 0.0, 20, font);
  ASSERT_FALSE(all.empty());
  EXPECT_LT(all.size(), 400u);
  EXPECT_EQ(all.front().at, QPoint(0, 60));  // leftmost point of the circle
  EXPECT_EQ(all.front().escapement, 900);    // turned to run up the left side
  // Each step is (w + w) / (2 (R - H)) radians; count the steps of one turn by hand.
  const int w = font.Advances("M").front();
  // Angles are counted in ten-thousandths of a radian. With w = 17 a step is 34 / 80 = 0.425, so
  // 4250.
  const int step = int(std::nearbyint(double(2 * w) / (2.0 * (60 - 20)) * 10000.0));
  const int turn = int(2 * 3.14159265358979 * 10000.0);
  // The added one is the letter at the starting angle. With a step of 4250, 62831 / 4250 gives 14
  // whole steps and so 15 letters.
  EXPECT_EQ(int(all.size()), turn / step + 1);

  // A letter of two UTF-16 units is one place on the circle.
  t.SetText(QString::fromUcs4(U"\U0001F600a\U0001F600"));
  const auto cps = t.CircleLayout(0, 0, 60, 0.0, 20, font);
  ASSERT_EQ(cps.size(), 3u);
  // A place stores an index into the clusters, so the same text is shaped again with the same font
  // to look them up. The five UTF-16 units give three places, and the two outer ones cover two
  // units each.
  const auto shaped = font.Shape(QString::fromUcs4(U"\U0001F600a\U0001F600"));
  EXPECT_EQ(shaped->clusters[cps[0].cluster].length, 2);
  EXPECT_EQ(shaped->clusters[cps[2].cluster].length, 2);
  t.SetText("");
  EXPECT_TRUE(t.CircleLayout(0, 0, 60, 0.0, 20, font).empty());
}

namespace {
// Ties a renderer to the font it points at. The font is declared first, so it is built before the
// renderer and destroyed after it, and the pointer stays valid throughout. Anti-aliasing and
// shadow start switched off so that a test turns on just what it examines.
struct Rendered {
  TFont font;
  TTryeType t;
  explicit Rendered(const QString& text, int size = 24) : font(BoldFont(kLiberation, size)) {
    t.Font = &font;
    t.SetText(text);
    t.AntiAliasing = false;
    t.Shadow = TTryeType::shNone;
  }
  // Goes through the whole sequence on every call: Measure sets the layout, Render makes the
  // images from it and Draw puts them on the canvas. Settings changed between two calls therefore
  // take effect in the second.
  QImage Draw() {
    t.Measure(false);
    t.Render();
    QImage out(t.Bounds.Right + 8, t.Bounds.Bottom + 8, QImage::Format_ARGB32_Premultiplied);
    // A QImage built from a size has undefined pixels, so it must be cleared before ink is counted
    // or compared.
    out.fill(0u);
    t.Draw(out);
    return out;
  }
};
// Counts every pixel with some alpha, however faint, so it measures covered area and not strength.
int CountInk(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 0;
  return n;
}
}  // namespace

TEST(Render, BlackFaceStaysVisibleAndFullAlphaDrawsNothing) {
  Rendered r("Hi");
  r.t.FrontColor = 0;
  const QImage img = r.Draw();
  bool solid = false;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) solid |= img.pixel(x, y) == 0xFF000001u;
  EXPECT_TRUE(solid);  // red 0, green 0, blue 1, opaque

  // Alpha counts transparency here: 255 leaves nothing visible.
  r.t.Alpha = 255;
  EXPECT_EQ(CountInk(r.Draw()), 0);
}

TEST(Render, ShadowNeedsMoreAlphaThanTheText) {
  Rendered plain("Hi");
  plain.t.Alpha = 100;
  const QImage without = plain.Draw();
  Rendered shadowed("Hi");
  shadowed.t.Alpha = 100;
  shadowed.t.Shadow = TTryeType::shSharp;
  shadowed.t.Altitude = 5;
  // Equal values must leave the shadow out; it appears only once ShadowAlpha is above Alpha, as
  // with 200 against 100 below.
  shadowed.t.ShadowAlpha = 100;
  const QImage equal = shadowed.Draw();
  // Same text; the layout may shift the text image, so compare ink counts.
  EXPECT_EQ(CountInk(equal), CountInk(without));
  shadowed.t.ShadowAlpha = 200;
  EXPECT_GT(CountInk(shadowed.Draw()), CountInk(without));
}

TEST(Render, KeptCompositionFollowsEverythingDrawReads) {
  // What Draw gives on a fresh image of the area, the composition must give too, after each
  // change, whether or not it went through Render.
  Rendered r("Hi there", 20);
  r.t.Shadow = TTryeType::shGlow;
  r.t.Altitude = 3;
  r.t.Measure(false);
  r.t.Render();
  // Draws onto a clear image the size of the area, shifted so that the area's top left corner
  // falls on (0, 0). For an area starting at (7, 3) the offset is (-7, -3).
  const auto drawn = [&r](const QRect& area) {
    QImage out(area.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(0u);
    r.t.Draw(out, -area.topLeft());
    return out;
  };
  // Taken once before the steps, so the area stays the same even if a later Measure changes the
  // bounds.
  const QRect whole(0, 0, r.t.Bounds.Right, r.t.Bounds.Bottom);
  struct Step {
    const char* what;
    std::function<void()> change;
    QRect area;
  };
  // The steps build on each other: each change stays in force for those after it, so their order
  // is part of the test.
  const std::vector<Step> steps = {
      {"first", [] {}, whole},
      {"again", [] {}, whole},
      {"alpha", [&r] { r.t.Alpha = 90; }, whole},
      {"shadow alpha", [&r] { r.t.ShadowAlpha = 160; }, whole},
      {"another part", [] {}, whole.adjusted(7, 3, -5, 0)},
      {"sharp shadow", [&r] { r.t.Shadow = TTryeType::shSharp; }, whole},
      {"re-rendered text",
       [&r] {
         r.t.SetText("Ho there");
         r.t.Render();
       },
       whole},
      {"measured, not rendered",
       [&r] {
         // The layout is renewed while the images are still those of the last Render. Both ways of
         // drawing must agree in this mixed state too.
         r.t.Altitude = 6;
         r.t.Measure(false);
       },
       whole},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    const QImage kept = r.t.Composed(s.area);
    // Read between the two calls because Draw sets BlurSize itself; afterwards it could no longer
    // be seen what Composed had left there.
    const std::uint8_t blur = r.t.BlurSize;
    EXPECT_EQ(kept, drawn(s.area));
    EXPECT_EQ(blur, r.t.BlurSize);  // Draw's own setting, left the same way
  }
}

namespace {
// The sizes are compared first and && stops at a difference, so std::equal does not read past the
// end of a smaller second image.
bool SameImage(const raster::TWorkImage& a, const raster::TWorkImage& b) {
  return a.Width() == b.Width() && a.Height() == b.Height() &&
         std::equal(a.Bits(), a.Bits() + a.PixelCount(), b.Bits());
}
}  // namespace

TEST(Render, RenderingAgainMakesWhatAFreshRendererMakesOfTheSameSettings) {
  // One renderer rendered after every change, against a new one given all changes so far: a
  // setting the renderer failed to notice would leave it showing the text as it was.
  QImage texture(9, 7, QImage::Format_ARGB32);
  texture.fill(qRgb(30, 140, 60));
  using Change = std::function<void(TTryeType&, TFont&)>;
  // Changes add up in this order, so later entries run on top of earlier ones; the texture pixels,
  // for example, matter only because the fill was set to texture just before. The first entry
  // compares the two renderers before anything has changed.
  const std::vector<std::pair<const char*, Change>> changes = {
      {"nothing", [](TTryeType&, TFont&) {}},
      {"diffuse shadow",
       [](TTryeType& t, TFont&) {
         t.Shadow = TTryeType::shDiffuse;
         t.Altitude = 4;
       }},
      {"anti-aliased", [](TTryeType& t, TFont&) { t.AntiAliasing = true; }},
      {"text", [](TTryeType& t, TFont&) { t.SetText("Sale now"); }},
      {"face colour", [](TTryeType& t, TFont&) { t.FrontColor = 0x2080F0; }},
      {"black face", [](TTryeType& t, TFont&) { t.FrontColor = 0; }},
      {"shadow colour", [](TTryeType& t, TFont&) { t.ShadowColor = 0x400000; }},
      {"altitude", [](TTryeType& t, TFont&) { t.Altitude = 7; }},
      {"shadow site", [](TTryeType& t, TFont&) { t.ShadowSite = TTryeType::siRaised; }},
      {"outline border",
       [](TTryeType& t, TFont&) {
         t.Edge3D = false;
         t.BorderHeight = 2;
       }},
      {"border colour", [](TTryeType& t, TFont&) { t.BorderColor = 0x00C000; }},
      {"3D edge", [](TTryeType& t, TFont&) { t.Edge3D = true; }},
      {"view direction", [](TTryeType& t, TFont&) { t.ViewDirection = 3; }},
      {"vertical gradient", [](TTryeType& t, TFont&) { t.Fill = TTryeType::fmVertical; }},
      {"gradient corner", [](TTryeType& t, TFont&) { t.GradientBottomRight = 0x102030; }},
      {"triangles", [](TTryeType& t, TFont&) { t.Fill = TTryeType::fmTriangles; }},
      {"other corner", [](TTryeType& t, TFont&) { t.GradientTopRight = 0x0000FF; }},
      {"texture",
       [&texture](TTryeType& t, TFont&) {
         t.SetTexture(texture);
         t.Fill = TTryeType::fmTexture;
       }},
      {"texture pixels",
       [&texture](TTryeType& t, TFont&) {
         // The copy leaves the captured texture as it was, which the replays for later fresh
         // renderers need. Size and format stay equal, so only the one changed pixel tells the two
         // textures apart.
         QImage other = texture.copy();
         other.setPixel(4, 3, qRgb(250, 250, 0));
         t.SetTexture(other);
       }},
      {"glow", [](TTryeType& t, TFont&) { t.Shadow = TTryeType::shGlow; }},
      {"character margin", [](TTryeType& t, TFont&) { t.CharacterMargin = 3; }},
      {"rotation", [](TTryeType& t, TFont&) { t.Rotation = 150; }},
      {"font size", [](TTryeType&, TFont& f) { f.SetSize(30); }},
      {"circle",
       [](TTryeType& t, TFont&) {
         t.Circle = true;
         t.CircleRadius = 80;
       }},
  };
  Rendered kept("Hi there", 20);
  for (std::size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(changes[i].first);
    // The font size change goes to the TFont and not to the renderer, which holds just a pointer
    // to it and must still notice.
    changes[i].second(kept.t, kept.font);
    kept.t.Measure(false);
    kept.t.Render();
    Rendered fresh("Hi there", 20);
    // Replays everything up to and including change i on a new object, so it has the same settings
    // but no images from before.
    for (std::size_t k = 0; k <= i; ++k) changes[k].second(fresh.t, fresh.font);
    fresh.t.Measure(false);
    fresh.t.Render();
    EXPECT_TRUE(SameImage(kept.t.TextImage(), fresh.t.TextImage()));
    EXPECT_TRUE(SameImage(kept.t.ShadowImage(), fresh.t.ShadowImage()));
    // Render may replace the face colour, as it does for black, so the setting it leaves behind is
    // compared as well.
    EXPECT_EQ(kept.t.FrontColor, fresh.t.FrontColor);
  }
}

TEST(Render, AnUnchangedTextKeepsItsImagesAndComposition) {
  Rendered r("Hi there", 20);
  r.t.Shadow = TTryeType::shDiffuse;
  r.t.Altitude = 4;
  r.t.FrontColor = 0;  // settled by the render into a colour that is not black
  r.t.Measure(false);
  r.t.Render();
  const std::uint32_t settled = r.t.FrontColor;
  const QRect area(0, 0, r.t.Bounds.Right, r.t.Bounds.Bottom);
  // Two QImages have the same cacheKey only while they share the same unmodified data. Comparing
  // keys shows that the composition was kept, where comparing pixels would also accept an
  // identical one made anew.
  const qint64 composed = r.t.Composed(area).cacheKey();
  // The renderer now holds the settled colour while 0 is handed in again, so a plain comparison of
  // the two would see a change where there is none.
  r.t.FrontColor = 0;  // handed over again as the text object does
  r.t.Measure(false);
  r.t.Render();
  EXPECT_EQ(r.t.FrontColor, settled);
  EXPECT_EQ(r.t.Composed(area).cacheKey(), composed);
  // A real change must give up the kept composition, which the different key shows.
  r.t.ShadowColor = 0x303030;
  r.t.Render();
  EXPECT_NE(r.t.Composed(area).cacheKey(), composed);
}

TEST(Render, TextureWithoutStretchShowsOnceAtItsOwnSize) {
  Rendered r("MMMM", 30);
  QImage tex(14, 14, QImage::Format_ARGB32);
  tex.fill(qRgb(200, 10, 10));
  r.t.SetTexture(tex);
  r.t.Fill = TTryeType::fmTexture;
  r.t.TextureStretch = false;
  r.t.Measure(false);
  r.t.Render();
  const raster::TWorkImage& img = r.t.TextImage();
  const QRect ink = InkBox(img);
  // Needed before the limits below: an empty box has right() and bottom() at -1 and would pass
  // them without any ink.
  ASSERT_FALSE(ink.isEmpty());
  // The texture is 14 px wide and right() is the last column inside the box, so 13 is the furthest
  // it can reach.
  EXPECT_LE(ink.right(), 13);
  EXPECT_LE(ink.bottom(), 13);
  // Stretched, the whole text is filled.
  r.t.TextureStretch = true;
  r.t.Render();
  EXPECT_GT(InkBox(r.t.TextImage()).right(), 40);
}

TEST(Render, OversizedWorkImagesLowerTheFactorOrDrawNothing) {
  Rendered r("W", 200);
  r.t.AntiAliasing = true;
  r.t.Measure(false);
  // Set after Measure, which would otherwise work out a rectangle of its own, so that Render gets
  // the oversized one.
  r.t.TextImageRect = {0, 0, 3000, 3000};  // 8 x 8 x 9e6 px would not fit
  r.t.TextRect = {0, 0, 3000, 3000};
  r.t.Render();
  // The limit is in pixels and the peak in bytes, at 4 bytes a pixel. The next check makes sure
  // the limit was met with a lower factor and not by drawing nothing.
  EXPECT_LE(r.t.PeakWorkBytes(), raster::kMaxWorkPixels * 4);
  EXPECT_FALSE(r.t.TextImage().Empty());
  // This is 81 million pixels even without any enlargement, so no lower factor helps and the text
  // image must come out empty.
  r.t.TextImageRect = {0, 0, 9000, 9000};
  r.t.Render();
  EXPECT_TRUE(r.t.TextImage().Empty());
}

TEST(Render, BannerTextMatchesTheOutlineBoxAndReadsBackThroughImageMagick) {
  ASSERT_TRUE(testsupport::requireFile(kPython, "python3"));
  TFont font = BoldFont(kLiberationBold, 36);
  TTryeType t;
  t.Font = &font;
  t.SetText("Quorvex");
  t.AntiAliasing = true;
  t.BorderHeight = 2;
  t.Edge3D = false;
  t.BorderColor = 0x202080;
  t.Fill = TTryeType::fmVertical;
  t.Shadow = TTryeType::shGlow;
  t.Altitude = 3;
  t.ShadowColor = 0x00C0FF;
  t.ShadowAlpha = 250;
  t.Measure(false);
  t.Render();

  // Expected ink: the glyph boxes at 48 px em, laid out with the character extra (half the
  // border + 1), widened by half the border for the stroke.
  const QJsonObject o = Oracle(kLiberationBold, "Quorvex");
  const double s = 48.0 / o["upem"].toDouble();
  const int ascent = RoundUp(o["winAscent"].toDouble() * s);
  const int extra = 2;
  // The extremes start far outside any real position so that the first glyph replaces all four.
  double pen = 0, l = 1e9, tp = 1e9, rt = -1e9, bt = -1e9;
  for (int i = 0; i < 7; ++i) {
    // The script gives null for a glyph without an outline, but each letter of this word has one,
    // so four numbers can be read.
    const QJsonArray b = o["boxes"][i].toArray();
    l = std::min(l, pen + b[0].toDouble() * s);
    rt = std::max(rt, pen + b[2].toDouble() * s);
    // Font coordinates grow upward and image rows downward, so the top comes from yMax and the
    // bottom from yMin, both taken from the ascent.
    tp = std::min(tp, ascent - b[3].toDouble() * s);
    bt = std::max(bt, ascent - b[1].toDouble() * s);
    // The pen moves by whole pixels, as the renderer's advances do, while the box edges keep their
    // fractions.
    pen += RoundUp(o["advances"][i].toDouble() * s) + extra;
  }
  // Where the unrotated text starts inside the text image: the text box relative to the image's
  // corner, plus the origin within that box.
  const QPoint at(t.TextRect.Left - t.TextImageRect.Left + t.TextOrigin.x(),
                  t.TextRect.Top - t.TextImageRect.Top + t.TextOrigin.y());
  const QRect ink = InkBox(t.TextImage());
  // A left edge calculated at 10.3 is expected at 9.3 with the stroke, so ink starting in column 9
  // or 10 passes. On the right and bottom the 1 added to the ink turns the last pixel inside into
  // the edge after it.
  EXPECT_NEAR(ink.left(), at.x() + l - 1, 1.0);
  EXPECT_NEAR(ink.right() + 1, at.x() + rt + 1, 1.0);
  EXPECT_NEAR(ink.top(), at.y() + tp - 1, 1.0);
  EXPECT_NEAR(ink.bottom() + 1, at.y() + bt + 1, 1.0);

  QImage banner(t.Bounds.Right, t.Bounds.Bottom, QImage::Format_ARGB32_Premultiplied);
  banner.fill(0u);
  t.Draw(banner);
  const QString file = QDir(testsupport::outputDir()).filePath("quorvex_banner_text.png");
  ASSERT_TRUE(banner.save(file));
  ASSERT_TRUE(testsupport::requireTool("convert"));
  QByteArray rgba;
  ASSERT_EQ(testsupport::run("convert", {file, "-depth", "8", "rgba:-"}, &rgba), 0);
  // PNG stores colour not multiplied by alpha, so the canvas is converted to that form, in the
  // same byte order as the raw output, before the bytes are compared.
  const QImage straight = banner.convertToFormat(QImage::Format_RGBA8888);
  // The total length is checked first, so each mid() below yields a full row.
  ASSERT_EQ(rgba.size(), qsizetype(straight.width()) * straight.height() * 4);
  for (int y = 0; y < straight.height(); ++y)
    ASSERT_EQ(
        QByteArray(reinterpret_cast<const char*>(straight.constScanLine(y)), straight.width() * 4),
        rgba.mid(qsizetype(y) * straight.width() * 4, straight.width() * 4))
        << "row " << y;
}
