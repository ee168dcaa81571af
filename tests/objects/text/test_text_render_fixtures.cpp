// The text renderer's pixels against stored renders: plain, border, diffuse shadow, gradient,
// 3D edge, circle, rotated and textured texts must keep exactly the pixels the fixtures hold,
// and the own rasteriser must draw exactly what QPainter draws.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "objects/text/true_type.h"
#include "support/ink_measure.h"
#include "support/test_support.h"

namespace {
const QString kBold = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";
const QString kDataDir = QStringLiteral(QUORVEX_SOURCE_DIR "/tests/objects/data/");

struct Case {
  const char* name;
  void (*setUp)(TTryeType&);
};

const Case kCases[] = {
    {"plain",
     [](TTryeType& t) {
       t.Shadow = TTryeType::shNone;
       t.Fill = TTryeType::fmSolid;
       t.Edge3D = false;
     }},
    {"border",
     [](TTryeType& t) {
       t.Shadow = TTryeType::shNone;
       t.Edge3D = false;
       t.BorderHeight = 3;
     }},
    {"diffuse",
     [](TTryeType& t) {
       t.Shadow = TTryeType::shDiffuse;
       t.Altitude = 4;
       t.Edge3D = false;
       t.BorderHeight = 2;
       t.Fill = TTryeType::fmVertical;
     }},
    {"gradient",
     [](TTryeType& t) {
       t.Shadow = TTryeType::shSharp;
       t.Altitude = 3;
       t.Fill = TTryeType::fmTriangles;
       t.Edge3D = false;
     }},
    {"edge3d",
     [](TTryeType& t) {
       t.Shadow = TTryeType::shGlow;
       t.Altitude = 3;
       t.Edge3D = true;
       t.BorderHeight = 4;
       t.ViewDirection = 135;
       t.Fill = TTryeType::fmHorizontal;
     }},
    {"circle",
     [](TTryeType& t) {
       t.Circle = true;
       t.CircleRadius = 75;
       t.Shadow = TTryeType::shDiffuse;
       t.Altitude = 2;
       t.Edge3D = false;
     }},
    {"rotated",
     [](TTryeType& t) {
       t.Rotation = 150;
       t.Shadow = TTryeType::shDiffuse;
       t.Altitude = 3;
       t.Edge3D = false;
       t.BorderHeight = 1;
     }},
    {"texture",
     [](TTryeType& t) {
       QImage tex(7, 5, QImage::Format_ARGB32);
       for (int y = 0; y < 5; ++y)
         for (int x = 0; x < 7; ++x)
           tex.setPixel(x, y, qRgb(x * 36, y * 50, (x + y) % 2 ? 0 : 200));
       t.SetTexture(tex);
       t.Fill = TTryeType::fmTexture;
       t.TextureStretch = false;
       t.Shadow = TTryeType::shSharp;
       t.Altitude = 2;
       t.Edge3D = true;
       t.BorderHeight = 2;
     }},
};

// The case's text at 24 points, bold, anti-aliased, as every fixture draws it.
struct Fixture {
  TFont font;
  TTryeType t;
  Fixture() {
    font.SetName(kBold);
    font.SetSize(24);
    font.SetStyle({true, false, false, false});
    t.Font = &font;
    t.SetText("Quorvex Ag");
    t.AntiAliasing = true;
  }
};

// The text and shadow images side by side, then the drawn banner below them.
QImage RenderCase(const Case& c, TTryeType& t) {
  c.setUp(t);
  t.Measure(false);
  t.Render();
  const QImage text = t.TextImage().ToImage(), shadow = t.ShadowImage().ToImage();
  QImage drawn(t.Bounds.Right + 4, t.Bounds.Bottom + 4, QImage::Format_ARGB32_Premultiplied);
  drawn.fill(0xFFFFFFFFu);
  t.Draw(drawn);
  const int w = std::max(text.width() + shadow.width(), drawn.width());
  const int h = std::max(text.height(), shadow.height()) + drawn.height();
  QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
  out.fill(0u);
  for (int y = 0; y < text.height(); ++y)
    for (int x = 0; x < text.width(); ++x) out.setPixel(x, y, text.pixel(x, y));
  for (int y = 0; y < shadow.height(); ++y)
    for (int x = 0; x < shadow.width(); ++x) out.setPixel(text.width() + x, y, shadow.pixel(x, y));
  const int top = h - drawn.height();
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x) out.setPixel(x, top + y, drawn.pixel(x, y));
  return out;
}

// Compares raw premultiplied words, so a stored image that went through a format change would
// show up too.
void ExpectSame(const QImage& got, const QImage& want, const char* name) {
  ASSERT_EQ(got.size(), want.size()) << name;
  const QImage w = want.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  int differ = 0;
  for (int y = 0; y < got.height(); ++y)
    for (int x = 0; x < got.width(); ++x)
      differ += reinterpret_cast<const quint32*>(got.constScanLine(y))[x] !=
                reinterpret_cast<const quint32*>(w.constScanLine(y))[x];
  EXPECT_EQ(differ, 0) << name;
}
}  // namespace

TEST(TextRenderFixtures, EveryStyleKeepsItsPixels) {
  ASSERT_TRUE(testsupport::requireFile(kBold, "fonts-liberation2"));
  const bool write = qEnvironmentVariableIsSet("QUORVEX_WRITE_TEXT_FIXTURES");
  for (const Case& c : kCases) {
    Fixture f;
    TTryeType& t = f.t;
    const QImage got = RenderCase(c, t);
    const QString file = kDataDir + "text_" + c.name + ".png";
    if (write) {
      ASSERT_TRUE(got.convertToFormat(QImage::Format_ARGB32).save(file)) << c.name;
      continue;
    }
    const QImage want(file);
    ASSERT_FALSE(want.isNull()) << file.toStdString();
    ExpectSame(got, want, c.name);
    // A second render on the same object (reused work images) gives the same pixels.
    ExpectSame(RenderCase(c, t), want, c.name);
  }
}

namespace {
// Latin, Greek and Cyrillic texts in fonts that have all their letters, by family name as the
// editor gives them (fontconfig's Arial is Liberation Sans) and in a font with ligatures, each
// drawn with every style of the table above, one below the other.
struct ScriptCase {
  const char* name;
  const char* family;
  const char* text;
  TFontStyles style;
  int margin;
};
const ScriptCase kScriptCases[] = {
    {"latin_arial",
     "Arial",
     "Sale -50% fifty \u00c5\u00e9\u00df\u00f1",
     {true, false, false, false},
     0},
    {"greek_arial",
     "Arial",
     "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u03a9\u03c8",
     {false, false, false, false},
     2},
    {"cyrillic_arial",
     "Arial",
     "\u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430 \u0401\u0436",
     {true, true, false, false},
     0},
    {"latin_dejavu", "DejaVu Sans", "office fifty flow", {false, false, true, false}, 1},
    {"greek_cyrillic_dejavu",
     "DejaVu Sans",
     "\u03a9\u03bc\u03ad\u03b3\u03b1 \u0416\u0443\u043a",
     {false, true, false, true},
     0},
};

QImage RenderScriptCase(const ScriptCase& sc) {
  std::vector<QImage> rows;
  int w = 0, h = 0;
  for (const Case& c : kCases) {
    TFont font;
    font.SetName(sc.family);
    font.SetSize(20);
    font.SetStyle(sc.style);
    TTryeType t;
    t.Font = &font;
    t.SetText(QString::fromUtf8(sc.text));
    t.CharacterMargin = sc.margin;
    // The text and shadow images side by side: what Draw makes of them the table above holds.
    c.setUp(t);
    t.Measure(false);
    t.Render();
    const QImage text = t.TextImage().ToImage(), shadow = t.ShadowImage().ToImage();
    QImage row(text.width() + shadow.width(), std::max(text.height(), shadow.height()),
               QImage::Format_ARGB32_Premultiplied);
    row.fill(0u);
    for (int y = 0; y < text.height(); ++y)
      for (int x = 0; x < text.width(); ++x) row.setPixel(x, y, text.pixel(x, y));
    for (int y = 0; y < shadow.height(); ++y)
      for (int x = 0; x < shadow.width(); ++x)
        row.setPixel(text.width() + x, y, shadow.pixel(x, y));
    rows.push_back(row);
    w = std::max(w, rows.back().width());
    h += rows.back().height();
  }
  QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
  out.fill(0u);
  int top = 0;
  for (const QImage& r : rows) {
    for (int y = 0; y < r.height(); ++y)
      std::copy_n(reinterpret_cast<const quint32*>(r.constScanLine(y)), r.width(),
                  reinterpret_cast<quint32*>(out.scanLine(top + y)));
    top += r.height();
  }
  return out;
}
}  // namespace

TEST(TextRenderFixtures, LatinGreekAndCyrillicKeepTheirPixels) {
  ASSERT_TRUE(testsupport::requireFile(kBold, "fonts-liberation2"));
  ASSERT_TRUE(testsupport::requireFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                       "fonts-dejavu-core"));
  const bool write = qEnvironmentVariableIsSet("QUORVEX_WRITE_TEXT_FIXTURES");
  for (const ScriptCase& sc : kScriptCases) {
    const QImage got = RenderScriptCase(sc);
    const QString file = kDataDir + "text_script_" + sc.name + ".png";
    if (write) {
      ASSERT_TRUE(got.convertToFormat(QImage::Format_ARGB32).save(file)) << sc.name;
      continue;
    }
    const QImage want(file);
    ASSERT_FALSE(want.isNull()) << file.toStdString();
    ExpectSame(got, want, sc.name);
  }
}

TEST(TextRenderFixtures, CircleTextShowsEveryGlyphWhole) {
  // The circle fixture is only worth its pixels when the whole text fits on one turn: each of
  // the nine letters its own blob of ink, none cut by the text image's edge.
  ASSERT_TRUE(testsupport::requireFile(kBold, "fonts-liberation2"));
  const Case& circle = *std::find_if(std::begin(kCases), std::end(kCases), [](const Case& c) {
    return std::string_view(c.name) == "circle";
  });
  Fixture f;
  RenderCase(circle, f.t);
  const QImage text = f.t.TextImage().ToImage();
  const auto blobs = inkmeasure::BlobsOf(text);
  EXPECT_EQ(blobs.size(), 9u);
  for (const auto& b : blobs)
    EXPECT_TRUE(text.rect().adjusted(1, 1, -1, -1).contains(b.box))
        << b.box.x() << "," << b.box.y() << " " << b.box.width() << "x" << b.box.height();
}

TEST(TextRenderFixtures, OwnRasteriserDrawsWhatQPainterDraws) {
  // Styles, sizes, angles and texts mixed at random; every pass of both renders, pixel for pixel.
  ASSERT_TRUE(testsupport::requireFile(kBold, "fonts-liberation2"));
  const char* texts[] = {"Quorvex Ag", "gjpqy @&% 90", "W", "Sale -50% \u00c5\u00df", "iil.,"};
  std::uint32_t seed = 28;
  const auto next = [&seed](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  for (int i = 0; i < 40; ++i) {
    TFont font;
    font.SetName(kBold);
    font.SetSize(8 + int(next(40)));
    font.SetStyle({next(3) == 0, next(3) == 0, next(5) == 0, false});
    TTryeType own, qt;
    own.Font = qt.Font = &font;
    own.SetText(QString::fromUtf8(texts[next(5)]));
    own.AntiAliasing = next(6) != 0;
    own.Fill = std::uint8_t(
        std::array{TTryeType::fmSolid, TTryeType::fmVertical, TTryeType::fmHorizontal}[next(3)]);
    own.GradientTopLeft = next(2) ? 0x000000 : 0x102030;  // black ends draw nothing
    own.GradientBottomRight = 0xF0E0D0;
    own.BorderHeight = int(next(5));
    own.BorderColor = next(4) ? 0x190019 : 0x000000;
    own.Edge3D = next(2) != 0;
    own.ViewDirection = int(next(360));
    own.Shadow = std::uint8_t(next(4));
    own.ShadowSite = std::uint8_t(next(3));
    own.Altitude = next(8);
    own.Rotation = next(3) ? 0 : int(next(3600)) - 1800;
    own.CharacterMargin = int(next(4));
    own.Circle = next(8) == 0;
    own.CircleRadius = 30 + int(next(60));
    qt.SetText(own.Text());
    qt.AntiAliasing = own.AntiAliasing;
    qt.Fill = own.Fill;
    qt.GradientTopLeft = own.GradientTopLeft;
    qt.GradientBottomRight = own.GradientBottomRight;
    qt.BorderHeight = own.BorderHeight;
    qt.BorderColor = own.BorderColor;
    qt.Edge3D = own.Edge3D;
    qt.ViewDirection = own.ViewDirection;
    qt.Shadow = own.Shadow;
    qt.ShadowSite = own.ShadowSite;
    qt.Altitude = own.Altitude;
    qt.Rotation = own.Rotation;
    qt.CharacterMargin = own.CharacterMargin;
    qt.Circle = own.Circle;
    qt.CircleRadius = own.CircleRadius;
    qt.OwnRasteriser = false;
    for (TTryeType* t : {&own, &qt}) {
      t->Measure(false);
      t->Render();
    }
    const std::string what = "case " + std::to_string(i) + " " + own.Text().toStdString();
    ExpectSame(own.TextImage().ToImage(), qt.TextImage().ToImage(), (what + " text").c_str());
    ExpectSame(own.ShadowImage().ToImage(), qt.ShadowImage().ToImage(), (what + " shadow").c_str());
    // A second render of the same text comes from the kept samples.
    own.Render();
    ExpectSame(own.TextImage().ToImage(), qt.TextImage().ToImage(), (what + " again").c_str());
  }
}

namespace {
const QString kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Bytes a render would hold for one byte a supersample of its text image.
std::int64_t SamplesOf(const TTryeType& t) {
  return t.TextImage().PixelCount() * std::int64_t(t.Factor) * t.Factor;
}
}  // namespace

TEST(TextRenderFixtures, LongTextsDrawWhatQPainterDrawsWithoutSupersampledImages) {
  // Texts wider (or, turned, taller) than 32767 samples: gradients through the outline, a glow
  // and a border, each pass pixel for pixel as QPainter draws it, and none of them held as a
  // supersampled image meanwhile.
  ASSERT_TRUE(testsupport::requireFile(kDejaVuBold, "fonts-dejavu-core"));
  QString text;
  while (text.size() < 230) text += "The quick brown fox jumps over the lazy dog. ";
  text.truncate(230);
  struct Case {
    const char* name;
    std::uint8_t fill, shadow;
    int border, rotation;
  };
  const Case cases[] = {
      {"vertical gradient, glow", TTryeType::fmVertical, TTryeType::shGlow, 0, 0},
      {"horizontal gradient, border, sharp shadow", TTryeType::fmHorizontal, TTryeType::shSharp, 2,
       0},
      {"turned upright, vertical gradient", TTryeType::fmVertical, TTryeType::shNone, 0, 900},
  };
  for (const Case& c : cases) {
    TFont font;
    font.SetName(kDejaVuBold);
    font.SetSize(24);
    font.SetStyle({true, false, false, false});
    TTryeType own, qt;
    for (TTryeType* t : {&own, &qt}) {
      t->Font = &font;
      t->SetText(text);
      t->Fill = c.fill;
      t->GradientTopLeft = 0xFFFFFF;
      t->GradientBottomRight = 0x203040;
      t->Shadow = c.shadow;
      t->Altitude = 3;
      t->Edge3D = c.border == 0;
      t->BorderHeight = c.border;
      t->Rotation = c.rotation;
      t->Measure(false);
    }
    qt.OwnRasteriser = false;
    own.Render();
    qt.Render();
    EXPECT_GT(std::max(own.TextImage().Width(), own.TextImage().Height()) * own.Factor, 0x7fff)
        << c.name;
    ExpectSame(own.TextImage().ToImage(), qt.TextImage().ToImage(), c.name);
    ExpectSame(own.ShadowImage().ToImage(), qt.ShadowImage().ToImage(), c.name);
    EXPECT_LT(own.PeakWorkBytes(), SamplesOf(own)) << c.name;
  }
}

TEST(TextRenderFixtures, ATextTypedLetterByLetterDrawsWhatAFreshRendererDraws) {
  // One renderer through the keystrokes of an edit (letters added, one changed, the first one
  // taken away), each render against a renderer that never drew before, and neither holding
  // the text's supersamples as an image.
  ASSERT_TRUE(testsupport::requireFile(kBold, "fonts-liberation2"));
  TFont font;
  font.SetName(kBold);
  font.SetSize(30);
  font.SetStyle({true, false, false, false});
  const QStringList edits{
      "Q",           "Qu",          "Quo",        "Quorvex b",    "Quorvex ba",
      "Quorvex ban", "Quorvex bun", "uorvex bun", "uorvex bun 0", "uorvex bun 1"};
  for (const std::uint8_t fill : {TTryeType::fmSolid, TTryeType::fmVertical}) {
    TTryeType typed;
    typed.Font = &font;
    for (const QString& text : edits) {
      TTryeType fresh;
      for (TTryeType* t : {&typed, &fresh}) {
        t->Font = &font;
        t->SetText(text);
        t->Fill = fill;
        t->Shadow = TTryeType::shDiffuse;
        t->Altitude = 3;
        t->Edge3D = false;
        t->BorderHeight = fill == TTryeType::fmSolid ? 0 : 2;
        t->Measure(false);
        t->Render();
      }
      const std::string what = text.toStdString() + (fill ? " gradient" : " solid");
      ExpectSame(typed.TextImage().ToImage(), fresh.TextImage().ToImage(), what.c_str());
      ExpectSame(typed.ShadowImage().ToImage(), fresh.ShadowImage().ToImage(), what.c_str());
      EXPECT_LT(typed.PeakWorkBytes(), SamplesOf(typed)) << what;
    }
  }
}
