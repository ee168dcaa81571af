// Rendering a shape: a 200 x 60 glass-filled rounded rectangle with a glow shadow at
// supersampling 4, and compositing it onto a banner.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "objects/shapes/shape_smoot.h"

namespace {

// Times the two stages of showing one shape separately: rendering it, then painting the finished
// shape onto a white banner. Both benchmarks take their settings from the same function, so their
// figures describe the same shape and can be added up. Nine repetitions are run of each, and just
// the aggregates are printed.
ShapeRenderSettings GlassRoundRect() {
  ShapeRenderSettings s;
  s.client = {0, 0, 200, 60};
  s.shape = sstRoundRect;
  s.roundPercent = 33;
  s.color = TColor::fromRGB(30, 90, 220);
  s.endColor = TColor::fromRGB(10, 20, 90);
  s.brushStyle = brsGlassGradient;
  s.gradientType = gtVertical;
  s.penColor = TColor::fromRGB(0, 0, 0);
  s.penWidth = 2;
  s.alphaTransparency = 0;
  s.antiAliasing = true;
  s.shadowStyle = ssGlow;
  s.shadowColor = TColor::fromRGB(255, 200, 0);
  s.depth = 4;
  return s;
}

void BM_RenderGlassGlow(benchmark::State& state) {
  TShapeSmoot r;
  r.SetSettings(GlassRoundRect());
  for (auto _ : state) {
    r.Render();
    benchmark::DoNotOptimize(r.ShapeImage().Bits());
  }
}
BENCHMARK(BM_RenderGlassGlow)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_PaintGlassGlow(benchmark::State& state) {
  TShapeSmoot r;
  r.SetSettings(GlassRoundRect());
  // Rendered once before the loop, so an iteration holds the white fill, the painter's set-up and
  // end, and Paint.
  r.Render();
  QImage banner(468, 60, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    banner.fill(Qt::white);
    QPainter p(&banner);
    r.Paint(p);
  }
}
BENCHMARK(BM_PaintGlassGlow)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
