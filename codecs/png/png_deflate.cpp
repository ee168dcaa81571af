// One-shot zlib streams through libdeflate: a compressor for each call, a decompressor for each
// reading thread.
#include "codecs/png/png_deflate.h"

#include <libdeflate.h>

#include <algorithm>
#include <new>

#include "codecs/png/png_errors.h"

namespace {
struct FreeCompressor {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
// One decompressor for each thread that reads pictures, made at its first picture and freed
// when the thread ends. A decompressor keeps nothing from one stream to the next, so sharing it
// between the pictures of a thread changes no result; making its 11 KiB anew for each picture
// costs a small picture more than decoding it (fresh pages each time).
class TThreadDecompressor {
 public:
  TThreadDecompressor() = default;
  ~TThreadDecompressor() {
    if (d_) libdeflate_free_decompressor(d_);
  }
  TThreadDecompressor(const TThreadDecompressor&) = delete;
  TThreadDecompressor& operator=(const TThreadDecompressor&) = delete;

  // Throws std::bad_alloc when there is none and none can be made; a later call tries again.
  static libdeflate_decompressor& Get() {
    thread_local TThreadDecompressor mine;
    if (!mine.d_) mine.d_ = libdeflate_alloc_decompressor();
    if (!mine.d_) throw std::bad_alloc();
    return *mine.d_;
  }

 private:
  libdeflate_decompressor* d_ = nullptr;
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
  std::size_t written = 0;
  const libdeflate_result r = libdeflate_zlib_decompress_ex(&TThreadDecompressor::Get(), in, inSize,
                                                            out, outSize, &used, &written);
  return r == LIBDEFLATE_SUCCESS && written == outSize;
}
