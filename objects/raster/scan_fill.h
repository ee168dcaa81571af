// TScanFill: aliased path fill into a byte mask, setting exactly the samples QPainter's raster
// engine sets for an aliased fill of the same path, without its paint engine, blending or threads.
#pragma once

#include <QPainterPath>
#include <QTransform>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// A byte a sample, row y at `bits + y * stride`; `width` x `height` is the device the fill is
// clipped to, as the paint engine clips to its image.
struct TByteMask {
  std::uint8_t* bits = nullptr;
  std::ptrdiff_t stride = 0;
  int width = 0;
  int height = 0;
};

// The part of a mask written to (right and bottom exclusive); empty when nothing was.
struct TMaskBounds {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return right <= left || bottom <= top; }
  void Add(int l, int t, int r, int b);
};

// The samples a fill sets, row by row: for each row from `top`, pairs of [left, right) columns.
struct TSpans {
  int top = 0;
  std::vector<std::int32_t> rowEnds;  // end of each row's pairs in `xs`
  std::vector<std::int32_t> xs;
  bool Empty() const { return xs.empty(); }
  std::size_t Bytes() const { return (rowEnds.capacity() + xs.capacity()) * sizeof(std::int32_t); }
};

class TScanFill {
 public:
  // The samples of a fill of `path` by its own fill rule, mapped by `transform`, on a
  // `width` x `height` device. Returns false for what it does not reproduce (a rotating
  // transform, coordinates beyond the raster engine's range) or an outline too intricate for its
  // memory: the caller then paints with QPainter.
  bool Trace(const QPainterPath& path, const QTransform& transform, int width, int height,
             TSpans& spans);
  // Trace's samples of an odd-even fill, found part by part: each run of contours whose control
  // points overlap (a glyph, in a text's outline) is traced alone, or taken from the parts kept
  // from earlier fills with the same transform, and the parts' samples are combined row by row.
  // An odd-even fill sets a sample by the parity of all crossings left of it, so parts combine
  // by exclusive or, and a text that differs from the last one in a letter traces that letter
  // alone. Other paths are traced whole.
  bool TraceParts(const QPainterPath& path, const QTransform& transform, int width, int height,
                  TSpans& spans);
  // Writes `value` to the samples of `spans` that lie in `only`, widening `written` by them.
  static void Paint(const TSpans& spans, const TByteMask& mask, std::uint8_t value,
                    const TMaskBounds& only, TMaskBounds* written);
  // Trace and Paint in one (false, writing nothing, where Trace refuses).
  bool Fill(const QPainterPath& path, const QTransform& transform, const TByteMask& mask,
            std::uint8_t value, const TMaskBounds& only, TMaskBounds* written);
  // The outline QPainter fills for a solid pen of `width` (above 1) with round caps and joins.
  static QPainterPath StrokeOutline(const QPainterPath& path, int width);
  // Whether QPainter draws this path by a shortcut of its own rather than as an outline: one
  // whose elements alternate move and line is stroked as separate lines, and a plain rectangle
  // clips as a rectangle.
  static bool PainterTakesShortcut(const QPainterPath& path);

 private:
  struct TEdge {
    std::int64_t x, delta;
    int top, bottom, winding;
  };
  struct TVec {
    long x, y;
  };
  // Trace of the elements [first, end) of `path` (whole contours, their control points in
  // `controlRect`), which has passed Trace's first checks; `total` counts the crossings.
  bool TraceRange(const QPainterPath& path, int first, int end, const QRectF& controlRect,
                  const QTransform& transform, int width, int height, TSpans& spans,
                  std::int64_t& total);
  bool Flatten(const QPainterPath& path, int first, int end, const QTransform& transform,
               const QRect& device);
  // The part [first, end) of an odd-even path (control points in `box`): kept from an earlier
  // fill or traced now, added to the parts found; false where Trace refuses it.
  bool FindPart(const QPainterPath& path, int first, int end, const QRectF& box,
                const QTransform& transform, int width, int height, std::int64_t& total);
  // The samples of the parts found, which an odd-even fill combines by exclusive or.
  void CombineParts(TSpans& spans);
  void AddLine(TVec a, TVec b);
  bool ClipEdge(std::int64_t& x, int& top, int& bottom, std::int64_t slope, std::int64_t edge,
                int winding);

  // Reused between fills: the flattened outline, its contours, the edges and crossings.
  std::vector<QPointF> elements_;
  std::vector<bool> moves_;
  std::vector<TVec> points_;
  std::vector<int> contourEnds_;
  std::vector<TEdge> edges_;
  std::vector<int> rowStart_;
  std::vector<std::int64_t> crossings_;
  TSpans spans_;
  int top_ = 0, bottom_ = 0;
  // Parts traced by TraceParts, by their elements and transform, and the device size where they
  // reach its edges (where the crossings are clipped; a part inside it traces the same on any
  // device).
  struct TPart {
    std::vector<QPainterPath::Element> elements;
    double m11 = 0, m22 = 0, dx = 0, dy = 0;
    int width = 0, height = 0;
    std::int64_t crossings = 0;
    std::shared_ptr<const TSpans> spans;
  };
  std::unordered_multimap<std::uint64_t, TPart> parts_;
  std::size_t partBytes_ = 0;
  std::vector<std::shared_ptr<const TSpans>> found_;  // the parts of the path being traced
  std::vector<std::int32_t> bounds_;
  std::int64_t leftFP_ = 0, rightFP_ = 0;
};
