// Prefaulting through madvise, and huge pages for large blocks.
#include "platform/prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>
#include <utility>

namespace {
// Below this a block mostly lies in pages the heap has mapped already, and the call costs more
// than the faults it saves.
constexpr std::size_t kAtLeast = std::size_t(16) << 10;
// The size and alignment of the pages the kernel can map in one fault.
constexpr std::size_t kHugePage = std::size_t(2) << 20;
// From this size on a transient block is mapped on its own: a huge page's one fault costs about
// what a few dozen small pages' do, and a block from the heap is only cheaper when it is reused.
constexpr std::size_t kMapAtLeast = std::size_t(512) << 10;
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

void AdviseHugePages(void* p, std::size_t n) {
#ifdef MADV_HUGEPAGE
  // Only a hint: with huge pages off, or none free, the pages come one by one as from the heap.
  const std::uintptr_t from = (std::uintptr_t(p) + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t to = (std::uintptr_t(p) + n) & ~(kHugePage - 1);
  if (p && to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)p;
  (void)n;
#endif
}

TTransientBlock::TTransientBlock(std::size_t n) {
  if (n < kMapAtLeast) {
    heap_ = std::make_unique_for_overwrite<std::uint8_t[]>(n);
    data_ = heap_.get();
    PrefaultForWrite(data_, n);
    return;
  }
  // A huge page more than the block needs, so that it can start on a boundary; the pages before
  // and after it are never touched and cost nothing.
  const std::size_t whole = (n + kHugePage - 1) / kHugePage * kHugePage;
  void* p =
      mmap(nullptr, whole + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  mapping_ = p;
  mapped_ = whole + kHugePage;
  data_ = reinterpret_cast<std::uint8_t*>((std::uintptr_t(p) + kHugePage - 1) & ~(kHugePage - 1));
  AdviseHugePages(data_, whole);
  PrefaultForWrite(data_, n);
}

TTransientBlock::~TTransientBlock() {
  if (mapping_) munmap(mapping_, mapped_);
}

TTransientBlock::TTransientBlock(TTransientBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      heap_(std::move(other.heap_)),
      mapping_(std::exchange(other.mapping_, nullptr)),
      mapped_(std::exchange(other.mapped_, 0)) {}

TTransientBlock& TTransientBlock::operator=(TTransientBlock&& other) noexcept {
  if (this != &other) {
    if (mapping_) munmap(mapping_, mapped_);
    data_ = std::exchange(other.data_, nullptr);
    heap_ = std::move(other.heap_);
    mapping_ = std::exchange(other.mapping_, nullptr);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}
