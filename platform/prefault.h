// Mapping the pages of a new large block in one call before it is first written, blocks of
// their own on huge pages for large buffers that live briefly, and byte vectors that grow
// without being filled, for planes that are written whole right after.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

// A first write to a page the process has never used costs a fault, and on this kind of machine
// a fault costs tens of microseconds; having the kernel map all the whole pages inside
// [p, p + n) in one call costs a fraction of that a page. Only for blocks that will be written
// whole right after: smaller blocks are left alone, as are kernels without the call.
void PrefaultForWrite(void* p, std::size_t n);

// Asks for huge pages in the whole huge pages inside [p, p + n), for a large block that is
// written whole: a huge page comes in one fault where small ones come in hundreds.
void AdviseHugePages(void* p, std::size_t n);

// An allocator whose vectors leave new elements unwritten when they grow without a value
// (`resize(n)`): filling a plane with zeros that its reader then overwrites costs as much as a
// copy of it. Such a vector writes a value element by element (`resize(n, v)`, `assign`), so
// planes are filled by std::fill, which writes whole blocks.
template <class T>
struct TUnwrittenAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = TUnwrittenAllocator<U>;
  };
  TUnwrittenAllocator() = default;
  template <class U>
  TUnwrittenAllocator(const TUnwrittenAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
};

// The bytes of a plane. A vector with that allocator copies byte by byte, so copies go through
// std::copy, which moves whole blocks.
class TPlaneBytes : public std::vector<std::uint8_t, TUnwrittenAllocator<std::uint8_t>> {
  using Base = std::vector<std::uint8_t, TUnwrittenAllocator<std::uint8_t>>;

 public:
  using Base::Base;
  TPlaneBytes(const TPlaneBytes& other) : Base() { *this = other; }
  TPlaneBytes(TPlaneBytes&&) noexcept = default;
  TPlaneBytes& operator=(const TPlaneBytes& other) {
    if (this != &other) {
      resize(other.size());
      std::copy(other.begin(), other.end(), begin());
    }
    return *this;
  }
  TPlaneBytes& operator=(TPlaneBytes&&) noexcept = default;
  ~TPlaneBytes() = default;
};

// Room for at least `n` bytes, for a plane that is written whole right after; a new block is
// asked for on huge pages where it is large enough, and prefaulted. Whatever the vector held is
// dropped when it needs a new block.
template <class Allocator>
void ReserveMapped(std::vector<std::uint8_t, Allocator>& v, std::size_t n) {
  if (v.capacity() >= n) return;
  v = {};  // not copied into the new block
  v.reserve(n);
  AdviseHugePages(v.data(), n);
  PrefaultForWrite(v.data(), n);
}

// A prefaulted block for a buffer that is written whole right after and dropped soon, such as
// a file's data put together for one inflate. From a few hundred KiB on it is mapped apart from
// the heap, from a 2 MiB boundary on huge pages where the kernel has them, and goes back to the
// system whole when dropped; smaller ones come from the heap. Raises std::bad_alloc.
class TTransientBlock {
 public:
  TTransientBlock() = default;
  explicit TTransientBlock(std::size_t n);
  ~TTransientBlock();
  TTransientBlock(TTransientBlock&& other) noexcept;
  TTransientBlock& operator=(TTransientBlock&& other) noexcept;

  std::uint8_t* data() const { return data_; }

 private:
  std::uint8_t* data_ = nullptr;
  std::unique_ptr<std::uint8_t[]> heap_;  // a small block
  void* mapping_ = nullptr;               // a large one, mapped_ bytes
  std::size_t mapped_ = 0;
};
