// Adler-32, the check value at the end of a zlib stream: the reader and the writer of image
// data share it.
#pragma once

#include <cstddef>
#include <cstdint>

// The Adler-32 of the data, continued from `adler` (1 to start).
std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* p, std::size_t n);
