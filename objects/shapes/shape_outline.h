// The outline of a shape object, one of the 29 kinds, as a list of GDI-style path steps
// (polygon vertices, lines, corner arcs and whole rectangles/ellipses) and as a QPainterPath.
#pragma once

#include <QPainterPath>
#include <QPoint>
#include <vector>

#include "objects/shapes/shape_types.h"

struct OutlineStep {
  enum Op { Move, Line, Arc, Rect, Ellipse, RoundRect };
  Op op = Move;
  QPoint to;       // Move, Line: the point; Arc: where the arc ends
  QPoint from;     // Arc: where the arc starts (a line leads there from the current point)
  GdiRect box;     // Arc: the corner square; Rect, Ellipse, RoundRect: the bounds
  int corner = 0;  // RoundRect: width and height of the corner ellipse
  bool operator==(const OutlineStep&) const = default;
};

struct ShapeOutline {
  std::vector<OutlineStep> steps;
  bool closed = true;  // false only for the two line kinds

  // Every point the outline visits, in order (a whole rectangle, ellipse or rounded rectangle
  // gives the four corners of its bounds, clockwise from top-left).
  std::vector<QPoint> Vertices() const;
  QPainterPath ToPath() const;
};

// The rounded-corner diameter of the rounded kinds: min(W, H) x percent / 100, rounded.
int RoundCornerDiameter(const GdiRect& r, int roundPercent);

ShapeOutline BuildOutline(const GdiRect& r, TSShape kind, int roundPercent);
