// A project text whose values would size the renderer's work without bound (a font size of
// 10^9, a border, spacing and altitude far past the Text tab): read, built on a 468x60 canvas
// and drawn. Peak memory is the process's maximum resident size, printed at the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include "bench/process_memory.h"
#include "editor/project/project_blocks.h"
#include "editor/project/project_text.h"
#include "objects/art_panel.h"
#include "objects/text/smooth_label.h"

namespace {
QStringList HostileTextProject(const QString& fontSize) {
  QvdProject p;
  QvdText t;
  t.text = QStringLiteral("Quorvex banner");
  t.fontSize = 12;
  t.shadowStyle = QvdShadowStyle::Diffuse;
  p.objects.emplace_back(t);
  QStringList lines = qvd::WriteProjectLines(p);
  for (QString& l : lines)
    if (l.startsWith(QStringLiteral("FontSize="))) l = QStringLiteral("FontSize=") + fontSize;
  return lines;
}

void BM_HugeFontSizeReadAndDrawn(benchmark::State& state) {
  const QStringList lines = HostileTextProject(QStringLiteral("1000000000"));
  for (auto _ : state) {
    const QvdReadResult r = qvd::ReadProjectLines(lines);
    TArtPanel canvas;
    canvas.resize(468, 60);
    auto* text = new TSmoothLabel3D(&canvas);
    text->SetAutoSize(true);
    projectblocks::ApplyTextBlock(*text, std::get<QvdText>(r.project.objects.at(0)), {});
    const QImage banner = canvas.RenderBanner();
    benchmark::DoNotOptimize(banner.constBits());
  }
}
BENCHMARK(BM_HugeFontSizeReadAndDrawn)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmemory::PrintPeakMemory();
  return 0;
}
