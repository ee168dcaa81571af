// Size of animated GIFs built through the recipe beside gifsicle -O2: two 20-frame 468x60
// banners (a moving gradient, and a text sliding over a still photo), each frame reduced to a
// full table of its own. gifsicle optimises the same reduced frames, written unoptimised, so
// both sides keep every pixel; the ratio of the file sizes is printed.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <map>

#include "alternating.h"
#include "codecs/gif/gif_build.h"
#include "codecs/gif/gif_frame_convert.h"
#include "codecs/gif/gif_optimize.h"
#include "codecs/gif/gif_repack.h"
#include "tests/codecs/banner_frames.h"
#include "tests/codecs/gif_test_util.h"

namespace {
constexpr int kFrames = 20;

using FrameSource = std::function<QImage(int)>;

// QUORVEX_BENCH_KEEP names a folder that keeps the files for a look afterwards.
struct TOutDir {
  QTemporaryDir temp;
  QString path() const {
    const QString keep = qEnvironmentVariable("QUORVEX_BENCH_KEEP");
    return keep.isEmpty() ? temp.path() : keep;
  }
};
TOutDir& Dir() {
  static TOutDir dir;
  return dir;
}

// The reduced frames before optimisation, as the recipe leaves them after AddFrame.
const TGIFImage& Reduced(const std::string& which) {
  static std::map<std::string, std::unique_ptr<TGIFBuilder>> built;
  auto& b = built[which];
  if (!b) {
    b = std::make_unique<TGIFBuilder>(0);
    for (int i = 0; i < kFrames; ++i)
      b->AddFrame(which == "photo" ? bannerframes::PhotoBanner(i) : bannerframes::Banner(i), 10, 1);
  }
  return b->Image();
}

// The recipe's save tail on a copy of the reduced frames.
QByteArray OptimizedOurs(const TGIFImage& reduced) {
  TGIFImage copy;
  AssignGIFImage(copy, reduced);
  copy.Compact();
  OptimizeFrames(copy, gifopt::All, 0, 0, 8);
  RepackFrames(copy);
  return giftest::Save(copy);
}

bool Run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void BM_OptimizeOurs(benchmark::State& state, const std::string& which) {
  const TGIFImage& reduced = Reduced(which);
  qint64 size = 0;
  for (auto _ : state) size = OptimizedOurs(reduced).size();
  state.counters["bytes"] = double(size);
}

void CompareWithGifsicle() {
  for (const std::string which : {"gradient", "photo"}) {
    const TGIFImage& reduced = Reduced(which);
    const QString plain = Dir().path() + "/" + QString::fromStdString(which) + "_plain.gif",
                  gs = Dir().path() + "/" + QString::fromStdString(which) + "_gifsicle.gif";
    {
      QFile f(plain);
      if (!f.open(QIODevice::WriteOnly) || f.write(giftest::Save(reduced)) < 0) return;
    }
    QByteArray ours;
    bench::TSide a{"ours", [&] { ours = OptimizedOurs(reduced); }};
    bench::TSide b{"gifsicle -O2 (process)", [&] { Run("gifsicle", {"-O2", plain, "-o", gs}); }};
    b.childProcess = true;
    a.run();
    b.run();
    if (!QFileInfo::exists(gs)) {
      std::printf("%s banner: gifsicle failed\n", which.c_str());
      continue;
    }
    a.outputBytes = ours.size();
    {
      QFile f(Dir().path() + "/" + QString::fromStdString(which) + "_ours.gif");
      if (f.open(QIODevice::WriteOnly)) f.write(ours);
    }
    b.outputBytes = QFileInfo(gs).size();
    const std::string figure = "OptimizeFrames, repack + save, 20-frame " + which + " banner";
    bench::CompareAlternating(figure.c_str(), a, b, 5, 1);
    std::printf(
        "%s banner: unoptimised %lld bytes, ours %lld, gifsicle -O2 %lld; size ours/gifsicle "
        "%.3f\n",
        which.c_str(), static_cast<long long>(QFileInfo(plain).size()),
        static_cast<long long>(ours.size()), static_cast<long long>(b.outputBytes),
        double(ours.size()) / double(b.outputBytes));
  }
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // fonts for the rendered text
  for (const std::string which : {"gradient", "photo"})
    benchmark::RegisterBenchmark(("BM_OptimizeOurs/" + which).c_str(), BM_OptimizeOurs, which)
        ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CompareWithGifsicle();
  return 0;
}
