// Choosing the PNG coding's vector instructions.
#include "codecs/png/png_simd.h"

#include <atomic>

namespace pngsimd {
namespace {
// The level a test chose, -1 for the machine's. Only tests set it, before they decode.
std::atomic<int> chosen{-1};
}  // namespace

TLevel MachineLevel() {
#ifdef __SSE2__
  // Probed once, on the first call, then kept. The checks run from widest to narrowest so the best
  // match wins; SSE2 needs no probe because a build with __SSE2__ defined already relies on it.
  static const TLevel level = __builtin_cpu_supports("avx2")    ? TLevel::AVX2
                              : __builtin_cpu_supports("ssse3") ? TLevel::SSSE3
                                                                : TLevel::SSE2;
  return level;
#else
  return TLevel::Scalar;
#endif
}

TLevel Level() {
  const int c = chosen.load(std::memory_order_relaxed);
  return c < 0 ? MachineLevel() : TLevel(c);
}

bool UseLevelForTests(std::optional<TLevel> level) {
  // Depends on TLevel rising with capability: AVX2 (3) asked of an SSSE3 (2) machine is refused
  // before chosen is touched.
  if (level && *level > MachineLevel()) return false;
  chosen.store(level ? int(*level) : -1, std::memory_order_relaxed);
  return true;
}

const char* LevelName(TLevel level) {
  switch (level) {
    case TLevel::Scalar:
      return "scalar";
    case TLevel::SSE2:
      return "sse2";
    case TLevel::SSSE3:
      return "ssse3";
    case TLevel::AVX2:
      return "avx2";
  }
  return "?";
}

// Accepts the exact lower-case spellings of LevelName; anything else gives nullopt.
std::optional<TLevel> LevelNamed(std::string_view name) {
  for (TLevel l : {TLevel::Scalar, TLevel::SSE2, TLevel::SSSE3, TLevel::AVX2})
    if (name == LevelName(l)) return l;
  return std::nullopt;
}

}  // namespace pngsimd
