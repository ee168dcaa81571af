// GIF decode and LZW encode, ours beside giflib in one run: a large photo-like picture and a
// 100-frame 468x60 banner animation. Throughput is in output pixels (bytes of indices).
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <QBuffer>
#include <cmath>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "codecs/gif_image.h"

namespace {
struct Frames {
  int width = 0, height = 0;
  std::vector<std::vector<std::uint8_t>> frames;
  std::int64_t Pixels() const { return std::int64_t(width) * height * std::int64_t(frames.size()); }
};

// Smooth fields with grain, as a dithered photo reduced to 256 colours looks to a coder.
Frames Photo() {
  Frames f{1920, 1080, {}};
  std::vector<std::uint8_t> p(size_t(f.width) * f.height);
  unsigned s = 12345;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      s = s * 1103515245u + 12345u;
      const double v =
          96 + 60 * std::sin(x / 97.0) * std::cos(y / 61.0) + 40 * std::sin((x + y) / 23.0);
      p[size_t(y) * f.width + x] = std::uint8_t(int(v + ((s >> 16) % 9)) & 0xFF);
    }
  f.frames.push_back(std::move(p));
  return f;
}

// A moving banner: flat background, a gradient band and text-like blocks that scroll.
Frames Banner() {
  Frames f{468, 60, {}};
  for (int i = 0; i < 100; ++i) {
    std::vector<std::uint8_t> p(size_t(f.width) * f.height, 3);
    for (int y = 10; y < 50; ++y)
      for (int x = 0; x < f.width; ++x) {
        const int u = x + 4 * i;
        if ((u / 7) % 5 != 0 && ((u / 3 + y / 5) % 4) != 0)
          p[size_t(y) * f.width + x] = std::uint8_t(16 + (u + y) % 200);
      }
    f.frames.push_back(std::move(p));
  }
  return f;
}

std::vector<GifColorType> Palette() {
  std::vector<GifColorType> c(256);
  for (int i = 0; i < 256; ++i)
    c[size_t(i)] = {GifByteType(i), GifByteType(255 - i), GifByteType(i * 7)};
  return c;
}

int WriteToVector(GifFileType* g, const GifByteType* b, int n) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(g->UserData);
  out->insert(out->end(), b, b + n);
  return n;
}

// giflib's encoder: EGifPutLine per frame.
std::vector<std::uint8_t> GiflibEncode(const Frames& f) {
  std::vector<std::uint8_t> out;
  int err = 0;
  GifFileType* g = EGifOpen(&out, WriteToVector, &err);
  auto pal = Palette();
  ColorMapObject* map = GifMakeMapObject(256, pal.data());
  EGifPutScreenDesc(g, f.width, f.height, 8, 0, map);
  for (const auto& frame : f.frames) {
    EGifPutImageDesc(g, 0, 0, f.width, f.height, false, nullptr);
    for (int y = 0; y < f.height; ++y)
      EGifPutLine(g, const_cast<GifPixelType*>(frame.data()) + size_t(y) * f.width, f.width);
  }
  EGifCloseFile(g, &err);
  GifFreeMapObject(map);
  return out;
}

std::unique_ptr<TGIFImage> OurModel(const Frames& f) {
  auto gif = std::make_unique<TGIFImage>();
  for (const auto& c : Palette())
    gif->GetGlobalColorMap().Add(TColor::fromRGB(c.Red, c.Green, c.Blue));
  for (const auto& frame : f.frames) {
    auto sub = std::make_unique<TGIFSubImage>(gif.get());
    sub->SetBounds(0, 0, f.width, f.height);
    sub->PixelData() = frame;
    gif->Add(std::move(sub));
  }
  return gif;
}

struct Input {
  Frames frames;
  std::vector<std::uint8_t> file;  // written by giflib, read by both
};

const Input& Get(const std::string& which) {
  static std::map<std::string, Input> inputs;
  auto it = inputs.find(which);
  if (it == inputs.end()) {
    Input in{which == "photo" ? Photo() : Banner(), {}};
    in.file = GiflibEncode(in.frames);
    it = inputs.emplace(which, std::move(in)).first;
  }
  return it->second;
}

void DecodeOurs(benchmark::State& state, const std::string& which) {
  const Input& in = Get(which);
  for (auto _ : state) {
    TGIFReadStream stream(in.file.data(), qint64(in.file.size()));
    TGIFImage gif;
    gif.LoadFromGIF(stream);
    benchmark::DoNotOptimize(gif.Frames()[0]->PixelData().data());
  }
  state.SetBytesProcessed(state.iterations() * in.frames.Pixels());
}

void DecodeGiflib(benchmark::State& state, const std::string& which) {
  const Input& in = Get(which);
  for (auto _ : state) {
    struct Src {
      const std::vector<std::uint8_t>* d;
      size_t pos;
    } src{&in.file, 0};
    int err = 0;
    GifFileType* g = DGifOpen(
        &src,
        [](GifFileType* g, GifByteType* b, int n) {
          auto* s = static_cast<Src*>(g->UserData);
          const int k = int(std::min<size_t>(size_t(n), s->d->size() - s->pos));
          std::memcpy(b, s->d->data() + s->pos, size_t(k));
          s->pos += size_t(k);
          return k;
        },
        &err);
    DGifSlurp(g);
    benchmark::DoNotOptimize(g->SavedImages[0].RasterBits);
    DGifCloseFile(g, &err);
  }
  state.SetBytesProcessed(state.iterations() * in.frames.Pixels());
}

void EncodeOurs(benchmark::State& state, const std::string& which) {
  const Input& in = Get(which);
  auto gif = OurModel(in.frames);
  for (auto _ : state) {
    TGIFOutStream out;
    gif->SaveToGIF(out);
    benchmark::DoNotOptimize(out.Data().data());
  }
  state.SetBytesProcessed(state.iterations() * in.frames.Pixels());
}

void EncodeGiflib(benchmark::State& state, const std::string& which) {
  const Input& in = Get(which);
  for (auto _ : state) benchmark::DoNotOptimize(GiflibEncode(in.frames).data());
  state.SetBytesProcessed(state.iterations() * in.frames.Pixels());
}

// Prints ours/giflib throughput ratios after the normal report.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration)
        rate_[r.benchmark_name()] = r.counters.at("bytes_per_second");
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const char* op : {"Decode", "Encode"})
      for (const char* in : {"photo", "banner"}) {
        const std::string ours = std::string(op) + "Ours/" + in,
                          theirs = std::string(op) + "Giflib/" + in;
        if (rate_.count(ours) && rate_.count(theirs))
          std::cout << op << " " << in << ": ours " << rate_[ours] / 1e6 << " MB/s, giflib "
                    << rate_[theirs] / 1e6 << " MB/s, ratio " << rate_[ours] / rate_[theirs]
                    << "\n";
      }
  }

 private:
  std::map<std::string, double> rate_;
};
}  // namespace

int main(int argc, char** argv) {
  for (const std::string in : {"photo", "banner"}) {
    benchmark::RegisterBenchmark(("DecodeOurs/" + in).c_str(), DecodeOurs, in)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("DecodeGiflib/" + in).c_str(), DecodeGiflib, in)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("EncodeOurs/" + in).c_str(), EncodeOurs, in)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("EncodeGiflib/" + in).c_str(), EncodeGiflib, in)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
