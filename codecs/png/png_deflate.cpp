// One-shot zlib streams through libdeflate, each call with its own compressor or decompressor.
#include "codecs/png/png_deflate.h"

#include <libdeflate.h>

#include <algorithm>
#include <new>

#include "codecs/png/png_errors.h"

namespace {
struct FreeCompressor {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
struct FreeDecompressor {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
}  // namespace

int LibdeflateLevel(int zlibLevel) { return std::clamp(zlibLevel, 0, 9); }

TZlibOutput CompressZlibWhole(const std::uint8_t* data, std::size_t size, int zlibLevel) {
  const std::unique_ptr<libdeflate_compressor, FreeCompressor> c(
      libdeflate_alloc_compressor(LibdeflateLevel(zlibLevel)));
  if (!c) throw std::bad_alloc();
  const std::size_t bound = libdeflate_zlib_compress_bound(c.get(), size);
  TZlibOutput out;
  out.data = std::make_unique_for_overwrite<std::uint8_t[]>(bound);
  // Within the bound compression never fails; if it does, the fault is libdeflate's or ours.
  out.size = libdeflate_zlib_compress(c.get(), data, size, out.data.get(), bound);
  if (out.size == 0) throw EPngCompressorFault();
  return out;
}

bool InflateZlibExact(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out,
                      std::size_t outSize, std::size_t& used) {
  const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> d(
      libdeflate_alloc_decompressor());
  if (!d) throw std::bad_alloc();
  std::size_t written = 0;
  const libdeflate_result r =
      libdeflate_zlib_decompress_ex(d.get(), in, inSize, out, outSize, &used, &written);
  return r == LIBDEFLATE_SUCCESS && written == outSize;
}
