// Our PNG writer and reader beside libpng's, both in this process, at compression level 7 with
// the same filter (Sub on every row) and zlib's default strategy: photos, a banner (RGB and
// RGBA) and the test suite's 8-bit files. Each comparison alternates the two sides and prints
// the median ratio libpng / ours with its spread; encoders print their output sizes. Decoding is
// timed twice: warm, each side reusing the memory of its last run, and in fresh memory, the heap
// given back to the system before every decode (untimed), as a program that opens one picture
// finds it. Our decode of a banner is also set beside libdeflate's inflate of the same data
// alone, and our compression of the image data (libdeflate) beside zlib's compress2 on the same
// filtered rows.
//   bench_png --ours=CASE   only our decode of one case (banner-rgba, banner-rgb, suite,
//                           suite-fresh, photo-hd, photo-hd-fresh), its median printed as
//                           bench/compare_builds.py reads it
//   bench_png --keep=FOLDER         our files of the encode figures' pictures, written there
//   bench_png --keep-decoded=FOLDER what our reader makes of every suite file and the figures'
//                                   pictures (planes, palette), for comparing two builds
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <malloc.h>
#include <png.h>
#include <sys/resource.h>
#include <zlib.h>

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench/alternating.h"
#include "bench/bench_photo.h"
#include "codecs/png/png_deflate.h"
#include "codecs/png/png_object.h"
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

// A banner: a gradient band with flat blocky lettering and a border; with `alpha`, the band
// fades out towards the right and the letters stay opaque.
QImage banner(bool alpha) {
  QImage img(468, 60, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 468; ++x) {
      QRgb c = qRgba(20 + x * 200 / 468, 40 + y * 2, 160 - x * 100 / 468,
                     alpha ? 255 - x * 255 / 468 : 255);
      const bool letter =
          y > 15 && y < 45 && (x / 6) % 5 != 4 && ((x / 6 + y / 5) % 3 != 0) && x > 40 && x < 420;
      if (letter) c = qRgb(255, 255, 255);
      if (x < 2 || y < 2 || x > 465 || y > 57) c = qRgb(0, 0, 128);
      img.setPixel(x, y, c);
    }
  return img;
}

void setCommon(png_structp png) {
  png_set_compression_level(png, 7);
  png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
}

// libpng's file of a 32-bit QImage, RGB or RGBA.
QByteArray libpngEncode(const QImage& image) {
  const bool alpha = image.hasAlphaChannel();
  QByteArray out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  pngoracle::writeToMemory(png, &out);
  png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  setCommon(png);
  png_write_info(png, info);
  if (!alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);  // QImage's 32-bit pixels, blue first
  png_set_bgr(png);
  for (int y = 0; y < image.height(); ++y)
    png_write_row(png, const_cast<png_bytep>(image.constScanLine(y)));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A file's samples as libpng reads them without transformations (interlaced files put
// together), with its palette and tRNS.
struct RawImage {
  png_uint_32 width = 0, height = 0;
  int bitDepth = 8, colorType = 0;
  std::vector<png_byte> pixels;
  std::size_t rowBytes = 0;
  std::vector<png_color> palette;
  std::vector<png_byte> trnsAlpha;
  bool hasKey = false;
  png_color_16 key{};
};

// Decodes like a program would that wants the file's samples: every row, every pass.
bool libpngDecode(const QByteArray& file, RawImage* keep = nullptr) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  pngoracle::MemReader r{&file, 0};
  RawImage local;
  RawImage& img = keep ? *keep : local;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  pngoracle::readFromMemory(png, &r);
  png_read_info(png, info);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  img.width = png_get_image_width(png, info);
  img.height = png_get_image_height(png, info);
  img.bitDepth = png_get_bit_depth(png, info);
  img.colorType = png_get_color_type(png, info);
  img.rowBytes = png_get_rowbytes(png, info);
  img.pixels.resize(img.rowBytes * img.height);
  for (int p = 0; p < passes; ++p)
    for (png_uint_32 y = 0; y < img.height; ++y)
      png_read_row(png, img.pixels.data() + y * img.rowBytes, nullptr);
  png_read_end(png, nullptr);
  if (keep) {
    png_colorp pal = nullptr;
    int n = 0;
    if (png_get_PLTE(png, info, &pal, &n)) img.palette.assign(pal, pal + n);
    png_bytep alpha = nullptr;
    png_color_16p key = nullptr;
    if (png_get_tRNS(png, info, &alpha, &n, &key)) {
      if (img.colorType == PNG_COLOR_TYPE_PALETTE) {
        img.trnsAlpha.assign(alpha, alpha + n);
      } else {
        img.hasKey = true;
        img.key = *key;
      }
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  benchmark::DoNotOptimize(img.pixels.data());
  return true;
}

QByteArray libpngEncodeRaw(const RawImage& img) {
  QByteArray out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  pngoracle::writeToMemory(png, &out);
  png_set_IHDR(png, info, img.width, img.height, img.bitDepth, img.colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!img.palette.empty()) png_set_PLTE(png, info, img.palette.data(), int(img.palette.size()));
  if (!img.trnsAlpha.empty())
    png_set_tRNS(png, info, img.trnsAlpha.data(), int(img.trnsAlpha.size()), nullptr);
  if (img.hasKey) png_set_tRNS(png, info, nullptr, 0, &img.key);
  setCommon(png);
  png_write_info(png, info);
  for (png_uint_32 y = 0; y < img.height; ++y)
    png_write_row(png, img.pixels.data() + y * img.rowBytes);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

void oursDecode(const QByteArray& file) {
  TPNGObject png;
  pngoracle::load(png, file);
  benchmark::DoNotOptimize(png.Header().Pixels().data());
}

// The test suite's valid 8-bit files that both readers take.
std::vector<QByteArray> suiteFiles() {
  std::vector<QByteArray> files;
  const QDir dir(QStringLiteral(QUORVEX_TESTDATA "/pngsuite"));
  for (const QString& name : dir.entryList({"*.png"}, QDir::Files, QDir::Name)) {
    if (name.startsWith('x')) continue;  // the broken ones
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QByteArray data = f.readAll();
    if (data.size() < 33 || data[24] != 8) continue;
    try {
      oursDecode(data);
    } catch (const std::exception&) {
      continue;
    }
    if (libpngDecode(data)) files.push_back(data);
  }
  return files;
}

// Our picture set up for writing: level 7, Sub, not interlaced, only the chunks the image needs.
void prepareForWrite(TPNGObject& png) {
  png.CompressionLevel = 7;
  png.FilterSet = pfSub;
  png.InterlaceMethod = 0;
  for (int i = png.Chunks().Count() - 1; i >= 0; --i) {
    const ChunkName n = png.Chunks().Item(i).Name();
    if (n != TChunkIHDR::kName && n != TChunkPLTE::kName && n != TChunktRNS::kName &&
        n != TChunkIDAT::kName && n != TChunkIEND::kName)
      png.Chunks().Remove(i);
  }
}

void BM_DecodeOursSuite(benchmark::State& state) {
  const auto files = suiteFiles();
  for (auto _ : state)
    for (const QByteArray& f : files) oursDecode(f);
}
BENCHMARK(BM_DecodeOursSuite)->Unit(benchmark::kMicrosecond);

void BM_DecodeLibpngSuite(benchmark::State& state) {
  const auto files = suiteFiles();
  for (auto _ : state)
    for (const QByteArray& f : files) libpngDecode(f);
}
BENCHMARK(BM_DecodeLibpngSuite)->Unit(benchmark::kMicrosecond);

void BM_EncodeOursBanner(benchmark::State& state) {
  TPNGObject png;
  png.AssignImage(banner(false));
  prepareForWrite(png);
  QByteArray out;
  for (auto _ : state) out = pngoracle::save(png);
  state.counters["bytes"] = double(out.size());
}
BENCHMARK(BM_EncodeOursBanner)->Unit(benchmark::kMicrosecond);

void BM_EncodeLibpngBanner(benchmark::State& state) {
  const QImage img = banner(false);
  QByteArray out;
  for (auto _ : state) out = libpngEncode(img);
  state.counters["bytes"] = double(out.size());
}
BENCHMARK(BM_EncodeLibpngBanner)->Unit(benchmark::kMicrosecond);

// Each writer alone over the suite, for profiling one side without the other's heap traffic.
void BM_EncodeOursSuite(benchmark::State& state) {
  std::vector<std::unique_ptr<TPNGObject>> pictures;
  for (const QByteArray& f : suiteFiles()) {
    auto png = std::make_unique<TPNGObject>();
    pngoracle::load(*png, f);
    prepareForWrite(*png);
    pictures.push_back(std::move(png));
  }
  for (auto _ : state)
    for (const auto& p : pictures) benchmark::DoNotOptimize(pngoracle::save(*p).size());
}
BENCHMARK(BM_EncodeOursSuite)->Unit(benchmark::kMicrosecond);

void BM_EncodeLibpngSuite(benchmark::State& state) {
  std::vector<RawImage> raws;
  for (const QByteArray& f : suiteFiles()) {
    TPNGObject png;
    pngoracle::load(png, f);
    prepareForWrite(png);
    RawImage raw;
    if (libpngDecode(pngoracle::save(png), &raw)) raws.push_back(std::move(raw));
  }
  for (auto _ : state)
    for (const RawImage& r : raws) benchmark::DoNotOptimize(libpngEncodeRaw(r).size());
}
BENCHMARK(BM_EncodeLibpngSuite)->Unit(benchmark::kMicrosecond);

// `--compare=TEXT` runs only the comparisons whose figure holds TEXT (for profiling one).
std::string g_only;
bool wanted(const char* figure) { return g_only.empty() || std::strstr(figure, g_only.c_str()); }

// Gives every freed block back to the system, so that the next decode finds no memory ready:
// each block it asks for costs its page faults, as in a fresh process.
void releaseHeap() { malloc_trim(0); }

// Warm: one unit is every file. Fresh: one unit is one file, the files taken in turn, each
// decoded on a released heap.
void compareDecode(const char* figure, const std::vector<QByteArray>& files, int batch = 20,
                   bool fresh = false) {
  if (!wanted(figure)) return;
  if (!fresh) {
    bench::CompareAlternating(figure,
                              {"ours",
                               [&] {
                                 for (const QByteArray& f : files) oursDecode(f);
                               }},
                              {"libpng",
                               [&] {
                                 for (const QByteArray& f : files) libpngDecode(f);
                               }},
                              9, batch);
    return;
  }
  std::size_t mine = 0, theirs = 0;
  bench::TSide ours{"ours", [&] { oursDecode(files[mine++ % files.size()]); }};
  bench::TSide libpng{"libpng", [&] { libpngDecode(files[theirs++ % files.size()]); }};
  ours.before = libpng.before = releaseHeap;
  bench::CompareAlternating(figure, ours, libpng, 9, batch * int(files.size()));
  // What the time goes on in fresh memory: the pages each side touches for the first time.
  auto faults = [&](const bench::TSide& side) {
    long total = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
      side.before();
      rusage a{}, b{};
      getrusage(RUSAGE_THREAD, &a);
      side.run();
      getrusage(RUSAGE_THREAD, &b);
      total += b.ru_minflt - a.ru_minflt;
    }
    return double(total) / double(files.size());
  };
  std::printf("  page faults a decode: ours %.1f, libpng %.1f\n", faults(ours), faults(libpng));
}

// The concatenated image data of a file and the size of its filtered rows.
std::vector<std::uint8_t> imageData(const QByteArray& file, std::size_t* rowsSize) {
  QByteArray z;
  for (const pngoracle::Chunk& c : pngoracle::parseChunks(file))
    if (c.type == "IDAT") z += c.data;
  std::vector<std::uint8_t> rows(std::size_t(1) << 26);
  uLongf n = uLongf(rows.size());
  uncompress(rows.data(), &n, reinterpret_cast<const Bytef*>(z.constData()), uLong(z.size()));
  *rowsSize = n;
  return {z.begin(), z.end()};
}

// Our whole decode of a file against libdeflate's inflate of its image data alone into memory it
// already has: the ratio is the share of our time that inflating takes.
void compareInflate(const char* figure, const QByteArray& file, int batch) {
  if (!wanted(figure)) return;
  std::size_t n = 0;
  const std::vector<std::uint8_t> z = imageData(file, &n);
  std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> d(
      libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
  std::vector<std::uint8_t> out(n);
  bench::CompareAlternating(figure, {"ours", [&] { oursDecode(file); }},
                            {"libdeflate inflate",
                             [&] {
                               benchmark::DoNotOptimize(libdeflate_zlib_decompress(
                                   d.get(), z.data(), z.size(), out.data(), n, nullptr));
                             }},
                            9, batch);
}

// Both writers on the same samples: ours from its picture, libpng from the samples of our file.
void compareEncode(const char* figure, const std::vector<QByteArray>& files, int batch = 20) {
  if (!wanted(figure)) return;
  std::vector<std::unique_ptr<TPNGObject>> pictures;
  std::vector<RawImage> raws;
  long long oursBytes = 0, theirBytes = 0;
  for (const QByteArray& f : files) {
    auto png = std::make_unique<TPNGObject>();
    pngoracle::load(*png, f);
    prepareForWrite(*png);
    const QByteArray mine = pngoracle::save(*png);
    RawImage raw;
    if (!libpngDecode(mine, &raw)) continue;
    oursBytes += mine.size();
    theirBytes += libpngEncodeRaw(raw).size();
    pictures.push_back(std::move(png));
    raws.push_back(std::move(raw));
  }
  bench::CompareAlternating(figure,
                            {"ours",
                             [&] {
                               for (const auto& p : pictures)
                                 benchmark::DoNotOptimize(pngoracle::save(*p).size());
                             },
                             oursBytes},
                            {"libpng",
                             [&] {
                               for (const RawImage& r : raws)
                                 benchmark::DoNotOptimize(libpngEncodeRaw(r).size());
                             },
                             theirBytes},
                            9, batch);
}

// The compressor alone against zlib's one-shot compress2 on the same filtered rows (those of our
// file of the picture), both at level 7.
void compareDeflate(const char* figure, const QByteArray& file, int batch) {
  if (!wanted(figure)) return;
  QByteArray z;
  for (const pngoracle::Chunk& c : pngoracle::parseChunks(file))
    if (c.type == "IDAT") z += c.data;
  std::vector<std::uint8_t> rows(std::size_t(1) << 24);
  uLongf n = uLongf(rows.size());
  if (uncompress(rows.data(), &n, reinterpret_cast<const Bytef*>(z.constData()), uLong(z.size())) !=
      Z_OK)
    return;
  rows.resize(n);
  std::vector<std::uint8_t> out(compressBound(uLong(n)));
  auto zlibSize = [&] {
    uLongf size = uLongf(out.size());
    compress2(out.data(), &size, rows.data(), uLong(rows.size()), 7);
    return size;
  };
  bench::CompareAlternating(
      figure,
      {"ours",
       [&] { benchmark::DoNotOptimize(CompressZlibWhole(rows.data(), rows.size(), 7).size); },
       (long long)CompressZlibWhole(rows.data(), rows.size(), 7).size},
      {"zlib", [&] { benchmark::DoNotOptimize(zlibSize()); }, (long long)zlibSize()}, 9, batch);
}
// Writes our file of each picture the encode figures use into `folder`, so that two builds'
// files can be compared byte for byte.
bool keepEncoded(const QString& folder, const std::vector<QByteArray>& suite,
                 const QByteArray& bannerRgba, const QByteArray& bannerRgb) {
  std::vector<std::pair<QString, QByteArray>> pictures = {
      {"banner-rgba.png", bannerRgba},
      {"banner-rgb.png", bannerRgb},
      {"photo-1165x859.png", libpngEncode(photo())},
      {"photo-1000x1000.png", libpngEncode(GrainyPhoto(1000, 1000, QImage::Format_RGB32))}};
  for (std::size_t i = 0; i < suite.size(); ++i)
    pictures.emplace_back(QString::asprintf("suite-%02zu.png", i), suite[i]);
  for (const auto& [name, file] : pictures) {
    TPNGObject png;
    pngoracle::load(png, file);
    prepareForWrite(png);
    QFile out(QDir(folder).filePath(name));
    if (!out.open(QIODevice::WriteOnly) || out.write(pngoracle::save(png)) < 0) return false;
  }
  std::printf("kept %zu files in %s\n", pictures.size(), qPrintable(folder));
  return true;
}

// Each picture's pixel and alpha planes, key mask and palette as read, one file each.
bool keepDecoded(const QString& folder, const std::vector<std::pair<QString, QByteArray>>& extra) {
  std::vector<std::pair<QString, QByteArray>> pictures = extra;
  const QDir dir(QStringLiteral(QUORVEX_TESTDATA "/pngsuite"));
  for (const QString& name : dir.entryList({"*.png"}, QDir::Files, QDir::Name)) {
    QFile f(dir.filePath(name));
    if (f.open(QIODevice::ReadOnly)) pictures.emplace_back(name, f.readAll());
  }
  for (const auto& [name, file] : pictures) {
    QByteArray decoded;
    TPNGObject png;
    try {
      pngoracle::load(png, file);
    } catch (const std::exception& e) {
      decoded = QByteArray("refused: ") + e.what();
    }
    if (png.HeaderPresent()) {
      const TChunkIHDR& h = png.Header();
      const auto append = [&](const auto& plane) {
        decoded.append(reinterpret_cast<const char*>(plane.data()), qsizetype(plane.size()));
      };
      append(h.Pixels());
      append(h.Alpha());
      append(h.KeyMask());
      decoded.append(reinterpret_cast<const char*>(h.Palette().data()),
                     qsizetype(sizeof(QRgb) * h.Palette().size()));
    }
    QFile out(QDir(folder).filePath(name + ".planes"));
    if (!out.open(QIODevice::WriteOnly) || out.write(decoded) < 0) return false;
  }
  std::printf("kept %zu decoded pictures in %s\n", pictures.size(), qPrintable(folder));
  return true;
}

// Our decode alone of one case, 15 turns of a batch of units, each unit every file of the case;
// in fresh memory each file is decoded on a released heap, untimed. Prints the median time of a
// unit.
int timeOurs(const std::string& name) {
  std::vector<QByteArray> files;
  int batch = 50;
  const bool fresh = name.ends_with("-fresh");
  const std::string base = fresh ? name.substr(0, name.size() - 6) : name;
  if (base == "banner-rgba") {
    files = {libpngEncode(banner(true))};
  } else if (base == "banner-rgb") {
    files = {libpngEncode(banner(false))};
  } else if (base == "suite") {
    files = suiteFiles();
    batch = fresh ? 2 : 20;
  } else if (base == "photo-hd") {
    files = {libpngEncode(GrainyPhoto(1920, 1080, QImage::Format_RGB32))};
    batch = 2;
  } else {
    std::fprintf(stderr, "no such case: %s\n", name.c_str());
    return 1;
  }
  auto clocks = [](double& wall, double& cpu) {
    timespec w{}, c{};
    clock_gettime(CLOCK_MONOTONIC, &w);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c);
    wall = double(w.tv_sec) * 1e3 + double(w.tv_nsec) * 1e-6;
    cpu = double(c.tv_sec) * 1e3 + double(c.tv_nsec) * 1e-6;
  };
  for (const QByteArray& f : files) oursDecode(f);  // warm
  std::vector<double> walls, cpus;
  for (int turn = 0; turn < 15; ++turn) {
    double wall = 0, cpu = 0;
    for (int i = 0; i < batch; ++i)
      for (const QByteArray& f : files) {
        if (fresh) releaseHeap();
        double w0, c0, w1, c1;
        clocks(w0, c0);
        oursDecode(f);
        clocks(w1, c1);
        wall += w1 - w0;
        cpu += c1 - c0;
      }
    walls.push_back(wall / batch);
    cpus.push_back(cpu / batch);
  }
  std::sort(walls.begin(), walls.end());
  std::sort(cpus.begin(), cpus.end());
  std::printf("ours %s: median %.4f ms wall, %.4f ms CPU over 15 turns of %d\n", name.c_str(),
              walls[7], cpus[7], batch);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  QString keep;  // --keep=FOLDER: only our encodes, written there
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--compare=", 10) == 0) g_only = argv[i] + 10;
    if (std::strncmp(argv[i], "--keep=", 7) == 0) keep = QString::fromLocal8Bit(argv[i] + 7);
    if (std::strncmp(argv[i], "--ours=", 7) == 0) return timeOurs(argv[i] + 7);
    if (std::strncmp(argv[i], "--keep-decoded=", 15) == 0)
      return keepDecoded(QString::fromLocal8Bit(argv[i] + 15),
                         {{"banner-rgba.png", libpngEncode(banner(true))},
                          {"banner-rgb.png", libpngEncode(banner(false))},
                          {"photo-1920x1080.png",
                           libpngEncode(GrainyPhoto(1920, 1080, QImage::Format_RGB32))}})
                 ? 0
                 : 1;
  }
  if (!keep.isEmpty())
    return keepEncoded(keep, suiteFiles(), libpngEncode(banner(true)), libpngEncode(banner(false)))
               ? 0
               : 1;
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\nlibpng time / our time, level 7, Sub filter, alternating in this run:\n");
  const std::vector<QByteArray> suite = suiteFiles();
  std::printf("(%zu suite files)\n", suite.size());
  const QByteArray bannerRgba = libpngEncode(banner(true));
  const QByteArray bannerRgb = libpngEncode(banner(false));
  compareDecode("PNG decode banner RGBA 468x60", {bannerRgba});
  compareDecode("PNG decode banner RGB 468x60", {bannerRgb});
  compareDecode("PNG decode suite 8-bit files", suite);
  compareDecode("PNG decode banner RGBA 468x60, fresh memory", {bannerRgba}, 20, true);
  compareDecode("PNG decode banner RGB 468x60, fresh memory", {bannerRgb}, 20, true);
  compareDecode("PNG decode suite 8-bit files, fresh memory, per file", suite, 2, true);
  compareInflate("PNG decode banner RGBA 468x60 against libdeflate's inflate alone", bannerRgba,
                 50);
  compareInflate("PNG decode banner RGB 468x60 against libdeflate's inflate alone", bannerRgb, 50);
  compareEncode("PNG encode suite 8-bit files", suite);
  compareEncode("PNG encode banner RGBA 468x60", {bannerRgba});
  compareEncode("PNG encode banner RGB 468x60", {bannerRgb});
  if (wanted("PNG decode photo 1165x859") || wanted("PNG decode photo 1165x859, fresh memory") ||
      wanted("PNG encode photo 1165x859")) {
    const QByteArray photoFile = libpngEncode(photo());
    compareDecode("PNG decode photo 1165x859", {photoFile}, 3);
    compareDecode("PNG decode photo 1165x859, fresh memory", {photoFile}, 3, true);
    compareEncode("PNG encode photo 1165x859", {photoFile}, 1);
  }
  if (wanted("PNG decode photo 1000x1000") || wanted("PNG decode photo 1000x1000, fresh memory") ||
      wanted("PNG encode photo 1000x1000")) {
    const QByteArray grainy = libpngEncode(GrainyPhoto(1000, 1000, QImage::Format_RGB32));
    compareDecode("PNG decode photo 1000x1000", {grainy}, 3);
    compareDecode("PNG decode photo 1000x1000, fresh memory", {grainy}, 3, true);
    compareEncode("PNG encode photo 1000x1000", {grainy}, 1);
  }
  if (wanted("PNG decode photo 1920x1080") || wanted("PNG decode photo 1920x1080, fresh memory")) {
    const QByteArray hd = libpngEncode(GrainyPhoto(1920, 1080, QImage::Format_RGB32));
    compareDecode("PNG decode photo 1920x1080", {hd}, 2);
    compareDecode("PNG decode photo 1920x1080, fresh memory", {hd}, 2, true);
  }
  if (wanted("deflate")) {
    TPNGObject png;
    pngoracle::load(png, bannerRgba);
    prepareForWrite(png);
    compareDeflate("deflate banner RGBA rows, zlib compress2 / ours", pngoracle::save(png), 20);
    pngoracle::load(png, libpngEncode(photo()));
    prepareForWrite(png);
    compareDeflate("deflate photo rows, zlib compress2 / ours", pngoracle::save(png), 1);
  }
  benchmark::Shutdown();
  return 0;
}
