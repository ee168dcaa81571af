// Mapping the pages of a new large block in one call before it is first written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A first write to a page the process has never used costs a fault, and on this kind of machine
// a fault costs tens of microseconds; having the kernel map all the whole pages inside
// [p, p + n) in one call costs a fraction of that a page. Only for blocks that will be written
// whole right after: smaller blocks are left alone, as are kernels without the call.
void PrefaultForWrite(void* p, std::size_t n);

// Room for at least `n` bytes, for a plane that is written whole right after; a new block is
// prefaulted. Whatever the vector held is dropped when it needs a new block.
void ReserveMapped(std::vector<std::uint8_t>& v, std::size_t n);
