// One-shot DEFLATE compressor: a whole buffer in, a zlib stream (header, deflate blocks, Adler-32)
// out, with lazy matching over hash chains and per-block choice of stored, fixed or dynamic codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// The compressed stream of one buffer.
class TDeflateOutput {
 public:
  TDeflateOutput() = default;
  TDeflateOutput(std::unique_ptr<std::uint8_t[]> data, std::size_t size)
      : data_(std::move(data)), size_(size) {}
  const std::uint8_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t size_ = 0;
};

class TDeflateEncoder {
 public:
  // The largest input taken in one piece.
  static constexpr std::size_t kMaxInput = 0x7FFFFFFF;
  // Level 0 stores; 1-3 take the first match found over short chains; 4-9 defer each match by
  // one byte when the next one is longer, searching longer chains as the level rises.
  static TDeflateOutput CompressZlib(const std::uint8_t* data, std::size_t size, int level);
};
