// CRC-32 with a table built on first use, four bytes a step for long chunks.
#include "codecs/png_crc.h"

#include <array>

namespace {
using Tables = std::array<std::array<std::uint32_t, 256>, 4>;

Tables buildTables() {
  Tables t{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][n] = c;
  }
  // t[k][n] is byte n followed by k zero bytes, found by pushing t[k - 1][n] through one more zero
  // byte.
  for (std::uint32_t n = 0; n < 256; ++n)
    for (int k = 1; k < 4; ++k) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
  return t;
}

const Tables& tables() {
  static const Tables t = buildTables();
  return t;
}
}  // namespace

std::uint32_t UpdateCRC(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
  const Tables& t = tables();
  while (size >= 4) {
    crc ^= std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 | std::uint32_t(data[2]) << 16 |
           std::uint32_t(data[3]) << 24;
    // The byte read first has three more behind it in this step, so it takes t[3]; the last takes
    // t[0].
    crc = t[3][crc & 0xFF] ^ t[2][(crc >> 8) & 0xFF] ^ t[1][(crc >> 16) & 0xFF] ^ t[0][crc >> 24];
    data += 4;
    size -= 4;
  }
  while (size--) crc = t[0][(crc ^ *data++) & 0xFF] ^ (crc >> 8);
  return crc;
}

// UpdateCRC neither presets nor inverts, so a running value can be carried across pieces; both are
// done here for a single block.
std::uint32_t PngCrc(const std::uint8_t* data, std::size_t size) {
  return ~UpdateCRC(0xFFFFFFFFu, data, size);
}
