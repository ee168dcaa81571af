// Adler-32, the check value of a zlib stream, sixteen bytes at a time where SSE2 is there.
#include "codecs/adler32.h"

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* p, std::size_t n) {
  constexpr std::uint32_t kBase = 65521;
  std::uint64_t s1 = adler & 0xFFFF, s2 = adler >> 16;
#ifdef __SSE2__
  // Sixteen bytes at a time: s1 gains their sum, s2 sixteen times s1 before them plus their
  // sum weighted 16 down to 1. Blocks stay small enough that no lane overflows.
  const __m128i zero = _mm_setzero_si128();
  const __m128i high = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i low = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  while (n >= 16) {
    const std::size_t chunks = std::min<std::size_t>(n / 16, 5552 / 16);
    __m128i sum = zero, before = zero, weighted = zero;
    for (std::size_t c = 0; c < chunks; ++c, p += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      before = _mm_add_epi64(before, sum);
      sum = _mm_add_epi64(sum, _mm_sad_epu8(v, zero));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), high));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), low));
    }
    n -= chunks * 16;
    auto lanes64 = [](__m128i x) {
      std::uint64_t a[2];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(a), x);
      return a[0] + a[1];
    };
    std::uint32_t w[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), weighted);
    s2 += 16 * (chunks * s1 + lanes64(before)) + std::uint64_t(w[0]) + w[1] + w[2] + w[3];
    s1 += lanes64(sum);
    s1 %= kBase;
    s2 %= kBase;
  }
#endif
  while (n > 0) {
    const std::size_t k = std::min<std::size_t>(n, 5552);
    for (std::size_t i = 0; i < k; ++i) {
      s1 += p[i];
      s2 += s1;
    }
    p += k;
    n -= k;
    s1 %= kBase;
    s2 %= kBase;
  }
  return std::uint32_t(s2 << 16 | s1);
}
