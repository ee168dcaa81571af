// Colour reduction (octree palette, Floyd-Steinberg) of a photo and a banner, and frame
// optimisation of a 60-frame banner animation; afterwards the same inputs go through gifsicle
// and ImageMagick, and file sizes, times and PSNR are printed side by side.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/outside_tools.h"
#include "bench_photo.h"
#include "codecs/gif/gif_color_reduction.h"
#include "codecs/gif/gif_frame_convert.h"
#include "codecs/gif/gif_optimize.h"
#include "tests/codecs/gif_test_util.h"

namespace {

QImage Photo() { return GrainyPhoto(1165, 859, QImage::Format_ARGB32); }

// Draws frame t: the disc moves 6.5 pixels right per step, so its centre goes from x = 40 at t = 0
// to 423.5 at t = 59. With a radius of 18 its right edge reaches 441.5 and stays within the 468
// pixels.
QImage BannerFrame(int t) {
  QImage img(468, 60, QImage::Format_ARGB32);
  // The gradient stays inside a byte per channel: red runs from 20 to 219, green from 40 to 217
  // and blue from 160 down to 101. A larger picture size would need other factors.
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 468; ++x) img.setPixel(x, y, qRgb(20 + x * 200 / 468, 40 + y * 3, 160 - y));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(255, 220, 40));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(40 + t * 6.5, 30), 18, 18);
  QFont font("DejaVu Sans", 20, QFont::Bold);
  p.setFont(font);
  p.setPen(QColor(255, 255, 255));
  p.drawText(QRect(120, 10, 330, 40), Qt::AlignCenter, QStringLiteral("Quorvex banners"));
  return img;
}

const QImage& PhotoInput() {
  static const QImage img = Photo();
  return img;
}
// Built at the first call rather than at program start, because BannerFrame draws text and so
// needs the QGuiApplication that main creates first.
const QImage& BannerInput() {
  static const QImage img = BannerFrame(0);
  return img;
}

// The 60-frame animation before optimisation, built once.
const TGIFImage& Animation() {
  // Allocated once and kept until the process ends, so the returned reference stays valid for the
  // benchmark and for Compare.
  static TGIFImage* gif = [] {
    auto* g = new TGIFImage;
    g->ColorReductionMode = 7;
    g->DitherMethod = 1;
    for (int t = 0; t < 60; ++t) {
      // AddBitmapFrame returns the index of the new frame, through which the delay and disposal
      // are attached after the reduction.
      TGIFSubImage& f = *g->Frames()[AddBitmapFrame(*g, BannerFrame(t))];
      auto gce = std::make_unique<TGIFGraphicControlExtension>(&f);
      gce->SetDelay(8);
      gce->SetDisposal(1);
      f.ExtensionList().Add(std::move(gce));
    }
    return g;
  }();
  return *gif;
}

void BM_ReducePhoto(benchmark::State& state) {
  for (auto _ : state) {
    // QImage shares its pixels on copy, so this line costs little, and a write to work would
    // detach it and leave the shared input as it was.
    QImage work = PhotoInput();
    benchmark::DoNotOptimize(ReduceGraphicColors(work, 7, 1, {}, 8));
  }
  // Counts pixels, 1165 x 859 = 1,000,735 per iteration. The 64-bit iteration count comes first,
  // so the whole product is computed in 64 bits.
  state.SetItemsProcessed(state.iterations() * PhotoInput().width() * PhotoInput().height());
}
BENCHMARK(BM_ReducePhoto)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_ReduceBanner(benchmark::State& state) {
  for (auto _ : state) {
    QImage work = BannerInput();
    benchmark::DoNotOptimize(ReduceGraphicColors(work, 7, 1, {}, 8));
  }
  state.SetItemsProcessed(state.iterations() * 468 * 60);
}
BENCHMARK(BM_ReduceBanner)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_OptimizeAnimation(benchmark::State& state) {
  const TGIFImage& source = Animation();
  for (auto _ : state) {
    // OptimizeFrames changes the frames in place, so each iteration needs a fresh copy; a second
    // pass over the same one would measure frames that are already optimised. The copying is kept
    // off the clock.
    state.PauseTiming();
    TGIFImage copy;
    AssignGIFImage(copy, source);
    state.ResumeTiming();
    OptimizeFrames(copy, gifopt::All, 7, 0, 8);
  }
}
BENCHMARK(BM_OptimizeAnimation)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// --- side by side with the tools -----------------------------------------------------------------

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  // A short write counts as failure too. The destructor closes the file on return, so a tool
  // started afterwards finds the bytes on disk.
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Median wall time in milliseconds of running the tool; -1 when it is missing or fails.
double RunTimed(const QString& program, const QStringList& args, int runs = 5) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    QProcess p;
    QElapsedTimer t;
    // Started before the process, so the figure includes launching the tool and its own reading
    // and writing of files.
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
      return -1;
    times.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  std::sort(times.begin(), times.end());
  // With 5 runs this is times[2], the third fastest; with 1 run it is times[0], the single
  // measurement.
  return times[times.size() / 2];
}

QString Psnr(const QString& reference, const QString& candidate) {
  QProcess p;
  // ImageMagick prints the metric on standard error, and null: discards the difference picture.
  // The exit code is not consulted, since compare also returns non-zero for pictures that merely
  // differ. The text up to the first space is kept.
  p.start(benchtools::ImageMagickCompare(), {"-metric", "PSNR", reference, candidate, "null:"});
  p.waitForFinished(120000);
  return QString::fromUtf8(p.readAllStandardError()).trimmed().section(' ', 0, 0);
}

// QFileInfo gives 0 for a file that does not exist, so a failed tool shows 0 bytes beside its -1
// ms.
qint64 SizeOf(const QString& path) { return QFileInfo(path).size(); }

// Runs f in this process, without the start of a tool. What f leaves in its captured variables
// comes from the last run.
template <class F>
double MedianMs(F&& f, int runs = 5) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer t;
    t.start();
    f();
    times.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void Row(const char* input, const char* who, double ms, qint64 bytes, const QString& psnr) {
  std::printf("%-10s %-34s %10.1f ms %10lld bytes  PSNR %s\n", input, who, ms,
              static_cast<long long>(bytes), qPrintable(psnr.isEmpty() ? "-" : psnr));
}

void Compare() {
  QTemporaryDir dir;
  const QString d = dir.path() + "/";
  std::printf("\nSide by side (median of 5 runs, tools started as processes):\n");
  for (const auto& [name, image] :
       {std::pair{"photo", PhotoInput()}, std::pair{"banner", BannerInput()}}) {
    const QString png = d + name + ".png", ours = d + name + "_ours.gif", im = d + name + "_im.gif",
                  gs = d + name + "_gifsicle.gif";
    image.save(png);
    QByteArray bytes;
    const QImage& input = image;  // a structured binding is not captured by every compiler
    // Reduction, frame conversion and encoding to memory are timed; writing the file comes after
    // the clock has stopped.
    const double ms = MedianMs([&] {
      TGIFImage gif;
      gif.ColorReductionMode = 7;
      gif.DitherMethod = 1;
      AddBitmapFrame(gif, input);
      bytes = giftest::Save(gif);
    });
    WriteFile(ours, bytes);
    Row(name, "ours (octree, Floyd-Steinberg)", ms, bytes.size(), Psnr(png, ours));
    const double imMs = RunTimed(benchtools::ImageMagickConvert(), {png, "-colors", "256", im});
    Row(name, "convert -colors 256", imMs, SizeOf(im), imMs < 0 ? QString() : Psnr(png, im));
    // gifsicle reads GIF only: it gets ImageMagick's reduction as input.
    const double gsMs = RunTimed("gifsicle", {"-O2", "--colors", "256", im, "-o", gs});
    Row(name, "gifsicle -O2 --colors 256 (of IM's)", gsMs, SizeOf(gs),
        gsMs < 0 ? QString() : Psnr(png, gs));
  }
  const QString plain = d + "anim.gif", ours = d + "anim_ours.gif", gs = d + "anim_gifsicle.gif",
                im = d + "anim_im.gif";
  WriteFile(plain, giftest::Save(Animation()));
  QByteArray bytes;
  // Here the copy and the encoding are inside the measured time, unlike in BM_OptimizeAnimation,
  // because the tools also read their input and write a result.
  const double ms = MedianMs([&] {
    TGIFImage copy;
    AssignGIFImage(copy, Animation());
    OptimizeFrames(copy, gifopt::All, 7, 0, 8);
    bytes = giftest::Save(copy);
  });
  WriteFile(ours, bytes);
  Row("animation", "unoptimised (ours)", 0, SizeOf(plain), QString());
  Row("animation", "ours OptimizeFrames($0F)", ms, bytes.size(), QString());
  // Timed before the sizes are read: argument order is not fixed.
  const double gsMs = RunTimed("gifsicle", {"-O2", "--colors", "256", plain, "-o", gs});
  Row("animation", "gifsicle -O2 --colors 256", gsMs, SizeOf(gs), QString());
  const double imMs = RunTimed(benchtools::ImageMagickConvert(), {plain, "-colors", "256", im}, 1);
  Row("animation", "convert -colors 256 (one run)", imMs, SizeOf(im), QString());
}

}  // namespace

int main(int argc, char** argv) {
  // A platform chosen by the user is kept. The variable has to be set before QGuiApplication is
  // constructed, which reads it.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // text in the banner frames needs the font system
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the flags it knows, so whatever is left in argv is a mistyped or
  // foreign option and ends the run before any measuring.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  benchtools::ReportImageMagick();
  benchtools::ReportGifsicle();
  Compare();
  return 0;
}
