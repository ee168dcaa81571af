// The shape renderer and the shape object: layout, fills, pen, shadows, compositing.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <set>
#include <tuple>

#include "objects/shapes/smoot_shape3d.h"
#include "support/test_support.h"

namespace {

// TColor keeps red in the lowest byte, the reverse of QRgb, so 0x0000FF is red and not blue.
constexpr TColor kRed{0x0000FF};

// Expected rectangles are in client pixels for both settings of aa; the supersampled layout is not
// scaled up by its factor.
struct LayoutCase {
  TSShadowStyle style;
  bool aa;
  GdiRect shape, outline, shadow, shadowOutline;
};

TEST(ShapeLayout, RectanglesForEveryShadowWithAndWithoutSupersampling) {
  // Client 100 x 60, pen 3, depth 10, direction 45.
  const std::vector<LayoutCase> cases = {
      {ssNone, true, {0, 0, 100, 60}, {2, 2, 98, 58}, {0, 0, 100, 60}, {0, 0, 100, 60}},
      {ssNone, false, {0, 0, 100, 60}, {2, 2, 98, 58}, {0, 0, 100, 60}, {0, 0, 100, 60}},
      {ss3d, true, {0, 0, 92, 52}, {2, 2, 90, 50}, {8, 8, 100, 60}, {8, 8, 100, 60}},
      {ss3d, false, {0, 0, 92, 52}, {2, 2, 90, 50}, {8, 8, 100, 60}, {8, 8, 100, 60}},
      {ssDiffuse, true, {3, 3, 91, 51}, {7, 7, 87, 47}, {6, 5, 100, 59}, {10, 9, 96, 55}},
      {ssDiffuse, false, {3, 3, 95, 55}, {13, 13, 85, 45}, {2, -2, 100, 56}, {12, 8, 90, 46}},
      {ssGlow, true, {0, 0, 100, 60}, {20, 20, 80, 40}, {0, -1, 100, 59}, {3, 2, 97, 56}},
      {ssGlow, false, {0, 0, 100, 60}, {20, 20, 80, 40}, {0, -4, 100, 56}, {9, 5, 91, 47}},
  };
  // The layout is computed from the settings alone, without rendering. With ss3d, for example,
  // shape and shadow are both 92 x 52 and the shadow sits 8 pixels right and down, so together
  // they fill the 100 x 60 client.
  for (const LayoutCase& c : cases) {
    ShapeRenderSettings s;
    s.client = {0, 0, 100, 60};
    s.penWidth = 3;
    s.depth = 10;
    s.direction = 45;
    s.shadowStyle = c.style;
    const int F = c.aa ? 4 : 1;
    const ShapeLayout l = TShapeSmoot::LayOut(s, F);
    const std::string what = "style " + std::to_string(c.style) + " F " + std::to_string(F);
    // Only the diffuse and glow shadows get a margin, and it is 16 at either factor.
    EXPECT_EQ(l.margin, c.style == ssDiffuse || c.style == ssGlow ? 16 : 0) << what;
    EXPECT_EQ(l.shapeRect, c.shape) << what;
    EXPECT_EQ(l.outlineRect, c.outline) << what;
    EXPECT_EQ(l.shadowRect, c.shadow) << what;
    EXPECT_EQ(l.shadowOutlineRect, c.shadowOutline) << what;
  }
}

// A shape object of the given size, painted over white.
class ShapeFixture : public ::testing::Test {
 protected:
  // Tests start from a borderless red shape of 100 x 60. The kind, rounding and shadow depth stay
  // at their defaults, which OnlyChangedValuesRerender relies on.
  void SetUp() override {
    shape.setGeometry(0, 0, 100, 60);
    shape.Pen().SetPenClear(true);
    shape.Pen().SetWidth(0);  // a pen of width 1 would inset the fill by a pixel
    shape.Brush().SetColor(kRed);
  }
  QImage Render(QColor background = Qt::white) {
    QImage img(shape.width(), shape.height(), QImage::Format_ARGB32);
    img.fill(background);
    {
      // The painter must be gone before the image is converted, hence the inner scope.
      QPainter p(&img);
      shape.PaintCanvasObject(p, img);
    }
    // Dropping the alpha channel makes every pixel opaque, so results can be compared directly
    // with qRgb values.
    return img.convertToFormat(QImage::Format_RGB32);
  }
  static int Count(const QImage& img, const std::function<bool(QRgb)>& pred) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += pred(img.pixel(x, y));
    return n;
  }
  TSmootShape3D shape;
};

TEST_F(ShapeFixture, RedEllipseReadsBackRedFromThePng) {
  shape.SetShape(sstEllipse);
  const QImage img = Render();
  const QString file = testsupport::outputDir() + "/shape_red_ellipse.png";
  ASSERT_TRUE(img.save(file));
  ASSERT_TRUE(testsupport::requireTool("convert"));
  QByteArray out;
  // An outside tool reads the file back, so the check does not depend on Qt's own reading of it.
  // The first pixel is the ellipse's centre; the second lies in the corner outside it.
  ASSERT_EQ(testsupport::run("convert",
                             {file, "-format", "%[pixel:p{50,30}]|%[pixel:p{1,1}]", "info:"}, &out),
            0);
  EXPECT_EQ(out.trimmed(), "srgb(255,0,0)|srgb(255,255,255)");
  // The rim is softened by the 4x reduction: some pixels are between red and white.
  EXPECT_GT(Count(img, [](QRgb p) { return qRed(p) == 255 && qGreen(p) > 0 && qGreen(p) < 255; }),
            10);
}

TEST_F(ShapeFixture, PictureFillWithoutPictureIsNearBlack) {
  shape.Brush().SetStyle(brsImageFillStretch);
  const QImage img = Render();
  ASSERT_TRUE(img.save(testsupport::outputDir() + "/shape_empty_picture_fill.png"));
  // Visible black comes out as (0, 0, 1) instead of pure black, so the tests for black compare
  // with that value.
  EXPECT_EQ(img.pixel(50, 30), qRgb(0, 0, 1));
  EXPECT_EQ(Count(img, [](QRgb p) { return p != qRgb(0, 0, 1); }), 0);
}

TEST_F(ShapeFixture, PictureFillStretchesThePicture) {
  // Two pixels stretched over 100 columns meet at column 50; the samples at 20 and 80 keep well
  // away from any blending there.
  QImage pic(2, 1, QImage::Format_ARGB32);
  pic.setPixel(0, 0, qRgb(0, 255, 0));
  pic.setPixel(1, 0, qRgb(0, 0, 0));
  shape.Brush().SetPictureImage(pic);
  shape.Brush().SetStyle(brsImageFillStretch);
  const QImage img = Render();
  EXPECT_EQ(img.pixel(20, 30), qRgb(0, 255, 0));
  EXPECT_EQ(img.pixel(80, 30), qRgb(0, 0, 1));  // black picture pixels stay visible
}

TEST_F(ShapeFixture, PenClearHidesTheOutline) {
  // Colour and width are set while the pen is still clear, which must keep them without drawing
  // them.
  shape.Pen().SetColor(TColor::fromRGB(0, 255, 0));
  shape.Pen().SetWidth(3);
  auto green = [](QRgb p) { return qGreen(p) > 200 && qRed(p) < 50; };
  EXPECT_EQ(Count(Render(), green), 0);
  shape.Pen().SetPenClear(false);
  const QImage img = Render();
  ASSERT_TRUE(img.save(testsupport::outputDir() + "/shape_pen.png"));
  // A frame 3 pixels wide holds 6000 - 94 * 54 = 924 pixels, so 300 is a loose lower bound.
  EXPECT_GT(Count(img, green), 300);
  EXPECT_EQ(img.pixel(50, 30), qRgb(255, 0, 0));
}

TEST_F(ShapeFixture, DashesShowOnlyAtOnePixelWithoutSupersampling) {
  // With no fill, the pen alone produces the blue pixels being counted.
  shape.Brush().SetStyle(brsClear);
  shape.Pen().SetColor(TColor::fromRGB(0, 0, 255));
  shape.Pen().SetStyle(psDash);
  shape.Pen().SetWidth(1);
  shape.SetAntiAliasing(false);
  auto blue = [](QRgb p) { return qBlue(p) > 128 && qRed(p) < 128; };
  const int dashed = Count(Render(), blue);
  shape.Pen().SetStyle(psSolid);
  const int solid = Count(Render(), blue);
  // The gaps must cost more than a tenth of the solid line's pixels, so a stray pixel or two
  // cannot pass for dashes.
  EXPECT_LT(dashed, solid * 9 / 10);
  shape.Pen().SetStyle(psDash);
  shape.Pen().SetWidth(2);
  const int wide = Count(Render(), blue);
  shape.Pen().SetStyle(psSolid);
  // At width 2 the dash style has no effect: the count equals the solid pen's.
  EXPECT_EQ(wide, Count(Render(), blue));
}

TEST_F(ShapeFixture, BlackFillStaysVisibleAndFullTransparencyDrawsNothing) {
  shape.Brush().SetColor(clr::Black);
  EXPECT_EQ(Render().pixel(50, 30), qRgb(0, 0, 1));
  // Transparency runs the opposite way to alpha: 255 is invisible, and 128 lets about half of the
  // white background through, giving a red of about 127.
  shape.SetAlphaTransparency(255);
  EXPECT_EQ(Count(Render(), [](QRgb p) { return p != qRgb(255, 255, 255); }), 0);
  shape.SetAlphaTransparency(128);
  const QRgb half = Render().pixel(50, 30);
  EXPECT_NEAR(qRed(half), 128, 2);
}

TEST_F(ShapeFixture, ShadowsDrawOutsideTheShapeAndSkippedOnesLeaveNothing) {
  shape.Shadow().SetStyle(ssGlow);
  shape.Shadow().SetColor(TColor::fromRGB(0, 0, 255));
  const QImage glow = Render();
  ASSERT_TRUE(glow.save(testsupport::outputDir() + "/shape_glow.png"));
  EXPECT_FALSE(shape.Renderer().ShadowImage().Empty());
  EXPECT_LT(qRed(glow.pixel(50, 15)), 255);  // blue glow around the inset shape
  EXPECT_GT(qBlue(glow.pixel(50, 15)), 0);

  // A depth that does not fit drops the shadow image of the earlier render.
  shape.Shadow().SetDelpth(70);
  // No paint happens between the setter and this check, so the old shadow must not linger until
  // the next one. The depth of 70 exceeds the shape's height of 60.
  EXPECT_TRUE(shape.Renderer().ShadowImage().Empty());

  shape.Shadow().SetDelpth(10);
  shape.Shadow().SetStyle(ss3d);
  const QImage solid = Render();
  // In the layout table an ss3d shape ends at (92, 52) while its shadow runs on to (100, 60), so
  // this pixel belongs to the shadow alone.
  EXPECT_EQ(solid.pixel(97, 57), qRgb(0, 0, 255));  // shadow peeks out bottom-right
  EXPECT_EQ(solid.pixel(2, 2), qRgb(255, 0, 0));

  // Without a fill the shadow is only the stroked outline.
  shape.Brush().SetStyle(brsClear);
  // The pen has to come back on, because without fill or pen there would be no outline to cast a
  // shadow.
  shape.Pen().SetPenClear(false);
  shape.Pen().SetWidth(2);
  const QImage clear = Render();
  // This point is inside both outlines, so a filled shadow would show here.
  EXPECT_EQ(clear.pixel(60, 40), qRgb(255, 255, 255));
}

TEST_F(ShapeFixture, GradientFillsShadeFromBeginToEnd) {
  shape.Brush().SetColor(TColor::fromRGB(255, 0, 0));
  shape.Brush().SetEndColor(TColor::fromRGB(0, 0, 255));
  shape.Brush().SetStyle(brsGradient);
  shape.Brush().SetGradientType(gtVertical);
  // Counts the different colours down one column, leaving out five rows at each end.
  auto colours = [](const QImage& img) {
    std::set<QRgb> s;
    for (int y = 5; y < 55; ++y) s.insert(img.pixel(50, y));
    return s.size();
  };
  shape.Brush().SetColorCount(5);  // bands
  const QImage bands = Render();
  // Five bands have four seams, and a blended row at each would make nine colours; 12 leaves some
  // room.
  EXPECT_LE(colours(bands), 12u);
  EXPECT_GT(qRed(bands.pixel(50, 2)), 200);
  EXPECT_GT(qBlue(bands.pixel(50, 57)), 200);
  shape.Brush().SetColorCount(60 * 4);  // not below the work height: smooth
  const QImage smooth = Render();
  // Only 50 rows are sampled, so 50 is the most this can reach.
  EXPECT_GT(colours(smooth), 30u);
  EXPECT_GT(qRed(smooth.pixel(50, 1)), 230);
  EXPECT_GT(qBlue(smooth.pixel(50, 58)), 230);

  // The type, colours and count stay as they were for the smooth image, which is what makes the
  // pixel comparison with it valid.
  for (TSBrushStyle st : {brsGlassGradient, brsVistaGradient}) {
    shape.Brush().SetStyle(st);
    const QImage veiled = Render();
    ASSERT_TRUE(
        veiled.save(testsupport::outputDir() + "/shape_veil_" + QString::number(st) + ".png"));
    // The white veil lightens the upper half; the lower part is the plain gradient.
    EXPECT_GT(qGreen(veiled.pixel(50, 12)), qGreen(smooth.pixel(50, 12)) + 20) << st;
    EXPECT_EQ(veiled.pixel(50, 50), smooth.pixel(50, 50)) << st;
  }
  // Smooth gradients: the begin colour (red) at the corner the type names, the end colour
  // (blue) opposite or at the centre.
  const std::vector<std::tuple<TSGradientType, QPoint, QPoint>> ends = {
      {gtBottomLeft, {1, 58}, {98, 1}},       {gtBottomRight, {98, 58}, {1, 1}},
      {gtElliptical, {1, 1}, {50, 30}},       {gtHorizontal, {1, 30}, {98, 30}},
      {gtSquare, {1, 1}, {50, 30}},           {gtTopLeft, {1, 1}, {98, 58}},
      {gtTopLeftDiagonal, {1, 1}, {98, 58}},  {gtTopRight, {98, 1}, {1, 58}},
      {gtTopRightDiagonal, {98, 1}, {1, 58}}, {gtVertical, {50, 1}, {50, 58}},
  };
  // The loop above leaves a veiled style behind, which would lighten the begin colours checked
  // here.
  shape.Brush().SetStyle(brsGradient);
  for (const auto& [type, begin, end] : ends) {
    shape.Brush().SetGradientType(type);
    const QImage img = Render();
    EXPECT_GT(qRed(img.pixel(begin)), 200) << type;
    EXPECT_GT(qBlue(img.pixel(end)), 200) << type;
  }
  for (int t = 0; t < kGradientTypeCount; ++t) {  // every geometry paints the whole area
    shape.Brush().SetStyle(brsGradient);
    shape.Brush().SetGradientType(TSGradientType(t));
    // A count of 3 takes the banded way and 1000, above the work height of 240, the smooth one.
    for (int count : {3, 1000}) {
      shape.Brush().SetColorCount(count);
      // No mix of red and blue is white, so a white pixel can only be background the gradient
      // missed.
      EXPECT_EQ(Count(Render(), [](QRgb p) { return p == qRgb(255, 255, 255); }), 0)
          << t << " " << count;
    }
  }
}

TEST_F(ShapeFixture, OnlyChangedValuesRerender) {
  const int before = shape.RenderCount();
  // These setters repeat values the shape already has, from its defaults or from SetUp, so none of
  // them may render.
  shape.SetShape(sstRectangle);
  shape.SetRoundPercent(33);
  shape.Brush().SetColor(kRed);
  shape.Shadow().SetDelpth(10);
  shape.Pen().SetPenClear(true);
  shape.Pen().SetWidth(0);
  EXPECT_EQ(shape.RenderCount(), before);
  shape.Brush().SetPicture(shape.Brush().Picture());
  // Pictures are not compared: assigning the one already held still renders once.
  EXPECT_EQ(shape.RenderCount(), before + 1);
  const QImage img = Render();
  shape.SetFileName("/nowhere/picture.png");
  // A file name that leads nowhere neither throws nor changes the drawing.
  EXPECT_EQ(Render(), img);
  EXPECT_THROW(shape.SetShadow(TShadow()), EConvertError);
}

TEST_F(ShapeFixture, ResizeWhileHiddenShowsAtTheNextPaint) {
  // Qt holds back the resize event of a hidden widget until it is shown, so painting has to notice
  // the new size by itself. The last pixel, (39, 29), shows that the fill reaches the new edges.
  shape.resize(40, 30);
  const QImage img = Render();
  EXPECT_EQ(img.size(), QSize(40, 30));
  EXPECT_EQ(img.pixel(39, 29), qRgb(255, 0, 0));
}

TEST(ShapeSmoot, HugeOrNegativeSizesDrawNothing) {
  TShapeSmoot r;
  ShapeRenderSettings s;
  // The negative width must leave the image empty and not reach an allocation as a size.
  s.client = {0, 0, -5, 40};
  s.shadowStyle = ssNone;
  r.SetSettings(s);
  r.Render();
  EXPECT_TRUE(r.ShapeImage().Empty());
  // This client alone is 900 million pixels, and a factor of 4 would multiply that by 16, so the
  // renderer has to give up supersampling.
  s.client = {0, 0, 30000, 30000};
  s.shadowStyle = ssGlow;
  r.SetSettings(s);
  r.Render();  // factor lowered to fit the cap
  EXPECT_LE(r.Layout().factor, 1);
}

}  // namespace
