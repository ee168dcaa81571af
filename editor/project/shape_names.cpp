// Shape, shadow and gradient names and list positions, and the fill helpers built on them.
#include "editor/project/shape_names.h"

#include <array>
#include <utility>

#include "objects/art_panel.h"
#include "objects/raster/raster.h"
#include "objects/shapes/smoot_shape3d.h"

namespace {
// Translates shape, shadow, gradient and fill enumerations to the words of the project file and to
// list positions on the tabs, and back. File words and list captions live in separate tables
// searched by small templates, so a caption must not be looked up as a file word. Unknown input
// gives a default value, or an empty optional where the caller has to know that nothing matched.
// The later functions put a chosen position into a shape's brush or a gradient fill; they tolerate
// null shapes and fills, and some take style numbers that start at 1 where list positions start at
// 0.
constexpr std::array<std::pair<TSShape, const char*>, 28> kShapeNames = {{
    {sstRectangle, "Rectangle"},
    {sstArrowUp, "ArrowUp"},
    {sstArrowLeft, "ArrowLeft"},
    {sstArrowRight, "ArrowRight"},
    {sstArrowDown, "ArrowDown"},
    {sstPill, "Pill"},
    {sstDiamond, "Diamond"},
    {sstPentagon, "Pentagon"},
    {sstHexagon, "Hexagon"},
    {sstHeptagon, "Heptagon"},
    {sstOctagon, "Octagon"},
    {sstEllipse, "Ellipse"},
    {sstRoundRect, "RoundRectangle"},
    {sstComb, "Comb"},
    {sstStar, "Star"},
    {sst16Star, "16 Point Star"},
    {sst24Star, "24 Point Star"},
    {sst32Star, "32 Point Star"},
    {sstHLine, "Horizontal Line"},
    {sstVLine, "Vertical Line"},
    {sst1RoundCornerLowerLeft, "Round Corner Lower Left"},
    {sst1RoundCornerLowerRight, "Round Corner Lower Right"},
    {sst1RoundCornerUpperLeft, "Round Corner Upper Left"},
    {sst1RoundCornerUpperRight, "Round Corner Upper Right"},
    {sst2RoundCornersBottom, "Tab - Bottom"},
    {sst2RoundCornersLeft, "Tab - Left"},
    {sst2RoundCornersRight, "Tab - Right"},
    {sst2RoundCornersTop, "Tab - Top"},
}};

// These words are stored in files and differ from the on-screen captions: ss3d is Solid here but
// 3D in the list, ssDiffuse is Dither here but Diffuse there. After changing a word, files already
// written with the old one would load with the 3D shadow.
constexpr std::array<std::pair<TSShadowStyle, const char*>, 4> kShadowNames = {
    {{ssNone, "None"}, {ss3d, "Solid"}, {ssDiffuse, "Dither"}, {ssGlow, "Glow"}}};

using TShapeItem = std::pair<TSShape, const char*>;

// The result's size is the sum of the two parts, so the declared sizes must agree or the code does
// not compile: 13 + 15 = 28 for the Shapes tab, 13 + 9 = 22 for the Background tab.
template <std::size_t A, std::size_t B>
constexpr std::array<TShapeItem, A + B> joined(const std::array<TShapeItem, A>& head,
                                               const std::array<TShapeItem, B>& tail) {
  std::array<TShapeItem, A + B> out{};
  for (std::size_t i = 0; i < A; ++i) out[i] = head[i];
  for (std::size_t i = 0; i < B; ++i) out[A + i] = tail[i];
  return out;
}

// The first items the Shapes tab's list and the Background tab's group show alike.
constexpr std::array<TShapeItem, 13> kListHead = {{
    {sstRectangle, "Rectangle"},
    {sstRoundRect, "Round Rect"},
    {sstEllipse, "Ellipse"},
    {sstArrowUp, "Arrow Up"},
    {sstArrowDown, "Arrow Down"},
    {sstArrowLeft, "Arrow Left"},
    {sstArrowRight, "Arrow Right"},
    {sstDiamond, "Diamond"},
    {sstHexagon, "Hexagon"},
    {sstOctagon, "Octagon"},
    {sstStar, "Star"},
    {sstPill, "Pill"},
    {sstComb, "Honeycomb"},
}};

// The Shapes tab's list: captions differ from the file names by design ("Round Rect",
// "Honeycomb", "Round Corner Bottom Left"), so the two tables stay apart.
constexpr std::array<TShapeItem, 28> kShapeList =
    joined(kListHead, std::array<TShapeItem, 15>{{
                          {sstPentagon, "Pentagon"},
                          {sstHeptagon, "Heptagon"},
                          {sst16Star, "16 Point Star"},
                          {sst24Star, "24 Point Star"},
                          {sst32Star, "32 Point Star"},
                          {sstHLine, "Horizontal Line"},
                          {sstVLine, "Vertical Line"},
                          {sst2RoundCornersTop, "Tab - Top"},
                          {sst2RoundCornersBottom, "Tab - Bottom"},
                          {sst2RoundCornersLeft, "Tab - Left"},
                          {sst2RoundCornersRight, "Tab - Right"},
                          {sst1RoundCornerUpperLeft, "Round Corner Upper Left"},
                          {sst1RoundCornerUpperRight, "Round Corner Upper Right"},
                          {sst1RoundCornerLowerLeft, "Round Corner Bottom Left"},
                          {sst1RoundCornerLowerRight, "Round Corner Bottom Right"},
                      }});

// The Background tab's group: Heptagon before Pentagon, "Tab - Up"/"Tab - Down", no lines and
// no single round corners.
constexpr std::array<TShapeItem, 22> kBackgroundShapes =
    joined(kListHead, std::array<TShapeItem, 9>{{
                          {sstHeptagon, "Heptagon"},
                          {sstPentagon, "Pentagon"},
                          {sst16Star, "16 Point Star"},
                          {sst24Star, "24 Point Star"},
                          {sst32Star, "32 Point Star"},
                          {sst2RoundCornersTop, "Tab - Up"},
                          {sst2RoundCornersBottom, "Tab - Down"},
                          {sst2RoundCornersLeft, "Tab - Left"},
                          {sst2RoundCornersRight, "Tab - Right"},
                      }});

// This array and the next run in parallel: position i is a caption here and its style there, so
// both must be reordered together.
constexpr std::array<const char*, 4> kShadowCaptions = {"None", "3D", "Diffuse", "Glow"};
constexpr std::array<TSShadowStyle, 4> kShadowItems = {ssNone, ss3d, ssDiffuse, ssGlow};
// The positions are those ShapeFillItemOfBrush returns; moving a caption means changing its switch
// too.
constexpr std::array<const char*, 6> kFillCaptions = {"None",  "Color", "Gradient",
                                                      "Image", "Glass", "Vista"};

// Positions equal TSGradientType and TGradientStyle ordinals.
constexpr std::array<const char*, kGradientTypeCount> kGradientCaptions = {
    "Bottom Left", "Bottom Right",      "Elliptical", "Horizontal",         "Square",
    "Top Left",    "Top Left Diagonal", "Top Right",  "Top Right Diagonal", "Vertical"};

// Takes the plain caption arrays; the overload below takes the shape tables and shows the second
// half of each pair. Both keep table order, which is what makes a row number usable as an index.
template <std::size_t N>
QStringList captions(const std::array<const char*, N>& items) {
  QStringList out;
  for (const char* c : items) out << QString::fromLatin1(c);
  return out;
}

template <std::size_t N>
QStringList captions(const std::array<std::pair<TSShape, const char*>, N>& items) {
  QStringList out;
  for (const auto& item : items) out << QString::fromLatin1(item.second);
  return out;
}

// Linear search in which the first match wins. A value without an entry gives otherwise, so a
// caller cannot tell the fallback from a real match.
template <class T, std::size_t N>
QString nameOf(const std::array<std::pair<T, const char*>, N>& table, T value,
               const char* otherwise) {
  for (const auto& [v, name] : table)
    if (v == value) return QString::fromLatin1(name);
  return QString::fromLatin1(otherwise);
}

template <class T, std::size_t N>
T valueNamed(const std::array<std::pair<T, const char*>, N>& table, const QString& name,
             T otherwise) {
  for (const auto& [v, n] : table)
    if (name == QLatin1String(n)) return v;
  return otherwise;
}
}  // namespace

// The fallback is a word that exists in the table, so what is written for an unlisted shape can be
// read back, though as a rectangle.
QString GetShapeName(TSShape shape) { return nameOf(kShapeNames, shape, "Rectangle"); }

QString GetShapeName(const TSmootShape3D& shape) { return GetShapeName(shape.Shape()); }

// Searches the file words, not the list captions: Round Rect from the Shapes tab is unknown here
// and gives a rectangle, while RoundRectangle gives sstRoundRect.
TSShape ShapeByName(const QString& name) { return valueNamed(kShapeNames, name, sstRectangle); }

void SetShapeByName(TSmootShape3D& shape, const QString& name) {
  shape.SetShape(ShapeByName(name));
}

QString GetShadowStyleName(TSShadowStyle style) { return nameOf(kShadowNames, style, "Solid"); }

QString GetShadowStyleName(const TSmootShape3D& shape) {
  return GetShadowStyleName(shape.Shadow().Style());
}

TSShadowStyle ShadowStyleByName(const QString& name) {
  return valueNamed(kShadowNames, name, ss3d);
}

void SetShadowStyleByName(TSmootShape3D& shape, const QString& name) {
  shape.Shadow().SetStyle(ShadowStyleByName(name));
}

// 9 is both the ordinal of the vertical gradient and the answer for a value out of range, so 12
// and -1 are both stored as vertical.
int GradientTypeDigit(int type) { return type >= 0 && type <= 8 ? type : 9; }

QString GetGradientTypeName(const TSmootShape3D& shape) {
  return QString::number(GradientTypeDigit(shape.Brush().GradientType()));
}

TSGradientType GradientTypeFromDigit(int digit) {
  return digit >= 0 && digit < kGradientTypeCount ? TSGradientType(digit) : gtVertical;
}

QStringList ShapeListCaptions() { return captions(kShapeList); }

TSShape ShapeKindOfListItem(int index) {
  if (index < 0 || index >= int(kShapeList.size())) return sstRectangle;
  return kShapeList[std::size_t(index)].first;
}

// The inverse of ShapeKindOfListItem, found by search. sstHeptagon gives 14 here but is item 13 in
// the Background group, so positions of the two lists must not be mixed.
int ShapeListItemOfKind(TSShape shape) {
  for (std::size_t i = 0; i < kShapeList.size(); ++i)
    if (kShapeList[i].first == shape) return int(i);
  return 0;
}

QStringList ShadowStyleCaptions() { return captions(kShadowCaptions); }

// Gives an empty optional rather than a default, so a group with nothing selected can be told from
// one set to None.
std::optional<TSShadowStyle> ShadowStyleOfItem(int index) {
  if (index < 0 || index >= int(kShadowItems.size())) return std::nullopt;
  return kShadowItems[std::size_t(index)];
}

int ShadowItemOfStyle(TSShadowStyle style) {
  for (std::size_t i = 0; i < kShadowItems.size(); ++i)
    if (kShadowItems[i] == style) return int(i);
  return 0;
}

QStringList ShapeFillCaptions() { return captions(kFillCaptions); }

std::optional<int> ShapeFillItemOfBrush(TSBrushStyle style) {
  switch (style) {
    case brsClear:
      return 0;
    case brsColor:
      return 1;
    case brsGradient:
      return 2;
    case brsImageFillStretch:
      return 3;
    case brsGlassGradient:
      return 4;
    case brsVistaGradient:
      return 5;
    case brsImageFillTile:
      break;
  }
  return std::nullopt;
}

QStringList BackgroundShapeCaptions() { return captions(kBackgroundShapes); }

std::optional<TSShape> BackgroundShapeKindOfItem(int index) {
  if (index < 0 || index >= int(kBackgroundShapes.size())) return std::nullopt;
  return kBackgroundShapes[std::size_t(index)].first;
}

QStringList GradientStyleCaptions() { return captions(kGradientCaptions); }

TGradientStyle GradientStyleAt(int position) {
  return position >= 0 && position < kGradientTypeCount ? TGradientStyle(position) : gstVertical;
}

int GradientStyleItem(TGradientStyle style) {
  const int p = int(style);
  return p >= 0 && p < kGradientTypeCount ? p : kVerticalGradientItem;
}

void SetFillGradientStyle(TGradientFill* fill, int position) {
  if (fill) fill->SetGradientStyle(GradientStyleAt(position));
}

int ApplyBackgroundShapeGradient(TSmootShape3D* shape, int position) {
  // Corrected before the null test, because the returned position is needed even when there is no
  // shape; -1 becomes 9.
  if (position < 0 || position >= kGradientTypeCount) position = kVerticalGradientItem;
  if (shape) {
    shape->Brush().SetStyle(brsGradient);
    shape->Brush().SetGradientType(TSGradientType(position));
  }
  return position;
}

// Changes the type without touching the brush style. changesMade is raised even when shape is
// null, and it is not cleared here.
int ApplyBackgroundShapeGradientType(TSmootShape3D* shape, int position, bool& changesMade) {
  if (position < 0 || position >= kGradientTypeCount) position = kVerticalGradientItem;
  if (shape) shape->Brush().SetGradientType(TSGradientType(position));
  changesMade = true;
  return position;
}

int ApplyBackgroundGradientStyle(TGradientFill* fill, int position, bool& changesMade) {
  if (position < 0 || position >= kGradientTypeCount) position = kVerticalGradientItem;
  SetFillGradientStyle(fill, position);
  changesMade = true;
  return position;
}

void SetBackgroundShapeImageFill(TSmootShape3D* shape) {
  if (shape) shape->Brush().SetStyle(brsImageFillStretch);
}

void ApplyRandomGradientStyles(std::span<TGradientFill* const> fills,
                               std::span<const int> styleNumbers, int k) {
  for (std::size_t i = 0; i < fills.size(); ++i) {
    // Widened to long long so that k + i cannot overflow for a large k. With k = 3 the first fill
    // takes combination 3, read from styleNumbers[2]; a 7 there becomes TGradientStyle(6), Top
    // Left Diagonal.
    const long long combination = static_cast<long long>(k) + static_cast<long long>(i);
    // Skips this fill only: with k = -1 the first two fills are left alone and the third takes
    // combination 1.
    if (combination < 1 || combination > static_cast<long long>(styleNumbers.size())) continue;
    const int number = styleNumbers[std::size_t(combination - 1)];
    if (number >= 1 && number <= kGradientTypeCount && fills[i])
      fills[i]->SetGradientStyle(TGradientStyle(number - 1));
  }
}

void ApplyChosenGradientStyle(std::span<TGradientFill* const> fills, int chosen) {
  for (TGradientFill* fill : fills) {
    if (!fill) continue;
    fill->SetFillStyle(gfsGradient);
    // With 0 the fill turns into a gradient but its gradient style is not set here. Numbers start
    // at 1, so 10 maps to ordinal 9, vertical.
    if (chosen >= 1 && chosen <= kGradientTypeCount)
      fill->SetGradientStyle(TGradientStyle(chosen - 1));
  }
}

TGradientFill* CreateGradientFill(TGradientFill* fill, TArtPanel* panel) {
  // Alignment and hiding apply only to a new fill; for one passed in they are not set again. The
  // caller has to store the returned pointer and pass it next time, or another fill is made.
  if (!fill) {
    fill = new TGradientFill(panel);
    SetAlignClient(fill, true);
    fill->hide();
  }
  fill->setObjectName(QStringLiteral("gradientonestep"));
  fill->SetFillStyle(gfsGradient);
  fill->SetGradientStyle(gstVertical);
  return fill;
}

int ShapePercentToAlpha(int percent) {
  // 100 would come out as 256, one above the largest 8-bit alpha; 99 gives 253.44 and so 253.
  if (percent >= 100) return 255;
  return raster::RoundHalfEven(percent * 256 / 100.0);
}

// Undoes ShapePercentToAlpha for whole percents from 0 to 100: 99 became 253, and 25300 / 256 is
// 98.83, which rounds to 99. The reverse does not hold, as several alphas share one percent.
int ShapeAlphaToPercent(int alpha) { return raster::RoundHalfEven(alpha * 100 / 256.0); }
