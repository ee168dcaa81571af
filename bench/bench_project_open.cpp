// Opening a project of 120,000 shapes (some 50 MB, inside the reader's file size limit) through
// the main window, as the command line does: the reader keeps the first 2,000 objects and says
// so. Time per open (each after the first also frees the objects of the one before, as New
// does) and the peak resident memory an open adds are printed; then the reader alone, reading
// lines as it needs them, beside reading every line of the file first, with the peak each adds.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "bench/alternating.h"
#include "bench/bench_main_window.h"
#include "bench/process_memory.h"
#include "editor/project/project_text.h"
#include "platform/text_file.h"

namespace {
QString ManyShapesProject(const QString& folder, int shapes) {
  QvdProject p;
  for (int i = 0; i < shapes; ++i) {
    QvdShape s;
    s.left = i % 400;
    s.width = s.height = 10;
    p.objects.emplace_back(s);
  }
  // 8-bit text, as older versions wrote it.
  const QString path = folder + "many.qvd";
  textfile::WriteFileAtomically(path,
                                textfile::ToWindows1252(qvd::WriteProjectLines(p).join("\r\n")));
  return path;
}

void BM_OpenProjectOfManyShapes(benchmark::State& state) {
  benchwindow::TMainWindow window;
  const QString path = ManyShapesProject(window.folder, int(state.range(0)));
  double addedMB = 0;
  for (auto _ : state) {
    benchmemory::ResetPeak();
    const double before = benchmemory::CurrentMB();
    window.form->OpenCommandLineProject(path);
    addedMB = std::max(addedMB, benchmemory::PeakMB() - before);
    // The next open starts with New, which frees these objects again.
    window.form->ChangesMade = false;
  }
  state.counters["file_MB"] = double(benchwindow::SizeOf(path)) / 1e6;
  state.counters["peak_added_MB"] = addedMB;
}
BENCHMARK(BM_OpenProjectOfManyShapes)
    ->Arg(120000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The peak resident memory one run of `read` adds, in MB.
double PeakAddedMB(const std::function<void()>& read) {
  benchmemory::ResetPeak();
  const double before = benchmemory::CurrentMB();
  read();
  return benchmemory::PeakMB() - before;
}

void CompareReaders() {
  QTemporaryDir dir;
  const QString path = ManyShapesProject(dir.path() + "/", 120000);
  std::size_t objects = 0;
  const bench::TSide lazy{"as needed", [&] {
                            textfile::TTextLines lines = textfile::ReadTextLines(path);
                            objects = qvd::ReadProjectTextLines(lines).project.objects.size();
                          }};
  const bench::TSide whole{
      "every line first",
      [&] { objects = qvd::ReadProjectLines(textfile::ReadLines(path)).project.objects.size(); }};
  bench::CompareAlternating("Reading a project of 120,000 shapes", lazy, whole, 5, 1);
  std::printf("peak added: %s %.1f MB, %s %.1f MB (%zu objects kept)\n", lazy.name.c_str(),
              PeakAddedMB(lazy.run), whole.name.c_str(), PeakAddedMB(whole.run), objects);
}
}  // namespace

int main(int argc, char** argv) {
  benchwindow::UseOffscreenUnlessSet();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  CompareReaders();
  benchmemory::PrintPeakMemory();
  return 0;
}
