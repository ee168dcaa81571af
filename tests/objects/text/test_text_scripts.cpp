// Texts in every script a banner maker types: the renderer's ink against Qt's own drawing of the
// same string in the same font (shape and width), the shaped clusters (order, joining, fallback
// fonts, ligatures) and the letters no installed font has.
#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>
#include <functional>
#include <string>

#include "objects/text/true_type.h"
#include "support/ink_measure.h"
#include "support/test_support.h"

namespace {
const QString kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const QString kLiberation = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const QString kDroid = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

::testing::AssertionResult RequireScriptFonts() {
  for (const auto& [file, package] :
       {std::pair{kLiberation, "fonts-liberation2"}, std::pair{kDejaVu, "fonts-dejavu-core"},
        std::pair{kDroid, "fonts-droid-fallback"}})
    if (auto r = testsupport::requireFile(file, package); !r) return r;
  return ::testing::AssertionSuccess();
}

// The text image of a plain text (no shadow, border or gradient) at 48 points.
QImage Ours(const QString& family, const QString& text, TFontStyles style = {}, int margin = 0) {
  TFont font;
  font.SetName(family);
  font.SetSize(48);
  font.SetStyle(style);
  TTryeType t;
  t.Font = &font;
  t.SetText(text);
  t.Shadow = TTryeType::shNone;
  t.CharacterMargin = margin;
  t.Measure(false);
  t.Render();
  return t.TextImage().ToImage();
}

QImage Qts(const QString& family, const QString& text) {
  return inkmeasure::QtTextDrawing(family, 64, text);  // 48 points at 96 pixels an inch
}

void Save(const QImage& image, const std::string& name) {
  image.save(QDir(testsupport::outputDir()).filePath(QString::fromStdString(name) + ".png"));
}
}  // namespace

TEST(TextScripts, EveryScriptDrawsTheInkQtDraws) {
  // Each text against Qt's drawing: the inks alike in shape at least as well as Latin texts'
  // are (with no character extra, so that both place the letters by the same advances), and as
  // wide within 15 % with the renderer's own extra of a pixel after each letter.
  ASSERT_TRUE(RequireScriptFonts());
  struct Case {
    const char* name;
    const char* family;
    const char* text;
  };
  const Case latin[] = {
      {"latin", "Arial", "Quorvex banner"},    {"latin digits", "DejaVu Sans", "Sale now -50%"},
      {"latin words", "Arial", "Hello World"}, {"latin capitals", "DejaVu Sans", "Tokyo Office Ag"},
      {"latin short", "Arial", "New Text"},
  };
  const Case cases[] = {
      {"hebrew", "Arial", "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd"},
      {"arabic", "Arial",
       "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"},
      {"arabic dejavu", "DejaVu Sans",
       "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"},
      {"cjk", "Arial", "\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8"},
      {"latin and hebrew", "Arial", "Sale \u05e9\u05dc\u05d5\u05dd 50%"},
      {"hebrew and latin", "Arial", "\u05e9\u05dc\u05d5\u05dd Sale"},
      {"latin and arabic", "Arial", "Hello \u0645\u0631\u062d\u0628\u0627 2024"},
      {"latin and cjk", "Arial", "Tokyo \u65e5\u672c\u8a9e"},
      {"greek", "Arial",
       "\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 \u03ba\u03cc\u03c3\u03bc\u03b5"},
      {"cyrillic", "Arial", "\u041f\u0440\u0438\u0432\u0435\u0442 \u043c\u0438\u0440"},
  };
  double floor = 1;
  for (const Case& c : latin) {
    const QString text = QString::fromUtf8(c.text);
    floor =
        std::min(floor, inkmeasure::InkOverlap(Ours(c.family, text, {}, -1), Qts(c.family, text)));
  }
  EXPECT_GT(floor, 0.8) << "Latin texts themselves";
  for (const Case& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    const QImage ours = Ours(c.family, text, {}, -1), qts = Qts(c.family, text);
    std::string file = c.name;
    std::replace(file.begin(), file.end(), ' ', '_');
    Save(ours, "script_" + file + "_ours");
    Save(qts, "script_" + file + "_qt");
    EXPECT_GE(inkmeasure::InkOverlap(ours, qts), floor) << c.name;
    const double width = inkmeasure::InkBox(Ours(c.family, text)).width();
    EXPECT_NEAR(width / inkmeasure::InkBox(qts).width(), 1.0, 0.15) << c.name;
  }
}

namespace {
TTextFont FontOf(const QString& face, int em, bool bold = false, bool italic = false) {
  TLogFont lf;
  lf.faceName = face;
  lf.height = -em;
  lf.weight = bold ? 700 : 400;
  lf.italic = italic;
  return TTextFont(lf);
}

// The characters of each cluster, left to right, as the text's indexes.
std::vector<int> Order(const TShapedText& s) {
  std::vector<int> out;
  for (const auto& c : s.clusters) out.push_back(c.from);
  return out;
}

// A text with one effect, as the canvas shows it: shadow or glow and text image blended onto a
// transparent picture of the render's bounds.
QImage WithEffect(const QString& family, const QString& text,
                  const std::function<void(TTryeType&)>& effect) {
  TFont font;
  font.SetName(family);
  font.SetSize(48);
  TTryeType t;
  t.Font = &font;
  t.SetText(text);
  t.Shadow = TTryeType::shNone;
  t.Edge3D = false;
  effect(t);
  // No character extra, so that the letters stand where Qt's drawing places them.
  t.CharacterMargin = -t.CharacterExtra();
  t.Measure(false);
  t.Render();
  QImage out(t.Bounds.Right, t.Bounds.Bottom, QImage::Format_ARGB32_Premultiplied);
  out.fill(0u);
  t.Draw(out);
  return out;
}
}  // namespace

TEST(TextScripts, EveryEffectKeepsTheOrderJoiningAndFallback) {
  // Each effect drawn on the outlines of Hebrew, Arabic and CJK texts and Latin mixed with them:
  // the ink is like Qt's drawing of the text and clearly less like Qt's drawing of the same
  // letters in reverse order (what a renderer ordering them left to right draws), letters
  // unjoined or boxes in their place.
  ASSERT_TRUE(RequireScriptFonts());
  const struct {
    const char* name;
    std::function<void(TTryeType&)> set;
  } effects[] = {
      {"plain", [](TTryeType&) {}},
      {"border", [](TTryeType& t) { t.BorderHeight = 3; }},
      {"3D edge",
       [](TTryeType& t) {
         t.Edge3D = true;
         t.BorderHeight = 3;
       }},
      {"glow", [](TTryeType& t) { t.Shadow = TTryeType::shGlow; }},
      {"diffuse shadow", [](TTryeType& t) { t.Shadow = TTryeType::shDiffuse; }},
      {"gradient", [](TTryeType& t) { t.Fill = TTryeType::fmVertical; }},
  };
  const std::pair<const char*, const char*> texts[] = {
      {"Arial", "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd"},
      {"Arial", "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"},
      {"DejaVu Sans", "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"},
      {"Arial", "\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8"},
      {"Arial", "Sale \u05e9\u05dc\u05d5\u05dd 50%"},
  };
  for (const auto& effect : effects) {
    SCOPED_TRACE(effect.name);
    for (std::size_t i = 0; i < std::size(texts); ++i) {
      const QString family = texts[i].first, text = QString::fromUtf8(texts[i].second);
      QString reversed = text;
      std::reverse(reversed.begin(), reversed.end());
      const QImage ours = WithEffect(family, text, effect.set);
      Save(ours, "script_effect_" + QString(effect.name).replace(' ', '_').toStdString() + "_" +
                     std::to_string(i));
      const double like = inkmeasure::InkOverlap(ours, Qts(family, text));
      const double unlike = inkmeasure::InkOverlap(ours, Qts(family, reversed));
      // Measured: 0.52 and more alike, 0.26 and less in reverse.
      EXPECT_GE(like, 0.45) << text.toStdString();
      EXPECT_GE(like - unlike, 0.2) << text.toStdString();
    }
  }
  // On a circle the clusters go round in the order they stand on a line.
  const TTextFont arial = FontOf("Arial", 20);
  for (const auto& [family, utf8] : texts) {
    TTryeType t;
    t.CharacterMargin = 0;
    t.SetText(QString::fromUtf8(utf8));
    const auto placed = t.CircleLayout(0, 0, 200, 0.0, 20, arial);
    ASSERT_FALSE(placed.empty()) << utf8;
    for (std::size_t i = 0; i < placed.size(); ++i) EXPECT_EQ(placed[i].cluster, i) << utf8;
  }
}

TEST(TextShaping, SimpleTextsGetFromTheFontTablesWhatTheLayoutGives) {
  // Left-to-right texts of letters the font has are laid out from its own tables: the same
  // clusters, glyphs and advances as Qt's layout gives them, in fonts with and without
  // ligatures and kerning pairs, by family and by file.
  ASSERT_TRUE(RequireScriptFonts());
  const char* texts[] = {"Quorvex banner AV To", "office fifty flow 1/2 -50% (x)",
                         "\u00c5\u00e9\u00df\u00f1 \u00e6\u0153 \u20ac",
                         "\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1 \u03a9\u03c8",
                         "\u041f\u0440\u0438\u0432\u0435\u0442 \u0401\u0436 \u0456\u0457"};
  for (const QString& face :
       {QString("Arial"), QString("DejaVu Sans"), kDejaVu, QString("Liberation Serif")})
    for (const bool bold : {false, true})
      for (const bool italic : {false, true}) {
        const TTextFont font = FontOf(face, 256, bold, italic);
        for (const char* t : texts) {
          const QString text = QString::fromUtf8(t);
          const std::string what =
              face.toStdString() + (bold ? " bold" : "") + (italic ? " italic" : "") + ": " + t;
          const TShapedText& own = *font.Shape(text);
          const TShapedText laid = font.ShapeByLayout(text);
          ASSERT_EQ(own.clusters.size(), std::size_t(text.size())) << what;
          ASSERT_EQ(laid.clusters.size(), own.clusters.size()) << what;
          for (std::size_t i = 0; i < own.clusters.size(); ++i) {
            const auto &a = own.clusters[i], &b = laid.clusters[i];
            EXPECT_EQ(a.from, b.from) << what << " " << i;
            EXPECT_EQ(a.advance, b.advance) << what << " " << i;
            EXPECT_EQ(a.spaced, b.spaced) << what << " " << i;
            ASSERT_EQ(b.glyphs, 1u) << what << " " << i;
            const auto &g = own.glyphs[a.glyph], &h = laid.glyphs[b.glyph];
            EXPECT_EQ(g.index, h.index) << what << " " << i;
            EXPECT_EQ(h.face, 0u) << what << " " << i;
            EXPECT_EQ(h.x, 0) << what << " " << i;
            EXPECT_EQ(h.y, 0) << what << " " << i;
          }
          EXPECT_TRUE(laid.missing.isEmpty()) << what;
        }
      }
}

TEST(TextShaping, ClustersRunLeftToRightAsTheTextReads) {
  ASSERT_TRUE(RequireScriptFonts());
  const TTextFont arial = FontOf("Arial", 64);
  const struct {
    const char* text;
    std::vector<int> order;
  } cases[] = {
      {"\u05e9\u05dc\u05d5\u05dd", {3, 2, 1, 0}},
      // The paragraph reads from its first strong letter; numbers keep their own order.
      {"Sale \u05e9\u05dc\u05d5\u05dd 50%", {0, 1, 2, 3, 4, 10, 11, 12, 9, 8, 7, 6, 5}},
      {"\u05e9\u05dc\u05d5\u05dd Sale", {5, 6, 7, 8, 4, 3, 2, 1, 0}},
      // A letter with its marks is one cluster; so is a ligature of two letters.
      {"\u05e9\u05b8\u05c1\u05dc", {3, 0}},
      {"\u0644\u0627 x", {3, 2, 0}},
      {"e\u0301a", {0, 2}},
  };
  for (const auto& c : cases) {
    const TShapedText& s = *arial.Shape(QString::fromUtf8(c.text));
    EXPECT_EQ(Order(s), c.order) << c.text;
    // Every advance is there: the clusters' sum is the text's extent.
    int sum = 0;
    for (const auto& cl : s.clusters) sum += cl.advance;
    EXPECT_EQ(arial.TextExtent(QString::fromUtf8(c.text), 0).width(), sum) << c.text;
  }
}

TEST(TextShaping, JoinedLettersKeepTogetherAndOtherFontsFillIn) {
  ASSERT_TRUE(RequireScriptFonts());
  const TTextFont arial = FontOf("Arial", 64);
  const auto spacedCount = [&arial](const char* text) {
    const QString t = QString::fromUtf8(text);
    return (arial.TextExtent(t, 10).width() - arial.TextExtent(t, 0).width()) / 10;
  };
  // Meem joins reh; reh joins nothing after it; hah, beh and alef join: the extra follows
  // only reh's pair and the last letter. Latin and Hebrew letters each get it.
  EXPECT_EQ(spacedCount("\u0645\u0631\u062d\u0628\u0627"), 2);
  EXPECT_EQ(spacedCount("abcde"), 5);
  EXPECT_EQ(spacedCount("\u05e9\u05dc\u05d5\u05dd"), 4);
  // A soft hyphen draws nothing and takes no room.
  EXPECT_EQ(spacedCount("ab\u00adc"), 3);

  // Arial has Hebrew; Arabic and CJK come from other fonts, the Latin letters from Arial.
  for (const char* text :
       {"Tokyo \u65e5\u672c", "Hi \u05e9\u05dc \u0645\u0631\u062d\u0628\u0627"}) {
    const QString t = QString::fromUtf8(text);
    const TShapedText& s = *arial.Shape(t);
    ASSERT_FALSE(s.clusters.empty());
    for (const auto& c : s.clusters) {
      const QChar::Script script = QChar::script(t[c.from].unicode());
      const bool own = script == QChar::Script_Latin || script == QChar::Script_Common ||
                       script == QChar::Script_Hebrew;
      EXPECT_EQ(s.glyphs[c.glyph].face == 0, own) << text << " " << c.from;
      EXPECT_NE(s.glyphs[c.glyph].index, 0u) << text << " " << c.from;
    }
  }
}

namespace {
// Texts whose letters Arial lacks, from fallback fonts that reach lower (and, with marks,
// higher) than Arial's cell, and Latin letters among them.
const std::pair<const char*, const char*> kFallbackTexts[] = {
    {"arabic", "\u0645\u0631\u062d\u0628\u0627"},
    {"arabic descenders", "\u0645\u0631\u062d\u0628\u0627 \u064a\u0627 \u062c\u0645\u064a\u0639"},
    {"arabic marks",
     "\u0627\u0644\u0633\u0651\u064e\u0644\u064e\u0627\u0645\u064f "
     "\u0639\u064e\u0644\u064e\u064a\u0652\u0643\u064f\u0645\u0652"},
    {"latin and arabic", "Sale \u062c\u0645\u064a\u0639 50%"},
    {"cjk", "\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8"},
};

// The text in Arial at 36 points, set up by `set`, rendered by the own rasteriser or QPainter.
TTryeType& Rendered(TTryeType& t, TFont& font, const QString& text, bool own,
                    const std::function<void(TTryeType&)>& set) {
  font.SetName("Arial");
  font.SetSize(36);
  t.Font = &font;
  t.SetText(text);
  t.Shadow = TTryeType::shNone;
  t.Edge3D = false;
  t.OwnRasteriser = own;
  set(t);
  t.Measure(false);
  t.Render();
  return t;
}

// Pixels with any ink.
QImage MaskOf(const QImage& image) {
  QImage out(image.size(), QImage::Format_Grayscale8);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      out.scanLine(y)[x] = qAlpha(image.pixel(x, y)) ? 255 : 0;
  return out;
}

// How many pixels differ, by their 32-bit words.
int Differing(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}
}  // namespace

TEST(TextScripts, FillsCoverTheInkOfFallbackLetters) {
  // A gradient, three-colour or stretched texture fill is made for the chosen font's text box:
  // letters from another font reaching beyond it still get the fill on every pixel the solid
  // face draws, row by row, in QPainter's passes and the own rasteriser's alike.
  ASSERT_TRUE(RequireScriptFonts());
  QImage texture(9, 7, QImage::Format_ARGB32);
  for (int y = 0; y < texture.height(); ++y)
    for (int x = 0; x < texture.width(); ++x)
      texture.setPixel(x, y, qRgb(40 + x * 20, 60 + y * 25, 90));
  const auto colours = [&texture](std::uint8_t fill, int border) {
    return [=](TTryeType& t) {
      t.Fill = fill;
      t.FrontColor = 0x3060C0;
      // No corner black: a black pixel would read as empty.
      t.GradientTopLeft = 0x2040F0;
      t.GradientBottomLeft = 0x40F020;
      t.GradientBottomRight = 0xF0C020;
      t.GradientTopRight = 0x20C0F0;
      t.SetTexture(texture);
      t.BorderHeight = border;
    };
  };
  const std::pair<const char*, std::uint8_t> fills[] = {{"vertical", TTryeType::fmVertical},
                                                        {"horizontal", TTryeType::fmHorizontal},
                                                        {"three-colour", TTryeType::fmTriangles},
                                                        {"texture", TTryeType::fmTexture}};
  for (const auto& [name, utf8] : kFallbackTexts) {
    const QString text = QString::fromUtf8(utf8);
    for (const bool own : {true, false}) {
      TFont font;
      TTryeType solid;
      const QImage want = MaskOf(
          Rendered(solid, font, text, own, colours(TTryeType::fmSolid, 0)).TextImage().ToImage());
      for (const auto& [fillName, fill] : fills) {
        SCOPED_TRACE(std::string(name) + ", " + fillName + (own ? ", own" : ", QPainter"));
        TTryeType t;
        const QImage got = Rendered(t, font, text, own, colours(fill, 0)).TextImage().ToImage();
        if (own)
          Save(got,
               QString("fallback_fill_%1_%2").arg(name, fillName).replace(' ', '_').toStdString());
        ASSERT_EQ(got.size(), want.size());
        const QImage mask = MaskOf(got);
        for (int y = 0; y < want.height(); ++y)
          ASSERT_EQ(Differing(mask.copy(0, y, mask.width(), 1), want.copy(0, y, want.width(), 1)),
                    0)
              << "row " << y << " of " << want.height();
      }
    }
    // Over a border too, the own rasteriser draws what QPainter draws.
    for (const auto& [fillName, fill] : fills) {
      SCOPED_TRACE(std::string(name) + ", " + fillName + " over a border");
      TFont font;
      TTryeType own, qt;
      EXPECT_EQ(Differing(Rendered(own, font, text, true, colours(fill, 2)).TextImage().ToImage(),
                          Rendered(qt, font, text, false, colours(fill, 2)).TextImage().ToImage()),
                0);
    }
  }
}

TEST(TextScripts, EveryPassHoldsTheInkOfFallbackLetters) {
  // The images of every pass are laid out large enough for letters from another font that
  // stand lower or higher than the chosen font's cell: rendered again into images with room to
  // spare on every side, the same pixels and no more ink.
  ASSERT_TRUE(RequireScriptFonts());
  const struct {
    const char* name;
    std::function<void(TTryeType&)> set;
    bool blurred;  // a blurred shadow differs at its image's edges with more room
  } effects[] = {
      {"plain", [](TTryeType&) {}, false},
      {"gradient", [](TTryeType& t) { t.Fill = TTryeType::fmVertical; }, false},
      {"border", [](TTryeType& t) { t.BorderHeight = 6; }, false},
      {"3D edge down",
       [](TTryeType& t) {
         t.Edge3D = true;
         t.BorderHeight = 6;
         t.ViewDirection = 180;
       },
       false},
      {"sharp shadow",
       [](TTryeType& t) {
         t.Shadow = TTryeType::shSharp;
         t.BorderHeight = 4;
         t.Altitude = 2;
         t.ViewDirection = 180;
       },
       false},
      {"diffuse shadow",
       [](TTryeType& t) {
         t.Shadow = TTryeType::shDiffuse;
         t.BorderHeight = 4;
         t.Altitude = 6;
       },
       true},
      {"glow",
       [](TTryeType& t) {
         t.Shadow = TTryeType::shGlow;
         t.Altitude = 6;
       },
       true},
      {"turned",
       [](TTryeType& t) {
         t.Rotation = 300;
         t.BorderHeight = 4;
         t.Fill = TTryeType::fmHorizontal;
       },
       false},
      {"circle",
       [](TTryeType& t) {
         t.Circle = true;
         t.CircleRadius = 90;
         t.BorderHeight = 4;
       },
       false},
  };
  constexpr int kRoom = 8;
  for (const auto& [name, utf8] : kFallbackTexts)
    for (const auto& e : effects)
      for (const bool own : {true, false}) {
        SCOPED_TRACE(std::string(name) + ", " + e.name + (own ? ", own" : ", QPainter"));
        TFont font;
        TTryeType t;
        Rendered(t, font, QString::fromUtf8(utf8), own, e.set);
        const QImage text = t.TextImage().ToImage(), shadow = t.ShadowImage().ToImage();
        t.TextImageRect = t.TextImageRect.Inflate(kRoom, kRoom);
        t.ShadowImageRect = t.ShadowImageRect.Inflate(kRoom, kRoom);
        t.Render();
        const auto expectHeld = [&](const QImage& drawn, const QImage& roomy, const char* what) {
          QImage inner(roomy.size(), QImage::Format_ARGB32_Premultiplied);
          inner.fill(0u);
          for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
              inner.setPixel(x + kRoom, y + kRoom, drawn.pixel(x, y));
          EXPECT_EQ(Differing(roomy.convertToFormat(QImage::Format_ARGB32_Premultiplied), inner), 0)
              << what << " " << drawn.width() << "x" << drawn.height();
        };
        expectHeld(text, t.TextImage().ToImage(), "text image");
        if (t.Shadow != TTryeType::shNone && !e.blurred)
          expectHeld(shadow, t.ShadowImage().ToImage(), "shadow image");
      }
}
