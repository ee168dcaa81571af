// Prefaulting through madvise.
#include "platform/prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace {
// Below this a block mostly lies in pages the heap has mapped already, and the call costs more
// than the faults it saves.
constexpr std::size_t kAtLeast = std::size_t(16) << 10;
}  // namespace

void PrefaultForWrite(void* p, std::size_t n) {
#ifdef MADV_POPULATE_WRITE
  if (!p || n < kAtLeast) return;
  const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
  const std::uintptr_t from = (std::uintptr_t(p) + page - 1) & ~(page - 1);
  const std::uintptr_t to = (std::uintptr_t(p) + n) & ~(page - 1);
  // Only a hint: a kernel older than 5.14 answers EINVAL, and a failure leaves the pages to be
  // faulted one by one as before.
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
  (void)p;
  (void)n;
#endif
}

void ReserveMapped(std::vector<std::uint8_t>& v, std::size_t n) {
  if (v.capacity() >= n) return;
  v = {};  // not copied into the new block
  v.reserve(n);
  PrefaultForWrite(v.data(), n);
}
