// Runs a PNG test program at the decoder's vector level that QUORVEX_PNG_TEST_LEVEL names
// ("scalar", "sse2", "ssse3", "avx2"; unset, the machine's own), so that every path is tested.
// A level the processor lacks skips each test, saying so. Included once by each PNG test program.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "codecs/png/png_simd.h"

namespace pngleveltest {

inline constexpr const char* kLacking = "the processor lacks the vector instructions of this level";

// Skips every test, once the printer has announced it.
class TSkipAll : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { GTEST_SKIP() << kLacking; }
};

class TLevelEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* name = std::getenv("QUORVEX_PNG_TEST_LEVEL");
    if (!name || !*name) return;
    const std::optional<pngsimd::TLevel> level = pngsimd::LevelNamed(name);
    ASSERT_TRUE(level) << "QUORVEX_PNG_TEST_LEVEL names no level: " << name;
    if (!pngsimd::UseLevelForTests(*level))
      ::testing::UnitTest::GetInstance()->listeners().Append(new TSkipAll);
  }
  void TearDown() override { pngsimd::UseLevelForTests(std::nullopt); }
};

inline ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new TLevelEnvironment);

}  // namespace pngleveltest

TEST(PngLevel, TheDecoderRunsAtTheLevelAsked) {
  const char* name = std::getenv("QUORVEX_PNG_TEST_LEVEL");
  if (!name || !*name)
    EXPECT_EQ(pngsimd::Level(), pngsimd::MachineLevel());
  else
    EXPECT_STREQ(pngsimd::LevelName(pngsimd::Level()), name);
}
