// The animation list windows at length: opening lists of 1,000, 10,000 and 100,000 rows from a
// list file, lists whose neighbouring rows name different GIFs, a GIF of 10,000 frames opened
// frame by frame, closing a 10,000-row window and adding 100 pictures one by one, and a list of
// rows of two heights shown afresh. Each case reports its peak resident memory above the start
// ("peak_MB").
//   bench_animation_lists open ROWS [TIMES]  only the list of ROWS rows opened TIMES times (3),
//                                            the median printed as bench/compare_builds.py reads it
//   bench_animation_lists growth [TIMES]     10,000 and 100,000 rows opened in turn TIMES times
//                                            (7), with the median ratio of their times
//   bench_animation_lists files ROWS FILES [TIMES]
//                                            a list of ROWS rows naming FILES animations in turn,
//                                            opened TIMES times (3), printed as `open` prints
//   bench_animation_lists filesgrowth [TIMES] 1,000 and 10,000 rows naming 2 and 20 animations in
//                                            turn, opened in turn TIMES times (5), with the median
//                                            ratio of their times
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "animation/animation_grid.h"
#include "animation/frame_by_frame/frame_animation.h"
#include "animation/slide_show/frm_transition_animation.h"
#include "bench/alternating.h"
#include "bench/process_memory.h"
#include "editor/settings/data_module.h"
#include "platform/prompt.h"
#include "platform/text_file.h"

namespace {
QTemporaryDir& Dir() {
  static QTemporaryDir dir;
  return dir;
}

// A 120x60 animation (a small button) of `frames` frames, each a 24x12 patch moving over a
// full first frame, written by giflib; variants differ in their first frame.
QString MakeAnimation(int frames, int variant = 0) {
  const QString path =
      Dir().path() + (variant == 0 ? QStringLiteral("/anim%1.gif").arg(frames)
                                   : QStringLiteral("/anim%1-%2.gif").arg(frames).arg(variant));
  if (QFile::exists(path)) return path;
  constexpr int kW = 120, kH = 60;
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.toLocal8Bit().constData(), false, &error);
  GifColorType colors[256];
  for (int i = 0; i < 256; ++i)
    colors[i] = {GifByteType(i), GifByteType(255 - i), GifByteType((i * 7) & 255)};
  ColorMapObject* map = GifMakeMapObject(256, colors);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, kW, kH, 8, 0, map);
  const unsigned char loop[] = {1, 0, 0};
  EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
  EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
  EGifPutExtensionBlock(gif, 3, loop);
  EGifPutExtensionTrailer(gif);
  std::string line(size_t(kW), '\0');
  for (int k = 0; k < frames; ++k) {
    const unsigned char gce[] = {0x04, 5, 0, 0};  // disposal 1, delay 5
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
    const bool first = k == 0;
    const int w = first ? kW : 24, h = first ? kH : 12;
    const int left = first ? 0 : (k * 7) % (kW - w), top = first ? 0 : (k * 3) % (kH - h);
    EGifPutImageDesc(gif, left, top, w, h, false, nullptr);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) line[size_t(x)] = char((first ? x + y + variant * 17 : k) & 255);
      EGifPutLine(gif, reinterpret_cast<GifPixelType*>(line.data()), w);
    }
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return path;
}

QString MakeStill() {
  const QString path = Dir().path() + QStringLiteral("/still.gif");
  if (!QFile::exists(path)) {
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.save(path);
  }
  return path;
}

// A frame list at `path` whose row i names frame frameOf(i) of gifs[i % gifs.size()].
template <class FrameOf>
QString WriteFrameList(const QString& path, const QStringList& gifs, int rows, FrameOf frameOf) {
  QStringList lines{"<QVA>",
                    "QVA Version 2.00",
                    "FileName=" + Dir().path() + "/out.gif",
                    "Transparent=FALSE",
                    "TransparentColor=clLime",
                    "Loop=0",
                    "Type=Frame"};
  for (int i = 0; i < rows; ++i)
    lines << "<File>"
          << "Name=" + gifs[i % gifs.size()] << "Speed=10"
          << QStringLiteral("Refresh=%1").arg(i % 3) << QStringLiteral("Frame=%1").arg(frameOf(i))
          << "</File>";
  lines << "</QVA>";
  textfile::WriteLines(path, lines);
  return path;
}

// A frame list naming the frames of the 10,000-frame animation in turn.
QString MakeList(int rows) {
  const QString path = Dir().path() + QStringLiteral("/list%1.qva").arg(rows);
  if (QFile::exists(path)) return path;
  return WriteFrameList(path, {MakeAnimation(10000)}, rows, [](int i) { return i % 10000; });
}

// The frames of each animation the lists of several files name.
constexpr int kFramesEach = 100;

// A frame list of `rows` rows naming `files` animations in turn, each row the next frame of its
// file, so that no two neighbouring rows name the same file.
QString MakeManyFileList(int rows, int files) {
  const QString path = Dir().path() + QStringLiteral("/files%1-%2.qva").arg(rows).arg(files);
  if (QFile::exists(path)) return path;
  QStringList gifs;
  for (int f = 0; f < files; ++f) gifs << MakeAnimation(kFramesEach, f + 1);
  return WriteFrameList(path, gifs, rows, [files](int i) { return (i / files) % kFramesEach; });
}

using benchmemory::CurrentMB;
using benchmemory::PeakMB;
using benchmemory::ResetPeak;

std::unique_ptr<TfrmAnimation> ShownWindow() {
  auto window = std::make_unique<TfrmAnimation>();
  window->show();
  QApplication::processEvents();
  return window;
}

void Settle(QWidget& window) {
  window.repaint();
  QApplication::processEvents();
}

// Times `open` on a freshly shown frame-by-frame window, with the peak memory it adds.
template <class Open>
void MeasureOpen(benchmark::State& state, int rows, Open open) {
  double peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto window = ShownWindow();
    ResetPeak();
    const double base = CurrentMB();
    state.ResumeTiming();
    open(*window);
    Settle(*window);
    state.PauseTiming();
    peak = std::max(peak, PeakMB() - base);
    if (window->AdvStringGrid1->List().Count() != rows) state.SkipWithError("rows missing");
    window.reset();
    state.ResumeTiming();
  }
  state.counters["peak_MB"] = peak;
}

void OpenList(benchmark::State& state) {
  const QString list = MakeList(int(state.range(0)));
  MeasureOpen(state, int(state.range(0)), [&](TfrmAnimation& window) { window.LoadQVA(list); });
}
BENCHMARK(OpenList)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(
    benchmark::kMillisecond);

// Neighbouring rows naming different animations: 2 and 20 of them.
void OpenManyFiles(benchmark::State& state) {
  const int rows = int(state.range(0));
  const QString list = MakeManyFileList(rows, int(state.range(1)));
  MeasureOpen(state, rows, [&](TfrmAnimation& window) { window.LoadQVA(list); });
}
BENCHMARK(OpenManyFiles)
    ->Args({1000, 2})
    ->Args({10000, 2})
    ->Args({1000, 20})
    ->Args({10000, 20})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void OpenGifOfFrames(benchmark::State& state) {
  const QString gif = MakeAnimation(10000);
  MeasureOpen(state, 10000, [&](TfrmAnimation& window) { window.ImportAnimatedGif(gif); });
}
BENCHMARK(OpenGifOfFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

void CloseWindow(benchmark::State& state) {
  const QString gif = MakeAnimation(10000);
  for (auto _ : state) {
    state.PauseTiming();
    auto window = ShownWindow();
    window->ImportAnimatedGif(gif);
    Settle(*window);
    state.ResumeTiming();
    window.reset();
    QApplication::processEvents();
  }
}
BENCHMARK(CloseWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

void AddOneByOne(benchmark::State& state) {
  const QString still = MakeStill();
  for (auto _ : state) {
    state.PauseTiming();
    auto window = ShownWindow();
    state.ResumeTiming();
    for (int i = 0; i < 100; ++i) {
      window->AddImage(still);
      Settle(*window);
    }
    state.PauseTiming();
    window.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(AddOneByOne)->Iterations(3)->Unit(benchmark::kMillisecond);

// A shown frame-by-frame window's list of rows of two heights in turn (thumbnails 60 and 80
// pixels high) shown afresh: rows of another height than most cost as little as the others.
void ShowMixedHeights(benchmark::State& state) {
  const int rows = int(state.range(0));
  QImage low(120, 60, QImage::Format_ARGB32), high(120, 80, QImage::Format_ARGB32);
  low.fill(Qt::red);
  high.fill(Qt::blue);
  for (auto _ : state) {
    state.PauseTiming();
    auto window = ShownWindow();
    TAnimationGrid& grid = *window->AdvStringGrid1;
    for (int i = 0; i < rows; ++i) {
      TAnimationRow row;
      row.thumbnail = i % 2 ? high : low;
      row.delay = QStringLiteral("10");
      grid.List().Append(std::move(row));
    }
    state.ResumeTiming();
    grid.Rebuild();
    Settle(*window);
    state.PauseTiming();
    window.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(ShowMixedHeights)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The slide show's grid with its transition drop-downs, 10,000 rows from a list file.
void OpenSlideList(benchmark::State& state) {
  const QString gif = MakeAnimation(10000);
  const QString path = Dir().path() + "/slides.qva";
  QStringList lines{"<QVA>",
                    "QVA Version 2.00",
                    "FileName=" + Dir().path() + "/out.gif",
                    "Transparent=FALSE",
                    "TransparentColor=clLime",
                    "Loop=0",
                    "Type=Transition"};
  for (int i = 0; i < 10000; ++i)
    lines << "<File>"
          << "Name=" + gif << "Speed=100"
          << "Animation=Alpha Blend" << QStringLiteral("Frame=%1").arg(i) << "</File>";
  lines << "</QVA>";
  textfile::WriteLines(path, lines);
  double peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto window = std::make_unique<TfrmTransitionAnimation>();
    window->show();
    QApplication::processEvents();
    ResetPeak();
    const double base = CurrentMB();
    state.ResumeTiming();
    window->LoadTransitionQVA(path);
    Settle(*window);
    state.PauseTiming();
    peak = std::max(peak, PeakMB() - base);
    if (window->AdvStringGrid1->List().Count() != 10000) state.SkipWithError("rows missing");
    state.ResumeTiming();
    window.reset();
    QApplication::processEvents();
  }
  state.counters["peak_MB"] = peak;
}
BENCHMARK(OpenSlideList)->Iterations(1)->Unit(benchmark::kMillisecond);
double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// One list of `rows` rows opened `times` times, each into a freshly shown window.
int TimeOpen(int rows, int times, int files = 0) {
  const QString list = files > 0 ? MakeManyFileList(rows, files) : MakeList(rows);
  std::vector<double> wall, cpu;
  for (int i = 0; i < times; ++i) {
    auto window = ShownWindow();
    QElapsedTimer clock;
    const double cpu0 = CpuMs();
    clock.start();
    window->LoadQVA(list);
    Settle(*window);
    wall.push_back(double(clock.nsecsElapsed()) * 1e-6);
    cpu.push_back(CpuMs() - cpu0);
    if (window->AdvStringGrid1->List().Count() != rows) {
      std::fprintf(stderr, "rows missing\n");
      return 1;
    }
  }
  std::sort(wall.begin(), wall.end());
  std::sort(cpu.begin(), cpu.end());
  if (files > 0)
    std::printf("open %d rows naming %d files in turn", rows, files);
  else
    std::printf("open %d rows", rows);
  std::printf(": median %.1f ms wall, %.1f ms CPU over %d\n", wall[wall.size() / 2],
              cpu[cpu.size() / 2], times);
  return 0;
}

// How the open grows with the list: ten times the rows against the rows, in turn.
int CompareGrowth(int times) {
  const QString small = MakeList(10000), large = MakeList(100000);
  std::unique_ptr<TfrmAnimation> window;
  auto side = [&](const char* name, const QString& list) {
    bench::TSide s{name, [&window, list] {
                     // The untimed warm-up runs without `before`.
                     if (!window || !window->AdvStringGrid1->IsEmpty()) window = ShownWindow();
                     window->LoadQVA(list);
                     Settle(*window);
                   }};
    s.before = [&window] {
      window.reset();
      QApplication::processEvents();
      window = ShownWindow();
    };
    return s;
  };
  bench::CompareAlternating("Open a list of 100,000 rows against one of 10,000",
                            side("10000 rows", small), side("100000 rows", large), times, 1);
  window.reset();
  return 0;
}

// The same for lists whose neighbouring rows name different animations: 10,000 rows against
// 1,000, naming 2 and 20 files in turn.
int CompareFilesGrowth(int times) {
  std::unique_ptr<TfrmAnimation> window;
  for (const int files : {2, 20}) {
    const QString small = MakeManyFileList(1000, files), large = MakeManyFileList(10000, files);
    auto side = [&](const char* name, const QString& list, int rows) {
      bench::TSide s{name, [&window, list, rows] {
                       if (!window || !window->AdvStringGrid1->IsEmpty()) window = ShownWindow();
                       window->LoadQVA(list);
                       Settle(*window);
                       if (window->AdvStringGrid1->List().Count() != rows)
                         std::fprintf(stderr, "rows missing\n");
                     }};
      s.before = [&window] {
        window.reset();
        QApplication::processEvents();
        window = ShownWindow();
      };
      return s;
    };
    const std::string figure =
        "Open 10,000 rows against 1,000, naming " + std::to_string(files) + " files in turn";
    bench::CompareAlternating(figure.c_str(), side("1000 rows", small, 1000),
                              side("10000 rows", large, 10000), times, 1);
  }
  window.reset();
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The slide show keeps its column widths in the settings: not the user's.
  qputenv("XDG_CONFIG_HOME", Dir().path().toLocal8Bit());
  QApplication app(argc, argv);
  DataModule1 = new TDataModule1;
  // Any question asked on the way is answered No.
  prompt::setAnswerer([](const PromptRequest&) { return PromptAnswer{mrNo, {}}; });
  int result = 0;
  if (argc > 2 && std::strcmp(argv[1], "open") == 0) {
    result = TimeOpen(std::atoi(argv[2]), argc > 3 ? std::max(1, std::atoi(argv[3])) : 3);
  } else if (argc > 3 && std::strcmp(argv[1], "files") == 0) {
    result = TimeOpen(std::atoi(argv[2]), argc > 4 ? std::max(1, std::atoi(argv[4])) : 3,
                      std::max(1, std::atoi(argv[3])));
  } else if (argc > 1 && std::strcmp(argv[1], "filesgrowth") == 0) {
    result = CompareFilesGrowth(argc > 2 ? std::max(1, std::atoi(argv[2])) : 5);
  } else if (argc > 1 && std::strcmp(argv[1], "growth") == 0) {
    result = CompareGrowth(argc > 2 ? std::max(1, std::atoi(argv[2])) : 7);
  } else {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  delete DataModule1;
  DataModule1 = nullptr;
  return result;
}
