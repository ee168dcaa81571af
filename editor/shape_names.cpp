// Shape and shadow names.
#include "editor/shape_names.h"

#include <array>
#include <utility>

namespace {
// Maps shape and shadow values to fixed words and back, with one table per enum serving both
// directions. Each lookup scans its table from the top and returns a default when nothing matches,
// so callers get no sign of a failed lookup. A value missing from its table is written as the
// default word and reads back as that default, not as itself.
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

// The declared size must match the rows: a larger one would leave zeroed entries with a null name
// at the end, which both lookups would scan too.
constexpr std::array<std::pair<TSShadowStyle, const char*>, 4> kShadowNames = {
    {{ssNone, "None"}, {ss3d, "Solid"}, {ssDiffuse, "Dither"}, {ssGlow, "Glow"}}};
}  // namespace

QString GetShapeName(TSShape shape) {
  for (const auto& [s, name] : kShapeNames)
    if (s == shape) return QString::fromLatin1(name);
  return QStringLiteral("Rectangle");
}

TSShape ShapeByName(const QString& name) {
  for (const auto& [s, n] : kShapeNames)
    if (name == QLatin1String(n)) return s;
  return sstRectangle;
}

QString GetShadowStyleName(TSShadowStyle style) {
  for (const auto& [s, name] : kShadowNames)
    if (s == style) return QString::fromLatin1(name);
  // Must stay the word for ss3d, the default in ShadowStyleByName, so both directions agree on the
  // fallback.
  return QStringLiteral("Solid");
}

TSShadowStyle ShadowStyleByName(const QString& name) {
  for (const auto& [s, n] : kShadowNames)
    if (name == QLatin1String(n)) return s;
  return ss3d;
}
