// GIF files of 1 GiB that are one long extension block (application data before the picture, a
// comment before it, or nothing but a comment) and one of 64 MB, read by each reader of the
// program: the picture registry, the compress dialogs' view, Add Image's frame count and picture,
// and the animation lists. Each case prints the reader's peak memory above what it started with.
// The files are written once into the system's temporary folder and removed at the end.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <map>

#include "animation/gif_frames.h"
#include "bench/long_extension_gif.h"
#include "bench/process_memory.h"
#include "codecs/image_views/image_view.h"
#include "codecs/picture.h"
#include "editor/document/image_files.h"

namespace {
QTemporaryDir& Folder() {
  static QTemporaryDir dir(QDir::tempPath() + "/quorvex-bench-XXXXXX");
  return dir;
}

// The file of one kind and length, written on first use.
QString FileOf(longgif::Kind kind, qint64 length) {
  static std::map<std::pair<int, qint64>, QString> made;
  auto& path = made[{int(kind), length}];
  if (!path.isEmpty()) return path;
  path = Folder().filePath(QStringLiteral("long%1_%2.gif").arg(int(kind)).arg(length));
  longgif::TLongExtensionGif source(kind, length);
  source.open(QIODevice::ReadOnly);
  QFile out(path);
  out.open(QIODevice::WriteOnly);
  QByteArray piece;
  while (!(piece = source.read(1 << 20)).isEmpty()) out.write(piece);
  return path;
}

const std::function<void(const QString&)> kReaders[] = {
    [](const QString& path) {
      TPicture picture;
      picture.LoadFromFile(path);
    },
    [](const QString& path) {
      TIEImage view;
      view.LoadFromFile(path);
    },
    [](const QString& path) {
      if (imagefiles::GifFrameCount(path) <= 1) {
        TPicture picture;
        picture.LoadFromFile(path);
      }
    },
    [](const QString& path) { gifframes::ReadGifSource(path); },
};
const char* const kReaderNames[] = {"registry", "compress view", "Add Image", "lists"};

// range(0): the kind; range(1): the reader; range(2): MB of the file.
void BM_LongExtensionRead(benchmark::State& state) {
  const auto kind = longgif::Kind(state.range(0));
  const QString path = FileOf(kind, state.range(2) << 20);
  double peak = 0;
  for (auto _ : state) {
    benchmemory::ResetPeak();
    const double before = benchmemory::CurrentMB();
    try {
      kReaders[state.range(1)](path);
    } catch (const std::exception&) {
      // Nothing but a comment is refused: the cost of finding that out is what counts.
    }
    peak = std::max(peak, benchmemory::PeakMB() - before);
  }
  state.SetLabel(std::string(longgif::Name(kind)) + ", " + kReaderNames[state.range(1)]);
  state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_LongExtensionRead)
    ->ArgsProduct({{int(longgif::Kind::Application), int(longgif::Kind::Comment),
                    int(longgif::Kind::CommentOnly)},
                   {0, 1, 2, 3},
                   {64, 1024}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmemory::PrintPeakMemory();
  return 0;
}
