// Transition frames per second, one representative of every family, on a banner (468x60) and
// a large picture (1000x1000); and a one-step type saved to a GIF end to end beside
// ImageMagick's convert assembling the same frames.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "animation/transitions/one_step_transitions.h"
#include "animation/transitions/transition_frame.h"
#include "animation/transitions/transition_table.h"
#include "bench/outside_tools.h"

namespace {
// Measures single transition frames for a list of effects at two sizes, then the saving of a whole
// one-step animation by the engine and by ImageMagick. Frames() blends two generated pictures at a
// progress that changes with each iteration. SaveConvert() first plays the style into PNG files
// and then times convert on them. RatioReporter picks up the two save times as results pass
// through it and prints their ratio at the end.
QImage Picture(int w, int h, unsigned seed) {
  QImage image(w, h, QImage::Format_RGB32);
  unsigned s = seed;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The unsigned product wraps at 32 bits, and the top byte becomes blue. With seed 1 the
      // first value is 1015568748, giving blue 60. Red and green depend on position alone, so
      // pictures of different seeds differ in blue only.
      s = s * 1664525u + 1013904223u;
      image.setPixel(x, y, qRgb((x * 3) & 0xFF, (y * 5) & 0xFF, int(s >> 24)));
    }
  return image;
}

struct Family {
  const char* name;
  TTransitionParams params;
};

std::vector<Family> Families(int w, int h) {
  TSlideShowEffects slideShow;
  // Lookup results are dereferenced at once, so each number used here must exist in its table.
  // Some effects are configured for a given width and height, which is why the list is built anew
  // for each size.
  return {
      {"expand", *OneStepStyle(12)},
      {"reveal-ellipse", *OneStepStyle(10)},
      {"bow-tie", *OneStepStyle(1)},
      {"slide", *OneStepStyle(50)},
      {"push", *OneStepStyle(39)},
      {"roll", *OneStepStyle(37)},
      {"blinds", *OneStepStyle(0)},
      {"bars", *OneStepStyle(53)},
      {"uneven-shred", *OneStepStyle(41)},
      {"shaped-shred", *OneStepStyle(3)},
      {"dissolve", *OneStepStyle(8)},
      {"random-squares", *OneStepStyle(31)},
      {"speckle", *OneStepStyle(59)},
      {"fade", *OneStepStyle(18)},
      {"channel-mix", *OneStepStyle(36)},
      {"pivot", *OneStepStyle(24)},
      {"rotate-rect", *OneStepStyle(38)},
      {"sweep", *OneStepStyle(60)},
      {"pixelate", *OneStepStyle(23)},
      {"puzzle", *OneStepEffect(68, w, h, false)},
      {"blur", *OneStepEffect(72, w, h, false)},
      {"diagonal", *OneStepEffect(73, w, h, false)},
      {"circle", *OneStepEffect(87, w, h, false)},
      {"interlace", *OneStepEffect(91, w, h, false)},
      {"wipe-swarm", slideShow.Configure("Swarm Left", w, h).params},
  };
}

void Frames(benchmark::State& state, TTransitionParams params, int w, int h) {
  const QImage from = Picture(w, h, 1), to = Picture(w, h, 2);
  int k = 0;
  for (auto _ : state) {
    // Cycles through 16 evenly spaced values so the mean covers the whole transition: k = 0 gives
    // 0.05, k = 5 gives 0.35, k = 15 gives 0.95, and k = 16 starts again at 0.05. The bare start
    // and end pictures are not asked for.
    const double progress = 0.05 + 0.9 * (k++ % 16) / 15.0;
    benchmark::DoNotOptimize(TransitionFrame(from, to, progress, params, 7).constBits());
  }
  state.SetItemsProcessed(state.iterations());  // frames
}

// A banner of a few flat colours, as the one-step window's start picture often is.
QImage Banner() {
  QImage image(468, 60, QImage::Format_RGB32);
  image.fill(qRgb(20, 40, 160));
  // The stripes follow multiples of 40, not the left edge: x 30 to 39 is a light band just 10
  // pixels wide, and 40 to 79 is the first full one, in yellow.
  for (int y = 10; y < 50; ++y)
    for (int x = 30; x < 438; ++x)
      image.setPixel(x, y, (x / 40) % 2 ? qRgb(250, 220, 40) : qRgb(240, 240, 240));
  return image;
}

void SaveOurs(benchmark::State& state) {
  QTemporaryDir dir;
  TOneStepTransitionEngine engine;
  engine.ShowMessage = [](const QString& text) { std::cerr << text.toStdString() << "\n"; };
  engine.SetStartPicture(Banner());
  engine.Settings.Step = 10;
  for (auto _ : state)
    if (!engine.SaveAnimation(0, dir.path() + "/ours.gif")) state.SkipWithError("save failed");
}

void SaveConvert(benchmark::State& state) {
  QTemporaryDir dir;
  // The same ten frames, handed to convert as files.
  TStylePlayer player;
  player.Picture = Banner();
  // Style 0 and step 10 match what SaveOurs() passes to the engine, and must change together with
  // it.
  player.Style = *OneStepStyle(0);
  player.Step = 10;
  // The delay has to stand before the file names, as convert applies it to the images read after
  // it.
  QStringList args{"-delay", "10", "-loop", "0"};
  int n = 0;
  // Files join args in the order they are played, which sets the frame order of the GIF. The
  // output path must come last, so it is added after Execute.
  player.OnAfterNewFrame = [&](const QImage&, const QImage& frame) {
    const QString name = dir.path() + QString("/f%1.png").arg(n++, 2, 10, QChar('0'));
    frame.save(name);
    args << name;
  };
  // Played before the loop, so making and writing the PNG files isn't timed; convert's start-up
  // and its reading of them are.
  player.Execute();
  args << dir.path() + "/theirs.gif";
  for (auto _ : state)
    if (QProcess::execute(benchtools::ImageMagickConvert(), args) != 0)
      state.SkipWithError("convert failed");
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // Aggregates such as means are passed over. The key is the full name, to which the library
    // adds options like a fixed iteration count, so giving the save benchmarks such options would
    // make the lookups in Finalize miss.
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration) time_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // Both times are needed; when a filter leaves out either benchmark, no ratio is printed.
    if (time_.count("SaveOneStep/ours") && time_.count("SaveOneStep/convert"))
      std::cout << "One-step \"Blinds\" saved: convert takes "
                << time_["SaveOneStep/convert"] / time_["SaveOneStep/ours"]
                << " times as long as ours\n";
  }

 private:
  std::map<std::string, double> time_;
};
}  // namespace

int main(int argc, char** argv) {
  // The benchmarks run after this loop, when the list of families is gone; RegisterBenchmark keeps
  // its own copies of the arguments.
  for (const QSize size : {QSize(468, 60), QSize(1000, 1000)})
    for (const Family& f : Families(size.width(), size.height()))
      benchmark::RegisterBenchmark(
          (std::string("Frames/") + f.name + "/" + std::to_string(size.width()) + "x" +
           std::to_string(size.height()))
              .c_str(),
          Frames, f.params, size.width(), size.height())
          ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("SaveOneStep/ours", SaveOurs)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("SaveOneStep/convert", SaveConvert)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchtools::ReportImageMagick();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
