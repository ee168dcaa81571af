// The text object: change notices, the hand-over to the renderer, AutoSize and painting.
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <functional>
#include <vector>

#include "codecs/picture.h"
#include "objects/text/smooth_label.h"
#include "support/test_support.h"

namespace {
// Counts the change notices and passes them on to the base, so the renderer still receives the
// settings while a test counts.
class CountingLabel : public TSmoothLabel3D {
 public:
  int renders = 0;
  void SettingsChanged(TSender sender) override {
    ++renders;
    TSmoothLabel3D::SettingsChanged(sender);
  }
};

// Counts pixels with any coverage at all, so the image needs an alpha channel and must start out
// fully transparent.
int Ink(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 0;
  return n;
}

// The starting state of most tests here. The font is named by its file path, and the caption and
// size are the values the first test writes again.
void ShowText(TSmoothLabel3D& l) {
  l.SetTransparent(true);
  l.Font().SetName("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
  l.Font().SetSize(20);
  l.SetCaptionW("Text");
}
}  // namespace

TEST(SmoothLabel, OnlyChangedValuesRerenderExceptTheTexture) {
  CountingLabel l;
  ShowText(l);
  const QString bmp = QDir(testsupport::scratchDir()).filePath("tex.bmp");
  QImage tex(4, 4, QImage::Format_RGB32);
  tex.fill(qRgb(9, 200, 9));
  ASSERT_TRUE(tex.save(bmp));

  // Each write repeats a value already in force: caption and font size come from ShowText, the
  // others are what a new label holds. A changed default would therefore fail here too.
  const std::vector<std::function<void()>> writes = {
      [&] { l.SetCaptionW("Text"); },
      [&] { l.Font3D().SetAltitude(0); },
      [&] { l.Font3D().SetViewDirection(150); },
      [&] { l.Font3D().Border().SetHeight(0); },
      [&] { l.Font3D().Gradient().SetActive(false); },
      [&] { l.Font3D().Shadow().SetAlpha(100); },
      [&] { l.Font3D().Circle().SetRadius(100); },
      [&] { l.SetAlignment(TAlignment::taLeftJustify); },
      [&] { l.Font().SetSize(20); },
  };
  for (std::size_t i = 0; i < writes.size(); ++i) {
    l.renders = 0;
    writes[i]();
    EXPECT_EQ(l.renders, 0) << "write " << i;
  }
  l.renders = 0;
  // The same image twice must give two notices, because a texture is not compared with the one
  // before.
  l.Font3D().SetBitmap(tex);
  l.Font3D().SetBitmap(tex);
  EXPECT_EQ(l.renders, 2);
  l.renders = 0;
  // Reloading the file during the hand-over goes round the notifying writer.
  l.Font3D().SetBitmapFileName(bmp);
  l.Font3D().SetBitmapFileName(bmp);
  EXPECT_EQ(l.renders, 2);
  EXPECT_EQ(l.Renderer().Fill, TTryeType::fmTexture);
  l.renders = 0;
  l.Font3D().SetFrontColor(TColor(0x123456));  // copied into the font without a second render
  EXPECT_EQ(l.renders, 1);
  EXPECT_EQ(l.Font().Color(), TColor(0x123456));
}

TEST(SmoothLabel, HandOverRules) {
  TSmoothLabel3D l;
  ShowText(l);
  // Pure black is not kept as a border colour; it is stored as the nearly black 0x010101.
  l.Font3D().Border().SetColor(TColor(0));
  EXPECT_EQ(l.Font3D().Border().Color(), TColor(0x010101));

  // The wide caption wins whenever it has text. It is emptied first so that the 8-bit one gets
  // through, and then takes over again while the 8-bit one is still set.
  l.SetCaptionW("");
  l.SetCaption("Eight bit");
  EXPECT_EQ(l.Renderer().Text(), "Eight bit");
  l.SetCaptionW("Wide");
  EXPECT_EQ(l.Renderer().Text(), "Wide");

  EXPECT_EQ(l.Renderer().Fill, TTryeType::fmSolid);
  l.Font3D().SetBitmapFileName("");  // empty: no load
  l.Font3D().Gradient().SetKind(TSmoothFontGradientKind::sfgkHorizontal);
  l.Font3D().Gradient().SetActive(true);
  EXPECT_EQ(l.Renderer().Fill, TTryeType::fmHorizontal);
  // Rotation is in tenths of a degree: 12.25 gives 122.5, and a half rounds to the even 122, not
  // up to 123.
  l.Font3D().SetAngle(12.25);
  EXPECT_EQ(l.Renderer().Rotation, 122);  // 122.5 to even

  // A file that cannot be loaded makes the setter itself throw.
  EXPECT_THROW(l.Font3D().SetBitmapFileName("/nonexistent/texture.bmp"), EInvalidGraphic);
}

TEST(SmoothLabel, AutoSizeFollowsTextBorderShadowAndRotation) {
  TSmoothLabel3D l;
  ShowText(l);
  QSize last = l.size();
  EXPECT_GT(last.width(), 0);
  const std::vector<std::function<void()>> changes = {
      [&] { l.SetCaptionW("Longer text"); },
      [&] { l.Font3D().Border().SetHeight(6); },
      [&] { l.Font3D().Shadow().SetStyle(TSmoothFontShadowStyle::sfssDiffuse); },
      [&] { l.Font3D().SetAngle(90); },
      [&] { l.Font3D().Circle().SetActive(true); },
      [&] { l.Font().SetSize(30); },
  };
  // The changes add up, and each size is compared with the one just before it, so every step has
  // to alter the size by itself.
  for (std::size_t i = 0; i < changes.size(); ++i) {
    changes[i]();
    EXPECT_NE(l.size(), last) << "change " << i;
    last = l.size();
  }
}

TEST(SmoothLabel, CanvasPaintMatchesTheWidgetAndFamilyNamesWork) {
  TSmoothLabel3D l;
  l.SetTransparent(true);
  l.Font().SetName("DejaVu Sans");
  l.Font().SetSize(18);
  l.Font3D().SetAntialiasing(true);
  l.Font3D().SetFrontColor(TColor(0x0000FF));
  l.SetCaptionW("Canvas");
  EXPECT_FALSE(l.ParentFont());
  QImage canvas(l.size(), QImage::Format_ARGB32_Premultiplied);
  canvas.fill(0u);
  {
    // The inner block ends the painter before the canvas is read.
    QPainter p(&canvas);
    l.PaintCanvasObject(p, QImage());
  }
  // Guards the comparison below, which two empty images would also pass.
  EXPECT_GT(Ink(canvas), 50);
  QImage shown(l.size(), QImage::Format_ARGB32_Premultiplied);
  shown.fill(0u);
  // DrawChildren alone leaves out the window background, which would otherwise be painted into the
  // transparent image and spoil the exact match.
  l.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(shown, canvas);
}

TEST(SmoothLabel, RepaintAfterAChangeShowsWhatAFreshTextShows) {
  // A label painted, changed and painted again against one made with the final settings and
  // painted once; the canvas may show only part of it.
  struct Case {
    const char* what;
    std::function<void(TSmoothLabel3D&)> change;
    QPoint at;  // where the canvas puts the label
  };
  const std::vector<Case> cases = {
      {"nothing", [](TSmoothLabel3D&) {}, {0, 0}},
      {"alpha", [](TSmoothLabel3D& l) { l.Font3D().SetAlpha(120); }, {0, 0}},
      {"shadow alpha", [](TSmoothLabel3D& l) { l.Font3D().Shadow().SetAlpha(90); }, {0, 0}},
      {"text", [](TSmoothLabel3D& l) { l.SetCaptionW("Other"); }, {0, 0}},
      {"colour", [](TSmoothLabel3D& l) { l.Font3D().SetFrontColor(TColor(0x00FF00)); }, {0, 0}},
      {"half off the canvas", [](TSmoothLabel3D&) {}, {-25, 6}},
  };
  // The diffuse shadow gives the shadow alpha case something to change.
  const auto setUp = [](TSmoothLabel3D& l) {
    ShowText(l);
    l.Font3D().Shadow().SetStyle(TSmoothFontShadowStyle::sfssDiffuse);
    l.Font3D().SetAltitude(3);
  };
  const auto paint = [](TSmoothLabel3D& l, QPoint at) {
    QImage canvas(80, 40, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(0xFF808080u);
    // The painter is ended by hand further down, since the canvas must not be returned while it is
    // still being painted on.
    QPainter p(&canvas);
    p.translate(at);
    l.PaintCanvasObject(p, QImage());
    p.end();
    return canvas;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TSmoothLabel3D changed, fresh;
    setUp(changed);
    setUp(fresh);
    // This first paint, at the origin, is the only difference in treatment between the two labels;
    // anything kept from it that no longer fits the new settings or position shows up as a
    // mismatch.
    paint(changed, {0, 0});
    c.change(changed);
    c.change(fresh);
    const QImage shown = paint(changed, c.at);
    // A bare grey canvas of the same size and format: without this check, two labels that both
    // drew nothing would count as equal.
    QImage blank = shown;
    blank.fill(0xFF808080u);
    EXPECT_NE(shown, blank);
    EXPECT_EQ(shown, paint(fresh, c.at));
  }
}
