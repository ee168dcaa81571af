// The colour quantizer beside pngquant and ImageMagick's -colors on the same pictures: time
// per reduction and PSNR of the result against the source (ImageMagick compare), in one run.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

#include "bench/outside_tools.h"
#include "codecs/image_views/image_view.h"

namespace {

// Times ReduceColors at 256 and 64 colours on two generated pictures and puts two command-line
// programs through the same work. Each benchmark asks picture() for its source, which is made on
// first request in the one temporary folder they share, and writes its result there under a name
// of its own. Once the timing loop is over, psnr() compares that result with the source. The
// library times the in-process side with the copying paused, while externalTool() hands in its own
// clock readings.
QTemporaryDir& workDir() {
  static QTemporaryDir dir;
  return dir;
}

// Gives the program's exit code, or -1 when it can't start, crashes or runs past 120 seconds, so a
// caller need only test for zero. After a timeout err stays as it was, and the QProcess destructor
// kills the program.
int run(const QString& program, const QStringList& args, QByteArray* err = nullptr) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(120000)) return -1;
  if (err) *err = p.readAllStandardError();
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The two pictures: a 1165×859 photo (the outside sample photo enlarged, with grain so it
// keeps a photo's many colours) and a 468×60 banner with a gradient and text.
QString picture(const QString& name) {
  const QString path = workDir().filePath(name + ".png");
  // The file doubles as a cache. The grain is random, so all sides must read this same file for
  // their PSNR figures to be comparable.
  if (QFileInfo::exists(path)) return path;
  if (name == "photo") {
    run(benchtools::ImageMagickConvert(),
        {"/usr/share/go-1.19/src/image/testdata/video-001.jpeg", "-filter", "Lanczos", "-resize",
         "1165x859!", "-attenuate", "0.4", "+noise", "Gaussian", "-depth", "8", path});
  } else {
    // The gradient runs from top to bottom, so it is made 60 wide and 468 high and then turned a
    // quarter to run along the banner. The parentheses keep the second -size and the radial
    // gradient apart from the first image.
    run(benchtools::ImageMagickConvert(), {"-size",
                                           "60x468",
                                           "gradient:navy-orange",
                                           "-rotate",
                                           "90",
                                           "(",
                                           "-size",
                                           "468x60",
                                           "radial-gradient:white-none",
                                           ")",
                                           "-compose",
                                           "over",
                                           "-composite",
                                           "-font",
                                           "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                           "-fill",
                                           "white",
                                           "-pointsize",
                                           "34",
                                           "-annotate",
                                           "+12+44",
                                           "Quorvex banner sale 50%",
                                           "-blur",
                                           "0x0.6",
                                           "-depth",
                                           "8",
                                           path});
  }
  return path;
}

double psnr(const QString& a, const QString& b) {
  QByteArray err;
  // ImageMagick prints the metric on standard error and exits with 1 when the pictures merely
  // differ, so the exit code is not used here.
  run(benchtools::ImageMagickCompare(), {"-metric", "PSNR", a, b, "null:"}, &err);
  // Text that isn't one plain number, such as the empty output of a tool that didn't start, reads
  // as 0.
  return err.trimmed().toDouble();
}

void setLabel(benchmark::State& state, const QString& source, const QString& out) {
  state.counters["PSNR_dB"] = psnr(source, out);
}

// Indexed by the first benchmark argument, so the order must match the legend printed in main.
const char* kNames[] = {"photo", "banner"};

void BM_Ours(benchmark::State& state) {
  const QString source = picture(kNames[state.range(0)]);
  const int colours = int(state.range(1));
  TIEImage original;
  if (!original.LoadFromFile(source)) {
    state.SkipWithError("no picture (ImageMagick missing?)");
    return;
  }
  TIEImage work;
  for (auto _ : state) {
    state.PauseTiming();
    // ReduceColors works on the picture itself, so without a fresh start the second iteration
    // would reduce an already reduced one.
    work.Assign(original);
    state.ResumeTiming();
    work.ReduceColors(colours);
    benchmark::DoNotOptimize(work.Bitmap.Scanline(0));
  }
  const QString out =
      workDir().filePath(QString("ours-%1-%2.png").arg(kNames[state.range(0)]).arg(colours));
  // Saves the last iteration's result outside the loop, so neither loading nor PNG writing counts
  // in this side's time.
  work.SaveToFile(out);
  setLabel(state, source, out);
}

void externalTool(benchmark::State& state, bool pngquant) {
  const QString source = picture(kNames[state.range(0)]);
  const int colours = int(state.range(1));
  const QString out = workDir().filePath(QString("%1-%2-%3.png")
                                             .arg(pngquant ? "pngquant" : "magick")
                                             .arg(kNames[state.range(0)])
                                             .arg(colours));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // Both tools run with dithering off (--nofs, +dither). --force lets pngquant overwrite the
    // file left by the iteration before.
    const int rc = pngquant ? run("pngquant", {"--nofs", "--force", "--output", out,
                                               QString::number(colours), source})
                            : run(benchtools::ImageMagickConvert(),
                                  {source, "+dither", "-colors", QString::number(colours), out});
    if (rc != 0) {
      state.SkipWithError("tool failed or missing");
      return;
    }
    // Covers the whole process: start-up, reading the source, reducing and writing. The value
    // counts because these benchmarks are registered with UseManualTime.
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  setLabel(state, source, out);
}

void BM_Pngquant(benchmark::State& state) { externalTool(state, true); }
void BM_MagickColors(benchmark::State& state) { externalTool(state, false); }

void args(benchmark::internal::Benchmark* b) {
  // Gives four cases in the order (0, 256), (0, 64), (1, 256), (1, 64).
  for (int pic : {0, 1})
    for (int colours : {256, 64}) b->Args({pic, colours});
  b->ArgNames({"picture", "colours"})->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_Ours)->Apply(args);
BENCHMARK(BM_Pngquant)->Apply(args)->UseManualTime()->Iterations(3);
BENCHMARK(BM_MagickColors)->Apply(args)->UseManualTime()->Iterations(3);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  std::printf(
      "picture 0 = 1165x859 photo, 1 = 468x60 banner; external tools include process start-up\n");
  benchtools::ReportImageMagick();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
