// What a test that counts memory or page faults needs to know of AddressSanitizer: whether the
// program runs under it, and a way to take the first faults of its shadow memory beforehand.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define QUORVEX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVEX_ASAN 1
#endif
#endif

#ifdef QUORVEX_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace testsupport {
#ifdef QUORVEX_ASAN
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif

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
}  // namespace testsupport
