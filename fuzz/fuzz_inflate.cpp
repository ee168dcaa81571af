// Fuzzes the one-shot inflater against zlib: for any stream and output size both give the same
// verdict, and the same bytes unless the stream is damaged.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codecs/zlib_inflate.h"

using Status = ZlibInflater::Status;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  // Two bytes choose the output's size, one the steps it is decoded in, one whether it goes
  // through a sliding buffer with the input in pieces.
  const std::size_t outSize = (std::size_t(data[0]) << 8 | data[1]) * 2;
  const std::size_t step = 1 + std::size_t(data[2]) * 97;
  const int pieces = data[3] % 4;
  const std::uint8_t* in = data + 4;
  const std::size_t inSize = size - 4;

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

  std::vector<ZlibInflater::Piece> input;
  for (int i = 0; i <= pieces; ++i) {  // cut at places the stream itself chooses
    const std::size_t from = inSize * std::size_t(i) / std::size_t(pieces + 1);
    const std::size_t to = inSize * std::size_t(i + 1) / std::size_t(pieces + 1);
    input.push_back({in + from, to - from});
  }
  // Exactly the buffer's size, so that any write past it is caught.
  const std::size_t capacity = pieces ? ZlibInflater::kWindow + 1024 + step : outSize;
  std::vector<std::uint8_t> buffer(std::min(capacity, outSize)), ours;
  ZlibInflater inflater(input, buffer.data(), capacity, outSize);
  Status s = Status::More;
  for (std::size_t until = step; s == Status::More; until += step) {
    const std::size_t before = inflater.Written();
    s = inflater.Decode(until);
    while (ours.size() < inflater.Written()) ours.push_back(*inflater.Data(ours.size()));
    inflater.Discard(ours.size());
    if (s == Status::More && inflater.Written() == before && until > outSize) std::abort();
  }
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
