// CRC-32 of PNG chunks (reflected, preset to all ones, complemented at the end).
#pragma once

#include <cstddef>
#include <cstdint>

// Continues a running register (start with 0xFFFFFFFF); complement the result to finish.
std::uint32_t UpdateCRC(std::uint32_t crc, const std::uint8_t* data, std::size_t size);
