// Outline construction for the 29 shape kinds.
#include "objects/shapes/shape_outline.h"

#include <cmath>

#include <numbers>
#include "objects/raster/raster.h"

namespace {

int rnd(double v) { return raster::RoundHalfEven(v); }

// Adds the points as one open chain and does not return to the first. The closing edge comes
// later, from closeSubpath in ToPath, which relies on the chain starting with a Move.
void Polygon(ShapeOutline& o, const std::vector<QPoint>& pts) {
  for (std::size_t i = 0; i < pts.size(); ++i)
    o.steps.push_back({i == 0 ? OutlineStep::Move : OutlineStep::Line, pts[i], {}, {}, 0});
}

// A whole-figure step uses just the box and, for a rounded rectangle, the corner. As its op is not
// Move, ToPath leaves the closing to Qt's own addRect, addEllipse and addRoundedRect.
void Whole(ShapeOutline& o, OutlineStep::Op op, const GdiRect& r, int corner = 0) {
  o.steps.push_back({op, {}, {}, r, corner});
}

void MoveTo(ShapeOutline& o, QPoint p) { o.steps.push_back({OutlineStep::Move, p, {}, {}, 0}); }
void LineTo(ShapeOutline& o, QPoint p) { o.steps.push_back({OutlineStep::Line, p, {}, {}, 0}); }
// The arguments run from start to end, but OutlineStep stores `to` before `from`, so the two swap
// places in the initializer.
void ArcTo(ShapeOutline& o, GdiRect box, QPoint from, QPoint to) {
  o.steps.push_back({OutlineStep::Arc, to, from, box, 0});
}

// Places n points around the box's centre, clockwise on screen because y grows downwards. The
// centre comes from integer division, so a box from 0 to 101 has its centre at 50 and a radius of
// 50, and the last unit on the right stays unused.
std::vector<QPoint> RegularPolygon(const GdiRect& r, int n, bool equalRadii) {
  const double cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
  double rx = cx - r.Left, ry = cy - r.Top;
  if (equalRadii) rx = ry = std::min(rx, ry);
  // Starting half a step past straight down gives a flat bottom edge between the last point and
  // the first. For n = 3 in a 100 x 100 box the angles are 150, 270 and 30 degrees, giving (7,
  // 75), (50, 0) and (93, 75).
  const double a0 = std::numbers::pi / n + std::numbers::pi / 2;
  std::vector<QPoint> pts;
  for (int i = 0; i < n; ++i) {
    const double a = a0 + i * 2 * std::numbers::pi / n;
    pts.emplace_back(rnd(cx + rx * std::cos(a)), rnd(cy + ry * std::sin(a)));
  }
  return pts;
}

// Gives 2n points: each tip on the ellipse of the box is followed by a notch half a step further
// round at 0.8 of the radii. A 16-point star therefore has 32 vertices. Tips and notches must stay
// interleaved, since Polygon joins them in list order.
std::vector<QPoint> Star(const GdiRect& r, int n) {
  const double cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
  const double rx = cx - r.Left, ry = cy - r.Top;
  const double a0 = std::numbers::pi / n + std::numbers::pi / 2;
  std::vector<QPoint> pts;
  for (int i = 0; i < n; ++i) {
    const double a = a0 + i * 2 * std::numbers::pi / n;
    pts.emplace_back(rnd(cx + rx * std::cos(a)), rnd(cy + ry * std::sin(a)));
    const double b = a + std::numbers::pi / n;
    pts.emplace_back(rnd(cx + 0.8 * rx * std::cos(b)), rnd(cy + 0.8 * ry * std::sin(b)));
  }
  return pts;
}

}  // namespace

int RoundCornerDiameter(const GdiRect& r, int roundPercent) {
  const double w = double(r.Width()) * roundPercent / 100;
  const double h = double(r.Height()) * roundPercent / 100;
  // The absolute value keeps the diameter from going negative for a box whose edges are reversed.
  // A 200 x 100 box at 25 percent gives min(50, 25) = 25.
  return std::abs(rnd(std::min(w, h)));
}

// Outlines are built in the coordinates of `r`, so a caller that wants finer rounding passes an
// already scaled rectangle. A kind without a case yields an outline with no steps, which ToPath
// turns into an empty path.
ShapeOutline BuildOutline(const GdiRect& r, TSShape kind, int roundPercent) {
  ShapeOutline o;
  const int L = r.Left, T = r.Top, R = r.Right, B = r.Bottom;
  const int W = r.Width(), H = r.Height();
  const int cx = (L + R) / 2, cy = (T + B) / 2;
  // Halving drops a remainder: a diameter of 25 gives rr = 12, while the arc's square still has
  // its centre at 12.5. ToPath copes with this by measuring the angles of the actual end points.
  const int D = RoundCornerDiameter(r, roundPercent), rr = D / 2;
  // The four corner arcs, each in its D x D square, counter-clockwise between side midpoints.
  auto lowerLeft = [&] { ArcTo(o, {L, B - D, L + D, B}, {L, B - rr}, {L + rr, B}); };
  // Each corner ends on the side where the next one counter-clockwise begins. Calling them in the
  // order lower left, lower right, upper right, upper left therefore keeps the outline from
  // crossing itself.
  auto lowerRight = [&] { ArcTo(o, {R - D, B - D, R, B}, {R - rr, B}, {R, B - rr}); };
  auto upperLeft = [&] { ArcTo(o, {L, T, L + D, T + D}, {L + rr, T}, {L, T + rr}); };
  auto upperRight = [&] { ArcTo(o, {R - D, T, R, T + D}, {R, T + rr}, {R - rr, T}); };

  switch (kind) {
    case sstRectangle:
      Whole(o, OutlineStep::Rect, r);
      break;
    case sstTriangle:
      // Equal radii keep the triangle equilateral in an oblong box, apart from rounding; the other
      // regular polygons stretch with the box.
      Polygon(o, RegularPolygon(r, 3, true));
      break;
    case sstArrowUp:
      Polygon(o, {{L, B}, {cx, T}, {R, B}});
      break;
    case sstArrowLeft:
      Polygon(o, {{R, B}, {L, cy}, {R, T}});
      break;
    case sstArrowRight:
      Polygon(o, {{L, B}, {R, cy}, {L, T}});
      break;
    case sstArrowDown:
      Polygon(o, {{L, T}, {cx, B}, {R, T}});
      break;
    case sstPill:
      // With the shorter side as corner diameter the ends become half circles: 200 x 60 gives a
      // diameter of 60 and a radius of 30. The round percentage plays no part here.
      Whole(o, OutlineStep::RoundRect, r, std::min(W, H));
      break;
    case sstDiamond:
      Polygon(o, {{L, cy}, {cx, B}, {R, cy}, {cx, T}});
      break;
    case sstPentagon:
      Polygon(o, RegularPolygon(r, 5, false));
      break;
    case sstHexagon:
      Polygon(o, RegularPolygon(r, 6, false));
      break;
    case sstHeptagon:
      Polygon(o, RegularPolygon(r, 7, false));
      break;
    case sstOctagon:
      Polygon(o, RegularPolygon(r, 8, false));
      break;
    case sstEllipse:
      Whole(o, OutlineStep::Ellipse, r);
      break;
    case sstRoundRect:
      Whole(o, OutlineStep::RoundRect, r, D);
      break;
    case sstComb:
      // The two points sit on the shorter sides, and h, half the shorter side, makes their slopes
      // 45 degrees. At 60 x 100, h is 30 and the straight sides run from y = 30 to 70. A square
      // takes the second branch, where L + h and R - h meet and the figure becomes a diamond.
      if (W < H) {
        const int h = W / 2;
        Polygon(o, {{L, T + h}, {cx, T}, {R, T + h}, {R, B - h}, {cx, B}, {L, B - h}});
      } else {
        const int h = H / 2;
        Polygon(o, {{L + h, T}, {L, cy}, {L + h, B}, {R - h, B}, {R, cy}, {R - h, T}});
      }
      break;
    case sstStar:
      // Ten vertices, clockwise from the top, alternate between tip and notch. Fractions are
      // rounded on the size before L or T is added, so moving the box does not change the figure.
      Polygon(o, {{L + W / 2, T},
                  {L + rnd(0.65 * W), T + rnd(0.38 * H)},
                  {R, T + rnd(0.38 * H)},
                  {L + rnd(0.7 * W), T + rnd(0.6 * H)},
                  {L + rnd(0.85 * W), B},
                  {L + W / 2, T + rnd(0.75 * H)},
                  {L + rnd(0.15 * W), B},
                  {L + rnd(0.3 * W), T + rnd(0.6 * H)},
                  {L, T + rnd(0.38 * H)},
                  {L + rnd(0.35 * W), T + rnd(0.38 * H)}});
      break;
    case sst16Star:
      Polygon(o, Star(r, 16));
      break;
    case sst24Star:
      Polygon(o, Star(r, 24));
      break;
    case sst32Star:
      Polygon(o, Star(r, 32));
      break;
    case sstHLine:
      Polygon(o, {{L, T}, {R, T}});
      // Without this ToPath would add a closing segment that runs back over the line.
      o.closed = false;
      break;
    case sstVLine:
      Polygon(o, {{L, T}, {L, B}});
      o.closed = false;
      break;
    case sst1RoundCornerLowerLeft:
      // The single-corner kinds start where their arc starts, so the line leading into the arc has
      // no length. The loop then walks the square corners counter-clockwise and ends on the
      // starting point.
      MoveTo(o, {L, B - rr});
      lowerLeft();
      for (QPoint p : {QPoint(R, B), QPoint(R, T), QPoint(L, T), QPoint(L, B - rr)}) LineTo(o, p);
      break;
    case sst1RoundCornerLowerRight:
      MoveTo(o, {R - rr, B});
      lowerRight();
      for (QPoint p : {QPoint(R, T), QPoint(L, T), QPoint(L, B), QPoint(R - rr, B)}) LineTo(o, p);
      break;
    case sst1RoundCornerUpperLeft:
      MoveTo(o, {L + rr, T});
      upperLeft();
      for (QPoint p : {QPoint(L, B), QPoint(R, B), QPoint(R, T), QPoint(L + rr, T)}) LineTo(o, p);
      break;
    case sst1RoundCornerUpperRight:
      MoveTo(o, {R, T + rr});
      upperRight();
      for (QPoint p : {QPoint(L, T), QPoint(L, B), QPoint(R, B), QPoint(R, T + rr)}) LineTo(o, p);
      break;
    case sst2RoundCornersBottom:
      MoveTo(o, {L, B - rr});
      lowerLeft();
      // The bottom edge has no step of its own: it is the line that leads from the end of the
      // first arc to the start of the second. The other two-corner kinds get the side between
      // their arcs in the same way.
      lowerRight();
      for (QPoint p : {QPoint(R, T), QPoint(L, T), QPoint(L, B - rr)}) LineTo(o, p);
      break;
    case sst2RoundCornersLeft:
      MoveTo(o, {L + rr, T});
      upperLeft();
      lowerLeft();
      for (QPoint p : {QPoint(R, B), QPoint(R, T), QPoint(L + rr, T)}) LineTo(o, p);
      break;
    case sst2RoundCornersRight:
      MoveTo(o, {R - rr, B});
      lowerRight();
      upperRight();
      for (QPoint p : {QPoint(L, T), QPoint(L, B), QPoint(R - rr, B)}) LineTo(o, p);
      break;
    case sst2RoundCornersTop:
      MoveTo(o, {R, T + rr});
      upperRight();
      upperLeft();
      for (QPoint p : {QPoint(L, B), QPoint(R, B), QPoint(R, T + rr)}) LineTo(o, p);
      break;
  }
  return o;
}

std::vector<QPoint> ShapeOutline::Vertices() const {
  std::vector<QPoint> v;
  for (const OutlineStep& s : steps) {
    switch (s.op) {
      case OutlineStep::Move:
      case OutlineStep::Line:
        v.push_back(s.to);
        break;
      case OutlineStep::Arc:
        // An arc adds its start even if the preceding Move already gave that point, so callers
        // must expect repeats. A single-corner kind gives seven points, of which the first, second
        // and last are equal.
        v.push_back(s.from);
        v.push_back(s.to);
        break;
      default:
        v.insert(v.end(), {QPoint(s.box.Left, s.box.Top), QPoint(s.box.Right, s.box.Top),
                           QPoint(s.box.Right, s.box.Bottom), QPoint(s.box.Left, s.box.Bottom)});
    }
  }
  return v;
}

namespace {
QRectF ToRectF(const GdiRect& r) { return QRectF(r.Left, r.Top, r.Width(), r.Height()); }

// Angle of p seen from the centre of `box`, in degrees counter-clockwise as seen on screen.
double ScreenAngle(const GdiRect& box, QPoint p) {
  // Dividing by 2.0 keeps the half unit of an odd-sized box, unlike the integer centres used when
  // building. Negating y turns downward screen coordinates into the counter-clockwise angles that
  // arcTo expects.
  const double cx = (box.Left + box.Right) / 2.0, cy = (box.Top + box.Bottom) / 2.0;
  return std::atan2(-(p.y() - cy), p.x() - cx) * 180 / std::numbers::pi;
}
}  // namespace

QPainterPath ShapeOutline::ToPath() const {
  QPainterPath path;
  // With winding fill, parts of an outline that overlap in the same direction stay filled; Qt's
  // default odd-even rule would leave holes there.
  path.setFillRule(Qt::WindingFill);
  for (const OutlineStep& s : steps) {
    switch (s.op) {
      case OutlineStep::Move:
        path.moveTo(s.to);
        break;
      case OutlineStep::Line:
        path.lineTo(s.to);
        break;
      case OutlineStep::Arc: {
        // A tiny corner is drawn as a plain one. With a diameter of 1, rr is 0 and both ends are
        // the same point, so the sweep of 0 would be raised below to a full circle.
        if (s.box.Width() < 2 || s.box.Height() < 2) {
          path.lineTo(s.from);
          path.lineTo(s.to);
          break;
        }
        const double start = ScreenAngle(s.box, s.from);
        // atan2 jumps at 180 degrees, so the difference can come out negative. The upper left
        // corner starts at 90 and ends at -180: the difference of -270 plus one turn gives the
        // wanted sweep of 90.
        double sweep = ScreenAngle(s.box, s.to) - start;
        while (sweep <= 0) sweep += 360;
        // arcTo first draws a line from the current point to the start of the arc, which supplies
        // the straight side between two corners.
        path.arcTo(ToRectF(s.box), start, sweep);
        break;
      }
      case OutlineStep::Rect:
        path.addRect(ToRectF(s.box));
        break;
      case OutlineStep::Ellipse:
        path.addEllipse(ToRectF(s.box));
        break;
      case OutlineStep::RoundRect:
        // The step holds a diameter while Qt takes radii, hence the halving below. A corner of
        // zero or less falls back to a plain rectangle.
        if (s.corner <= 0)
          path.addRect(ToRectF(s.box));
        else
          path.addRoundedRect(ToRectF(s.box), s.corner / 2.0, s.corner / 2.0);
        break;
    }
  }
  if (closed && !steps.empty() && steps.front().op == OutlineStep::Move) path.closeSubpath();
  return path;
}
