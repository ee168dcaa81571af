// CRC-32 of PNG chunks through libdeflate's carry-less multiplication.
#include "codecs/png/png_crc.h"

#include <libdeflate.h>

std::uint32_t UpdateCRC(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
  // libdeflate pre- and post-conditions the register itself, and answers a null buffer (an
  // empty chunk's data) with its initial value.
  if (size == 0) return crc;
  return ~libdeflate_crc32(~crc, data, size);
}
