// Our PNG writer and reader beside libpng's at compression level 7 with the same filter choice
// (Sub on every row) and zlib's default strategy: median times, sizes and the ratios.
#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "codecs/png_object.h"
#include "tests/codecs/png_oracle.h"

namespace {
// A photo-like picture: smooth light, texture and some noise.
QImage photo() {
  QImage img(1165, 859, QImage::Format_RGB32);
  unsigned n = 1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      n = n * 1664525u + 1013904223u;
      const int noise = int(n >> 29) - 4;
      const double l = 0.5 + 0.5 * std::sin(x * 0.011) * std::cos(y * 0.017);
      const int r = std::clamp(int(60 + 150 * l + 20 * std::sin((x + y) * 0.05)) + noise, 0, 255);
      const int g = std::clamp(int(90 + 100 * l + 30 * std::cos(x * 0.031)) + noise, 0, 255);
      const int b = std::clamp(int(140 - 60 * l + 25 * std::sin(y * 0.043)) + noise, 0, 255);
      img.setPixel(x, y, qRgb(r, g, b));
    }
  return img;
}

// A banner: a gradient band with flat blocky lettering and a border.
QImage banner() {
  QImage img(468, 60, QImage::Format_RGB32);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 468; ++x) {
      QRgb c = qRgb(20 + x * 200 / 468, 40 + y * 2, 160 - x * 100 / 468);
      const bool letter =
          y > 15 && y < 45 && (x / 6) % 5 != 4 && ((x / 6 + y / 5) % 3 != 0) && x > 40 && x < 420;
      if (letter) c = qRgb(255, 255, 255);
      if (x < 2 || y < 2 || x > 465 || y > 57) c = qRgb(0, 0, 128);
      img.setPixel(x, y, c);
    }
  return img;
}

const QImage& picture(int which) {
  static const QImage images[2] = {photo(), banner()};
  return images[which];
}

const char* pictureName(int which) { return which == 0 ? "photo_1165x859" : "banner_468x60"; }

QByteArray oursEncode(const TPNGObject& png) { return pngoracle::save(png); }

QByteArray libpngEncode(const QImage& image) {
  QByteArray out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  pngoracle::writeToMemory(png, &out);
  png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 7);
  png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_write_info(png, info);
  png_set_filler(png, 0, PNG_FILLER_AFTER);  // QImage's 32-bit pixels, blue first in memory
  png_set_bgr(png);
  for (int y = 0; y < image.height(); ++y)
    png_write_row(png, const_cast<png_bytep>(image.constScanLine(y)));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

void oursDecode(const QByteArray& file) {
  TPNGObject png;
  pngoracle::load(png, file);
  benchmark::DoNotOptimize(png.Header().Pixels().data());
}

void libpngDecode(const QByteArray& file) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  pngoracle::MemReader r{&file, 0};
  std::vector<png_byte> pixels;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return;
  }
  pngoracle::readFromMemory(png, &r);
  png_read_info(png, info);
  const std::size_t row = png_get_rowbytes(png, info);
  const png_uint_32 h = png_get_image_height(png, info);
  pixels.resize(row * h);
  for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, pixels.data() + y * row, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  benchmark::DoNotOptimize(pixels.data());
}

void BM_EncodeOurs(benchmark::State& state) {
  // The picture holds the bitmap already, as after a save's render.
  TPNGObject png;
  png.AssignImage(picture(int(state.range(0))));
  png.CompressionLevel = 7;
  png.FilterSet = pfSub;
  QByteArray out;
  for (auto _ : state) out = oursEncode(png);
  state.counters["bytes"] = double(out.size());
  state.SetLabel(pictureName(int(state.range(0))));
}

void BM_EncodeLibpng(benchmark::State& state) {
  const QImage& img = picture(int(state.range(0)));
  QByteArray out;
  for (auto _ : state) out = libpngEncode(img);
  state.counters["bytes"] = double(out.size());
  state.SetLabel(pictureName(int(state.range(0))));
}

void BM_DecodeOurs(benchmark::State& state) {
  const QByteArray file = libpngEncode(picture(int(state.range(0))));
  for (auto _ : state) oursDecode(file);
  state.SetLabel(pictureName(int(state.range(0))));
}

void BM_DecodeLibpng(benchmark::State& state) {
  const QByteArray file = libpngEncode(picture(int(state.range(0))));
  for (auto _ : state) libpngDecode(file);
  state.SetLabel(pictureName(int(state.range(0))));
}

#define PNG_BENCH(fn)                 \
  BENCHMARK(fn)                       \
      ->Arg(0)                        \
      ->Arg(1)                        \
      ->Unit(benchmark::kMillisecond) \
      ->Repetitions(5)                \
      ->ReportAggregatesOnly(true)
PNG_BENCH(BM_EncodeOurs);
PNG_BENCH(BM_EncodeLibpng);
PNG_BENCH(BM_DecodeOurs);
PNG_BENCH(BM_DecodeLibpng);

// Keeps the medians and sizes so the ratios can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.aggregate_name != "median") continue;
      const std::string name = r.run_name.function_name + "/" + r.run_name.args;
      medians[name] = r.GetAdjustedRealTime();
      if (auto it = r.counters.find("bytes"); it != r.counters.end()) sizes[name] = it->second;
    }
  }
  std::map<std::string, double> medians, sizes;
};
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nours / libpng (median time; size), level 7, Sub filter:\n");
  for (const char* arg : {"0", "1"}) {
    const std::string a = arg;
    const char* label = pictureName(a == "0" ? 0 : 1);
    const auto ratio = [&](const char* ours, const char* theirs,
                           const std::map<std::string, double>& m) {
      const auto o = m.find(std::string(ours) + "/" + a), t = m.find(std::string(theirs) + "/" + a);
      return o != m.end() && t != m.end() && t->second > 0 ? o->second / t->second : 0.0;
    };
    const auto size = [&](const char* n) {
      const auto it = reporter.sizes.find(std::string(n) + "/" + a);
      return it == reporter.sizes.end() ? 0.0 : it->second;
    };
    std::printf("  %-16s encode time %.3f  size %.0f vs %.0f bytes (%.4f)  decode time %.3f\n",
                label, ratio("BM_EncodeOurs", "BM_EncodeLibpng", reporter.medians),
                size("BM_EncodeOurs"), size("BM_EncodeLibpng"),
                ratio("BM_EncodeOurs", "BM_EncodeLibpng", reporter.sizes),
                ratio("BM_DecodeOurs", "BM_DecodeLibpng", reporter.medians));
  }
  return 0;
}
