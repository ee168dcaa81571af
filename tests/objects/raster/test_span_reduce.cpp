// Fills reduced straight from their samples against the same fills painted into a byte mask and
// reduced from it: every factor, label, face colouring and cut must give the same pixels.
#include <gtest/gtest.h>

#include <QPainterPath>
#include <QRandomGenerator>
#include <memory>
#include <string>
#include <vector>

#include "objects/raster/raster.h"
#include "objects/raster/scan_fill.h"
#include "objects/raster/span_reduce.h"

namespace {
// A random outline of ellipses and polygons, some reaching past the device.
QPainterPath RandomPath(QRandomGenerator& rng, int w, int h) {
  QPainterPath path;
  path.setFillRule(rng.bounded(2) ? Qt::OddEvenFill : Qt::WindingFill);
  const auto pt = [&] {
    return QPointF(rng.bounded(w * 1.4) - w * 0.2, rng.bounded(h * 1.4) - h * 0.2);
  };
  for (int k = 0; k < 1 + int(rng.bounded(3)); ++k) {
    if (rng.bounded(2)) {
      path.addEllipse(QRectF(pt(), QSizeF(rng.bounded(w * 0.6), rng.bounded(h * 0.6))));
    } else {
      path.moveTo(pt());
      for (int i = 0; i < 4; ++i) path.lineTo(pt());
      path.closeSubpath();
    }
  }
  return path;
}
}  // namespace

TEST(SpanReduce, EveryFactorLabelAndFaceGivesWhatTheMaskGives) {
  QRandomGenerator rng(56);
  TScanFill scan;
  int drawn = 0, faced = 0;
  for (int i = 0; i < 120; ++i) {
    const int factor = std::vector<int>{1, 2, 3, 5, 8, 8}[std::size_t(i % 6)];
    const int tw = 3 + int(rng.bounded(60)), th = 2 + int(rng.bounded(20));
    const int w = tw * factor, h = th * factor;
    // Label 1 fills (a border, 3D edges, a shadow's stroke and fill), then perhaps the face.
    std::vector<std::shared_ptr<TSpans>> spans;
    std::vector<TSpanLayer> layers;
    const TMaskBounds all{0, 0, w, h};
    const int fills = 1 + int(rng.bounded(3));
    const bool face = rng.bounded(3) != 0;
    for (int k = 0; k < fills + (face ? 1 : 0); ++k) {
      spans.push_back(std::make_shared<TSpans>());
      ASSERT_TRUE(
          scan.Trace(RandomPath(rng, w, h), QTransform(1, 0, 0, -1, 0, h), w, h, *spans.back()));
      const bool isFace = face && k == fills;
      TMaskBounds only = all;
      if (isFace && rng.bounded(2)) {
        const int l = int(rng.bounded(w)), t = int(rng.bounded(h));
        only = {l, t, l + 1 + int(rng.bounded(w - l)), t + 1 + int(rng.bounded(h - t))};
      }
      layers.push_back({spans.back().get(), std::uint8_t(isFace ? 2 : 1), only});
    }
    // Colours with and without colour bytes (a colour of none counts as empty).
    const auto colour = [&] { return rng.bounded(5) ? 0xFF000000u | rng.generate() : 0xFF000000u; };
    const std::uint32_t one = colour();
    std::vector<std::uint32_t> byRow, byColumn;
    switch (i % 3) {
      case 0:
        for (int y = 0; y < h; ++y) byRow.push_back(colour());
        break;
      case 1:
        for (int x = 0; x < w; ++x) byColumn.push_back(colour());
        break;
      default:
        break;  // no face colour at all
    }
    const std::uint32_t* rows = byRow.empty() ? nullptr : byRow.data();
    const std::uint32_t* columns = byColumn.empty() ? nullptr : byColumn.data();

    std::vector<std::uint8_t> bits(std::size_t(w) * std::size_t(h), 0);
    const TByteMask mask{bits.data(), w, w, h};
    TMaskBounds written;
    for (const TSpanLayer& l : layers) TScanFill::Paint(*l.spans, mask, l.label, l.only, &written);
    std::vector<std::uint32_t> want(std::size_t(tw) * std::size_t(th), 0u);
    if (!written.Empty())
      raster::ReduceLabelsAndClear(want.data(), bits.data(), w, w, factor, one, rows, columns, 0,
                                   tw, 0, th);
    std::vector<std::uint32_t> got(want.size(), 0u);
    ReduceSpans(got.data(), tw, th, factor, layers, one, rows, columns);
    int differ = 0, first = -1;
    for (std::size_t p = 0; p < want.size(); ++p) {
      if (got[p] != want[p] && differ++ == 0) first = int(p);
      drawn += want[p] != 0;
      faced += face && want[p] != 0;
    }
    EXPECT_EQ(differ, 0) << "case " << i << " factor " << factor << " " << tw << "x" << th
                         << ", first at " << first % tw << "," << first / tw;
    // Into memory that holds anything, clearing what no fill reaches.
    std::vector<std::uint32_t> over(want.size());
    for (std::uint32_t& p : over) p = rng.generate();
    ReduceSpans(over.data(), tw, th, factor, layers, one, rows, columns, true);
    EXPECT_EQ(over, want) << "case " << i << " over old pixels";

    // One fill in one colour: the count of its samples, as the coverage reduction has it.
    if (raster::HasColour(one) && fills == 1 && !face) {
      TScanFill::Paint(*layers[0].spans, mask, 1, all, nullptr);
      std::vector<std::uint32_t> counted(want.size(), 0u);
      raster::ReduceCoverageAndClear(counted.data(), bits.data(), w, w, factor, one, 0, tw, 0, th);
      EXPECT_EQ(got, counted) << "case " << i;
    }
  }
  // The cases drew something, faces included.
  EXPECT_GT(drawn, 2000);
  EXPECT_GT(faced, 1000);
}
