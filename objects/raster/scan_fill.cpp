// TScanFill: QPainter's aliased fill rules, reproduced: curves flattened to a quarter pixel,
// points rounded to 1/64, edges stepped in 16.16 fixed point at each row's pixel centre.
#include "objects/raster/scan_fill.h"

#include <QPainterPathStroker>
#include <QRectF>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <tuple>
#include <utility>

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

  void AddToPolygon(std::vector<QPointF>& out, std::vector<std::uint8_t>& moves,
                    double threshold) const {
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
  // QTransform::map's own arithmetic for the transforms that only scale and move, without a
  // call for each point.
  const QTransform::TransformationType type = transform.type();
  const double m11 = transform.m11(), m22 = transform.m22();
  const double dx = transform.dx(), dy = transform.dy();
  const auto map = [&](const QPointF& e) {
    switch (type) {
      case QTransform::TxNone:
        return e;
      case QTransform::TxTranslate:
        return QPointF(e.x() + dx, e.y() + dy);
      case QTransform::TxScale:
        return QPointF(m11 * e.x() + dx, m22 * e.y() + dy);
      default:
        return transform.map(e);
    }
  };
  // Mapped, checked against the raster's coordinates and rounded to 26.6 in one pass; a point
  // outside them (or NaN) refuses the path before it is rounded.
  points_.resize(elements_.size());
  for (std::size_t i = 0; i < elements_.size(); ++i) {
    const QPointF p = map(elements_[i]);
    const double x = p.x(), y = p.y();
    if (!(x >= -kCoordLimit && x <= kCoordLimit && y >= -kCoordLimit && y <= kCoordLimit))
      return false;
    if (i == 0) {
      minx = maxx = x;
      miny = maxy = y;
    } else {
      minx = std::min(minx, x);
      maxx = std::max(maxx, x);
      miny = std::min(miny, y);
      maxy = std::max(maxy, y);
    }
    if (moves_[i] && i != 0) contourEnds_.push_back(int(i) - 1);
    points_[i] = {long(qRound(x * 64)), long(qRound(y * 64))};
  }
  if (!(maxx - minx <= kCoordLimit && maxy - miny <= kCoordLimit)) return false;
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
  // An edge inside the device's sides from its first row to its last needs no clipping.
  const std::int64_t lastFP = xFP + slopeFP * (iBottom - iTop);
  if (std::min(xFP, lastFP) > leftFP_ && std::max(xFP, lastFP) < rightFP_) {
    edges_.push_back({xFP, slopeFP, iTop, iBottom, winding});
    return;
  }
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
// A row's samples from its crossings, sorted (x times two plus one for an upward winding):
// where the winding, masked, is not zero, cut to [0, width), each given to `take` as [l, r);
// from `x` on with the winding there `winding`.
template <typename Code, typename Emit>
void SweepRow(const Code* c0, const Code* c1, int windingMask, int width, const Emit& take,
              std::int64_t x = 0, int winding = 0) {
  for (const Code* c = c0; c < c1; ++c) {
    const std::int64_t at = std::int64_t(*c) >> 1;
    if ((winding & windingMask) && at > x) {
      const auto l = std::int32_t(std::clamp<std::int64_t>(x, 0, width));
      const auto r = std::int32_t(std::clamp<std::int64_t>(at, 0, width));
      if (r > l) take(l, r);
    }
    x = at;
    winding += (*c & 1) ? 1 : -1;
  }
}

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
}
std::uint64_t Bits(double d) {
  std::uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}
}  // namespace

void TScanFill::CopyElements(const QPainterPath& path) {
  els_.resize(std::size_t(path.elementCount()));
  for (std::size_t i = 0; i < els_.size(); ++i) els_[i] = path.elementAt(int(i));
}

bool TScanFill::TraceParts(const QPainterPath& path, const QTransform& transform, int width,
                           int height, TSpans& spans, const std::shared_ptr<const TSpans>& owner) {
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
  foundRight_.clear();
  std::int64_t total = 0;
  bool finite = true;
  CopyElements(path);
  const bool found = ForEachPart(path, finite, [&](int first, int end, const QRectF& box) {
    return FindPart(path, first, end, box, transform, width, height, total);
  });
  if (!finite) return Trace(path, transform, width, height, spans);
  if (!found || total > kMaxCrossings) {
    found_.clear();
    return false;
  }
  Combine(spans, 1, width, height, owner);
  found_.clear();
  foundRight_.clear();
  return true;
}

template <typename Part>
bool TScanFill::ForEachPart(const QPainterPath& path, bool& finite, const Part& part) {
  finite = true;
  const int count = path.elementCount();
  QRectF box;
  int partStart = 0;
  for (int i = 0; i < count;) {
    // One contour: from its move to the next.
    int end = i + 1;
    while (end < count && els_[std::size_t(end)].type != QPainterPath::MoveToElement) ++end;
    double x0 = els_[std::size_t(i)].x, x1 = x0, y0 = els_[std::size_t(i)].y, y1 = y0;
    for (int k = i; k < end; ++k) {
      const QPainterPath::Element& e = els_[std::size_t(k)];
      if (!std::isfinite(e.x) || !std::isfinite(e.y)) {
        finite = false;
        return false;
      }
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
      if (!part(partStart, i, box)) return false;
      partStart = i;
      box = contour;
    }
    i = end;
  }
  return part(partStart, count, box);
}

namespace {
// The hash of a part's key and elements, which only finds candidates.
// The elements taken from `at` (whole numbers for a part kept wherever it lies).
std::uint64_t PartHash(double m11, double m22, double dx, double dy, int width, int height, int pen,
                       const std::vector<QPainterPath::Element>& els, int first, int end) {
  std::uint64_t h =
      Mix(Mix(Mix(std::uint64_t(width), std::uint64_t(height)), std::uint64_t(end - first)),
          std::uint64_t(pen));
  for (double v : {m11, m22, dx, dy}) h = Mix(h, Bits(v));
  for (int i = first; i < end; ++i) {
    const QPainterPath::Element& e = els[std::size_t(i)];
    h = Mix(Mix(Mix(h, Bits(e.x)), Bits(e.y)), std::uint64_t(e.type));
  }
  return h;
}

}  // namespace

const TScanFill::TPart* TScanFill::KeptPart(const TPart& key, int first, int end,
                                            std::uint64_t hash) const {
  // A kept part is used when all of it is the same.
  const auto same = [&](const TPart& p) {
    if (p.m11 != key.m11 || p.m22 != key.m22 || p.dx != key.dx || p.dy != key.dy ||
        p.width != key.width || p.height != key.height || p.pen != key.pen ||
        p.elements.size() != std::size_t(end - first))
      return false;
    for (int i = first; i < end; ++i) {
      const QPainterPath::Element& a = p.elements[std::size_t(i - first)];
      const QPainterPath::Element& b = els_[std::size_t(i)];
      if (a.x != b.x || a.y != b.y || a.type != b.type) return false;
    }
    return true;
  };
  const auto [lo, hi] = parts_.equal_range(hash);
  for (auto it = lo; it != hi; ++it)
    if (same(it->second)) return &it->second;
  return nullptr;
}

void TScanFill::KeepPart(TPart key, std::uint64_t hash) {
  // Kept within a budget; past it the store starts afresh.
  constexpr std::size_t kPartBudget = std::size_t(24) << 20;
  const std::size_t bytes = key.spans->Bytes() + (key.rows ? key.rows->Bytes() : 0) +
                            key.elements.capacity() * sizeof(QPainterPath::Element);
  if (partBytes_ + bytes > kPartBudget) {
    parts_.clear();
    partBytes_ = 0;
  }
  if (bytes <= kPartBudget) {
    partBytes_ += bytes;
    parts_.emplace(hash, std::move(key));
  }
}

TScanFill::TPart TScanFill::KeyOf(const QRectF& reach, const QTransform& transform, int width,
                                  int height, int pen) {
  TPart key;
  key.m11 = transform.m11(), key.m22 = transform.m22();
  key.dx = transform.dx(), key.dy = transform.dy();
  // The device's sides at 0 clip alike on any device; the far sides move with its size.
  key.width = reach.right() > width - 1 ? width : 0;
  key.height = reach.bottom() > height - 1 ? height : 0;
  key.pen = pen;
  key.right = std::int32_t(
      std::clamp(std::ceil(reach.right()) + 1, -double(kCoordLimit), double(kCoordLimit)));
  return key;
}

bool TScanFill::FindPart(const QPainterPath& path, int first, int end, const QRectF& box,
                         const QTransform& transform, int width, int height, std::int64_t& total) {
  TPart key = KeyOf(transform.mapRect(box), transform, width, height, 0);
  const std::uint64_t h =
      PartHash(key.m11, key.m22, key.dx, key.dy, key.width, key.height, 0, els_, first, end);
  if (const TPart* kept = KeptPart(key, first, end, h)) {
    total += kept->crossings;
    found_.push_back(kept->spans);
    foundRight_.push_back(kept->right);
    return true;
  }
  auto traced = std::make_shared<TSpans>();
  std::int64_t crossings = 0;
  if (!TraceRange(path, first, end, box, transform, width, height, *traced, crossings))
    return false;
  total += crossings;
  found_.push_back(traced);
  foundRight_.push_back(key.right);
  key.elements.assign(els_.begin() + first, els_.begin() + end);
  key.crossings = crossings;
  key.spans = std::move(traced);
  KeepPart(std::move(key), h);
  return true;
}

bool TScanFill::TraceStrokeParts(const QPainterPath& path, int pen, const QTransform& transform,
                                 int width, int height, TSpans& spans,
                                 const std::shared_ptr<const TSpans>& owner) {
  const auto whole = [&] {
    return Trace(StrokeOutline(path, pen), transform, width, height, spans);
  };
  if (pen <= 1 || transform.type() > QTransform::TxScale) return whole();
  spans.top = 0;
  spans.rowEnds.clear();
  spans.xs.clear();
  if (path.isEmpty() || width <= 0 || height <= 0) return true;
  // The stroke lies within the pen's width of the control points: inside the raster's
  // coordinates there, no part is refused that the whole would not be.
  const QRectF mapped = transform.mapRect(path.controlPointRect()).adjusted(-pen, -pen, pen, pen);
  const auto within = [](double lo, double hi) {
    return lo >= -kCoordLimit && hi <= kCoordLimit && hi - lo <= kCoordLimit;
  };
  if (!mapped.isValid() || !within(mapped.left(), mapped.right()) ||
      !within(mapped.top(), mapped.bottom()))
    return whole();
  found_.clear();
  foundRows_.clear();
  foundRight_.clear();
  std::int64_t total = 0;
  bool finite = true, stroked = true;
  CopyElements(path);
  const bool found = ForEachPart(path, finite, [&](int first, int end, const QRectF& box) {
    return FindStrokePart(first, end, box, pen, transform, width, height, total, stroked);
  });
  if (!finite || !stroked) {
    found_.clear();
    foundRows_.clear();
    foundRight_.clear();
    return whole();
  }
  if (!found || total > kMaxCrossings) {
    found_.clear();
    foundRows_.clear();
    foundRight_.clear();
    return false;
  }
  Combine(spans, ~0, width, height, owner);
  found_.clear();
  foundRows_.clear();
  foundRight_.clear();
  return true;
}

bool TScanFill::FindStrokePart(int first, int end, const QRectF& box, int pen,
                               const QTransform& transform, int width, int height,
                               std::int64_t& total, bool& stroked) {
  TPart key =
      KeyOf(transform.mapRect(box).adjusted(-pen, -pen, pen, pen), transform, width, height, pen);
  const std::uint64_t h =
      PartHash(key.m11, key.m22, key.dx, key.dy, key.width, key.height, pen, els_, first, end);
  if (const TPart* kept = KeptPart(key, first, end, h)) {
    total += kept->crossings;
    found_.push_back(kept->spans);
    foundRows_.push_back(kept->rows);
    foundRight_.push_back(kept->right);
    return true;
  }
  // The part as a path of its own: the very elements, or the whole is stroked instead.
  QPainterPath part;
  for (int i = first; i < end; ++i) {
    const QPainterPath::Element& e = els_[std::size_t(i)];
    if (e.type == QPainterPath::MoveToElement) {
      part.moveTo(e.x, e.y);
    } else if (e.type == QPainterPath::LineToElement) {
      part.lineTo(e.x, e.y);
    } else if (e.type == QPainterPath::CurveToElement && i + 2 < end) {
      const QPainterPath::Element& c2 = els_[std::size_t(i + 1)];
      const QPainterPath::Element& ep = els_[std::size_t(i + 2)];
      part.cubicTo(e.x, e.y, c2.x, c2.y, ep.x, ep.y);
      i += 2;
    } else {
      stroked = false;
      return false;
    }
  }
  if (part.elementCount() != end - first) {
    stroked = false;
    return false;
  }
  for (int i = first; i < end; ++i) {
    const QPainterPath::Element& a = part.elementAt(i - first);
    const QPainterPath::Element& b = els_[std::size_t(i)];
    if (a.x != b.x || a.y != b.y || a.type != b.type) {
      stroked = false;
      return false;
    }
  }
  const QPainterPath outline = StrokeOutline(part, pen);
  auto traced = std::make_shared<TSpans>();
  auto rows = std::make_shared<TSpans>();
  std::int64_t crossings = 0;
  if (!outline.isEmpty() &&
      !TraceRange(outline, 0, outline.elementCount(), outline.controlPointRect(), transform, width,
                  height, *traced, crossings, rows.get()))
    return false;
  total += crossings;
  found_.push_back(traced);
  foundRows_.push_back(rows);
  foundRight_.push_back(key.right);
  key.elements.reserve(std::size_t(end - first));
  for (int i = first; i < end; ++i) key.elements.push_back(els_[std::size_t(i)]);
  key.crossings = crossings;
  key.spans = std::move(traced);
  key.rows = std::move(rows);
  KeepPart(std::move(key), h);
  return true;
}

namespace {
// A part's rows for combining: its samples, and what tells it apart from the other parts on a
// row (its span ends for an odd-even fill, its crossings for a stroke).
struct TPartRows {
  int top, bottom;
  const TSpans *spans, *bounds;
  int shift;             // from a bound to its column: 1 for crossings (x times two plus the way)
  std::int32_t right;    // no bound of any row lies right of it
  bool changed = false;  // not in the earlier combination the rows are made from
};

std::pair<const std::int32_t*, const std::int32_t*> RowOf(const TSpans& s, int y) {
  const std::size_t r = std::size_t(y - s.top);
  return {s.xs.data() + (r ? s.rowEnds[r - 1] : 0), s.xs.data() + s.rowEnds[r]};
}

// A part's bounds on row y as crossings: [c0, c1), empty where it has none.
struct TRowBounds {
  const std::int32_t *c0 = nullptr, *c1 = nullptr;
  int shift = 0;
  bool Empty() const { return c0 == c1; }
  std::int32_t Left() const { return c0[0] >> shift; }
  std::int32_t Right() const { return c1[-1] >> shift; }
};
TRowBounds BoundsOn(const TPartRows& p, int y) {
  if (y < p.top || y >= p.bottom) return {};
  const auto [c0, c1] = RowOf(*p.bounds, y);
  return {c0, c1, p.shift};
}

// Adds the crossings [b0, b1) (span ends, for `shift` 0: each a crossing either way) from `from`
// on to the sorted `into`, merging them with the end of `into` that lies past the first (where
// the parts of a row, taken left to right, overlap) by way of `scratch`; returns the winding of
// those left of `from`.
int MergeCrossings(std::vector<std::int32_t>& into, TRowBounds b, std::int32_t from,
                   std::vector<std::int32_t>& scratch) {
  int winding = 0;
  const std::int32_t* c = b.c0;
  for (; c < b.c1 && (*c >> b.shift) < from; ++c) winding += b.shift && (*c & 1) ? 1 : -1;
  if (c == b.c1) return winding;
  const auto code = [&b](std::int32_t v) { return b.shift ? v : v * 2; };
  std::size_t at = into.size();
  while (at > 0 && into[at - 1] > code(*c)) --at;
  scratch.assign(into.begin() + std::ptrdiff_t(at), into.end());
  into.resize(at);
  std::size_t k = 0;
  for (; c < b.c1; ++c) {
    const std::int32_t v = code(*c);
    for (; k < scratch.size() && scratch[k] <= v; ++k) into.push_back(scratch[k]);
    into.push_back(v);
  }
  into.insert(into.end(), scratch.begin() + std::ptrdiff_t(k), scratch.end());
  return winding;
}

// A combination kept for the next: the parts it was made of, and what it made.
struct TEarlier {
  const TSpans* spans;
  std::vector<TPartRows> gone;  // its parts the new combination lacks
};

// The parts' samples row by row, by the winding rule of `windingMask` (1 odd-even, ~0 nonzero)
// on a device `width` wide. On each row the parts, left to right, fall into runs that reach
// into each other: a part alone adds its own samples, a run of more its crossings summed; a run
// wholly right of the ones before it stands alone, as nothing of a closed outline reaches
// beyond its bounds. From an earlier combination of the same parts but the changed ones, a row
// keeps the earlier samples left of every changed part (and every part gone) and right of them
// all, where the same crossings lie, and combines the parts that reach between.
void CombineRows(const std::vector<TPartRows>& parts, int windingMask, int width,
                 const TEarlier* earlier, TSpans& spans, std::vector<std::int32_t>& merged,
                 std::vector<std::int32_t>& scratch) {
  std::size_t ends = 0;
  int top = INT_MAX, bottom = INT_MIN;
  for (const TPartRows& p : parts) {
    ends += p.bounds->xs.size();
    top = std::min(top, p.top), bottom = std::max(bottom, p.bottom);
  }
  if (parts.empty()) return;
  spans.top = top;
  spans.rowEnds.assign(std::size_t(bottom - top), 0);
  spans.xs.clear();
  spans.xs.reserve(ends);  // no more span ends than the parts' bounds
  std::vector<std::int32_t>& xs = spans.xs;
  std::size_t row = 0;
  // Adds [l, r) to the row, joining it to a span that ends where it starts.
  const auto append = [&xs, &row](std::int32_t l, std::int32_t r) {
    if (xs.size() > row && xs.back() == l) {
      xs.back() = r;
    } else {
      xs.push_back(l);
      xs.push_back(r);
    }
  };
  // Samples are added left of `limit` only (the column from which an earlier combination's
  // samples are kept).
  std::int32_t limit = INT_MAX;
  const auto appendBefore = [&](std::int32_t l, std::int32_t r) {
    r = std::min(r, limit);
    if (r > l) append(l, r);
  };
  // Adds a part's own samples.
  const auto own = [&](const TPartRows& p, int y) {
    auto [x0, x1] = RowOf(*p.spans, y);
    if (x0 == x1) return;
    if (x1[-1] > limit) {
      for (; x0 < x1; x0 += 2) appendBefore(x0[0], x0[1]);
      return;
    }
    const bool joins = xs.size() > row && xs.back() == x0[0];
    if (joins) xs.back() = x0[1];
    xs.insert(xs.end(), joins ? x0 + 2 : x0, x1);
  };
  std::vector<std::pair<TRowBounds, const TPartRows*>> onRow, run;
  // From an earlier combination: the changed parts and those gone, and the parts that reach
  // their first column on any row.
  std::vector<const TPartRows*> changed, near;
  if (earlier) {
    std::int32_t first = INT_MAX;
    const auto change = [&](const TPartRows& p) {
      changed.push_back(&p);
      for (int y = p.top; y < p.bottom; ++y)
        if (const TRowBounds b = BoundsOn(p, y); !b.Empty()) first = std::min(first, b.Left());
    };
    for (const TPartRows& p : parts)
      if (p.changed) change(p);
    for (const TPartRows& p : earlier->gone) change(p);
    for (const TPartRows& p : parts)
      if (p.right >= first) near.push_back(&p);
  }
  // The samples of a run's crossings summed, from `from` on.
  const auto sum = [&](std::int32_t from) {
    merged.clear();
    int winding = 0;
    for (const auto& [b, p] : run) winding += MergeCrossings(merged, b, from, scratch);
    SweepRow(merged.data(), merged.data() + merged.size(), windingMask, width, appendBefore, from,
             winding);
    run.clear();
  };
  // The parts to combine on row y, from `from` on (all of the row without an earlier
  // combination).
  int y = top;
  std::int32_t from = INT_MIN;
  // Runs of those parts that reach into each other: a part alone that lies wholly from `from`
  // on adds its own samples, others their crossings summed from `from` on.
  const auto combine = [&] {
    std::int32_t runRight = INT_MIN;
    const auto close = [&] {
      if (run.size() == 1 && run.front().first.Left() >= from) {
        own(*run.front().second, y);
        run.clear();
      } else if (!run.empty()) {
        sum(from);
      }
    };
    for (const auto& o : onRow) {
      if (!run.empty() && o.first.Left() >= runRight) close();
      run.push_back(o);
      runRight = std::max(runRight, o.first.Right());
    }
    close();
  };
  for (; y < bottom; ++y) {
    row = xs.size();
    from = INT_MIN;
    onRow.clear();
    const auto take = [&](const TPartRows& p) {
      const TRowBounds b = BoundsOn(p, y);
      if (b.Empty() || b.Right() < from) return;
      // Mostly in order already: each goes back past the few it starts left of.
      std::size_t i = onRow.size();
      onRow.emplace_back(b, &p);
      for (; i > 0 && onRow[i - 1].first.Left() > b.Left(); --i) onRow[i] = onRow[i - 1];
      onRow[i] = {b, &p};
    };
    if (earlier) {
      // The first and the last column a changed part or a part gone reaches: beyond them the
      // others' crossings are those of the earlier combination.
      from = INT_MAX;
      std::int32_t to = INT_MIN;
      for (const TPartRows* p : changed)
        if (const TRowBounds b = BoundsOn(*p, y); !b.Empty())
          from = std::min(from, b.Left()), to = std::max(to, b.Right());
      const TSpans& e = *earlier->spans;
      const std::int32_t *e0 = nullptr, *e1 = nullptr;
      if (y >= e.top && y < e.top + int(e.rowEnds.size())) {
        // The earlier samples left of it, as they were.
        std::tie(e0, e1) = RowOf(e, y);
        const std::int32_t* cut = e0;
        while (cut < e1 && cut[1] <= from) cut += 2;
        xs.insert(xs.end(), e0, cut);
        if (cut < e1 && cut[0] < from) append(cut[0], from);
        e0 = cut;
      }
      if (from != INT_MAX) {
        limit = to;
        for (const TPartRows* p : near)
          if (p->right >= from) {
            const TRowBounds b = BoundsOn(*p, y);
            if (!b.Empty() && b.Left() < to) take(*p);
          }
        combine();
        limit = INT_MAX;
        // The earlier samples right of them, as they were.
        while (e0 < e1 && e0[1] <= to) e0 += 2;
        if (e0 < e1) {
          append(std::max(e0[0], to), e0[1]);
          xs.insert(xs.end(), e0 + 2, e1);
        }
      }
      spans.rowEnds[std::size_t(y - top)] = std::int32_t(xs.size());
      continue;
    } else {
      for (const TPartRows& p : parts) take(p);
    }
    combine();
    spans.rowEnds[std::size_t(y - top)] = std::int32_t(xs.size());
  }
}
}  // namespace

void TScanFill::Combine(TSpans& spans, int windingMask, int width, int height,
                        const std::shared_ptr<const TSpans>& owner) {
  const bool stroke = windingMask != 1;
  std::vector<TPartRows> parts;
  for (std::size_t i = 0; i < found_.size(); ++i) {
    const TSpans& b = stroke ? *foundRows_[i] : *found_[i];
    if (!b.Empty())
      parts.push_back({b.top, b.top + int(b.rowEnds.size()), found_[i].get(), &b, stroke ? 1 : 0,
                       foundRight_[i]});
  }
  // The kept combination with the most parts in common, wherever they lie in the text (a
  // letter changed in a right-to-left text comes first). A part found twice makes none fit.
  sortedFound_.clear();
  for (const auto& f : found_) sortedFound_.push_back(f.get());
  std::sort(sortedFound_.begin(), sortedFound_.end());
  const bool once =
      std::adjacent_find(sortedFound_.begin(), sortedFound_.end()) == sortedFound_.end();
  const auto inCommon = [this](const std::vector<const TSpans*>& kept) {
    std::size_t n = 0;
    auto a = kept.cbegin();
    auto b = sortedFound_.cbegin();
    while (a != kept.cend() && b != sortedFound_.cend())
      if (*a < *b)
        ++a;
      else if (*b < *a)
        ++b;
      else
        ++n, ++a, ++b;
    return n;
  };
  TKeptCombination* best = nullptr;
  std::size_t common = 0;
  for (TKeptCombination& k : combinations_) {
    // Of another width alike: the parts that reach the far side differ, and the samples apart
    // from them are cut by neither side.
    if (!once || k.windingMask != windingMask || k.height != height) continue;
    const std::size_t n = inCommon(k.sorted);
    if (n > common) best = &k, common = n;
  }
  TEarlier earlier{nullptr, {}};
  if (best) {
    earlier.spans = best->spans.get();
    for (std::size_t i = 0; i < best->parts.size(); ++i) {
      const TSpans& b = stroke ? *best->rows[i] : *best->parts[i];
      if (!b.Empty() &&
          !std::binary_search(sortedFound_.begin(), sortedFound_.end(), best->parts[i].get()))
        earlier.gone.push_back({b.top, b.top + int(b.rowEnds.size()), best->parts[i].get(), &b,
                                stroke ? 1 : 0, INT_MAX});
    }
    std::size_t i = 0;
    for (std::size_t k = 0; k < found_.size(); ++k) {
      const TSpans& b = stroke ? *foundRows_[k] : *found_[k];
      if (!b.Empty())
        parts[i++].changed =
            !std::binary_search(best->sorted.begin(), best->sorted.end(), found_[k].get());
    }
  }
  CombineRows(parts, windingMask, width, best ? &earlier : nullptr, spans, merged_, scratch_);
  // Kept for the next fill of these parts but a few: the fills of a render or two, within a
  // memory budget.
  if (best) combinations_.erase(combinations_.begin() + (best - combinations_.data()));
  TKeptCombination kept{windingMask,
                        height,
                        found_,
                        foundRows_,
                        owner.get() == &spans ? owner : std::make_shared<const TSpans>(spans),
                        sortedFound_};
  constexpr std::size_t kKept = 4;
  constexpr std::size_t kKeptBytes = std::size_t(64) << 20;
  std::size_t bytes = kept.spans->Bytes();
  for (const TKeptCombination& k : combinations_) bytes += k.spans->Bytes();
  while (!combinations_.empty() && (combinations_.size() >= kKept || bytes > kKeptBytes)) {
    bytes -= combinations_.front().spans->Bytes();
    combinations_.erase(combinations_.begin());
  }
  if (kept.spans->Bytes() <= kKeptBytes) combinations_.push_back(std::move(kept));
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
                           std::int64_t& total, TSpans* rowsOut) {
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
  // Each span takes two crossings at least.
  spans.xs.reserve(spans.xs.size() + std::size_t(total));
  if (rowsOut) {
    rowsOut->top = top_;
    rowsOut->rowEnds.resize(std::size_t(rows));
    rowsOut->xs.clear();
    rowsOut->xs.reserve(std::size_t(total));
  }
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
    if (rowsOut) {
      // The crossings lie on the device, whose sides the edges were clipped to.
      for (const std::int64_t* c = c0; c < c1; ++c) rowsOut->xs.push_back(std::int32_t(*c));
      rowsOut->rowEnds[std::size_t(r)] = std::int32_t(rowsOut->xs.size());
    }
    // A span that starts where the row's last one ended extends it.
    const std::size_t rowStart = std::size_t(r ? spans.rowEnds[std::size_t(r) - 1] : 0);
    SweepRow(c0, c1, windingMask, width, [&](std::int32_t l, std::int32_t rr) {
      if (spans.xs.size() > rowStart && spans.xs.back() == l) {
        spans.xs.back() = rr;
      } else {
        spans.xs.push_back(l);
        spans.xs.push_back(rr);
      }
    });
    spans.rowEnds[std::size_t(r)] = std::int32_t(spans.xs.size());
  }
  return true;
}
