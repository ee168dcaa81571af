// The canvas gradient fill paints its bands as a canvas child.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <set>

#include "objects/gradient_fill.h"

namespace {

// Starts from black, so a pixel the fill leaves alone reads back as 0, 0, 0.
QImage Render(TGradientFill& fill) {
  QImage img(fill.size(), QImage::Format_RGB32);
  img.fill(Qt::black);
  QPainter p(&img);
  fill.PaintCanvasObject(p, img);
  return img;
}

TEST(GradientFill, StylesPutTheStartColourWhereTheyName) {
  TGradientFill fill;
  fill.resize(468, 60);
  fill.SetStartColor(clr::Red);
  fill.SetEndColor(clr::Blue);
  // Two colour steps make three bands of 20 rows, so row 30 lies in the middle one, halfway from
  // red to blue.
  fill.SetColorCount(2);
  const QImage vertical = Render(fill);
  EXPECT_EQ(vertical.pixel(200, 0), qRgb(255, 0, 0));
  EXPECT_EQ(vertical.pixel(200, 30), qRgb(128, 0, 127));
  EXPECT_EQ(vertical.pixel(200, 59), qRgb(0, 0, 255));

  fill.SetGradientStyle(gstHorizontal);
  fill.SetColorCount(48);
  const QImage across = Render(fill);
  EXPECT_EQ(across.pixel(0, 30), qRgb(255, 0, 0));
  EXPECT_EQ(across.pixel(467, 30), qRgb(0, 0, 255));
  // 48 colours, limited to H div 2 = 30 steps: 31 bands.
  std::set<QRgb> bands;
  // The limit comes from the height, 60 / 2, although the bands run across the width.
  for (int x = 0; x < 468; ++x) bands.insert(across.pixel(x, 30));
  EXPECT_EQ(bands.size(), 31u);

  fill.SetGradientStyle(gstElliptic);
  EXPECT_EQ(Render(fill).pixel(0, 0), qRgb(255, 0, 0));
  // Elliptic is in force here, so reading back vertical shows that an unknown style falls back
  // instead of keeping the old one.
  fill.SetGradientStyle(TGradientStyle(42));
  EXPECT_EQ(fill.GradientStyle(), gstVertical);
}

TEST(GradientFill, NoFillStylePaintsNothing) {
  TGradientFill fill;
  fill.resize(20, 20);
  fill.SetFillStyle(gfsNone);
  EXPECT_EQ(Render(fill).pixel(10, 10), qRgb(0, 0, 0));
}

}  // namespace
