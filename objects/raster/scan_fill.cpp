// TScanFill: QPainter's aliased fill rules, reproduced: curves flattened to a quarter pixel,
// points rounded to 1/64, edges stepped in 16.16 fixed point at each row's pixel centre.
#include "objects/raster/scan_fill.h"

#include <QPainterPathStroker>
#include <QRectF>
#include <algorithm>
#include <climits>
#include <cmath>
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

bool TScanFill::Flatten(const QPainterPath& path, int first, int end, const QTransform& transform,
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
  for (int i = first; i < end; ++i) {
    const QPainterPath::Element& e = path.elementAt(i);
    switch (e.type) {
      case QPainterPath::MoveToElement:
        if (i == end - 1) continue;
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

namespace {
std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
}
std::uint64_t Bits(double d) {
  std::uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}
}  // namespace

bool TScanFill::TraceParts(const QPainterPath& path, const QTransform& transform, int width,
                           int height, TSpans& spans) {
  if (path.fillRule() != Qt::OddEvenFill || transform.type() > QTransform::TxScale)
    return Trace(path, transform, width, height, spans);
  spans.top = 0;
  spans.rowEnds.clear();
  spans.xs.clear();
  if (path.isEmpty() || width <= 0 || height <= 0) return true;
  const QRectF mapped = transform.mapRect(path.controlPointRect());
  if (!mapped.intersects(QRectF(0, 0, width, height)) || !mapped.isValid()) return true;
  // Beyond the raster's coordinates the whole path decides (flattened points lie within the
  // control points, so inside them no part is refused that the whole would not be).
  const auto within = [](double lo, double hi) {
    return lo >= -kCoordLimit && hi <= kCoordLimit && hi - lo <= kCoordLimit;
  };
  if (!within(mapped.left(), mapped.right()) || !within(mapped.top(), mapped.bottom()))
    return Trace(path, transform, width, height, spans);

  // The parts: runs of contours whose control boxes overlap the run's; crossings counted over
  // all as Trace counts them.
  found_.clear();
  std::int64_t total = 0;
  const int count = path.elementCount();
  QRectF box;
  int partStart = 0;
  for (int i = 0; i < count;) {
    // One contour: from its move to the next.
    int end = i + 1;
    while (end < count && path.elementAt(end).type != QPainterPath::MoveToElement) ++end;
    double x0 = path.elementAt(i).x, x1 = x0, y0 = path.elementAt(i).y, y1 = y0;
    for (int k = i; k < end; ++k) {
      const QPainterPath::Element& e = path.elementAt(k);
      if (!std::isfinite(e.x) || !std::isfinite(e.y))
        return Trace(path, transform, width, height, spans);
      x0 = std::min(x0, e.x), x1 = std::max(x1, e.x);
      y0 = std::min(y0, e.y), y1 = std::max(y1, e.y);
    }
    const QRectF contour(QPointF(x0, y0), QPointF(x1, y1));
    if (i == 0) {
      box = contour;
    } else if (contour.left() <= box.right() && contour.right() >= box.left() &&
               contour.top() <= box.bottom() && contour.bottom() >= box.top()) {
      box = box.united(contour);
    } else {
      if (!FindPart(path, partStart, i, box, transform, width, height, total)) return false;
      partStart = i;
      box = contour;
    }
    i = end;
  }
  if (!FindPart(path, partStart, count, box, transform, width, height, total) ||
      total > kMaxCrossings) {
    found_.clear();
    return false;
  }
  CombineParts(spans);
  found_.clear();
  return true;
}

bool TScanFill::FindPart(const QPainterPath& path, int first, int end, const QRectF& box,
                         const QTransform& transform, int width, int height, std::int64_t& total) {
  const QRectF m = transform.mapRect(box);
  const bool inside =
      m.left() >= 1 && m.top() >= 1 && m.right() <= width - 1 && m.bottom() <= height - 1;
  TPart key;
  key.m11 = transform.m11(), key.m22 = transform.m22();
  key.dx = transform.dx(), key.dy = transform.dy();
  key.width = inside ? 0 : width, key.height = inside ? 0 : height;
  std::uint64_t h =
      Mix(Mix(std::uint64_t(key.width), std::uint64_t(key.height)), std::uint64_t(end - first));
  for (double v : {key.m11, key.m22, key.dx, key.dy}) h = Mix(h, Bits(v));
  for (int i = first; i < end; ++i) {
    const QPainterPath::Element& e = path.elementAt(i);
    h = Mix(Mix(Mix(h, Bits(e.x)), Bits(e.y)), std::uint64_t(e.type));
  }
  // The hash only finds candidates: a kept part is used when all of it is the same.
  const auto same = [&](const TPart& p) {
    if (p.m11 != key.m11 || p.m22 != key.m22 || p.dx != key.dx || p.dy != key.dy ||
        p.width != key.width || p.height != key.height ||
        p.elements.size() != std::size_t(end - first))
      return false;
    for (int i = first; i < end; ++i) {
      const QPainterPath::Element& a = p.elements[std::size_t(i - first)];
      const QPainterPath::Element& b = path.elementAt(i);
      if (a.x != b.x || a.y != b.y || a.type != b.type) return false;
    }
    return true;
  };
  const auto [lo, hi] = parts_.equal_range(h);
  for (auto it = lo; it != hi; ++it)
    if (same(it->second)) {
      total += it->second.crossings;
      found_.push_back(it->second.spans);
      return true;
    }
  auto traced = std::make_shared<TSpans>();
  std::int64_t crossings = 0;
  if (!TraceRange(path, first, end, box, transform, width, height, *traced, crossings))
    return false;
  total += crossings;
  found_.push_back(traced);
  key.elements.reserve(std::size_t(end - first));
  for (int i = first; i < end; ++i) key.elements.push_back(path.elementAt(i));
  key.crossings = crossings;
  key.spans = std::move(traced);
  // Kept within a budget; past it the store starts afresh.
  constexpr std::size_t kPartBudget = std::size_t(24) << 20;
  const std::size_t bytes =
      key.spans->Bytes() + key.elements.capacity() * sizeof(QPainterPath::Element);
  if (partBytes_ + bytes > kPartBudget) {
    parts_.clear();
    partBytes_ = 0;
  }
  if (bytes <= kPartBudget) {
    partBytes_ += bytes;
    parts_.emplace(h, std::move(key));
  }
  return true;
}

void TScanFill::CombineParts(TSpans& spans) {
  // The rows of each part, and room for all their span ends.
  struct TRows {
    int top, bottom;
    const std::int32_t *xs, *rowEnds;
  };
  std::vector<TRows> rows;
  std::size_t ends = 0;
  int top = INT_MAX, bottom = INT_MIN;
  for (const auto& p : found_) {
    if (p->Empty()) continue;
    rows.push_back({p->top, p->top + int(p->rowEnds.size()), p->xs.data(), p->rowEnds.data()});
    ends += p->xs.size();
    top = std::min(top, rows.back().top), bottom = std::max(bottom, rows.back().bottom);
  }
  if (rows.empty()) return;
  spans.top = top;
  spans.rowEnds.assign(std::size_t(bottom - top), 0);
  spans.xs.resize(ends);
  std::int32_t* const begin = spans.xs.data();
  std::int32_t* out = begin;
  // Adds [l, r) to the row begun at `row`, joining it to a span that ends where it starts.
  const auto append = [&out](const std::int32_t* row, std::int32_t l, std::int32_t r) {
    if (out > row && out[-1] == l) {
      out[-1] = r;
    } else {
      out[0] = l, out[1] = r;
      out += 2;
    }
  };
  // Row by row: parts left to right and apart are put one after the other; otherwise the
  // row's span ends, sorted, alternate in and out.
  for (int y = top; y < bottom; ++y) {
    std::int32_t* const row = out;
    bool apart = true;
    for (const TRows& p : rows) {
      if (y < p.top || y >= p.bottom) continue;
      const std::size_t r = std::size_t(y - p.top);
      const std::int32_t* x = p.xs + (r ? p.rowEnds[r - 1] : 0);
      const std::int32_t* const end = p.xs + p.rowEnds[r];
      if (x == end) continue;
      if (out > row && x[0] < out[-1]) {
        apart = false;
        break;
      }
      for (; x < end; x += 2) append(row, x[0], x[1]);
    }
    if (!apart) {
      out = row;
      bounds_.clear();
      for (const TRows& p : rows) {
        if (y < p.top || y >= p.bottom) continue;
        const std::size_t r = std::size_t(y - p.top);
        bounds_.insert(bounds_.end(), p.xs + (r ? p.rowEnds[r - 1] : 0), p.xs + p.rowEnds[r]);
      }
      std::sort(bounds_.begin(), bounds_.end());
      for (std::size_t k = 0; k + 1 < bounds_.size(); k += 2)
        if (bounds_[k + 1] > bounds_[k]) append(row, bounds_[k], bounds_[k + 1]);
    }
    spans.rowEnds[std::size_t(y - top)] = std::int32_t(out - begin);
  }
  spans.xs.resize(std::size_t(out - begin));
}

bool TScanFill::Trace(const QPainterPath& path, const QTransform& transform, int width, int height,
                      TSpans& spans) {
  spans.top = 0;
  spans.rowEnds.clear();
  spans.xs.clear();
  if (transform.type() > QTransform::TxScale) return false;
  if (path.isEmpty() || width <= 0 || height <= 0) return true;
  std::int64_t crossings = 0;
  return TraceRange(path, 0, path.elementCount(), path.controlPointRect(), transform, width, height,
                    spans, crossings);
}

bool TScanFill::TraceRange(const QPainterPath& path, int first, int end, const QRectF& controlRect,
                           const QTransform& transform, int width, int height, TSpans& spans,
                           std::int64_t& total) {
  // A path whose control points miss the device draws nothing, as in the paint engine.
  const QRect device(0, 0, width, height);
  const QRectF deviceRect = transform.mapRect(controlRect);
  if (!deviceRect.intersects(QRectF(device)) || !deviceRect.isValid()) return true;
  QRect curveClip = device;
  curveClip.setWidth(std::min(curveClip.width(), kCoordLimit));
  curveClip.setHeight(std::min(curveClip.height(), kCoordLimit));
  if (!Flatten(path, first, end, transform, curveClip)) return false;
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
  int start = 0;
  for (const int last : contourEnds_) {
    for (int j = start; j < last; ++j)
      AddLine(points_[std::size_t(j)], points_[std::size_t(j) + 1]);
    start = last + 1;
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
  total = 0;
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
