// Fuzzes the compression of the image data (libdeflate) against zlib: at the level the first
// byte picks, the data made from the rest (repeated as many times as the second byte says, each
// copy changed in one byte, so that matches reach across blocks and the window) compresses to one
// zlib stream that zlib inflates to exactly that data, never much past its size, and that our
// one-shot inflate reads back the same as zlib does from zlib's own stream of the data.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "codecs/png/png_deflate.h"

namespace {
// zlib's inflate of a whole stream into n + 1 bytes: true when it ends after exactly n.
bool zlibInflatesTo(const std::uint8_t* z, std::size_t zSize, const std::uint8_t* expected,
                    std::size_t n) {
  auto back = std::make_unique<std::uint8_t[]>(n + 1);
  z_stream s{};
  if (inflateInit(&s) != Z_OK) return false;
  s.next_in = const_cast<Bytef*>(z);
  s.avail_in = uInt(zSize);
  s.next_out = back.get();
  s.avail_out = uInt(n + 1);
  const int r = inflate(&s, Z_FINISH);
  const bool whole = r == Z_STREAM_END && s.avail_in == 0 && s.total_out == n;
  inflateEnd(&s);
  return whole && (n == 0 || std::memcmp(back.get(), expected, n) == 0);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int level = data[0] % 10;
  const std::size_t copies = std::size_t(data[1] % 64) + 1;
  const std::size_t piece = size - 2;
  const std::size_t n = piece * copies;
  std::vector<std::uint8_t> made(n);
  for (std::size_t c = 0; c < copies && piece; ++c) {
    std::memcpy(made.data() + c * piece, data + 2, piece);
    if (c) made[c * piece + (c * 7919) % piece] ^= std::uint8_t(c);
  }
  const std::uint8_t* in = made.data();
  const TZlibOutput out = CompressZlibWhole(in, n, level);
  if (out.size > n + 5 * (n / 16383 + 2) + 11) __builtin_trap();
  if (!zlibInflatesTo(out.data.get(), out.size, in, n)) __builtin_trap();

  std::vector<std::uint8_t> theirs(compressBound(uLong(n)));
  uLongf theirSize = uLongf(theirs.size());
  if (compress2(theirs.data(), &theirSize, in, uLong(n), level) != Z_OK) return 0;
  auto back = std::make_unique_for_overwrite<std::uint8_t[]>(n ? n : 1);
  std::size_t used = 0;
  if (!InflateZlibExact(theirs.data(), theirSize, back.get(), n, used) || used != theirSize ||
      (n && std::memcmp(back.get(), in, n) != 0))
    __builtin_trap();
  return 0;
}
