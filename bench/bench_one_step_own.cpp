// A 21-frame own animation (text fade-in) of a 468x60 banner rendered and saved by the one-step
// window, beside ImageMagick assembling the same rendered frames and gifsicle -O2 optimising
// ImageMagick's result. Prints the median time ratios and the file sizes.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "animation/one_step_animation.h"
#include "animation/own_animation.h"
#include "bench/alternating.h"
#include "editor/data_module.h"
#include "editor/main_window.h"
#include "editor/project_blocks.h"
#include "objects/art_panel.h"
#include "objects/smooth_label.h"
#include "platform/folders.h"
#include "platform/prompt.h"
#include "platform/spin_field.h"

namespace {
constexpr int kFadeIn = 93;  // "Text Animation - Fade In": 21 frames at Step 1

bool Run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

long long SizeOf(const QString& path) { return QFileInfo(path).size(); }
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  prompt::setAnswerer([](const PromptRequest&) { return PromptAnswer{mrNo, {}}; });
  QTemporaryDir dir;
  const QString d = dir.path() + "/";
  SetProgramDirectory(d);
  DataModule1 = new TDataModule1;
  auto form = std::make_unique<TForm1>();
  Form1 = form.get();
  form->QvdDirectory = d + "projects/";
  form->TempDirectory = d + "temp/";
  form->Crunch = false;
  QDir().mkpath(form->QvdDirectory);
  QDir().mkpath(form->TempDirectory);
  form->Preview->resize(468, 60);
  form->Preview->SetColor(TColor(0x00603010));

  // The banner: one 3D text on a coloured background.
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

  // The same frames as pictures for ImageMagick: the text at each fade level.
  QStringList files;
  const int alpha = text->Font3D().Alpha();
  const QList<ownanim::TOwnFrame> frames = ownanim::Frames(
      kFadeIn, 1, window->SuiSpinEdit1->Value(), window->SuiSpinEdit4->Value(), false);
  for (const ownanim::TOwnFrame& f : frames) {
    text->Font3D().SetAlpha(f.level);
    const QString file = d + QString::asprintf("f%02d.png", int(files.size()));
    form->Preview->RenderBanner().convertToFormat(QImage::Format_RGB32).save(file);
    files << file;
  }
  text->Font3D().SetAlpha(alpha);
  std::printf("%d frames of %dx%d\n", int(frames.size()), form->Preview->width(),
              form->Preview->height());

  const QString ours = d + "ours.gif", convert = d + "convert.gif", gifsicle = d + "gifsicle.gif";
  QStringList convertArgs{"-delay", "10", "-loop", "0"};
  convertArgs << files << convert;
  bench::TSide oursSide{"ours", [&] {
                          if (!window->SaveToFile(ours)) std::fprintf(stderr, "save failed\n");
                        }};
  bench::TSide convertSide{"convert", [&] {
                             if (!Run("convert", convertArgs))
                               std::fprintf(stderr, "convert failed\n");
                           }};
  bench::TSide gifsicleSide{"gifsicle -O2", [&] {
                              if (!Run("gifsicle", {"-O2", convert, "-o", gifsicle}))
                                std::fprintf(stderr, "gifsicle failed\n");
                            }};
  // One run of each for the sizes.
  oursSide.run();
  convertSide.run();
  gifsicleSide.run();
  oursSide.outputBytes = SizeOf(ours);
  convertSide.outputBytes = SizeOf(convert);
  gifsicleSide.outputBytes = SizeOf(gifsicle);

  // convert takes seconds for these frames: few turns keep the run short.
  bench::CompareAlternating("Own animation rendered and saved", oursSide, convertSide, 3, 1);
  bench::CompareAlternating("Beside gifsicle -O2 on convert's file", oursSide, gifsicleSide, 5, 2);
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
