// Fuzzes the one-shot inflater against zlib: for any stream and output size both give the same
// verdict, and the same bytes unless the stream is damaged.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codecs/zlib_inflate.h"

using Status = ZlibInflater::Status;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  // Two bytes choose the output's size, one the steps it is decoded in.
  const std::size_t outSize = (std::size_t(data[0]) << 8 | data[1]) * 2;
  const std::size_t step = 1 + std::size_t(data[2]) * 97;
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
  const std::size_t theirWritten = outSize - z.avail_out;
  Status expected = Status::InputEnded;
  if (r == Z_STREAM_END)
    expected = Status::End;
  else if (r == Z_DATA_ERROR || r == Z_NEED_DICT)
    expected = Status::DataError;
  else if (z.avail_out == 0)
    expected = Status::Full;
  inflateEnd(&z);

  // Exactly the output's size, so that any write past it is caught.
  std::vector<std::uint8_t> ours(outSize);
  ZlibInflater inflater(in, inSize, ours.data(), outSize);
  Status s = Status::More;
  for (std::size_t until = step; s == Status::More; until += step) s = inflater.Decode(until);
  if (s == Status::Full) {
    s = inflater.FinishWithin(inSize);
    if (s == Status::InputEnded) s = Status::Full;  // zlib tells these apart only by its output
  }
  if (s != expected) std::abort();
  if (s != Status::DataError &&
      (inflater.Written() != theirWritten ||
       (theirWritten && std::memcmp(ours.data(), theirs.data(), theirWritten) != 0)))
    std::abort();
  return 0;
}
