// The shape, shadow and gradient name maps and list tables, and the fill helpers built on them.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <vector>

#include "editor/project/shape_names.h"
#include "objects/art_panel.h"
#include "objects/gradient_fill.h"
#include "objects/shapes/smoot_shape3d.h"

// Checks the conversions between enum values, the names written to files, list positions and
// captions, then the helpers that use them to change fills. File names and list captions are
// separate vocabularies: "Comb" in a file is "Honeycomb" in the shape list. The lookups also
// differ on bad input: by name or in the shape list they fall back to a default, while the
// background group, the shadow list and the fill item lookup return an empty result. The last test
// applies list positions to live fill controls and to a shape's brush, and checks the numbers
// handed back.
TEST(ShapeNames, EveryKindThroughItsFileNameAndBack) {
  for (int k = 0; k < kShapeKindCount; ++k) {
    const auto shape = TSShape(k);
    const QString name = GetShapeName(shape);
    EXPECT_FALSE(name.isEmpty());
    // The triangle has no name: it is written and read back as the rectangle.
    EXPECT_EQ(ShapeByName(name), shape == sstTriangle ? sstRectangle : shape) << k;
  }
  EXPECT_EQ(GetShapeName(sstTriangle), "Rectangle");
  // Names are matched exactly, including case, and anything unknown becomes the rectangle.
  // "vertical line" fails on its case; "Honeycomb" and "Round Rect" fail because they are captions
  // of the shape list, not file names.
  const std::pair<const char*, TSShape> samples[] = {
      {"RoundRectangle", sstRoundRect},
      {"Comb", sstComb},
      {"Vertical Line", sstVLine},
      {"Tab - Top", sst2RoundCornersTop},
      {"Round Corner Lower Left", sst1RoundCornerLowerLeft},
      {"vertical line", sstRectangle},
      {"Honeycomb", sstRectangle},
      {"", sstRectangle},
      {"Round Rect", sstRectangle}};
  for (const auto& [name, shape] : samples) EXPECT_EQ(ShapeByName(name), shape) << name;

  // The fallback here is ss3d, so the rows for "Solid" and "3D" would pass even if those names
  // were unknown. Only "None", "Dither" and "Glow" show that a name was really found.
  const std::pair<const char*, TSShadowStyle> shadows[] = {
      {"None", ssNone}, {"Solid", ss3d}, {"Dither", ssDiffuse}, {"Glow", ssGlow}, {"3D", ss3d},
      {"none", ss3d},   {"", ss3d}};
  for (const auto& [name, style] : shadows) EXPECT_EQ(ShadowStyleByName(name), style) << name;
  for (TSShadowStyle s : {ssNone, ss3d, ssDiffuse, ssGlow})
    EXPECT_EQ(ShadowStyleByName(GetShadowStyleName(s)), s);
}

TEST(ShapeNames, GradientDigitsRoundTripAndOutOfRangeIsVertical) {
  TSmootShape3D shape;
  for (int d = 0; d <= 9; ++d) {
    EXPECT_EQ(GradientTypeFromDigit(d), TSGradientType(d));
    shape.Brush().SetGradientType(TSGradientType(d));
    EXPECT_EQ(GetGradientTypeName(shape), QString::number(d));
  }
  // Both directions replace a bad value instead of failing: 99 read as a digit gives gtVertical,
  // and 99 to be written gives 9.
  for (int bad : {-1, 10, 99}) {
    EXPECT_EQ(GradientTypeFromDigit(bad), gtVertical);
    EXPECT_EQ(GradientTypeDigit(bad), 9);
  }
  EXPECT_EQ(GradientStyleCaptions().size(), 10);
  EXPECT_EQ(GradientStyleCaptions()[2], "Elliptical");
  EXPECT_EQ(GradientStyleAt(2), gstElliptic);
  EXPECT_EQ(GradientStyleAt(-1), gstVertical);
  EXPECT_EQ(GradientStyleAt(10), gstVertical);
  // Getting every position back also proves that the ten styles differ: a style listed twice would
  // return the same position for both.
  for (int p = 0; p < 10; ++p) EXPECT_EQ(GradientStyleItem(GradientStyleAt(p)), p);
}

TEST(ShapeNames, ShapeListAndBackgroundGroupKeepTheirOwnCaptionsAndOrder) {
  const QStringList list = ShapeListCaptions();
  ASSERT_EQ(list.size(), 28);
  struct Row {
    int index;
    const char* caption;
    TSShape shape;
  };
  // Rows sit where the caption differs from the file name or where neighbours are easily swapped.
  // The index is the position in the list, not the enum value.
  const Row rows[] = {{0, "Rectangle", sstRectangle},
                      {1, "Round Rect", sstRoundRect},
                      {12, "Honeycomb", sstComb},
                      {13, "Pentagon", sstPentagon},
                      {14, "Heptagon", sstHeptagon},
                      {18, "Horizontal Line", sstHLine},
                      {20, "Tab - Top", sst2RoundCornersTop},
                      {26, "Round Corner Bottom Left", sst1RoundCornerLowerLeft},
                      {27, "Round Corner Bottom Right", sst1RoundCornerLowerRight}};
  for (const Row& r : rows) {
    EXPECT_EQ(list[r.index], r.caption);
    EXPECT_EQ(ShapeKindOfListItem(r.index), r.shape) << r.caption;
  }
  // Every kind but the triangle has exactly one list entry.
  for (int k = 0; k < kShapeKindCount; ++k) {
    const int item = ShapeListItemOfKind(TSShape(k));
    EXPECT_EQ(ShapeKindOfListItem(item), k == sstTriangle ? sstRectangle : TSShape(k)) << k;
  }
  // Position -1, which Qt list widgets use for no selection, and 28, one past the end, both give
  // the rectangle.
  EXPECT_EQ(ShapeKindOfListItem(-1), sstRectangle);
  EXPECT_EQ(ShapeKindOfListItem(28), sstRectangle);

  const QStringList background = BackgroundShapeCaptions();
  ASSERT_EQ(background.size(), 22);
  // This group has Heptagon before Pentagon, while the shape list has Pentagon at 13 and Heptagon
  // at 14. A position from one list must not be looked up in the other.
  EXPECT_EQ(background[13], "Heptagon");
  EXPECT_EQ(background[14], "Pentagon");
  EXPECT_EQ(BackgroundShapeKindOfItem(18), sst2RoundCornersTop);
  EXPECT_EQ(background[18], "Tab - Up");
  EXPECT_EQ(BackgroundShapeKindOfItem(19), sst2RoundCornersBottom);
  EXPECT_EQ(BackgroundShapeKindOfItem(0), sstRectangle);
  // Unlike the shape list, a bad position gives no kind at all, so a caller can tell it from item
  // 0, the real rectangle.
  EXPECT_FALSE(BackgroundShapeKindOfItem(-1));
  EXPECT_FALSE(BackgroundShapeKindOfItem(22));

  // These captions are not the file names either: the style shown as "Diffuse" is stored as
  // "Dither".
  EXPECT_EQ(ShadowStyleCaptions(), QStringList({"None", "3D", "Diffuse", "Glow"}));
  EXPECT_EQ(ShadowStyleOfItem(1), ss3d);
  EXPECT_FALSE(ShadowStyleOfItem(4));
  EXPECT_EQ(ShapeFillItemOfBrush(brsVistaGradient), 5);
  EXPECT_FALSE(ShapeFillItemOfBrush(brsImageFillTile));
}

TEST(ShapeNames, TransparencyPercentUsesTheShapeRule) {
  // The expected values match percent * 2.55 rounded up: 99% is 252.45 and becomes 253, where
  // rounding to nearest would give 252.
  const std::pair<int, int> cases[] = {{0, 0}, {1, 3}, {50, 128}, {99, 253}, {100, 255}};
  for (const auto& [percent, alpha] : cases) EXPECT_EQ(ShapePercentToAlpha(percent), alpha);
  EXPECT_EQ(ShapeAlphaToPercent(255), 100);
  EXPECT_EQ(ShapeAlphaToPercent(128), 50);
  // Rounding up adds less than one alpha step, which is under 0.4%, so the way back lands on the
  // same percent: 1% becomes 3, and 3 / 2.55 is 1.18, read as 1.
  for (int p = 0; p <= 100; ++p) EXPECT_EQ(ShapeAlphaToPercent(ShapePercentToAlpha(p)), p);
}

TEST(ShapeNames, FillHelpersOnFillControlsAndTheBackgroundShape) {
  TArtPanel canvas;
  std::vector<TGradientFill*> fills;
  for (int i = 0; i < 5; ++i) fills.push_back(new TGradientFill(&canvas));

  SetFillGradientStyle(fills[0], 3);
  EXPECT_EQ(fills[0]->GradientStyle(), gstHorizontal);
  SetFillGradientStyle(fills[0], 12);
  EXPECT_EQ(fills[0]->GradientStyle(), gstVertical);

  // Combinations 2..6 of five; the third has a style out of range, the sixth does not exist.
  const std::vector<int> styles = {1, 1, 2, 11, 5, 10};
  // A common starting style makes a skipped fill visible, because it stays gstSquare.
  for (TGradientFill* f : fills) f->SetGradientStyle(gstSquare);
  // The start counts from one, so fills[0] takes styles[1] = 1, fills[1] takes 2, fills[2] meets
  // 11 and keeps its style, fills[3] takes 5 and fills[4] takes 10. Style numbers count from one
  // as well: 10 is the last, gstVertical.
  ApplyRandomGradientStyles(fills, styles, 2);
  EXPECT_EQ(fills[0]->GradientStyle(), gstBottomLeft);
  EXPECT_EQ(fills[1]->GradientStyle(), gstBottomRight);
  EXPECT_EQ(fills[2]->GradientStyle(), gstSquare);
  EXPECT_EQ(fills[3]->GradientStyle(), gstSquare);
  EXPECT_EQ(fills[4]->GradientStyle(), gstVertical);

  for (TGradientFill* f : fills) f->SetFillStyle(gfsNone);
  ApplyChosenGradientStyle(fills, 0);  // "Random": the styles stay
  EXPECT_EQ(fills[0]->FillStyle(), gfsGradient);
  EXPECT_EQ(fills[0]->GradientStyle(), gstBottomLeft);
  // Item 0 is "Random", so the styles start at 1 and choice 3 is the style at position 2,
  // gstElliptic.
  ApplyChosenGradientStyle(fills, 3);
  for (TGradientFill* f : fills) EXPECT_EQ(f->GradientStyle(), gstElliptic);

  bool changes = false;
  EXPECT_EQ(ApplyBackgroundGradientStyle(fills[0], -1, changes), 9);
  EXPECT_TRUE(changes);
  EXPECT_EQ(fills[0]->GradientStyle(), gstVertical);

  TSmootShape3D shape;
  shape.Brush().SetStyle(brsGlassGradient);
  changes = false;
  // Changing only the type keeps the glass style of the brush. ApplyBackgroundShapeGradient below
  // also resets the style to brsGradient.
  EXPECT_EQ(ApplyBackgroundShapeGradientType(&shape, 4, changes), 4);
  EXPECT_EQ(shape.Brush().Style(), brsGlassGradient);
  EXPECT_EQ(shape.Brush().GradientType(), gtSquare);
  EXPECT_TRUE(changes);
  EXPECT_EQ(ApplyBackgroundShapeGradient(&shape, -1), 9);
  EXPECT_EQ(shape.Brush().Style(), brsGradient);
  EXPECT_EQ(shape.Brush().GradientType(), gtVertical);
  SetBackgroundShapeImageFill(&shape);
  EXPECT_EQ(shape.Brush().Style(), brsImageFillStretch);

  TGradientFill* made = CreateGradientFill(nullptr, &canvas);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->parent(), &canvas);
  EXPECT_EQ(made->objectName(), "gradientonestep");
  EXPECT_FALSE(made->isVisibleTo(&canvas));
  // Set away from vertical first, so the next call can be seen to reset the style as well as reuse
  // and rename the fill it is given.
  fills[1]->SetGradientStyle(gstSquare);
  EXPECT_EQ(CreateGradientFill(fills[1], &canvas), fills[1]);
  EXPECT_EQ(fills[1]->GradientStyle(), gstVertical);
  EXPECT_EQ(fills[1]->objectName(), "gradientonestep");
}
