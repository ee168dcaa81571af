// Rendering a banner text (468 x 60 canvas, anti-aliased, border, gradient, diffuse shadow)
// beside QPainter's own antialiased text of the same string, for scale; and repainting a
// rendered text beside QPainter filling the same outline.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <QRawFont>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/alternating.h"
#include "objects/text/true_type.h"

namespace {
const char* kFontFile = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";

void BM_TextRenderer(benchmark::State& state) {
  TFont font;
  font.SetName(kFontFile);
  font.SetSize(30);
  font.SetStyle({true, false, false, false});
  TTryeType t;
  t.Font = &font;
  t.SetText("Quorvex banner text");
  t.AntiAliasing = true;
  t.BorderHeight = 2;
  t.Edge3D = false;
  t.Fill = TTryeType::fmVertical;
  t.Shadow = TTryeType::shDiffuse;
  t.Altitude = 4;
  QImage canvas(468, 60, QImage::Format_ARGB32_Premultiplied);
  std::int64_t peak = 0;
  for (auto _ : state) {
    t.Measure(false);
    t.Render();
    canvas.fill(0xFFFFFFFFu);
    t.Draw(canvas);
    peak = std::max(peak, t.PeakWorkBytes());
    benchmark::DoNotOptimize(canvas.constBits());
  }
  state.counters["peak_work_bytes"] = double(peak);
}
BENCHMARK(BM_TextRenderer)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_QPainterText(benchmark::State& state) {
  const QRawFont raw(QString::fromUtf8(kFontFile), 40);
  QFont font(raw.familyName());
  font.setPixelSize(40);
  font.setBold(true);
  QImage canvas(468, 60, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    canvas.fill(0xFFFFFFFFu);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font);
    p.drawText(4, 45, "Quorvex banner text");
    p.end();
    benchmark::DoNotOptimize(canvas.constBits());
  }
}
BENCHMARK(BM_QPainterText)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // `--compare=TEXT` runs only the comparisons whose figure holds TEXT (for profiling one).
  std::string only;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--compare=", 10) == 0) only = argv[i] + 10;
  const auto wanted = [&](const char* figure) {
    return only.empty() || std::strstr(figure, only.c_str()) != nullptr;
  };
  benchmark::RunSpecifiedBenchmarks();
  {
    // Ours against QPainter's antialiased text, alternating in this run.
    TFont font;
    font.SetName(kFontFile);
    font.SetSize(30);
    font.SetStyle({true, false, false, false});
    TTryeType t;
    t.Font = &font;
    t.SetText("Quorvex banner text");
    t.Edge3D = false;
    t.Shadow = TTryeType::shNone;
    QImage canvas(468, 60, QImage::Format_ARGB32_Premultiplied);
    const QRawFont raw(QString::fromUtf8(kFontFile), 40);
    QFont qfont(raw.familyName());
    qfont.setPixelSize(40);
    qfont.setBold(true);
    const bench::TSide ours{"ours", [&] {
                              t.Measure(false);
                              t.Render();
                              canvas.fill(0xFFFFFFFFu);
                              t.Draw(canvas);
                            }};
    const bench::TSide qpainter{"QPainter", [&] {
                                  canvas.fill(0xFFFFFFFFu);
                                  QPainter p(&canvas);
                                  p.setRenderHint(QPainter::Antialiasing);
                                  p.setFont(qfont);
                                  p.drawText(4, 45, "Quorvex banner text");
                                }};
    if (wanted("text plain 468x60")) bench::CompareAlternating("text plain 468x60", ours, qpainter);
    // A repaint of the rendered text: ours draws what it kept, QPainter fills the same outline.
    ours.run();
    const TTextFont outlineFont(t.LogFont);
    const QPainterPath outline =
        outlineFont.TextPath(t.Text(), QPointF(4, 8), t.CharacterExtra(), t.LogFont.escapement);
    const QRect area(0, 0, t.Bounds.Right, t.Bounds.Bottom);
    const bench::TSide repaint{"ours", [&] {
                                 canvas.fill(0xFFFFFFFFu);
                                 QPainter p(&canvas);
                                 p.drawImage(0, 0, t.Composed(area));
                               }};
    const bench::TSide fill{"QPainter fillPath", [&] {
                              canvas.fill(0xFFFFFFFFu);
                              QPainter p(&canvas);
                              p.setRenderHint(QPainter::Antialiasing);
                              p.fillPath(outline, QColor(0, 0, 255));
                            }};
    if (wanted("text repaint 468x60"))
      bench::CompareAlternating("text repaint 468x60 (rendered before)", repaint, fill);
    t.BorderHeight = 2;
    t.Fill = TTryeType::fmVertical;
    t.Shadow = TTryeType::shDiffuse;
    t.Altitude = 4;
    if (wanted("text diffuse shadow 468x60"))
      bench::CompareAlternating("text diffuse shadow 468x60", ours, qpainter);
    // A different text every render (ten of equal width, more than the renderer keeps): what
    // the first frame of a text costs, outlines and samples made afresh.
    int turn = 0;
    const bench::TSide fresh{"ours", [&] {
                               t.SetText(QString("Quorvex banner %1").arg(turn++ % 10));
                               t.Measure(false);
                               t.Render();
                               canvas.fill(0xFFFFFFFFu);
                               t.Draw(canvas);
                             }};
    if (wanted("text diffuse shadow, new text each time, 468x60"))
      bench::CompareAlternating("text diffuse shadow, new text each time, 468x60", fresh, qpainter);
  }
  benchmark::Shutdown();
  return 0;
}
