// A 21-frame own animation (text fade-in) of a 468x60 gradient banner with a 3D text, rendered
// and saved by the one-step window, beside ImageMagick assembling the palette frames our save
// encodes (each rendered frame reduced as the save reduces it) and gifsicle -O2 optimising
// ImageMagick's result. The other tools run as child processes, so all sides are timed by the
// wall clock; prints times, sizes and their ratios.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "animation/one_step/one_step_animation.h"
#include "animation/one_step/own_animation.h"
#include "bench/alternating.h"
#include "bench/bench_main_window.h"
#include "bench/outside_tools.h"
#include "codecs/gif/gif_build.h"
#include "editor/main_window/main_window.h"
#include "editor/project/project_blocks.h"
#include "editor/settings/data_module.h"
#include "objects/art_panel.h"
#include "objects/text/smooth_label.h"
#include "platform/folders.h"
#include "platform/prompt.h"
#include "platform/widgets/spin_field.h"

namespace {
constexpr int kFadeIn = 93;  // "Text Animation - Fade In": 21 frames at Step 1

bool Run(const QString& program, const QStringList& args) {
  return benchwindow::RunTool(program, args, 120000);
}

using benchwindow::SizeOf;

// The frame as the 8-bit palette picture it is written as.
QImage PalettePicture(const TGIFSubImage& frame) {
  QImage out(frame.Width(), frame.Height(), QImage::Format_Indexed8);
  const TGIFColorMap& map = frame.GetActiveColorMap();
  QList<QRgb> table;
  for (int i = 0; i < map.Count(); ++i)
    table << qRgb(map.Entry(i).red, map.Entry(i).green, map.Entry(i).blue);
  out.setColorTable(table);
  for (int y = 0; y < frame.Height(); ++y)
    std::copy_n(frame.PixelData().data() + std::size_t(y) * frame.Width(), frame.Width(),
                out.scanLine(y));
  return out;
}
}  // namespace

int main(int argc, char** argv) {
  benchwindow::UseOffscreenUnlessSet();
  QApplication app(argc, argv);
  benchwindow::TMainWindow main;
  const QString& d = main.folder;
  std::unique_ptr<TForm1>& form = main.form;
  form->Preview->resize(468, 60);
  // A vertical gradient background, set as the Background tab sets it; with the argument
  // "flat" the background colour alone.
  const QStringList arguments = app.arguments();
  const bool flat = arguments.contains("flat");
  DataModule1->ColorDialog1.Color = TColor(0x00603010);
  if (flat) {
    form->Preview->SetColor(DataModule1->ColorDialog1.Color);
  } else {
    DataModule1->GradientBackgroundColor.Color = TColor(0x00F0C080);
    form->ProjectTabValues.BackgroundType = 2;
    form->SetBackgroundToGradient();
  }

  // The banner: one 3D text.
  auto* text = new TSmoothLabel3D(form->Preview);
  QvdText block;
  block.text = "Summer Sale - 50% off";
  block.left = 20;
  block.top = 8;
  block.font = "DejaVu Sans";
  block.fontSize = 28;
  block.bold = true;
  block.fontColor = TColor(0x0040D0F0);
  block.effect3D = QvdEffect3D::Raised;
  block.borderHeight = 1;
  projectblocks::ApplyTextBlock(*text, block, {});
  text->setObjectName(form->NextTextName());
  text->show();

  auto window = std::make_unique<TfrmOneStepAnimation>();
  frmOneStepAnimation = window.get();
  window->suiListBox1->setCurrentRow(kFadeIn);
  window->ApplyTypeDefaults();
  window->SuiSpinEdit2->setValue(1);

  // ImageMagick gets the frames the window put into its GIF, with their delays, reduced to
  // their palettes as the save reduces them: both sides then write the same pictures, and
  // neither is timed quantising.
  const QString ours = d + "ours.gif", convert = d + "convert.gif", gifsicle = d + "gifsicle.gif";
  QStringList convertArgs{"-loop", "0"};
  int frames = 0;
  TGIFBuilder reduced(0);
  window->FrameRendered = [&](const QImage& frame, int delay) {
    const QString file = d + QString::asprintf("f%02d.png", frames++);
    PalettePicture(reduced.AddFrame(frame, delay, 1)).save(file);
    convertArgs << "-delay" << QString::number(delay) << file;
  };
  if (!window->SaveToFile(ours)) {
    std::fprintf(stderr, "save failed\n");
    return 1;
  }
  window->FrameRendered = nullptr;
  convertArgs << convert;
  std::printf("%d frames of %dx%d, %s background\n", frames, form->Preview->width(),
              form->Preview->height(), flat ? "flat" : "gradient");

  bench::TSide oursSide{"ours", [&] {
                          if (!window->SaveToFile(ours)) std::fprintf(stderr, "save failed\n");
                        }};
  // With the argument "ours" only our save is timed, for profiling and quick checks;
  // "keep=FOLDER" then copies our file into FOLDER.
  if (arguments.contains("ours")) {
    std::vector<double> wall, cpu;
    for (int i = 0; i < 15; ++i) {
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
    std::printf("ours: median %.1f ms wall, %.1f ms CPU over 15, %lld bytes\n", wall[7], cpu[7],
                SizeOf(ours));
    return benchwindow::KeepCopies(arguments, {ours}) ? 0 : 1;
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
  // One run of each for the sizes.
  convertSide.run();
  gifsicleSide.run();
  oursSide.outputBytes = SizeOf(ours);
  convertSide.outputBytes = SizeOf(convert);
  gifsicleSide.outputBytes = SizeOf(gifsicle);

  bench::CompareAlternating("Own animation rendered and saved, beside convert", oursSide,
                            convertSide, 7, 1);
  bench::CompareAlternating("Beside gifsicle -O2 on convert's file", oursSide, gifsicleSide, 7, 1);
  if (gifsicleSide.outputBytes > 0)
    std::printf("size ours / gifsicle -O2: %.3f\n",
                double(oursSide.outputBytes) / double(gifsicleSide.outputBytes));

  window.reset();
  frmOneStepAnimation = nullptr;
  form.reset();
  Form1 = nullptr;
  delete DataModule1;
  DataModule1 = nullptr;
  return 0;
}
