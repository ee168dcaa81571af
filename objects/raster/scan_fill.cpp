// TScanFill: QPainter's aliased fill rules, reproduced: curves flattened to a quarter pixel,
// points rounded to 1/64, edges stepped in 16.16 fixed point at each row's pixel centre.
#include "objects/raster/scan_fill.h"

#include <QPainterPathStroker>
#include <QRectF>
#include <algorithm>
#include <cstring>

namespace {
// Beyond this the paint engine clips the path geometrically first; that is left to it.
constexpr int kCoordLimit = (1 << 23) - 1;
constexpr std::int64_t kHalf = 1 << 15;
// A path crossing its rows more often than this (256 MiB of crossings) is left to QPainter.
constexpr std::int64_t kMaxCrossings = std::int64_t(1) << 25;

std::int64_t IntToFixed(int i) { return std::int64_t(i) * (1 << 16); }
std::int64_t PosToFixed(long p) { return std::int64_t(p) * (1 << 10); }
std::int64_t FixedMul(std::int64_t x, std::int64_t y) { return (x * y) >> 16; }

// One cubic segment, split in halves until flat enough, in the same arithmetic as the paint
// engine so that the same points come out.
struct TBezier {
  double x1, y1, x2, y2, x3, y3, x4, y4;

  void Split(TBezier& first, TBezier& second) const {
    const auto mid = [](double a, double b) { return (a + b) * .5; };
    const double x12 = mid(x1, x2), y12 = mid(y1, y2);
    const double x23 = mid(x2, x3), y23 = mid(y2, y3);
    const double x34 = mid(x3, x4), y34 = mid(y3, y4);
    const double x123 = mid(x12, x23), y123 = mid(y12, y23);
    const double x234 = mid(x23, x34), y234 = mid(y23, y34);
    const double xm = mid(x123, x234), ym = mid(y123, y234);
    const TBezier a{x1, y1, x12, y12, x123, y123, xm, ym};
    const TBezier b{xm, ym, x234, y234, x34, y34, x4, y4};
    first = a;
    second = b;
  }

  QRectF Bounds() const {
    double xmin = x1, xmax = x1, ymin = y1, ymax = y1;
    for (double x : {x2, x3, x4}) {
      if (x < xmin)
        xmin = x;
      else if (x > xmax)
        xmax = x;
    }
    for (double y : {y2, y3, y4}) {
      if (y < ymin)
        ymin = y;
      else if (y > ymax)
        ymax = y;
    }
    return QRectF(xmin, ymin, xmax - xmin, ymax - ymin);
  }

  void AddToPolygon(std::vector<QPointF>& out, std::vector<bool>& moves, double threshold) const {
    TBezier stack[10];
    int levels[10];
    stack[0] = *this;
    levels[0] = 9;
    int top = 0;
    while (top >= 0) {
      TBezier* b = &stack[top];
      const double y4y1 = b->y4 - b->y1, x4x1 = b->x4 - b->x1;
      double l = std::abs(x4x1) + std::abs(y4y1);
      double d;
      if (l > 1.) {
        d = std::abs((x4x1) * (b->y1 - b->y2) - (y4y1) * (b->x1 - b->x2)) +
            std::abs((x4x1) * (b->y1 - b->y3) - (y4y1) * (b->x1 - b->x3));
      } else {
        d = std::abs(b->x1 - b->x2) + std::abs(b->y1 - b->y2) + std::abs(b->x1 - b->x3) +
            std::abs(b->y1 - b->y3);
        l = 1.;
      }
      if (d < threshold * l || levels[top] == 0) {
        out.emplace_back(b->x4, b->y4);
        moves.push_back(false);
        --top;
      } else {
        // The second half goes lower on the stack, so the first is done first.
        TBezier first, second;
        b->Split(first, second);
        b[1] = first;
        b[0] = second;
        levels[top + 1] = --levels[top];
        ++top;
      }
    }
  }
};
}  // namespace

void TMaskBounds::Add(int l, int t, int r, int b) {
  if (r <= l || b <= t) return;
  if (Empty()) {
    *this = {l, t, r, b};
    return;
  }
  left = std::min(left, l);
  top = std::min(top, t);
  right = std::max(right, r);
  bottom = std::max(bottom, b);
}

QPainterPath TScanFill::StrokeOutline(const QPainterPath& path, int width) {
  // The stroker the paint engine strokes a wide pen with, at the same curve threshold.
  QPainterPathStroker stroker;
  stroker.setWidth(width);
  stroker.setCapStyle(Qt::RoundCap);
  stroker.setJoinStyle(Qt::RoundJoin);
  return stroker.createStroke(path);
}

bool TScanFill::PainterTakesShortcut(const QPainterPath& path) {
  const int n = path.elementCount();
  bool lines = true;
  for (int i = 0; i < n && lines; ++i)
    lines = path.elementAt(i).type ==
            (i % 2 ? QPainterPath::LineToElement : QPainterPath::MoveToElement);
  if (lines) return true;
  if (n != 4 && n != 5) return false;
  for (int i = 1; i < 4; ++i)
    if (path.elementAt(i).type != QPainterPath::LineToElement) return false;
  const auto x = [&](int i) { return path.elementAt(i).x; };
  const auto y = [&](int i) { return path.elementAt(i).y; };
  const bool rect =
      x(0) == x(3) && x(1) == x(2) && y(0) == y(1) && y(2) == y(3) && x(0) < x(2) && y(0) < y(2);
  return rect && (n == 4 || (x(0) == x(4) && y(0) == y(4)));
}

bool TScanFill::Flatten(const QPainterPath& path, const QTransform& transform,
                        const QRect& device) {
  elements_.clear();
  moves_.clear();
  std::size_t subpathStart = 0;
  const double threshold =
      transform.type() == QTransform::TxScale
          ? 0.25 / std::max(std::abs(transform.m11()), std::abs(transform.m22()))
          : 0.25;
  const auto closeSubpath = [&] {
    if (!elements_.empty() && elements_.back() != elements_[subpathStart]) {
      const QPointF start = elements_[subpathStart];
      elements_.push_back(start);
      moves_.push_back(false);
    }
  };
  const QRectF clip(device);
  const int count = path.elementCount();
  for (int i = 0; i < count; ++i) {
    const QPainterPath::Element& e = path.elementAt(i);
    switch (e.type) {
      case QPainterPath::MoveToElement:
        if (i == count - 1) continue;
        closeSubpath();
        subpathStart = elements_.size();
        elements_.emplace_back(e.x, e.y);
        moves_.push_back(true);
        break;
      case QPainterPath::LineToElement:
        elements_.emplace_back(e.x, e.y);
        moves_.push_back(false);
        break;
      case QPainterPath::CurveToElement: {
        const QPainterPath::Element& c2 = path.elementAt(i + 1);
        const QPainterPath::Element& ep = path.elementAt(i + 2);
        i += 2;
        if (elements_.empty()) break;
        const QPointF s = elements_.back();
        const TBezier b{s.x(), s.y(), e.x, e.y, c2.x, c2.y, ep.x, ep.y};
        // A curve wholly off the device closes the outline with a line instead.
        bool outside = false;
        if (!clip.contains(transform.map(QPointF(ep.x, ep.y))))
          outside = !transform.mapRect(b.Bounds()).intersects(clip);
        if (outside) {
          elements_.emplace_back(ep.x, ep.y);
          moves_.push_back(false);
        } else {
          b.AddToPolygon(elements_, moves_, threshold);
        }
        break;
      }
      default:
        break;
    }
  }
  closeSubpath();

  points_.clear();
  contourEnds_.clear();
  if (elements_.empty()) return true;
  double minx = 0, maxx = 0, miny = 0, maxy = 0;
  for (std::size_t i = 0; i < elements_.size(); ++i) {
    const QPointF p = transform.map(elements_[i]);
    if (i == 0) {
      minx = maxx = p.x();
      miny = maxy = p.y();
    } else {
      minx = std::min(minx, p.x());
      maxx = std::max(maxx, p.x());
      miny = std::min(miny, p.y());
      maxy = std::max(maxy, p.y());
    }
    elements_[i] = p;
  }
  if (!(minx >= -kCoordLimit && maxx <= kCoordLimit && miny >= -kCoordLimit &&
        maxy <= kCoordLimit && maxx - minx <= kCoordLimit && maxy - miny <= kCoordLimit))
    return false;  // also refuses NaN
  for (std::size_t i = 0; i < elements_.size(); ++i) {
    if (moves_[i] && i != 0) contourEnds_.push_back(int(points_.size()) - 1);
    points_.push_back({long(qRound(elements_[i].x() * 64)), long(qRound(elements_[i].y() * 64))});
  }
  contourEnds_.push_back(int(points_.size()) - 1);
  return true;
}

bool TScanFill::ClipEdge(std::int64_t& xFP, int& iTop, int& iBottom, std::int64_t slopeFP,
                         std::int64_t edgeFP, int winding) {
  const bool right = edgeFP == rightFP_;
  if (xFP == edgeFP) {
    if ((slopeFP > 0) ^ right) return false;
    edges_.push_back({edgeFP, 0, iTop, iBottom, winding});
    return true;
  }
  const std::int64_t lastFP = xFP + slopeFP * (iBottom - iTop);
  if (lastFP == edgeFP) {
    if ((slopeFP < 0) ^ right) return false;
    edges_.push_back({edgeFP, 0, iTop, iBottom, winding});
    return true;
  }
  // Does the edge cross the device's side?
  if ((lastFP < edgeFP) ^ (xFP < edgeFP)) {
    const auto deltaY = std::int64_t(double(edgeFP - xFP) / (double(slopeFP) * (1. / 65536.)));
    if ((xFP < edgeFP) ^ right) {
      // The top part lies outside.
      const int iHeight = int((deltaY + 1) >> 16);
      const int iMiddle = iTop + iHeight;
      edges_.push_back({edgeFP, 0, iTop, iMiddle, winding});
      if (iMiddle == iBottom) return true;
      xFP += slopeFP * (iHeight + 1);
      iTop = iMiddle + 1;
    } else {
      // The bottom part lies outside.
      const int iHeight = int(deltaY >> 16);
      const int iMiddle = iTop + iHeight;
      if (iMiddle != iBottom) {
        edges_.push_back({edgeFP, 0, iMiddle + 1, iBottom, winding});
        iBottom = iMiddle;
      }
    }
    return false;
  }
  if ((xFP < edgeFP) ^ right) {
    edges_.push_back({edgeFP, 0, iTop, iBottom, winding});
    return true;
  }
  return false;
}

void TScanFill::AddLine(TVec a, TVec b) {
  int winding = 1;
  if (a.y > b.y) {
    std::swap(a, b);
    winding = -1;
  }
  int iTop = std::max(top_, int((a.y + 32) >> 6));
  int iBottom = std::min(bottom_, int((b.y - 32) >> 6));
  if (iTop > iBottom) return;
  const std::int64_t aFP = kHalf + PosToFixed(a.x);
  if (b.x == a.x) {
    edges_.push_back({std::max(leftFP_, std::min(rightFP_, aFP)), 0, iTop, iBottom, winding});
    return;
  }
  const double slope = double(b.x - a.x) / double(b.y - a.y);
  const auto slopeFP = std::int64_t(slope * 65536.);
  std::int64_t xFP = aFP + FixedMul(slopeFP, IntToFixed(iTop) + kHalf - PosToFixed(a.y));
  if (ClipEdge(xFP, iTop, iBottom, slopeFP, leftFP_, winding)) return;
  if (ClipEdge(xFP, iTop, iBottom, slopeFP, rightFP_, winding)) return;
  edges_.push_back({xFP, slopeFP, iTop, iBottom, winding});
}

bool TScanFill::Fill(const QPainterPath& path, const QTransform& transform, const TByteMask& mask,
                     std::uint8_t value, const TMaskBounds& only, TMaskBounds* written) {
  if (!Trace(path, transform, mask.width, mask.height, spans_)) return false;
  Paint(spans_, mask, value, only, written);
  return true;
}

void TScanFill::Paint(const TSpans& spans, const TByteMask& mask, std::uint8_t value,
                      const TMaskBounds& only, TMaskBounds* written) {
  if (spans.Empty() || !mask.bits) return;
  const int rows = int(spans.rowEnds.size());
  const int y0 = std::max({spans.top, only.top, 0});
  const int y1 = std::min({spans.top + rows, only.bottom, mask.height});
  const int clipL = std::max(0, only.left), clipR = std::min(mask.width, only.right);
  int minX = clipR, maxX = clipL, minY = y1, maxY = y0;
  for (int y = y0; y < y1; ++y) {
    const int r = y - spans.top;
    const std::int32_t* x = spans.xs.data() + (r ? spans.rowEnds[std::size_t(r) - 1] : 0);
    const std::int32_t* end = spans.xs.data() + spans.rowEnds[std::size_t(r)];
    std::uint8_t* row = mask.bits + std::ptrdiff_t(y) * mask.stride;
    for (; x < end; x += 2) {
      const int l = std::max(clipL, int(x[0])), rr = std::min(clipR, int(x[1]));
      if (rr <= l) continue;
      std::memset(row + l, value, std::size_t(rr - l));
      minX = std::min(minX, l);
      maxX = std::max(maxX, rr);
      minY = std::min(minY, y);
      maxY = y + 1;
    }
  }
  if (written) written->Add(minX, minY, maxX, maxY);
}

bool TScanFill::Trace(const QPainterPath& path, const QTransform& transform, int width, int height,
                      TSpans& spans) {
  spans.top = 0;
  spans.rowEnds.clear();
  spans.xs.clear();
  if (transform.type() > QTransform::TxScale) return false;
  if (path.isEmpty() || width <= 0 || height <= 0) return true;
  // A path whose control points miss the device draws nothing, as in the paint engine.
  const QRect device(0, 0, width, height);
  const QRectF deviceRect = transform.mapRect(path.controlPointRect());
  if (!deviceRect.intersects(QRectF(device)) || !deviceRect.isValid()) return true;
  QRect curveClip = device;
  curveClip.setWidth(std::min(curveClip.width(), kCoordLimit));
  curveClip.setHeight(std::min(curveClip.height(), kCoordLimit));
  if (!Flatten(path, transform, curveClip)) return false;
  if (points_.size() < 3 || contourEnds_.empty()) return true;

  long minY = points_[0].y, maxY = points_[0].y;
  for (const TVec& p : points_) {
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  top_ = std::max(0, int((minY + 32) >> 6));
  bottom_ = std::min(height - 1, int((maxY - 32) >> 6));
  if (top_ > bottom_) return true;
  leftFP_ = IntToFixed(0);
  rightFP_ = IntToFixed(width);

  edges_.clear();
  int first = 0;
  for (const int last : contourEnds_) {
    for (int j = first; j < last; ++j)
      AddLine(points_[std::size_t(j)], points_[std::size_t(j) + 1]);
    first = last + 1;
  }

  // Every edge crosses each of its rows once, at the pixel whose centre it passes: bucket the
  // crossings by row, as x times two plus one for an upward winding.
  const int rows = bottom_ - top_ + 1;
  rowStart_.assign(std::size_t(rows) + 1, 0);
  for (TEdge& e : edges_) {
    e.bottom = std::min(e.bottom, bottom_);
    if (e.top <= e.bottom) {
      ++rowStart_[std::size_t(e.top - top_)];
      --rowStart_[std::size_t(e.bottom - top_) + 1];
    }
  }
  // Edges per row from their starts and ends, then each row's first slot.
  for (int r = 1; r <= rows; ++r) rowStart_[std::size_t(r)] += rowStart_[std::size_t(r) - 1];
  std::int64_t total = 0;
  for (int r = 0; r <= rows; ++r) {
    const int n = rowStart_[std::size_t(r)];
    rowStart_[std::size_t(r)] = int(std::min(total, kMaxCrossings));
    total += n;
  }
  if (total > kMaxCrossings) return false;
  crossings_.resize(std::size_t(total));
  for (const TEdge& e : edges_) {
    if (e.top > e.bottom) continue;
    std::int64_t x = e.x;
    for (int y = e.top; y <= e.bottom; ++y) {
      crossings_[std::size_t(rowStart_[std::size_t(y - top_)]++)] =
          ((x >> 16) * 2) | (e.winding > 0 ? 1 : 0);
      x += e.delta;
    }
  }
  // Filling advanced each row's start to the next row's: step them back.
  for (int r = rows; r > 0; --r) rowStart_[std::size_t(r)] = rowStart_[std::size_t(r) - 1];
  rowStart_[0] = 0;

  const int windingMask = path.fillRule() == Qt::WindingFill ? ~0 : 1;
  spans.top = top_;
  spans.rowEnds.resize(std::size_t(rows));
  for (int r = 0; r < rows; ++r) {
    std::int64_t* c0 = crossings_.data() + rowStart_[std::size_t(r)];
    std::int64_t* c1 = crossings_.data() + rowStart_[std::size_t(r) + 1];
    if (c1 - c0 < 32) {
      for (std::int64_t* i = c0 + 1; i < c1; ++i) {
        const std::int64_t v = *i;
        std::int64_t* j = i;
        for (; j > c0 && j[-1] > v; --j) *j = j[-1];
        *j = v;
      }
    } else {
      std::sort(c0, c1);
    }
    std::int64_t x = 0;
    int winding = 0;
    for (std::int64_t* c = c0; c < c1; ++c) {
      const std::int64_t at = *c >> 1;
      if ((winding & windingMask) && at > x) {
        const auto l = std::int32_t(std::clamp<std::int64_t>(x, 0, width));
        const auto rr = std::int32_t(std::clamp<std::int64_t>(at, 0, width));
        if (rr > l) {
          // A span that starts where the last one ended extends it.
          if (spans.xs.size() > std::size_t(r ? spans.rowEnds[std::size_t(r) - 1] : 0) &&
              spans.xs.back() == l)
            spans.xs.back() = rr;
          else
            spans.xs.insert(spans.xs.end(), {l, rr});
        }
      }
      x = at;
      winding += (*c & 1) ? 1 : -1;
    }
    spans.rowEnds[std::size_t(r)] = std::int32_t(spans.xs.size());
  }
  return true;
}
