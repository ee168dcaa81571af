// Building and saving a 20-frame 468x60 animation from rendered banners through the recipe,
// beside ImageMagick assembling the same frames and gifsicle -O2 optimising its result.
// Each run reports its file size in bytes.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "codecs/gif_build.h"
#include "tests/codecs/banner_frames.h"

namespace {
constexpr int kFrames = 20;

const std::vector<QImage>& Frames() {
  static const std::vector<QImage> frames = [] {
    std::vector<QImage> v;
    for (int i = 0; i < kFrames; ++i) v.push_back(bannerframes::Banner(i));
    return v;
  }();
  return frames;
}

QTemporaryDir& Dir() {
  static QTemporaryDir dir;
  return dir;
}

// The frames as PNG files for the outside tools (written once).
QStringList FrameFiles() {
  static const QStringList files = [] {
    QStringList f;
    for (int i = 0; i < kFrames; ++i) {
      const QString path = Dir().path() + QString::asprintf("/f%02d.png", i);
      Frames()[size_t(i)].convertToFormat(QImage::Format_RGB32).save(path);
      f << path;
    }
    return f;
  }();
  return files;
}

bool Run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  return p.waitForFinished(120000) && p.exitCode() == 0;
}

void BM_RecipeBuildAndSave(benchmark::State& state) {
  const QString out = Dir().path() + "/recipe.gif";
  for (auto _ : state) {
    TGIFBuilder builder(0);
    for (const QImage& f : Frames()) builder.AddFrame(f, 10, 1);
    builder.SaveToFile(out);
  }
  state.counters["bytes"] = double(QFileInfo(out).size());
}
BENCHMARK(BM_RecipeBuildAndSave)->Unit(benchmark::kMillisecond);

void BM_ImageMagickAssemble(benchmark::State& state) {
  const QStringList files = FrameFiles();
  const QString out = Dir().path() + "/convert.gif";
  for (auto _ : state) {
    if (!Run("convert", QStringList{"-delay", "10", "-loop", "0"} + files + QStringList{out})) {
      state.SkipWithError("convert failed");
      return;
    }
  }
  state.counters["bytes"] = double(QFileInfo(out).size());
}
BENCHMARK(BM_ImageMagickAssemble)->Unit(benchmark::kMillisecond);

void BM_GifsicleOptimize(benchmark::State& state) {
  const QString in = Dir().path() + "/convert.gif", out = Dir().path() + "/gifsicle.gif";
  if (!QFileInfo::exists(in) &&
      !Run("convert", QStringList{"-delay", "10", "-loop", "0"} + FrameFiles() + QStringList{in})) {
    state.SkipWithError("convert failed");
    return;
  }
  for (auto _ : state) {
    if (!Run("gifsicle", {"-O2", in, "-o", out})) {
      state.SkipWithError("gifsicle failed");
      return;
    }
  }
  state.counters["bytes"] = double(QFileInfo(out).size());
}
BENCHMARK(BM_GifsicleOptimize)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // fonts for the rendered text
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
