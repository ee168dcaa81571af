// Shares, fades and mixing of the transparent picture control, and its part in a banner render.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "objects/pictures/trans_image.h"

namespace {

// The arguments are the bias and the value, and the numbers fit a power curve. A positive bias
// gives 0.25 ^ (1 - 0.5) = 0.5; a negative one works on the complement, 1 - (1 - 0.75) ^ 0.5 =
// 0.5. A bias of 0 or 2 and a value of 1.5 hand the value back unchanged, while a bias of exactly
// 1 still counts: 0.3 ^ 0 = 1.
TEST(TransBlend, BiasCurveLiftsAndLowers) {
  EXPECT_DOUBLE_EQ(BiasCurve(0.5, 0.25), 0.5);
  EXPECT_DOUBLE_EQ(BiasCurve(-0.5, 0.75), 0.5);
  EXPECT_DOUBLE_EQ(BiasCurve(0, 0.3), 0.3);
  EXPECT_DOUBLE_EQ(BiasCurve(2, 0.3), 0.3);
  EXPECT_DOUBLE_EQ(BiasCurve(0.5, 1.5), 1.5);
  EXPECT_DOUBLE_EQ(BiasCurve(1, 0.3), 1.0);
}

TEST(TransBlend, SharesByTransparencyType) {
  TransSettings t;
  t.transType = ttAlpha;
  for (int pc : {0, 37, 100}) {
    t.transPercent = pc;
    EXPECT_EQ(ColorShare(t, qRgb(10, 20, 30)), pc);
  }
  // The key type compares the whole colour: one step of blue away from the key is no match and
  // falls back to the percent.
  t.transType = ttKey;
  t.transPercent = 30;
  t.keyColor = TColor::fromRGB(10, 20, 30);
  EXPECT_EQ(ColorShare(t, qRgb(10, 20, 30)), 100);
  EXPECT_EQ(ColorShare(t, qRgb(10, 20, 31)), 30);

  t.transType = ttRed;
  // The percent acts as a floor under the colour's own share, so it is 0 here to let that share
  // show. The share is the channel over the sum of the three, and black, whose sum is 0, has to
  // give 0.
  t.transPercent = 0;
  EXPECT_EQ(ColorShare(t, qRgb(255, 0, 0)), 100);
  EXPECT_EQ(ColorShare(t, qRgb(0, 0, 0)), 0);
  EXPECT_EQ(ColorShare(t, qRgb(100, 100, 50)), 40);  // 100 x 100 div 250
  t.transType = ttBlue;
  EXPECT_EQ(ColorShare(t, qRgb(100, 100, 50)), 20);
  t.screenBias = 0.5;  // 0.2 ^ 0.5 = 0.447
  EXPECT_EQ(ColorShare(t, qRgb(100, 100, 50)), 45);
  // With the bias left on, the share would be 45 and pass the cut-off of 25.
  t.screenBias = 0;
  t.minCutoff = 25;  // below the cut-off: 0, then raised to the percent
  t.transPercent = 10;
  EXPECT_EQ(ColorShare(t, qRgb(100, 100, 50)), 10);
  // Both limits lead to 10 for this colour, so the lower one is cleared to make the upper one
  // decide: 20 is above 15.
  t.minCutoff = 0;
  t.maxCutoff = 15;  // above: the percent
  EXPECT_EQ(ColorShare(t, qRgb(100, 100, 50)), 10);
}

// One pixel of the control and the percent expected there; 100 lets the canvas below show through
// entirely.
struct FadeCase {
  TTransFade fade;
  int x, y, expected;
};

// Edge fades measure from the pixel's left or top side, so the far edge stops just short: tfLeft
// at x = 99 is 1 and tfDown at y = 59 is 59/60, or 98. The paired fades are not simply the larger
// of their two parts: tfLeftUp at (99, 59) makes 3 out of 1 and 1.67, and tfRightDown makes 100
// out of 99 and 98.3.
TEST(TransBlend, FadesAtCornersAndCentre) {
  // A 100 x 60 control, share 0 before the fade, no bias.
  const std::vector<FadeCase> cases = {
      {tfNone, 0, 0, 0},           {tfLeft, 0, 0, 100},        {tfLeft, 99, 0, 1},
      {tfLeft, 50, 30, 50},        {tfRight, 0, 0, 0},         {tfRight, 99, 0, 99},
      {tfUp, 0, 0, 100},           {tfUp, 0, 59, 2},           {tfDown, 0, 0, 0},
      {tfDown, 0, 59, 98},         {tfLeftDown, 0, 0, 100},    {tfLeftDown, 99, 0, 1},
      {tfLeftDown, 99, 59, 98},    {tfRightDown, 0, 0, 0},     {tfRightDown, 99, 59, 100},
      {tfLeftUp, 0, 0, 100},       {tfLeftUp, 99, 59, 3},      {tfRightUp, 0, 59, 2},
      {tfRightUp, 99, 0, 100},     {tfCenter, 50, 30, 0},      {tfCenter, 0, 0, 100},
      {tfCenter, 50, 15, 50},      {tfPeak, 50, 30, 0},        {tfPeak, 0, 0, 100},
      {tfPeak, 25, 15, 75},        {tfHorizon, 0, 30, 0},      {tfHorizon, 0, 0, 100},
      {tfHorizon, 0, 45, 50},      {tfVertical, 50, 0, 0},     {tfVertical, 75, 0, 50},
      {tfButton, 50, 0, 80},       {tfButton, 50, 59, 30},     {tfButton, 0, 30, 60},
      {tfButton, 99, 30, 40},      {tfButton, 50, 30, 0},      {tfRoundButton, 50, 0, 90},
      {tfRoundButton, 50, 5, 70},  {tfRoundButton, 50, 59, 3}, {tfRoundButton, 0, 30, 70},
      {tfRoundButton, 99, 30, 32}, {tfRoundButton, 50, 30, 0},
  };
  TransSettings t;
  for (const FadeCase& c : cases) {
    t.fade = c.fade;
    EXPECT_EQ(FadePercent(t, c.x, c.y, 100, 60, 0), c.expected)
        << "fade " << c.fade << " at " << c.x << "," << c.y;
  }
  // The button fades ignore the share; the others keep it where they do not fade.
  t.fade = tfButton;
  EXPECT_EQ(FadePercent(t, 50, 0, 100, 60, 70), 80);
  t.fade = tfLeft;
  EXPECT_EQ(FadePercent(t, 99, 0, 100, 60, 60), 60);
  // The bias bends the distance from the edge, not the finished fade: x = 25 of 100 is 0.25, which
  // becomes 0.5 and leaves 50. Bending the fade of 0.75 instead would give 87.
  t.fadeBias = 0.5;  // f = 0.25 lifted to 0.5
  EXPECT_EQ(FadePercent(t, 25, 0, 100, 60, 0), 50);
}

// These four fades measure from the middle. Half of a one pixel side is 0 in whole numbers, which
// leaves no distance to divide by, so the share of 40 must come back as it went in.
TEST(TransBlend, HalfSizeFadesOnTinyControlsKeepTheShare) {
  TransSettings t;
  for (TTransFade f : {tfCenter, tfPeak, tfHorizon, tfVertical}) {
    t.fade = f;
    EXPECT_EQ(FadePercent(t, 0, 0, 1, 1, 40), 40) << f;
  }
}

TEST(TransBlend, ChannelMixAndLuminanceFilter) {
  EXPECT_EQ(MixChannel(200, 100, 25), 175);
  EXPECT_EQ(MixChannel(200, 100, 0), 200);
  EXPECT_EQ(MixChannel(200, 100, 100), 100);
  // 50 is neutral. Below it the channel is scaled down, 100 x 25 / 50 = 50; above it the channel
  // moves towards 256, 100 + 156 x 25 / 50 = 178.
  EXPECT_EQ(LumFilterChannel(100, 75), 178);
  EXPECT_EQ(LumFilterChannel(100, 25), 50);
  EXPECT_EQ(LumFilterChannel(100, 50), 100);
  EXPECT_EQ(LumFilterChannel(200, 100), 255);  // 256 does not fit a channel
}

// A hidden canvas stand-in: its colour, with the picture object rendered over it.
class TransFixture : public ::testing::Test {
 protected:
  // The control covers x 50 to 89 and y 20 to 49 of the canvas. Its picture has one colour, so
  // stretching it cannot alter the pixel values the tests compare.
  void SetUp() override {
    canvas.resize(200, 100);
    image = new TTransImage(&canvas);
    image->setGeometry(50, 20, 40, 30);
    QImage pic(4, 4, QImage::Format_RGB32);
    pic.fill(qRgb(200, 100, 0));
    image->SetPictureImage(pic);
    image->SetStretch(true);
    image->SetTransType(ttAlpha);
  }
  QImage Banner() {
    QImage banner(canvas.size(), QImage::Format_RGB32);
    banner.fill(qRgb(0, 0, 200));
    // Taken before the painter opens, so it keeps the plain background when painting changes the
    // banner.
    const QImage below = banner;
    QPainter p(&banner);
    // The control draws from its own origin, so the painter is moved to where it sits on the
    // canvas.
    p.translate(image->pos());
    image->PaintCanvasObject(p, below);
    return banner;
  }
  QWidget canvas;
  // Made with the canvas as its Qt parent, which is why no test deletes it.
  TTransImage* image = nullptr;
};

// At 25 percent a quarter of the canvas is mixed in: 200 x 0.75 = 150, 100 x 0.75 = 75 and 200 x
// 0.25 = 50. The pixel at (89, 49) is the last one inside the control, and (90, 30) lies just past
// its right edge.
TEST_F(TransFixture, PictureMixesWithTheCanvasBelow) {
  image->SetTransPercent(25);
  const QImage b = Banner();
  EXPECT_EQ(b.pixel(60, 30), qRgb(150, 75, 50));
  EXPECT_EQ(b.pixel(89, 49), qRgb(150, 75, 50));
  EXPECT_EQ(b.pixel(90, 30), qRgb(0, 0, 200));
  EXPECT_EQ(b.pixel(10, 10), qRgb(0, 0, 200));
  image->SetTransPercent(0);
  EXPECT_EQ(Banner().pixel(60, 30), qRgb(200, 100, 0));
  image->SetTransPercent(100);
  EXPECT_EQ(Banner().pixel(60, 30), qRgb(0, 0, 200));
  image->SetTransPercent(101);  // ignored
  EXPECT_EQ(image->TransPercent(), 100);
  // Inverting turns the share of 100 into 0, so the picture covers the canvas again.
  image->SetInverse(true);
  EXPECT_EQ(Banner().pixel(60, 30), qRgb(200, 100, 0));
}

TEST_F(TransFixture, NoneTypeShowsTheBackgroundAndCalcEventDecides) {
  image->SetTransType(ttNone);
  image->SetTransPercent(10);
  EXPECT_EQ(Banner().pixel(60, 30), qRgb(0, 0, 200));
  image->SetTransType(ttAlpha);
  image->SetUseCalcEvent(true);
  // The handler's merged colour is used as it stands, in the order red, green, blue. Red comes
  // from the canvas, green from the picture and blue from neither, which shows that both inputs
  // arrive.
  image->OnCalc = [](TCustomTransCanvas*, TRGB fore, TRGB back, TRGB& merge, int, int) {
    merge = {back.B, fore.G, 7};
  };
  EXPECT_EQ(Banner().pixel(60, 30), qRgb(200, 100, 7));
}

TEST_F(TransFixture, PartOutsideTheParentIsNotDrawn) {
  // Now 20 columns and 10 rows hang over the canvas edge; (199, 99) is the last pixel that can be
  // drawn.
  image->setGeometry(180, 80, 40, 30);
  image->SetTransPercent(0);
  const QImage b = Banner();
  EXPECT_EQ(b.pixel(199, 99), qRgb(200, 100, 0));
  EXPECT_EQ(b.pixel(179, 99), qRgb(0, 0, 200));
}

TEST_F(TransFixture, DrawModesAndSizing) {
  QImage pic(2, 1, QImage::Format_RGB32);
  pic.setPixel(0, 0, qRgb(255, 0, 0));
  pic.setPixel(1, 0, qRgb(0, 255, 0));
  image->SetPictureImage(pic);
  image->SetTransPercent(0);
  image->SetStretch(false);

  image->SetXOffset(-1);  // refused unless tiling
  EXPECT_EQ(image->XOffset(), 0);
  image->SetTile(true);
  image->SetXOffset(-1);
  EXPECT_EQ(image->XOffset(), -1);
  QImage b = Banner();
  EXPECT_EQ(b.pixel(50, 20), qRgb(0, 255, 0));  // shifted right by one
  EXPECT_EQ(b.pixel(51, 45), qRgb(255, 0, 0));
  // The picture is two pixels wide, so moving the tiles by one either way puts green first.
  image->SetXOffset(1);
  EXPECT_EQ(Banner().pixel(50, 20), qRgb(0, 255, 0));

  image->SetTile(false);
  // The margins are (40 - 2) / 2 = 19 and (30 - 1) / 2 = 14. The offset of 1 from the tiling steps
  // must not move the centred picture.
  image->SetCenter(true);
  b = Banner();
  EXPECT_EQ(b.pixel(50 + 19, 20 + 14), qRgb(255, 0, 0));
  EXPECT_EQ(b.pixel(50 + 20, 20 + 14), qRgb(0, 255, 0));
  EXPECT_EQ(b.pixel(50, 20), qRgb(0, 0, 0));  // the picture bitmap's black, at share 0
  image->SetCenter(false);

  image->SetXOffset(0);
  image->SetYOffset(0);
  image->SetAutoSize(true);
  EXPECT_EQ(image->size(), QSize(2, 1));

  QImage wide(40, 20, QImage::Format_RGB32);
  wide.fill(Qt::red);
  image->SetPictureImage(wide);
  image->resize(100, 10);
  image->SetStretch(true);
  // The lock keeps the width and derives the height from the 2:1 picture: 100 x 20 / 40 = 50.
  image->SetAspectLock(true);
  EXPECT_EQ(image->size(), QSize(100, 50));
  // Qt holds back resize events while a widget is hidden. Once shown, the resize alone has to
  // correct the height, to 60 x 20 / 40 = 30.
  canvas.show();  // resize handlers run for a shown control
  image->resize(60, 10);
  EXPECT_EQ(image->size(), QSize(60, 30));
}

}  // namespace
