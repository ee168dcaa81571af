// Fuzzes the deflate compressor: at the level the first byte picks, the data made from the rest
// (repeated as many times as the second byte says, each copy changed in one byte, so that
// matches reach across blocks and the window) compresses to one zlib stream that inflates to
// exactly that data, never much past its size.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "codecs/deflate_encoder.h"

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
  const TDeflateOutput out = TDeflateEncoder::CompressZlib(in, n, level);
  if (out.size() > n + 5 * (n / 16383 + 2) + 11) __builtin_trap();
  auto back = std::make_unique<std::uint8_t[]>(n + 1);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return 0;
  z.next_in = const_cast<Bytef*>(out.data());
  z.avail_in = uInt(out.size());
  z.next_out = back.get();
  z.avail_out = uInt(n + 1);
  const int r = inflate(&z, Z_FINISH);
  const bool whole = r == Z_STREAM_END && z.avail_in == 0 && z.total_out == n;
  inflateEnd(&z);
  if (!whole || (n && std::memcmp(back.get(), in, n) != 0)) __builtin_trap();
  return 0;
}
