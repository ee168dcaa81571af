// Every one of the 121 one-step types saved by the one-step window with its own defaults, on a
// gradient banner with a 3D caption, at 468x60, 728x90 and 936x120: the total of the 121 saves
// per size, and how they split over the picture styles (0-67), the transition effects (68-91,
// with the directed reveals 74-90 on their own) and the own animations (92-120).
//   bench_one_step_types WxH [TIMES]   the 121 saves at one size TIMES times (3), the median
//                                      total printed as bench/compare_builds.py reads it
//   bench_one_step_types growth [TIMES] the totals at 468x60 and 936x120 (four times the area)
//                                      in turn TIMES times (3), with the median ratio
//   bench_one_step_types               the three sizes once each
// An argument "keep=FOLDER" copies each type's GIF there as typeN.gif (of the last run), so that
// the files two builds write can be compared byte for byte.
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "animation/one_step/one_step_animation.h"
#include "bench/alternating.h"
#include "bench/bench_main_window.h"
#include "editor/main_window/main_window.h"
#include "editor/project/project_blocks.h"
#include "editor/settings/data_module.h"
#include "objects/art_panel.h"
#include "objects/text/smooth_label.h"
#include "platform/widgets/spin_field.h"

namespace {
constexpr int kTypes = 121;

double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

struct TBench {
  benchwindow::TMainWindow main;
  std::unique_ptr<TfrmOneStepAnimation> window;
  TSmoothLabel3D* text = nullptr;

  TBench() {
    TForm1& form = *main.form;
    DataModule1->ColorDialog1.Color = TColor(0x00603010);
    DataModule1->GradientBackgroundColor.Color = TColor(0x00F0C080);
    form.ProjectTabValues.BackgroundType = 2;
    text = new TSmoothLabel3D(form.Preview);
    text->setObjectName(form.NextTextName());
    window = std::make_unique<TfrmOneStepAnimation>();
    frmOneStepAnimation = window.get();
  }
  ~TBench() {
    window.reset();
    frmOneStepAnimation = nullptr;
    main.form.reset();
    Form1 = nullptr;
    delete DataModule1;
    DataModule1 = nullptr;
  }

  // The banner at this size: the gradient and a caption scaled with the height.
  void Design(QSize size) {
    TForm1& form = *main.form;
    form.Preview->resize(size);
    form.SetBackgroundToGradient();
    QvdText block;
    block.text = "Summer Sale - 50% off";
    block.left = size.width() / 24;
    block.top = size.height() / 8;
    block.font = "DejaVu Sans";
    block.fontSize = 28 * size.height() / 60;
    block.bold = true;
    block.fontColor = TColor(0x0040D0F0);
    block.effect3D = QvdEffect3D::Raised;
    block.borderHeight = 1;
    projectblocks::ApplyTextBlock(*text, block, {});
    text->show();
    window->MakeStartPicture();
  }

  QStringList arguments;  // for keep=FOLDER

  // Saves every type once; the CPU milliseconds of each.
  std::vector<double> SaveAll() {
    std::vector<double> ms(kTypes, 0);
    for (int type = 0; type < kTypes; ++type) {
      const QString path = main.folder + QString("type%1.gif").arg(type);
      window->suiListBox1->setCurrentRow(type);
      window->ApplyTypeDefaults();
      const double c0 = CpuMs();
      if (!window->SaveToFile(path)) std::fprintf(stderr, "type %d: save failed\n", type);
      ms[size_t(type)] = CpuMs() - c0;
      if (!benchwindow::KeepCopies(arguments, {path}))
        std::fprintf(stderr, "type %d: could not keep the file\n", type);
    }
    return ms;
  }
};

double Sum(const std::vector<double>& ms, int first, int last) {
  double s = 0;
  for (int i = first; i <= last; ++i) s += ms[size_t(i)];
  return s;
}

// The totals of `times` runs at one size, the median printed first.
void TimeSize(TBench& bench, QSize size, int times) {
  bench.Design(size);
  std::vector<double> wall, cpu;
  std::vector<double> perType(kTypes, 0);
  for (int i = 0; i < times; ++i) {
    QElapsedTimer clock;
    clock.start();
    const std::vector<double> ms = bench.SaveAll();
    wall.push_back(double(clock.nsecsElapsed()) * 1e-6);
    cpu.push_back(Sum(ms, 0, kTypes - 1));
    for (int t = 0; t < kTypes; ++t)
      perType[size_t(t)] = i == 0 ? ms[size_t(t)] : std::min(perType[size_t(t)], ms[size_t(t)]);
  }
  std::sort(wall.begin(), wall.end());
  std::sort(cpu.begin(), cpu.end());
  std::printf("121 types at %dx%d: median %.1f ms wall, %.1f ms CPU over %d\n", size.width(),
              size.height(), wall[wall.size() / 2], cpu[cpu.size() / 2], times);
  std::printf(
      "  of which (fastest run of each type, CPU ms): styles 0-67 %.0f, effects 68-91 "
      "%.0f (directed reveals 74-90 %.0f), own animations 92-120 %.0f\n",
      Sum(perType, 0, 67), Sum(perType, 68, 91), Sum(perType, 74, 90), Sum(perType, 92, 120));
  std::vector<std::pair<double, int>> slowest;
  for (int t = 0; t < kTypes; ++t) slowest.push_back({perType[size_t(t)], t});
  std::sort(slowest.rbegin(), slowest.rend());
  std::printf("  slowest:");
  for (int k = 0; k < 5; ++k)
    std::printf(" %d (%.0f ms)", slowest[size_t(k)].second, slowest[size_t(k)].first);
  std::printf("\n");
}
}  // namespace

int main(int argc, char** argv) {
  benchwindow::UseOffscreenUnlessSet();
  QApplication app(argc, argv);
  TBench bench;
  bench.arguments = app.arguments();
  const int times = argc > 2 && std::atoi(argv[2]) > 0 ? std::atoi(argv[2]) : 3;
  if (argc > 1 && std::strcmp(argv[1], "growth") == 0) {
    auto side = [&bench](const char* name, QSize size) {
      bench::TSide s{name, [&bench] { bench.SaveAll(); }};
      s.before = [&bench, size] { bench.Design(size); };
      return s;
    };
    bench.Design(QSize(468, 60));  // for the untimed warm-up
    bench::CompareAlternating("The 121 types at 936x120 against 468x60 (4x the area)",
                              side("468x60", QSize(468, 60)), side("936x120", QSize(936, 120)),
                              times, 1);
    return 0;
  }
  if (argc > 1) {
    int w = 0, h = 0;
    if (std::sscanf(argv[1], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
      std::fprintf(stderr, "usage: bench_one_step_types [WxH|growth] [TIMES]\n");
      return 2;
    }
    TimeSize(bench, QSize(w, h), times);
    return 0;
  }
  for (const QSize size : {QSize(468, 60), QSize(728, 90), QSize(936, 120)})
    TimeSize(bench, size, 1);
  return 0;
}
