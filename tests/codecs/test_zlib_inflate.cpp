// The one-shot inflater against zlib's inflate: the same bytes and the same verdict for streams
// of every kind of block, cut short, damaged, and for output buffers too small or too large.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codecs/adler32.h"
#include "codecs/zlib_inflate.h"

namespace {
using Bytes = std::vector<std::uint8_t>;
using Status = ZlibInflater::Status;

// What zlib says for a whole input and an output of `outSize`, fed in one call with Z_FINISH
// as the PNG reader does for a small image.
struct Verdict {
  Status status;
  std::size_t written;
  Bytes out;
};

Verdict zlibVerdict(const Bytes& in, std::size_t outSize) {
  Verdict v{};
  v.out.assign(outSize + 1, 0);
  z_stream z{};
  EXPECT_EQ(inflateInit(&z), Z_OK);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = uInt(in.size());
  z.next_out = v.out.data();
  z.avail_out = uInt(outSize);
  int r = inflate(&z, Z_FINISH);
  v.written = outSize - z.avail_out;
  if (r == Z_STREAM_END)
    v.status = Status::End;
  else if (r == Z_DATA_ERROR || r == Z_NEED_DICT)
    v.status = Status::DataError;
  else if (z.avail_out == 0)
    v.status = Status::Full;
  else
    v.status = Status::InputEnded;
  inflateEnd(&z);
  v.out.resize(v.written);
  return v;
}

// Ours, decoding in steps of `step` bytes, then finishing within the whole input once full;
// running out of input after the output is full counts as full, as zlib cannot tell them apart.
// With `capacity`, through a sliding buffer of that size, and with `pieces`, the input cut into
// that many pieces (some empty) at random places.
Verdict ourVerdict(const Bytes& in, std::size_t outSize, std::size_t step, std::size_t capacity = 0,
                   int pieces = 1) {
  std::mt19937 rng(unsigned(in.size() + outSize + step));
  std::vector<std::size_t> cuts = {0, in.size()};
  for (int i = 1; i < pieces; ++i) cuts.push_back(in.empty() ? 0 : rng() % in.size());
  std::sort(cuts.begin(), cuts.end());
  std::vector<ZlibInflater::Piece> input;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i)
    input.push_back({in.data() + cuts[i], cuts[i + 1] - cuts[i]});
  if (capacity == 0) capacity = outSize;
  Bytes buffer(capacity + 16, 0xAA);
  ZlibInflater inflater(input, buffer.data(), capacity, outSize);
  Verdict v{};
  Status s = Status::More;
  for (std::size_t until = step; s == Status::More; until += step) {
    const std::size_t before = inflater.Written();
    s = inflater.Decode(until);
    while (v.out.size() < inflater.Written()) v.out.push_back(*inflater.Data(v.out.size()));
    inflater.Discard(v.out.size());
    if (s == Status::More && inflater.Written() == before && until >= outSize) {
      ADD_FAILURE() << "no progress at " << before;
      break;
    }
  }
  if (s == Status::Full) {
    s = inflater.FinishWithin(in.size());
    if (s == Status::InputEnded) s = Status::Full;
  }
  v.status = s;
  v.written = inflater.Written();
  return v;
}

Bytes deflateWith(const Bytes& data, int level, int windowBits, int memLevel, int strategy) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, windowBits, memLevel, strategy), Z_OK);
  Bytes out(deflateBound(&z, uLong(data.size())) + 16);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = uInt(data.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Inputs that give stored, fixed and dynamic blocks, long and short distances and 258-byte
// matches.
std::vector<Bytes> samples() {
  std::mt19937 rng(7);
  std::vector<Bytes> all;
  Bytes noise(70000);
  for (auto& b : noise) b = std::uint8_t(rng());
  all.push_back(noise);
  Bytes runs;
  for (int i = 0; i < 3000; ++i)
    runs.insert(runs.end(), std::size_t(rng() % 600), std::uint8_t(rng() % 4));
  all.push_back(runs);
  // A block repeated 40 KB apart reaches back across the whole window.
  Bytes far(33000);
  for (auto& b : far) b = std::uint8_t(rng());
  Bytes farTwice = far;
  farTwice.insert(farTwice.end(), far.begin(), far.begin() + 20000);
  all.push_back(farTwice);
  // Pixel-like rows: short periods of three and four bytes with a little noise.
  Bytes rows;
  for (int y = 0; y < 200; ++y) {
    rows.push_back(std::uint8_t(y % 5));
    for (int x = 0; x < 300; ++x)
      rows.push_back(std::uint8_t((x % 3) * 40 + (rng() % 16 == 0 ? rng() : 0)));
  }
  all.push_back(rows);
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "banner " + std::to_string(i % 97) + " frame ";
  all.emplace_back(text.begin(), text.end());
  all.push_back(Bytes(1, 42));
  all.push_back(Bytes(1000, 0));
  return all;
}

struct Setting {
  int level, windowBits, memLevel, strategy;
};
const Setting kSettings[] = {{0, 15, 8, Z_DEFAULT_STRATEGY},
                             {1, 15, 8, Z_DEFAULT_STRATEGY},
                             {6, 15, 8, Z_DEFAULT_STRATEGY},
                             {9, 15, 9, Z_DEFAULT_STRATEGY},
                             {6, 15, 8, Z_FIXED},
                             {6, 15, 8, Z_HUFFMAN_ONLY},
                             {6, 15, 8, Z_RLE},
                             {9, 9, 1, Z_DEFAULT_STRATEGY},
                             {5, 12, 4, Z_FILTERED}};

void expectSame(const Verdict& ours, const Verdict& theirs, const std::string& what) {
  ASSERT_EQ(int(ours.status), int(theirs.status)) << what;
  if (ours.status == Status::DataError) return;  // what is written before a fault differs
  ASSERT_EQ(ours.written, theirs.written) << what;
  ASSERT_TRUE(ours.out == theirs.out) << what;
}

TEST(ZlibInflater, DecodesWhatZlibWritesInOneGoAndInSteps) {
  const auto data = samples();
  for (std::size_t d = 0; d < data.size(); ++d)
    for (const Setting& s : kSettings) {
      const Bytes z = deflateWith(data[d], s.level, s.windowBits, s.memLevel, s.strategy);
      const std::string what = "sample " + std::to_string(d) + " level " + std::to_string(s.level) +
                               " strategy " + std::to_string(s.strategy);
      const Verdict whole = ourVerdict(z, data[d].size(), data[d].size());
      ASSERT_EQ(int(whole.status), int(Status::End)) << what;
      ASSERT_TRUE(whole.out == data[d]) << what;
      const Verdict steps = ourVerdict(z, data[d].size(), 1000);
      ASSERT_EQ(int(steps.status), int(Status::End)) << what;
      ASSERT_TRUE(steps.out == data[d]) << what;
      // Through a buffer little more than the window, the input in pieces.
      const Verdict sliding =
          ourVerdict(z, data[d].size(), 700, ZlibInflater::kWindow + 1024 + 700, 9);
      ASSERT_EQ(int(sliding.status), int(Status::End)) << what;
      ASSERT_TRUE(sliding.out == data[d]) << what << " sliding";
      // Outputs shorter and longer than the data.
      for (std::size_t out :
           {std::size_t(0), data[d].size() / 2, data[d].size() - 1, data[d].size() + 300}) {
        const Verdict theirs = zlibVerdict(z, out);
        expectSame(ourVerdict(z, out, 777), theirs, what + " out " + std::to_string(out));
        expectSame(ourVerdict(z, out, 300, ZlibInflater::kWindow + 1400, 5), theirs,
                   what + " sliding out " + std::to_string(out));
      }
    }
}

TEST(ZlibInflater, EveryCutOfAStreamRunsOutOfInput) {
  const Bytes data = samples()[3];
  for (const Setting& s : {kSettings[0], kSettings[2], kSettings[4]}) {
    const Bytes z = deflateWith(data, s.level, s.windowBits, s.memLevel, s.strategy);
    for (std::size_t cut = 0; cut < z.size(); cut += 1 + cut / 64) {
      const Bytes part(z.begin(), z.begin() + std::ptrdiff_t(cut));
      const Verdict ours = ourVerdict(part, data.size(), 4096);
      EXPECT_EQ(int(ours.status), int(Status::InputEnded)) << "cut " << cut;
      const Verdict theirs = zlibVerdict(part, data.size());
      expectSame(ours, theirs, "cut " + std::to_string(cut));
      expectSame(ourVerdict(part, data.size(), 1000, ZlibInflater::kWindow + 2100, 4), theirs,
                 "sliding cut " + std::to_string(cut));
    }
  }
}

TEST(ZlibInflater, DamagedStreamsGetZlibsVerdict) {
  std::mt19937 rng(11);
  const auto data = samples();
  int faults = 0;
  for (int round = 0; round < 3000; ++round) {
    const Bytes& plain = data[std::size_t(round) % data.size()];
    const Setting& s = kSettings[std::size_t(round / 7) % std::size(kSettings)];
    Bytes z = deflateWith(plain.size() > 4000 ? Bytes(plain.begin(), plain.begin() + 4000) : plain,
                          s.level, s.windowBits, s.memLevel, s.strategy);
    const int flips = 1 + int(rng() % 3);
    for (int i = 0; i < flips; ++i) {
      const std::size_t at = rng() % std::min<std::size_t>(z.size(), 1 + rng() % 64);
      z[at] ^= std::uint8_t(1u << (rng() % 8));
    }
    const std::size_t out = std::min<std::size_t>(plain.size(), 4000) + (rng() % 3 == 0 ? 50 : 0);
    const Verdict theirs = zlibVerdict(z, out);
    faults += theirs.status == Status::DataError;
    expectSame(ourVerdict(z, out, 1 + rng() % 3000), theirs, "round " + std::to_string(round));
    if (round % 4 == 0)
      expectSame(ourVerdict(z, out, 500, ZlibInflater::kWindow + 1600, 1 + round % 6), theirs,
                 "sliding round " + std::to_string(round));
  }
  EXPECT_GT(faults, 500);  // the flips hit headers and codes, not only literals
}

// Hand-made streams, each bit string written least significant bit first.
class Bits {
 public:
  Bits& put(std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) {
      if (used_ % 8 == 0) bytes_.push_back(0);
      bytes_.back() |= std::uint8_t(((v >> i) & 1) << (used_ % 8));
      ++used_;
    }
    return *this;
  }
  // A Huffman code, most significant bit first.
  Bits& code(std::uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) put((v >> i) & 1, 1);
    return *this;
  }
  Bytes zlib(std::uint32_t adler) const {
    Bytes z(2 + bytes_.size());
    z[0] = 0x78;
    z[1] = 0x9C;
    std::copy(bytes_.begin(), bytes_.end(), z.begin() + 2);
    for (int i = 3; i >= 0; --i) z.push_back(std::uint8_t(adler >> (8 * i)));
    return z;
  }

 private:
  Bytes bytes_;
  int used_ = 0;
};

TEST(ZlibInflater, RefusesMalformedStreamsLikeZlib) {
  const std::uint32_t adlerA = std::uint32_t(adler32(1, reinterpret_cast<const Bytef*>("a"), 1));
  struct Case {
    const char* name;
    Bytes stream;
    Status expected;
  };
  // Fixed-code literal 'a' is 0x30 + 'a' in 8 bits; end of block is seven zero bits.
  const Case cases[] = {
      {"fixed literal", Bits().put(1, 1).put(1, 2).code(0x30 + 'a', 8).code(0, 7).zlib(adlerA),
       Status::End},
      {"bad check", Bits().put(1, 1).put(1, 2).code(0x30 + 'a', 8).code(0, 7).zlib(adlerA ^ 1),
       Status::DataError},
      {"block type 3", Bits().put(1, 1).put(3, 2).zlib(0), Status::DataError},
      // Length 3 (code 257, 7 bits 0000001) at distance 2 after one byte.
      {"distance too far back",
       Bits().put(1, 1).put(1, 2).code(0x30 + 'a', 8).code(1, 7).code(1, 5).code(0, 7).zlib(0),
       Status::DataError},
      {"distance code 30",
       Bits().put(1, 1).put(1, 2).code(0x30 + 'a', 8).code(1, 7).code(30, 5).zlib(0),
       Status::DataError},
      {"literal/length code 286", Bits().put(1, 1).put(1, 2).code(0xC6, 8).zlib(0),
       Status::DataError},
      {"stored lengths disagree",
       Bits().put(1, 1).put(0, 2).put(0, 5).put(1, 16).put(1, 16).zlib(0), Status::DataError},
      // Dynamic: 257 literal/length and 1 distance codes, 19 code-length codes all of length
      // 1: over-subscribed.
      {"over-subscribed code lengths",
       [] {
         Bits b;
         b.put(1, 1).put(2, 2).put(0, 5).put(0, 5).put(15, 4);
         for (int i = 0; i < 19; ++i) b.put(1, 3);
         return b.zlib(0);
       }(),
       Status::DataError},
      // Only two code-length codes of length 2: incomplete.
      {"incomplete code lengths",
       [] {
         Bits b;
         b.put(1, 1).put(2, 2).put(0, 5).put(0, 5).put(0, 4);
         b.put(2, 3).put(2, 3).put(0, 3).put(0, 3);
         return b.zlib(0);
       }(),
       Status::DataError},
      {"bad header check", Bytes{0x78, 0x9D, 0x03, 0x00}, Status::DataError},
      {"preset dictionary", Bytes{0x78, 0xBB, 0, 0, 0, 1, 0x03, 0x00}, Status::DataError},
  };
  for (const Case& c : cases) {
    const Verdict theirs = zlibVerdict(c.stream, 10);
    ASSERT_EQ(int(theirs.status), int(c.expected)) << c.name << " (zlib)";
    expectSame(ourVerdict(c.stream, 10, 10), theirs, c.name);
  }
}

TEST(ZlibInflater, Adler32LikeZlibsAtEveryLengthAndOffset) {
  std::mt19937 rng(5);
  Bytes data(70000);
  for (auto& b : data) b = std::uint8_t(rng());
  Bytes ones(70000, 0xFF);  // the largest sums
  for (const Bytes* d : {&data, &ones})
    for (std::size_t n : {0, 1, 15, 16, 17, 31, 100, 5551, 5552, 5553, 11104, 65536, 69990})
      for (std::size_t at : {0, 1, 7}) {
        const std::uint32_t start = n % 3 == 0 ? 1u : 0xABCD1234u;
        EXPECT_EQ(Adler32(start, d->data() + at, n),
                  std::uint32_t(adler32_z(start, d->data() + at, n)))
            << n << " at " << at;
      }
}
}  // namespace
