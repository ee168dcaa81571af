// What the tests need to know of the sanitizers: whether AddressSanitizer is in (QUORVEX_ASAN), a
// way to take the first faults of its shadow memory beforehand, the heap in use whichever
// allocator runs, and where UBSan reports go.
#pragma once

#include <dlfcn.h>
#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define QUORVEX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVEX_ASAN 1
#endif
#endif

#ifdef QUORVEX_ASAN
#include <sanitizer/asan_interface.h>
// The allocator's interface; gcc ships the runtime's function without its header.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace testsupport {
// Every access under the sanitizer reads the shadow of its address first, and the first read of
// a shadow page is a fault of its own. Reading the shadow of [p, p + n) here takes those faults
// now, so a count afterwards holds only the block's own. Nothing to do without the sanitizer.
inline void TouchSanitizerShadow(const void* p, std::size_t n) {
#ifdef QUORVEX_ASAN
  __asan_region_is_poisoned(const_cast<void*>(p), n);
#else
  (void)p;
  (void)n;
#endif
}

// Bytes the program holds on the heap. AddressSanitizer's allocator stands in for malloc's, whose
// statistics then see nothing, so it is asked itself.
inline std::size_t HeapInUse() {
#ifdef QUORVEX_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

// gcc's UndefinedBehaviorSanitizer is a runtime of its own beside AddressSanitizer's, and there it
// writes to stderr whatever log_path UBSAN_OPTIONS gives. Told the path through its own copy of
// the call, it writes where scripts/test looks, also in the copies of a test program that a test
// starts and does not listen to. Nothing happens where that runtime is not loaded.
inline void FollowUbsanLogPath() {
  const char* options = std::getenv("UBSAN_OPTIONS");
  if (!options) return;
  const std::string all = std::string(":") + options;
  const std::size_t at = all.find(":log_path=");
  if (at == std::string::npos) return;
  const std::size_t begin = at + 10;
  const std::string path = all.substr(begin, all.find(':', begin) - begin);
  void* ubsan = dlopen("libubsan.so.1", RTLD_NOW | RTLD_NOLOAD);
  if (!ubsan) return;
  using SetPath = void (*)(const char*);
  if (auto set = reinterpret_cast<SetPath>(dlsym(ubsan, "__sanitizer_set_report_path")))
    set(path.c_str());
  dlclose(ubsan);
}
}  // namespace testsupport
