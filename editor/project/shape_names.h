// The words and list positions the editor uses for the shape object's enumerations: the names
// the project file stores, the Shapes and Background tabs' lists, the gradient style lists, and
// the fill-control helpers built on them. The project reader and writer and the tabs share them.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <span>

#include "objects/gradient_fill.h"
#include "objects/shapes/shape_types.h"

class TArtPanel;
class TSmootShape3D;

// ---- Project-file names ----
// The triangle has no name of its own and is written as "Rectangle".
QString GetShapeName(TSShape shape);
QString GetShapeName(const TSmootShape3D& shape);
// Exact, case-sensitive; any other text gives the rectangle.
TSShape ShapeByName(const QString& name);
void SetShapeByName(TSmootShape3D& shape, const QString& name);
QString GetShadowStyleName(TSShadowStyle style);
QString GetShadowStyleName(const TSmootShape3D& shape);
// "Solid", "Dither", "Glow", "None"; any other text gives the 3D shadow.
TSShadowStyle ShadowStyleByName(const QString& name);
void SetShadowStyleByName(TSmootShape3D& shape, const QString& name);
// The gradient type as the file stores it: its ordinal 0..8, 9 for anything else.
int GradientTypeDigit(int type);
QString GetGradientTypeName(const TSmootShape3D& shape);
// A stored digit back to the type: 0..9, anything else the vertical gradient.
TSGradientType GradientTypeFromDigit(int digit);

// ---- The Shapes tab's lists ----
// The 28 captions of the shape list, in list order (the triangle is never offered).
QStringList ShapeListCaptions();
// The kind of a list position; no selection or any other position gives the rectangle.
TSShape ShapeKindOfListItem(int index);
// The list position of a kind; the triangle and unknown kinds give "Rectangle" (0).
int ShapeListItemOfKind(TSShape shape);
// The shadow "Style" group: "None", "3D", "Diffuse", "Glow".
QStringList ShadowStyleCaptions();
// The style of a group position; nothing for any other position.
std::optional<TSShadowStyle> ShadowStyleOfItem(int index);
int ShadowItemOfStyle(TSShadowStyle style);
// The "Shape Fill" group's captions: 0 None, 1 Color, 2 Gradient, 3 Image, 4 Glass, 5 Vista.
QStringList ShapeFillCaptions();
// The fill position a brush style shows as; nothing for the tiled picture (the group stays).
std::optional<int> ShapeFillItemOfBrush(TSBrushStyle style);

// ---- The Background tab's "Shape" group ----
// 22 captions; "Rectangle" (0) stands for no outline shape.
QStringList BackgroundShapeCaptions();
// The kind of a group position; nothing for no selection or any other position.
std::optional<TSShape> BackgroundShapeKindOfItem(int index);

// ---- Gradient style lists ----
// The ten captions of the Shapes and Background tabs' style lists, in list order; the list
// position is the gradient type and the fill control's style alike.
QStringList GradientStyleCaptions();
constexpr int kVerticalGradientItem = 9;
// The fill control's style at a list position; any position outside 0..9 gives vertical.
TGradientStyle GradientStyleAt(int position);
int GradientStyleItem(TGradientStyle style);

// ---- Fill controls and background shapes ----
void SetFillGradientStyle(TGradientFill* fill, int position);
// The list position the Background tab shows afterwards: "Vertical" when none was chosen.
// ApplyBackgroundShapeGradient makes the brush a plain gradient; the Type variant keeps it.
int ApplyBackgroundShapeGradient(TSmootShape3D* shape, int position);
int ApplyBackgroundShapeGradientType(TSmootShape3D* shape, int position, bool& changesMade);
int ApplyBackgroundGradientStyle(TGradientFill* fill, int position, bool& changesMade);
void SetBackgroundShapeImageFill(TSmootShape3D* shape);
// The design-variation viewer's five fills take the styles of combinations k..k+4 (numbered
// from 1); `styleNumbers[i]` is combination i+1's style 1..10, others leave the fill alone.
void ApplyRandomGradientStyles(std::span<TGradientFill* const> fills,
                               std::span<const int> styleNumbers, int k);
// Every fill gets the gradient fill style; unless "Random" (0) is chosen, the chosen style
// (1..10 in caption order) too.
void ApplyChosenGradientStyle(std::span<TGradientFill* const> fills, int chosen);
// The one-step animation's canvas fill: made when `fill` is null, then named
// "gradientonestep", aligned to the canvas, hidden, a vertical gradient.
TGradientFill* CreateGradientFill(TGradientFill* fill, TArtPanel* panel);

// ---- The Shapes tab's transparency field ----
// Percent to alpha as p / 100 * 256, halves to the even neighbour, 100 % giving 255; alpha back
// to percent as a / 256 * 100 (50 % is 128, 255 shows as 100).
int ShapePercentToAlpha(int percent);
int ShapeAlphaToPercent(int alpha);
