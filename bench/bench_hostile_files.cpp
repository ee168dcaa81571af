// Files made to exhaust a reader, timed: a 100,000-frame 1x1 GIF read and freed, a 49-byte PNG
// whose text chunk claims 2 GB, and a project of 120,000 shapes parsed into its data model.
// Peak memory is the process's maximum resident size, printed at the end.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>

#include "bench/process_memory.h"
#include "codecs/gif/gif_image.h"
#include "codecs/image_views/image_view.h"
#include "editor/project/project_text.h"
#include "platform/text_file.h"

namespace {
// Both byte strings carry explicit lengths because they hold zero bytes, at which a plain C string
// would end. 100,000 frames give 19 + 100,000 * 23 + 1 = 2,300,020 bytes.
QByteArray ManyFrameGif(int frames) {
  QByteArray g("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff", 19);
  // A graphic control block (8 bytes), an image descriptor (10) and LZW data (5), whose 3-bit
  // codes are clear, index 0, end.
  const QByteArray frame(
      "\x21\xf9\x04\x00\x01\x00\x00\x00"
      "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00",
      23);
  g.reserve(g.size() + frames * frame.size() + 1);
  for (int i = 0; i < frames; ++i) g += frame;
  g += ';';
  return g;
}

void BM_GifManyFramesReadAndFree(benchmark::State& state) {
  const QByteArray file = ManyFrameGif(int(state.range(0)));
  for (auto _ : state) {
    QBuffer in;
    in.setData(file);
    in.open(QIODevice::ReadOnly);
    auto gif = std::make_unique<TGIFImage>();
    gif->LoadFromStream(in);
    benchmark::DoNotOptimize(gif->Frames().GetCount());
    // Freed inside the loop so that destroying the frames is timed too.
    gif.reset();
  }
}
BENCHMARK(BM_GifManyFramesReadAndFree)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PngHostileTextLengthRefused(benchmark::State& state) {
  QByteArray file(
      "\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02"
      "\x00\x00\x00\x90\x77\x53\xde",
      33);
  // The length is 0x7fffffff, the largest PNG allows, yet the file ends after 8 bytes of chunk
  // data: "Comment" and its zero.
  file += QByteArray("\x7f\xff\xff\xfftEXtComment\x00", 16);
  for (auto _ : state) {
    TIEImage view;
    QBuffer in;
    in.setData(file);
    in.open(QIODevice::ReadOnly);
    benchmark::DoNotOptimize(view.LoadFromStream(in, "png"));
  }
}
BENCHMARK(BM_PngHostileTextLengthRefused)->Unit(benchmark::kMicrosecond);

void BM_ProjectManyShapesParsed(benchmark::State& state) {
  QvdProject p;
  for (int i = 0; i < state.range(0); ++i) p.objects.emplace_back(QvdShape{});
  // Written once, outside the loop: the timing covers decoding and parsing, not writing.
  const QByteArray bytes = textfile::ToWindows1252(qvd::WriteProjectLines(p).join("\r\n"));
  for (auto _ : state) {
    const QvdReadResult r = qvd::ReadProjectLines(textfile::DecodeLines(bytes));
    benchmark::DoNotOptimize(r.project.objects.size());
  }
  // Size of the input text in units of 10^6 bytes, not memory used.
  state.counters["MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(BM_ProjectManyShapesParsed)->Arg(120000)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // The peak covers the whole process, so run one benchmark alone, with --benchmark_filter, to
  // attribute it.
  benchmemory::PrintPeakMemory();
  return 0;
}
