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
  // The last few results are kept to make the next fill of the same parts but a few from
  // (the rows left of the parts that differ stay as they were); `owner`, holding `spans`, keeps
  // them without a copy.
  bool TraceParts(const QPainterPath& path, const QTransform& transform, int width, int height,
                  TSpans& spans, const std::shared_ptr<const TSpans>& owner = nullptr);
  // Trace's samples of StrokeOutline(path, pen), found part by part in the same way: the pen
  // strokes each contour alone, so each run of overlapping contours is stroked and traced alone
  // (or taken from the parts kept), and the parts' crossings are summed where they share a row
  // (the stroke's nonzero rule). Other transforms, and paths beyond the raster's coordinates,
  // are stroked and traced whole.
  bool TraceStrokeParts(const QPainterPath& path, int pen, const QTransform& transform, int width,
                        int height, TSpans& spans,
                        const std::shared_ptr<const TSpans>& owner = nullptr);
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
  // `controlRect`), which has passed Trace's first checks; `total` counts the crossings. With
  // `rows`, each row's crossings too, sorted, as x times two plus one for an upward winding.
  bool TraceRange(const QPainterPath& path, int first, int end, const QRectF& controlRect,
                  const QTransform& transform, int width, int height, TSpans& spans,
                  std::int64_t& total, TSpans* rows = nullptr);
  // The runs of contours whose control boxes overlap, each as [first, end) with its box; false
  // where `part` refuses one (it stops there) or an element is not finite (`finite` false).
  template <typename Part>
  bool ForEachPart(const QPainterPath& path, bool& finite, const Part& part);
  bool Flatten(const QPainterPath& path, int first, int end, const QTransform& transform,
               const QRect& device);
  // The part [first, end) of an odd-even path (control points in `box`): kept from an earlier
  // fill or traced now, added to the parts found; false where Trace refuses it.
  bool FindPart(const QPainterPath& path, int first, int end, const QRectF& box,
                const QTransform& transform, int width, int height, std::int64_t& total);
  // The same for the stroke of a round pen `pen` wide along the part: `stroked` false where the
  // part's elements do not make a path of their own alike (the caller strokes the whole).
  bool FindStrokePart(int first, int end, const QRectF& box, int pen, const QTransform& transform,
                      int width, int height, std::int64_t& total, bool& stroked);
  // The samples of the parts found: where parts share a row, by their crossings summed, with
  // the winding rule of `windingMask` (1 an odd-even fill's, ~0 a stroke's nonzero rule).
  void Combine(TSpans& spans, int windingMask, int width, int height,
               const std::shared_ptr<const TSpans>& owner);
  void AddLine(TVec a, TVec b);
  bool ClipEdge(std::int64_t& x, int& top, int& bottom, std::int64_t slope, std::int64_t edge,
                int winding);

  // Reused between fills: the flattened outline, its contours, the edges and crossings.
  std::vector<QPointF> elements_;
  std::vector<std::uint8_t> moves_;
  std::vector<TVec> points_;
  std::vector<int> contourEnds_;
  std::vector<TEdge> edges_;
  std::vector<int> rowStart_;
  std::vector<std::int64_t> crossings_;
  TSpans spans_;
  int top_ = 0, bottom_ = 0;
  // Parts traced by TraceParts and TraceStrokeParts, by their elements and transform, and the
  // device's width where they reach its far side and height where they reach its bottom (where the
  // crossings are clipped to a side that moves with the device's size; its sides at 0 clip alike on
  // any).
  struct TPart {
    std::vector<QPainterPath::Element> elements;
    double m11 = 0, m22 = 0, dx = 0, dy = 0;
    int width = 0, height = 0;
    int pen = 0;             // the stroke's, 0 for a fill
    std::int32_t right = 0;  // no sample of it lies right of this column
    std::int64_t crossings = 0;
    std::shared_ptr<const TSpans> spans;
    std::shared_ptr<const TSpans> rows;  // a stroke's crossings, row by row
  };
  // The key of a part whose outline reaches over `reach` on the device.
  static TPart KeyOf(const QRectF& reach, const QTransform& transform, int width, int height,
                     int pen);
  // A kept part like `key` (its elements those of the path from `first`), or null.
  const TPart* KeptPart(const TPart& key, int first, int end, std::uint64_t hash) const;
  void KeepPart(TPart key, std::uint64_t hash);
  std::unordered_multimap<std::uint64_t, TPart> parts_;
  std::size_t partBytes_ = 0;
  std::vector<std::shared_ptr<const TSpans>> found_;      // the parts of the path being traced
  std::vector<std::shared_ptr<const TSpans>> foundRows_;  // and their crossings, for strokes
  std::vector<std::int32_t> foundRight_;                  // and their TPart::right
  std::vector<std::int32_t> merged_, scratch_;
  // The elements of the path TraceParts or TraceStrokeParts is finding the parts of, copied
  // once (QPainterPath hands them out one call each).
  std::vector<QPainterPath::Element> els_;
  void CopyElements(const QPainterPath& path);
  std::vector<const TSpans*> sortedFound_;
  // The last few combinations, which the next fill of the same parts but a few is made from.
  struct TKeptCombination {
    int windingMask = 0, height = 0;
    std::vector<std::shared_ptr<const TSpans>> parts, rows;
    std::shared_ptr<const TSpans> spans;
    std::vector<const TSpans*> sorted;  // `parts`, in the order of their addresses
  };
  std::vector<TKeptCombination> combinations_;
  std::int64_t leftFP_ = 0, rightFP_ = 0;
};
