// Composing the frames of a 20-frame 468x60 animation on its logical screen for the animation
// lists, beside ImageMagick coalescing the same file and beside reading it alone.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "animation/gif_frames.h"
#include "bench/outside_tools.h"
#include "codecs/gif/gif_build.h"
#include "tests/codecs/banner_frames.h"

namespace {
QTemporaryDir& Dir() {
  static QTemporaryDir dir;
  return dir;
}

// The optimised animation, with cropped frames that only a compositor shows whole (written once).
QString Animation() {
  static const QString path = [] {
    TGIFBuilder builder(0);
    for (int i = 0; i < 20; ++i) builder.AddFrame(bannerframes::Banner(i), 10, 1);
    const QString file = Dir().path() + "/banner.gif";
    builder.SaveToFile(file);
    return file;
  }();
  return path;
}

void BM_ReadOnly(benchmark::State& state) {
  for (auto _ : state) {
    TGIFImage gif;
    gif.LoadFromFile(Animation());
    benchmark::DoNotOptimize(gif.Frames().GetCount());
  }
}
BENCHMARK(BM_ReadOnly)->Unit(benchmark::kMillisecond);

void BM_ReadAndCompose(benchmark::State& state) {
  for (auto _ : state) {
    const gifframes::TGifSource source = gifframes::ReadGifSource(Animation());
    benchmark::DoNotOptimize(source.frames.size());
  }
}
BENCHMARK(BM_ReadAndCompose)->Unit(benchmark::kMillisecond);

void BM_ImageMagickCoalesce(benchmark::State& state) {
  for (auto _ : state) {
    QProcess p;
    p.start(benchtools::ImageMagickConvert(),
            {Animation(), "-coalesce", Dir().path() + "/c%02d.png"});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) state.SkipWithError("convert failed");
  }
}
BENCHMARK(BM_ImageMagickCoalesce)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // fonts for the rendered text
  benchmark::Initialize(&argc, argv);
  benchtools::ReportImageMagick();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
