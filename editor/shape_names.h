// The words the project file uses for a shape's outline kind and shadow style.
#pragma once

#include <QString>

#include "objects/shape_types.h"

// The triangle has no name of its own and is written as "Rectangle".
QString GetShapeName(TSShape shape);
// Exact, case-sensitive; any other text gives the rectangle.
TSShape ShapeByName(const QString& name);
QString GetShadowStyleName(TSShadowStyle style);
// "Solid", "Dither", "Glow", "None"; any other text gives the 3D shadow.
TSShadowStyle ShadowStyleByName(const QString& name);
