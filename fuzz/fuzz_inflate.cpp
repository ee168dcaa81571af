// Fuzzes the one-shot inflate of the image data (libdeflate) against zlib's inflate: for any
// stream and output size, libdeflate takes the stream exactly when zlib ends it after exactly
// that many bytes, and then with the same bytes and the same input used. The PNG reader relies
// on this: whatever the one-shot inflate refuses goes through zlib again.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "codecs/png/png_deflate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  // Three bytes choose the output's size.
  const std::size_t outSize = std::size_t(data[0]) << 16 | std::size_t(data[1]) << 8 | data[2];
  const std::uint8_t* in = data + 3;
  const std::size_t inSize = size - 3;

  std::vector<std::uint8_t> theirs(outSize + 1);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return 0;
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = uInt(inSize);
  z.next_out = theirs.data();
  z.avail_out = uInt(outSize);
  const int r = inflate(&z, Z_FINISH);
  const bool zlibTakes = r == Z_STREAM_END && z.avail_out == 0;
  const std::size_t zlibUsed = inSize - z.avail_in;
  inflateEnd(&z);

  // Exactly the output's size, so that any write past it is caught.
  auto ours = std::make_unique_for_overwrite<std::uint8_t[]>(outSize ? outSize : 1);
  std::size_t used = 0;
  const bool takes = InflateZlibExact(in, inSize, ours.get(), outSize, used);
  if (takes != zlibTakes) __builtin_trap();
  if (takes && (used != zlibUsed || (outSize && std::memcmp(ours.get(), theirs.data(), outSize))))
    __builtin_trap();
  return 0;
}
