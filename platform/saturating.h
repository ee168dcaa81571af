// Integer arithmetic that stops at the ends of int instead of overflowing, for sizes and
// positions that come from files and may be anything.
#pragma once

#include <limits>

namespace sat {
constexpr int clampToInt(long long v) {
  return v > std::numeric_limits<int>::max()   ? std::numeric_limits<int>::max()
         : v < std::numeric_limits<int>::min() ? std::numeric_limits<int>::min()
                                               : int(v);
}
constexpr int Add(int a, int b) { return clampToInt((long long)a + b); }
constexpr int Sub(int a, int b) { return clampToInt((long long)a - b); }
constexpr int Mul(int a, int b) { return clampToInt((long long)a * b); }
}  // namespace sat
