// The frame-by-frame editor's Save of a 100-frame 468x60 animation imported into its list,
// beside ImageMagick assembling the same frames (the list's thumbnails as PNG files) and
// gifsicle -O2 optimising ImageMagick's result. The other tools run as child processes, so all
// sides are timed by the wall clock; prints times, sizes and their ratios.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "animation/frame_by_frame/frame_animation.h"
#include "bench/alternating.h"
#include "bench/bench_main_window.h"
#include "bench/outside_tools.h"
#include "codecs/gif/gif_build.h"
#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "platform/folders.h"
#include "platform/prompt.h"
#include "tests/codecs/banner_frames.h"

namespace {
constexpr int kFrames = 100;

bool Run(const QString& program, const QStringList& args) {
  return benchwindow::RunTool(program, args, 300000);
}

using benchwindow::SizeOf;
}  // namespace

int main(int argc, char** argv) {
  benchwindow::UseOffscreenUnlessSet();
  QApplication app(argc, argv);
  benchwindow::TMainWindow main;
  const QString& d = main.folder;
  std::unique_ptr<TForm1>& form = main.form;

  // The animation to import: a moving gradient, a noisy strip and a sliding text, optimised as
  // the program writes it.
  const QString source = d + "source.gif";
  {
    TGIFBuilder builder(0);
    for (int i = 0; i < kFrames; ++i) builder.AddFrame(bannerframes::Banner(i % 60), 10, 1);
    builder.SaveToFile(source);
  }
  auto window = std::make_unique<TfrmAnimation>();
  if (!window->AddImage(source)) {
    std::fprintf(stderr, "import failed\n");
    return 1;
  }
  QStringList convertArgs{"-loop", "0", "-delay", "10"};
  int n = 0;
  for (const TAnimationRow& row : window->AdvStringGrid1->List().Rows()) {
    const QString file = d + QString::asprintf("f%03d.png", n++);
    row.thumbnail.save(file);
    convertArgs << file;
  }
  std::printf("%d frames of 468x60\n", n);

  const QString ours = d + "ours.gif", convert = d + "convert.gif", gifsicle = d + "gifsicle.gif";
  convertArgs << convert;
  bench::TSide oursSide{"ours", [&] {
                          if (!window->SaveToFile(ours)) std::fprintf(stderr, "save failed\n");
                        }};
  // With the argument "ours" only our save is timed, for profiling and quick checks;
  // "keep=FOLDER" then copies the imported animation and our file into FOLDER.
  if (argc > 1 && QByteArray(argv[1]) == "ours") {
    std::vector<double> wall, cpu;
    for (int i = 0; i < 7; ++i) {
      QElapsedTimer t;
      timespec c0{}, c1{};
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c0);
      t.start();
      oursSide.run();
      wall.push_back(double(t.nsecsElapsed()) * 1e-6);
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c1);
      cpu.push_back(double(c1.tv_sec - c0.tv_sec) * 1e3 + double(c1.tv_nsec - c0.tv_nsec) * 1e-6);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("ours: median %.1f ms wall, %.1f ms CPU over 7, %lld bytes\n", wall[3], cpu[3],
                SizeOf(ours));
    return benchwindow::KeepCopies(app.arguments(), {source, ours}) ? 0 : 1;
  }
  if (!benchtools::ReportImageMagick() || !benchtools::ReportGifsicle()) return 1;
  bench::TSide convertSide{"convert", [&] {
                             if (!Run(benchtools::ImageMagickConvert(), convertArgs))
                               std::fprintf(stderr, "convert failed\n");
                           }};
  bench::TSide gifsicleSide{"gifsicle -O2", [&] {
                              if (!Run("gifsicle", {"-O2", convert, "-o", gifsicle}))
                                std::fprintf(stderr, "gifsicle failed\n");
                            }};
  convertSide.childProcess = gifsicleSide.childProcess = true;
  oursSide.run();
  convertSide.run();
  gifsicleSide.run();
  oursSide.outputBytes = SizeOf(ours);
  convertSide.outputBytes = SizeOf(convert);
  gifsicleSide.outputBytes = SizeOf(gifsicle);

  bench::CompareAlternating("Frame-by-frame save, beside convert", oursSide, convertSide, 7, 1);
  bench::CompareAlternating("Beside gifsicle -O2 on convert's file", oursSide, gifsicleSide, 7, 1);
  if (gifsicleSide.outputBytes > 0)
    std::printf("size ours / gifsicle -O2: %.3f\n",
                double(oursSide.outputBytes) / double(gifsicleSide.outputBytes));

  window.reset();
  form.reset();
  Form1 = nullptr;
  delete DataModule1;
  DataModule1 = nullptr;
  return 0;
}
