// The one-shot deflate compressor: every level's stream inflates with zlib to exactly the input,
// on small, large, random, repetitive and incompressible data, and is no larger than zlib's.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codecs/deflate_encoder.h"

namespace {
using Bytes = std::vector<std::uint8_t>;

// zlib's inflate of a whole stream; empty with `ok` false when it is not one complete stream.
Bytes inflateAll(const std::uint8_t* data, std::size_t size, std::size_t expected, bool& ok) {
  Bytes out(expected + 1);
  z_stream z{};
  ok = inflateInit(&z) == Z_OK;
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = uInt(size);
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  const int r = inflate(&z, Z_FINISH);
  ok = ok && r == Z_STREAM_END && z.avail_in == 0;
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

std::size_t zlibSize(const Bytes& in, int level) {
  uLongf n = compressBound(uLong(in.size()));
  Bytes out(n);
  compress2(out.data(), &n, in.data(), uLong(in.size()), level);
  return n;
}

struct Input {
  std::string name;
  Bytes data;
};

std::vector<Input> inputs() {
  std::uint32_t seed = 12345;
  auto rnd = [&] {
    seed = seed * 1664525u + 1013904223u;
    return std::uint8_t(seed >> 24);
  };
  std::vector<Input> v;
  v.push_back({"empty", {}});
  v.push_back({"one byte", {42}});
  v.push_back({"two bytes", {7, 7}});
  v.push_back({"three equal", {9, 9, 9}});
  Bytes random(70000);
  for (auto& b : random) b = rnd();
  v.push_back({"random over 64 KiB", random});
  v.push_back({"all zero over 1 MiB", Bytes(1200000, 0)});
  Bytes period(300000);
  for (std::size_t i = 0; i < period.size(); ++i) period[i] = std::uint8_t("banner"[i % 6]);
  v.push_back({"short period", period});
  // A filtered-image look: runs of small values, a few far repeats and noise, over 1 MiB so
  // that there are many blocks and matches up to the window's far end.
  Bytes image(1300000);
  for (std::size_t i = 0; i < image.size(); ++i) {
    const std::uint8_t r = rnd();
    image[i] = r < 150   ? 0
               : r < 200 ? std::uint8_t(r & 3)
               : r < 215 ? image[i >= 32768 ? i - 32768 : 0]
                         : r;
  }
  v.push_back({"image-like over 1 MiB", image});
  // Repeats just inside and just past the window.
  Bytes far(100000);
  for (std::size_t i = 0; i < far.size(); ++i)
    far[i] = i < 40000 ? rnd() : far[i - (i < 70000 ? 32768 : 32769)];
  v.push_back({"repeats at the window's edge", far});
  // Skewed frequencies make Huffman trees deeper than 15 bits before limiting.
  Bytes skewed;
  for (int s = 0; s < 24; ++s)
    for (int k = 0; k < (1 << (s < 20 ? s : 20)) / 8 + 1; ++k)
      skewed.push_back(std::uint8_t(s * 7));
  for (std::size_t i = skewed.size(); i-- > 1;)
    std::swap(skewed[i], skewed[(i * 2654435761u) % (i + 1)]);
  v.push_back({"skewed frequencies", skewed});
  return v;
}

TEST(DeflateEncoder, EveryLevelInflatesToTheInput) {
  for (const Input& in : inputs())
    for (int level = 0; level <= 9; ++level) {
      SCOPED_TRACE(in.name + ", level " + std::to_string(level));
      const TDeflateOutput out =
          TDeflateEncoder::CompressZlib(in.data.data(), in.data.size(), level);
      bool ok = false;
      const Bytes back = inflateAll(out.data(), out.size(), in.data.size(), ok);
      ASSERT_TRUE(ok);
      ASSERT_TRUE(back == in.data);
      // Never much worse than storing, whatever the data.
      EXPECT_LE(out.size(), in.data.size() + 5 * (in.data.size() / 16383 + 2) + 11);
    }
}

TEST(DeflateEncoder, NoLargerThanZlibAtTheLazyLevels) {
  for (const Input& in : inputs()) {
    if (in.data.size() < 1000) continue;
    for (int level = 4; level <= 9; ++level) {
      SCOPED_TRACE(in.name + ", level " + std::to_string(level));
      const TDeflateOutput out =
          TDeflateEncoder::CompressZlib(in.data.data(), in.data.size(), level);
      EXPECT_LE(out.size(), zlibSize(in.data, level));
    }
  }
}

TEST(DeflateEncoder, HeaderNamesAWindowThatCoversTheData) {
  for (std::size_t size : {0u, 1u, 300u, 5000u, 40000u, 200000u}) {
    const Bytes in(size, 1);
    const TDeflateOutput out = TDeflateEncoder::CompressZlib(in.data(), in.size(), 7);
    ASSERT_GE(out.size(), 6u);
    const int cinfo = out.data()[0] >> 4;
    EXPECT_EQ(out.data()[0] & 0x0F, 8);
    EXPECT_EQ((out.data()[0] * 256 + out.data()[1]) % 31, 0);
    EXPECT_GE(std::size_t(1) << (cinfo + 8),
              std::min<std::size_t>(std::max<std::size_t>(size, 1), 32768));
    EXPECT_LE(cinfo, 7);
  }
}
}  // namespace
