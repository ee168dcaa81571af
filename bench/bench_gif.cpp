// GIF decode and LZW encode, ours beside giflib in one process: a 1000x1000 photo reduced to
// 256 colours, the recipe's 468x60 banner of 20 frames (a full local table each) and a
// 500x500 animation of 100 frames panning over the photo. After the per-side timings, each
// comparison alternates the two sides and prints the median ratio with its spread and both
// encoders' output sizes. Run pinned to two cores: taskset -c 2,3 bench/bench_gif.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "alternating.h"
#include "bench_photo.h"
#include "codecs/gif/gif_build.h"
#include "codecs/gif/gif_color_reduction.h"
#include "codecs/gif/gif_image.h"
#include "tests/codecs/banner_frames.h"

namespace {
// Builds three indexed test pictures and times how fast both libraries decode them from a GIF and
// encode them to one. Get makes each input on first use and keeps it, so preparation stays out of
// the timed loops and both sides work on the same data. The encoders start from finished palette
// indices, so colour reduction is not part of their times. main first runs the registered timings
// of each side alone, then CompareSides runs the pairs in turn over the same inputs.
struct Frame {
  std::vector<std::uint8_t> pixels;
  std::vector<GifColorType> local;  // empty: the global table
};

// Each frame's pixels must hold width x height indices, packed without row padding, since both
// encoders take every frame as covering the whole picture. An empty global table means that each
// frame brings its own.
struct Frames {
  int width = 0, height = 0;
  std::vector<GifColorType> global;
  std::vector<Frame> frames;
  // At one byte per index this is also the decoded size in bytes: the banner's 20 frames of 468x60
  // give 561,600.
  std::int64_t Pixels() const { return std::int64_t(width) * height * std::int64_t(frames.size()); }
};

std::vector<GifColorType> TableOf(const QImage& indexed) {
  std::vector<GifColorType> t;
  for (QRgb c : indexed.colorTable())
    t.push_back({GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))});
  // GifMakeMapObject accepts only a power of two as its colour count, so a shorter palette is
  // filled up with black.
  t.resize(256, GifColorType{0, 0, 0});
  return t;
}

// Expects one byte per pixel. QImage aligns its rows to four bytes, so they are copied one by one
// to leave the padding out.
std::vector<std::uint8_t> IndicesOf(const QImage& indexed) {
  std::vector<std::uint8_t> p(size_t(indexed.width()) * indexed.height());
  for (int y = 0; y < indexed.height(); ++y)
    std::memcpy(p.data() + size_t(y) * indexed.width(), indexed.constScanLine(y),
                size_t(indexed.width()));
  return p;
}

// A photo with sensor grain, reduced with the program's octree palette and Floyd-Steinberg.
const QImage& ReducedPhoto() {
  // Reduced once and kept, as both the photo and the animation are made from it.
  static const QImage reduced = [] {
    QImage img = GrainyPhoto(1000, 1000, QImage::Format_RGB32);
    return ReduceGraphicColors(img, 7, 1, {}, 8);
  }();
  return reduced;
}

Frames Photo() {
  const QImage& r = ReducedPhoto();
  return Frames{r.width(), r.height(), TableOf(r), {Frame{IndicesOf(r), {}}}};
}

// The recipe's frames: each banner reduced on its own, with its own table.
Frames Banner() {
  Frames f{468, 60, {}, {}};
  TGIFBuilder builder(0);
  for (int i = 0; i < 20; ++i) {
    const TGIFSubImage& s = builder.AddFrame(bannerframes::Banner(i), 10, 1);
    Frame frame{s.PixelData(), {}};
    const TGIFColorMap& map = s.LocalColorMap();
    for (int k = 0; k < map.Count(); ++k)
      frame.local.push_back({map.Entry(k).red, map.Entry(k).green, map.Entry(k).blue});
    // Filled up to a power of two for giflib: at 8 bits per pixel the table gets 256 entries,
    // however many colours the banner uses.
    frame.local.resize(size_t(1) << map.GetBitsPerPixel(), GifColorType{0, 0, 0});
    f.frames.push_back(std::move(frame));
  }
  return f;
}

// A camera pan over the photo with a flat sprite crossing it, on the photo's table.
Frames Animation() {
  const QImage& r = ReducedPhoto();
  const std::vector<std::uint8_t> photo = IndicesOf(r);
  Frames f{500, 500, TableOf(r), {}};
  for (int k = 0; k < 100; ++k) {
    std::vector<std::uint8_t> p(size_t(f.width) * f.height);
    // The pan must stay inside the 1000x1000 photo: the last frame starts at (396, 297), so its
    // far edges are at 896 and 797.
    const int ox = k * 4, oy = k * 3;
    for (int y = 0; y < f.height; ++y)
      std::memcpy(p.data() + size_t(y) * f.width, photo.data() + size_t(y + oy) * r.width() + ox,
                  size_t(f.width));
    // The sprite is 80x60 in colour 7 and moves 5 pixels a frame. From frame 85 on it starts at
    // 425 or beyond, so the remainder brings its right part back in at the left edge.
    for (int y = 200; y < 260; ++y)
      for (int x = 0; x < 80; ++x) p[size_t(y) * f.width + size_t((x + k * 5) % f.width)] = 7;
    f.frames.push_back(Frame{std::move(p), {}});
  }
  return f;
}

// giflib's output callback: UserData is the vector given to EGifOpen. Returning n reports the
// whole block as written; a smaller count would be taken as a write error.
int WriteToVector(GifFileType* g, const GifByteType* b, int n) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(g->UserData);
  out->insert(out->end(), b, b + n);
  return n;
}

// giflib's encoder, one EGifPutLine call per frame.
std::vector<std::uint8_t> GiflibEncode(const Frames& f) {
  std::vector<std::uint8_t> out;
  int err = 0;
  GifFileType* g = EGifOpen(&out, WriteToVector, &err);
  ColorMapObject* global =
      f.global.empty() ? nullptr : GifMakeMapObject(int(f.global.size()), f.global.data());
  EGifPutScreenDesc(g, f.width, f.height, 8, 0, global);
  for (const Frame& frame : f.frames) {
    ColorMapObject* local = frame.local.empty()
                                ? nullptr
                                : GifMakeMapObject(int(frame.local.size()), frame.local.data());
    EGifPutImageDesc(g, 0, 0, f.width, f.height, false, local);
    // One call can pass the whole frame because its rows lie end to end.
    EGifPutLine(g, const_cast<GifPixelType*>(frame.pixels.data()), f.width * f.height);
    if (local) GifFreeMapObject(local);
  }
  // Closing writes the GIF trailer, so the vector holds a complete file only after this.
  EGifCloseFile(g, &err);
  if (global) GifFreeMapObject(global);
  return out;
}

// Gives our encoder the same indices and tables as giflib gets. The colours are added in table
// order because the indices refer to them by position.
std::unique_ptr<TGIFImage> OurModel(const Frames& f) {
  auto gif = std::make_unique<TGIFImage>();
  for (const auto& c : f.global)
    gif->GetGlobalColorMap().Add(TColor::fromRGB(c.Red, c.Green, c.Blue));
  for (const Frame& frame : f.frames) {
    auto sub = std::make_unique<TGIFSubImage>(gif.get());
    sub->SetBounds(0, 0, f.width, f.height);
    sub->PixelData() = frame.pixels;
    for (const auto& c : frame.local)
      sub->LocalColorMap().Add(TColor::fromRGB(c.Red, c.Green, c.Blue));
    gif->Add(std::move(sub));
  }
  return gif;
}

// The decoders read the file, our encoder the model and giflib's encoder the frames.
struct Input {
  Frames frames;
  std::vector<std::uint8_t> file;  // written by giflib, read by both
  std::unique_ptr<TGIFImage> model;
};

const char* const kInputs[] = {"photo", "banner", "animation"};

// A map's elements stay where they are when others are added, so the returned reference remains
// valid for later calls. A name other than photo or banner gives the animation.
Input& Get(const std::string& which) {
  static std::map<std::string, Input> inputs;
  auto it = inputs.find(which);
  if (it == inputs.end()) {
    Input in;
    in.frames = which == "photo" ? Photo() : which == "banner" ? Banner() : Animation();
    in.file = GiflibEncode(in.frames);
    in.model = OurModel(in.frames);
    it = inputs.emplace(which, std::move(in)).first;
  }
  return it->second;
}

void DecodeOurs(const Input& in) {
  TGIFReadStream stream(in.file.data(), qint64(in.file.size()));
  TGIFImage gif;
  gif.LoadFromGIF(stream);
  benchmark::DoNotOptimize(gif.Frames()[0]->PixelData().data());
}

// As the program reads a file: through a device.
void DecodeOursFromDevice(const Input& in) {
  QBuffer device;
  // fromRawData wraps the bytes without copying them, so no copy is timed; the input must outlive
  // the device.
  device.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(in.file.data()),
                                         qsizetype(in.file.size())));
  device.open(QIODevice::ReadOnly);
  TGIFImage gif;
  gif.LoadFromStream(device);
  benchmark::DoNotOptimize(gif.Frames()[0]->PixelData().data());
}

void DecodeGiflib(const Input& in) {
  struct Src {
    const std::vector<std::uint8_t>* d;
    size_t pos;
  } src{&in.file, 0};
  int err = 0;
  GifFileType* g = DGifOpen(
      &src,
      [](GifFileType* g, GifByteType* b, int n) {
        auto* s = static_cast<Src*>(g->UserData);
        // Never hands over more than is left: with 10 bytes remaining, a request for 255 returns
        // 10.
        const int k = int(std::min<size_t>(size_t(n), s->d->size() - s->pos));
        std::memcpy(b, s->d->data() + s->pos, size_t(k));
        s->pos += size_t(k);
        return k;
      },
      &err);
  // Decodes all the frames, not just the first one touched below.
  DGifSlurp(g);
  benchmark::DoNotOptimize(g->SavedImages[0].RasterBits);
  DGifCloseFile(g, &err);
}

// The size returned is printed by CompareSides; the timing loop ignores it.
qint64 EncodeOurs(const Input& in) {
  TGIFOutStream out;
  in.model->SaveToGIF(out);
  benchmark::DoNotOptimize(out.Data().data());
  return out.Data().size();
}

qint64 EncodeGiflib(const Input& in) {
  const auto out = GiflibEncode(in.frames);
  benchmark::DoNotOptimize(out.data());
  return qint64(out.size());
}

template <class F>
void Throughput(benchmark::State& state, const std::string& which, F f) {
  // Fetched before the loop, so building the input is not timed.
  Input& in = Get(which);
  for (auto _ : state) f(in);
  // The rate counts decoded pixels for encoding too, not file bytes, so the photo adds 1,000,000
  // per iteration whatever its compressed size.
  state.SetBytesProcessed(state.iterations() * in.frames.Pixels());
}

void CompareSides() {
  std::printf("\nAlternating, giflib's time / ours (above 1: ours is faster):\n");
  for (const char* which : kInputs) {
    Input& in = Get(which);
    const std::string decode = std::string("GIF decode ") + which;
    bench::CompareAlternating(decode.c_str(), {"ours", [&] { DecodeOurs(in); }},
                              {"giflib", [&] { DecodeGiflib(in); }}, 9, 3);
  }
  for (const char* which : kInputs) {
    Input& in = Get(which);
    const std::string encode = std::string("GIF LZW encode ") + which;
    // The third member is the output size, taken from one extra encode before the comparison
    // starts.
    bench::CompareAlternating(encode.c_str(), {"ours", [&] { EncodeOurs(in); }, EncodeOurs(in)},
                              {"giflib", [&] { EncodeGiflib(in); }, EncodeGiflib(in)}, 9, 3);
  }
}
}  // namespace

int main(int argc, char** argv) {
  // Must come before the application object, which picks its platform plugin when constructed. A
  // platform already set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // fonts for the banner's text
  for (const std::string in : kInputs) {
    // The template argument is spelled out because RegisterBenchmark takes any callable, which
    // leaves nothing to deduce it from.
    benchmark::RegisterBenchmark(("DecodeOurs/" + in).c_str(), Throughput<void (*)(const Input&)>,
                                 in, DecodeOurs)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("DecodeOursFromDevice/" + in).c_str(),
                                 Throughput<void (*)(const Input&)>, in, DecodeOursFromDevice)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("DecodeGiflib/" + in).c_str(), Throughput<void (*)(const Input&)>,
                                 in, DecodeGiflib)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("EncodeOurs/" + in).c_str(), Throughput<qint64 (*)(const Input&)>,
                                 in, EncodeOurs)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("EncodeGiflib/" + in).c_str(),
                                 Throughput<qint64 (*)(const Input&)>, in, EncodeGiflib)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the flags it knows from argv, so whatever is left is a mistake and ends
  // the run before any timing.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Runs for every input even when a benchmark filter has narrowed the timings above.
  CompareSides();
  return 0;
}
