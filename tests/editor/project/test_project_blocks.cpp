// Objects to blocks and back: every stored property of a text and a shape survives, and the
// children that are not written are left out.
#include <gtest/gtest.h>
#include <QImage>

#include "editor/document/document.h"
#include "editor/project/project_blocks.h"
#include "editor/project/shape_names.h"
#include "objects/art_panel.h"
#include "objects/shapes/smoot_shape3d.h"
#include "objects/text/smooth_label.h"
#include "support/test_support.h"

using namespace projectblocks;

namespace {
// The numbers all differ from one another, and so do the five colours. Two fields swapped between
// ApplyTextBlock and TextBlock therefore break the comparison of whole blocks. Give a new field a
// value of its own too.
QvdText sampleText() {
  QvdText t;
  // The break has to come back as the same two characters, CR and LF, or the blocks differ.
  t.text = "Two\r\nlines";
  t.left = 12;
  t.top = 3;
  t.font = "Liberation Sans";
  t.fontColor = clr::Red;
  t.fontSize = 18;
  t.bold = true;
  t.underline = true;
  t.shadowColor = clr::Navy;
  t.shadowStyle = QvdShadowStyle::Glow;
  t.shadowHeight = 4;
  t.borderColor = clr::Green;
  t.borderHeight = 2;
  t.letterWidth = 1;
  t.direction = 60;
  t.gradient = true;
  t.gradientBegin = clr::Yellow;
  t.gradientEnd = clr::Blue;
  t.gradientVertical = true;
  t.effect3D = QvdEffect3D::Lowered;
  t.antialiasing = false;
  t.texture = "";
  t.alpha = 40;
  t.angle = 10;
  t.radius = 50;
  // Off while radius is 50: the radius has to survive even when the circle is not in use.
  t.circle = false;
  t.borderFlat = true;
  t.shadowAlpha = 90;
  return t;
}
}  // namespace

TEST(ProjectBlocks, TextObjectKeepsEveryStoredValue) {
  TArtPanel canvas;
  canvas.resize(468, 60);
  auto* label = new TSmoothLabel3D(&canvas);
  const QvdText block = sampleText();
  ApplyTextBlock(*label, block, "/textures/");
  EXPECT_EQ(TextBlock(*label), block);
  // BlockOf picks the kind of block from the widget itself; std::get throws if it picked another
  // kind than text.
  EXPECT_EQ(std::get<QvdText>(*BlockOf(label)), block);
}

// The scratch folder plays the texture folder: the bare name "wood.bmp", marked relative, has to
// end up as that folder plus the name.
TEST(ProjectBlocks, OldTextureNamesResolveInTheTextureFolder) {
  const QString dir = testsupport::scratchDir() + "/";
  QImage tex(4, 4, QImage::Format_RGB32);
  tex.fill(Qt::red);
  ASSERT_TRUE(tex.save(dir + "wood.bmp"));
  TSmoothLabel3D label;
  QvdText block = sampleText();
  block.texture = "wood.bmp";
  block.textureRelative = true;
  ApplyTextBlock(label, block, dir);
  EXPECT_EQ(label.Font3D().BitmapFileName(), dir + "wood.bmp");
  // The size proves the picture was loaded, not just its name stored.
  EXPECT_EQ(label.Font3D().Bitmap().size(), QSize(4, 4));
  // A texture that is gone leaves the name and no picture, without stopping the read.
  block.texture = "/nowhere/stone.bmp";
  block.textureRelative = false;
  // A fresh label, so the wood picture loaded above cannot stand in for the missing one.
  TSmoothLabel3D other;
  EXPECT_NO_THROW(ApplyTextBlock(other, block, dir));
  EXPECT_TRUE(other.Font3D().Bitmap().isNull());
  // The label does not keep the path it was given when nothing could be loaded from it.
  EXPECT_EQ(other.Font3D().BitmapFileName(), "");
  EXPECT_NO_THROW(other.Font3D().SetAlpha(9));
}

TEST(ProjectBlocks, ShapeKeepsEveryStoredValueAndItsPictureFill) {
  const QString dir = testsupport::scratchDir() + "/";
  QImage fill(8, 8, QImage::Format_RGB32);
  fill.fill(Qt::blue);
  ASSERT_TRUE(fill.save(dir + "fill.bmp"));

  TArtPanel canvas;
  auto* shape = new TSmootShape3D(&canvas);
  QvdShape b;
  b.left = 4;
  b.top = 5;
  b.height = 30;
  b.width = 40;
  b.shape = "Vertical Line";
  b.shapeColor = clr::Teal;
  b.roundPercent = 12;
  b.fill = QvdFill::Vista;
  b.edgeWidth = 3;
  b.edgeColor = clr::Maroon;
  b.shadow = "Dither";
  b.shadowDepth = 6;
  b.shadowColor = clr::Silver;
  b.gradientEndColor = clr::Olive;
  b.colorCount = 20;
  b.gradientStyle = 2;
  b.transparency = 64;
  b.antialias = true;
  b.shadowDirection = 135;
  ApplyShapeBlock(*shape, b);
  // Looked up on the shape itself as well, since a mistake made alike in ApplyShapeBlock and
  // ShapeBlock would cancel out when the blocks are compared.
  EXPECT_EQ(shape->Shape(), sstVLine);
  EXPECT_EQ(ShapeFillChoice(*shape), 5);
  EXPECT_EQ(ShapeBlock(*shape), b);

  // The fill is still Vista here, yet the shape reads back as Picture: a picture file that loads
  // wins over the fill field.
  b.pictureFileName = dir + "fill.bmp";
  ApplyShapeBlock(*shape, b);
  EXPECT_EQ(shape->Brush().Style(), brsImageFillStretch);
  EXPECT_EQ(ShapeBlock(*shape).fill, QvdFill::Picture);
  // No such file is written, so the fill field decides again; None gives a clear brush, and the
  // picture from the step before must not linger on the same shape.
  b.pictureFileName = dir + "gone.bmp";
  b.fill = QvdFill::None;
  ApplyShapeBlock(*shape, b);
  EXPECT_EQ(shape->Brush().Style(), brsClear);
}

// Each child is left out for a different reason: a text with nothing in it, a shape marked
// deleted, a shape known by its object name, and a widget that is neither text nor shape.
TEST(ProjectBlocks, UnwrittenChildrenAreLeftOut) {
  TArtPanel canvas;
  auto* empty = new TSmoothLabel3D(&canvas);
  auto* deleted = new TSmootShape3D(&canvas);
  MarkDeleted(deleted);
  auto* outline = new TSmootShape3D(&canvas);
  outline->setObjectName(kBackgroundShapeName);
  auto* plain = new QWidget(&canvas);
  // The casts give the braced list one element type, which the loop needs to deduce it.
  for (QWidget* w : {static_cast<QWidget*>(empty), static_cast<QWidget*>(deleted),
                     static_cast<QWidget*>(outline), plain})
    EXPECT_FALSE(BlockOf(w).has_value()) << w->metaObject()->className();
}

TEST(ShapeNames, NamesBothWays) {
  EXPECT_EQ(GetShapeName(sstVLine), "Vertical Line");
  EXPECT_EQ(ShapeByName("Vertical Line"), sstVLine);
  EXPECT_EQ(GetShapeName(sstTriangle), "Rectangle");
  // Names are matched with their case; one that is not found falls back to the rectangle.
  EXPECT_EQ(ShapeByName("vertical line"), sstRectangle);
  EXPECT_EQ(ShapeByName("Tab - Top"), sst2RoundCornersTop);
  for (int k = 0; k < kShapeKindCount; ++k) {
    // The triangle shares the name "Rectangle", so its name leads back to sstRectangle and cannot
    // make the round trip.
    if (k == sstTriangle) continue;
    EXPECT_EQ(ShapeByName(GetShapeName(TSShape(k))), TSShape(k));
  }
  EXPECT_EQ(ShadowStyleByName("Dither"), ssDiffuse);
  EXPECT_EQ(ShadowStyleByName("Other"), ss3d);
  EXPECT_EQ(GetShadowStyleName(ssGlow), "Glow");
}
