// The vector instructions the PNG image data coding uses, chosen at run time: the best the
// processor has, or a lower level a test asks for so that every path of the coding is run.
#pragma once

#include <optional>
#include <string_view>

namespace pngsimd {

enum class TLevel { Scalar = 0, SSE2 = 1, SSSE3 = 2, AVX2 = 3 };

// The best level this processor offers (Scalar on processors the vector code is not built for).
TLevel MachineLevel();
// The level the coding uses now: the machine's, unless a test chose another.
TLevel Level();
// For tests: the coding runs at `level` from now on, or at the machine's again with nothing.
// False, the level left as it was, when the processor lacks it.
bool UseLevelForTests(std::optional<TLevel> level);

// "scalar", "sse2", "ssse3", "avx2", and back.
const char* LevelName(TLevel level);
std::optional<TLevel> LevelNamed(std::string_view name);

}  // namespace pngsimd
