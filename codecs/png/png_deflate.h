// The image data of a PNG picture as one zlib stream held in memory, through libdeflate:
// compressing the filtered rows at a zlib level, and inflating into an output of known size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// The compressed stream of one buffer.
struct TZlibOutput {
  std::unique_ptr<std::uint8_t[]> data;
  std::size_t size = 0;
};

// libdeflate's level for a zlib level (0-9). Its levels 1-9 spend effort as zlib's do and match
// or beat zlib's ratio at each, so the numbers carry over; its slow levels 10-12 stay unused,
// so that 9 costs about what users know from zlib.
int LibdeflateLevel(int zlibLevel);

// The zlib stream of `size` bytes at a zlib level; throws std::bad_alloc when memory runs out
// and EPngCompressorFault should libdeflate fail within its own bound.
TZlibOutput CompressZlibWhole(const std::uint8_t* data, std::size_t size, int zlibLevel);

// Inflates one whole zlib stream into exactly `outSize` bytes. True only when the stream ends,
// with a matching check value, after exactly `outSize` bytes; `used` is then the input bytes it
// took. False for everything else (damaged, cut short, shorter or longer than `outSize`), which
// only zlib's streaming inflate tells apart. Throws std::bad_alloc when memory runs out.
bool InflateZlibExact(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out,
                      std::size_t outSize, std::size_t& used);
