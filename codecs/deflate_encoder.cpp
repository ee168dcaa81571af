// One-shot DEFLATE compressor over a buffer held whole in memory: no window to slide or copy,
// hash chains of exact positions, matches compared eight bytes at a time.
#include "codecs/deflate_encoder.h"

#include "codecs/adler32.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace {
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
constexpr std::size_t kMaxDistance = 32768;
constexpr std::size_t kTooFar = 4096;  // a 3-byte match further back costs more than it saves
constexpr std::size_t kStoredPiece = 65535;
constexpr std::size_t kBlockSymbols = 16383;
constexpr std::size_t kNear3Tail = 8;  // positions at a match's end that enter the 3-byte table
constexpr int kLitLenCodes = 286, kDistCodes = 30, kLengthCodes = 19;
constexpr int kMaxBits = 15, kMaxLengthBits = 7;

struct Config {
  int good, lazy, nice, chain;
  bool lazyMatching;
};
// good: prior match length at which the search shortens its chain; lazy: prior length at which
// it no longer looks for a longer one (the longest match inserted into the chains when
// greedy); nice: length that ends a search.
constexpr Config kConfig[10] = {{0, 0, 0, 0, false},        {4, 4, 8, 4, false},
                                {4, 5, 16, 8, false},       {4, 6, 32, 32, false},
                                {4, 4, 16, 16, true},       {8, 16, 32, 32, true},
                                {8, 16, 128, 128, true},    {8, 32, 128, 256, true},
                                {32, 128, 258, 1024, true}, {32, 258, 258, 4096, true}};

struct CodeTables {
  std::uint8_t lengthCode[256] = {};  // by length - 3
  std::uint16_t lengthBase[29] = {};
  std::uint8_t lengthExtra[29] = {};
  std::uint8_t distCode[512] = {};  // by distance - 1: below 256 directly, else (d >> 7) + 256
  std::uint16_t distBase[kDistCodes] = {};
  std::uint8_t distExtra[kDistCodes] = {};
};

constexpr CodeTables makeTables() {
  CodeTables t;
  constexpr std::uint8_t lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                            2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  constexpr std::uint8_t distExtra[kDistCodes] = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                  4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                  9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
  int base = 0;
  for (int c = 0; c < 28; ++c) {
    t.lengthExtra[c] = lengthExtra[c];
    t.lengthBase[c] = std::uint16_t(base);
    for (int k = 0; k < (1 << lengthExtra[c]); ++k) t.lengthCode[base + k] = std::uint8_t(c);
    base += 1 << lengthExtra[c];
  }
  // 258 has a code of its own rather than the last one of code 284's range.
  t.lengthCode[255] = 28;
  t.lengthBase[28] = 255;
  base = 0;
  for (int c = 0; c < 16; ++c) {
    t.distExtra[c] = distExtra[c];
    t.distBase[c] = std::uint16_t(base);
    for (int k = 0; k < (1 << distExtra[c]); ++k) t.distCode[base + k] = std::uint8_t(c);
    base += 1 << distExtra[c];
  }
  base >>= 7;
  for (int c = 16; c < kDistCodes; ++c) {
    t.distExtra[c] = distExtra[c];
    t.distBase[c] = std::uint16_t(base << 7);
    for (int k = 0; k < (1 << (distExtra[c] - 7)); ++k)
      t.distCode[256 + base + k] = std::uint8_t(c);
    base += 1 << (distExtra[c] - 7);
  }
  return t;
}
constexpr CodeTables kTables = makeTables();

// The smallest power-of-two window, at least 256 bytes, that reaches back over all the data.
std::size_t WindowFor(std::size_t size) {
  return std::clamp(std::bit_ceil(std::max<std::size_t>(size, 1)), std::size_t(256), kMaxDistance);
}

int distCodeOf(std::uint32_t d) {  // d is the distance - 1
  return d < 256 ? kTables.distCode[d] : kTables.distCode[256 + (d >> 7)];
}

constexpr std::uint8_t kLengthOrder[kLengthCodes] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                     11, 4,  12, 3, 13, 2, 14, 1, 15};

std::uint32_t load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
std::uint64_t load64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Bytes a and b have in common from the start, up to max.
int commonLength(const std::uint8_t* a, const std::uint8_t* b, int max) {
  int len = 0;
  if constexpr (std::endian::native == std::endian::little) {
    while (len + 8 <= max) {
      const std::uint64_t x = load64(a + len) ^ load64(b + len);
      if (x) return len + std::countr_zero(x) / 8;
      len += 8;
    }
  }
  while (len < max && a[len] == b[len]) ++len;
  return len;
}

// Code lengths of an optimal prefix code for the frequencies, no longer than `limit`; at least
// two symbols get a code, so that every tree is complete and decoders need no special case.
void buildLengths(const std::uint32_t* freq, int n, int limit, std::uint8_t* lengths) {
  std::fill(lengths, lengths + n, std::uint8_t(0));
  // Frequency above the symbol in one key, so that one integer sort orders both.
  std::uint64_t keys[kLitLenCodes];
  int m = 0;
  for (int s = 0; s < n; ++s)
    if (freq[s]) keys[m++] = std::uint64_t(freq[s]) << 16 | std::uint64_t(s);
  if (m < 2) {
    const int used = m ? int(keys[0] & 0xFFFF) : 0;
    lengths[used] = 1;
    lengths[used == 0 ? 1 : 0] = 1;
    return;
  }
  std::sort(keys, keys + m);
  struct Leaf {
    std::uint32_t freq;
    std::uint16_t symbol;
  };
  Leaf leaves[kLitLenCodes];
  for (int i = 0; i < m; ++i) leaves[i] = {std::uint32_t(keys[i] >> 16), std::uint16_t(keys[i])};
  // Two queues: the sorted leaves and the internal nodes, which are made in rising weight.
  std::uint32_t weight[2 * kLitLenCodes];
  std::uint16_t parent[2 * kLitLenCodes];
  std::uint8_t depth[2 * kLitLenCodes];
  for (int i = 0; i < m; ++i) weight[i] = leaves[i].freq;
  int leaf = 0, inner = m;
  auto take = [&](int next) {
    if (leaf < m && (inner >= next || weight[leaf] <= weight[inner])) return leaf++;
    return inner++;
  };
  for (int next = m; next < 2 * m - 1; ++next) {
    const int a = take(next), b = take(next);
    weight[next] = weight[a] + weight[b];
    parent[a] = parent[b] = std::uint16_t(next);
  }
  depth[2 * m - 2] = 0;
  int longest = 0;
  for (int i = 2 * m - 3; i >= 0; --i) {
    depth[i] = std::uint8_t(std::min(depth[parent[i]] + 1, 255));
    if (i < m) longest = std::max<int>(longest, depth[i]);
  }
  if (longest <= limit) {
    for (int i = 0; i < m; ++i) lengths[leaves[i].symbol] = depth[i];
    return;
  }
  // Too deep: cut the deep leaves to the limit, then lengthen shallower ones until the code
  // fits (Kraft sum back to one), and hand the lengths out again by frequency.
  int count[256] = {};
  for (int i = 0; i < m; ++i) ++count[std::min<int>(depth[i], limit)];
  std::uint32_t total = 0;
  for (int l = 1; l <= limit; ++l) total += std::uint32_t(count[l]) << (limit - l);
  while (total > (1u << limit)) {
    --count[limit];
    for (int l = limit - 1; l > 0; --l)
      if (count[l]) {
        --count[l];
        count[l + 1] += 2;
        break;
      }
    --total;
  }
  int i = 0;
  for (int l = limit; l > 0; --l)
    for (int k = 0; k < count[l]; ++k) lengths[leaves[i++].symbol] = std::uint8_t(l);
}

constexpr auto kReversedBytes = [] {
  std::array<std::uint8_t, 256> r{};
  for (int b = 0; b < 256; ++b) {
    int v = 0;
    for (int k = 0; k < 8; ++k) v |= ((b >> k) & 1) << (7 - k);
    r[std::size_t(b)] = std::uint8_t(v);
  }
  return r;
}();

// Canonical codes for the lengths, bit-reversed since deflate sends codes from their top bit
// while the bit writer fills from the bottom.
constexpr void buildCodes(const std::uint8_t* lengths, int n, std::uint16_t* codes) {
  int count[kMaxBits + 1] = {};
  for (int s = 0; s < n; ++s) ++count[lengths[s]];
  count[0] = 0;
  std::uint32_t next[kMaxBits + 1] = {};
  std::uint32_t code = 0;
  for (int b = 1; b <= kMaxBits; ++b) {
    code = (code + std::uint32_t(count[b - 1])) << 1;
    next[b] = code;
  }
  for (int s = 0; s < n; ++s) {
    const int len = lengths[s];
    if (!len) continue;
    const std::uint32_t c = next[len]++;
    const std::uint32_t r = std::uint32_t(kReversedBytes[c & 0xFF]) << 8 | kReversedBytes[c >> 8];
    codes[s] = std::uint16_t(r >> (16 - len));
  }
}

struct FixedCodes {
  std::uint8_t litLen[288];
  std::uint8_t dist[kDistCodes];
  std::uint16_t litCodes[288];
  std::uint16_t distCodes[kDistCodes];
};
constexpr FixedCodes makeFixed() {
  FixedCodes f{};
  for (int s = 0; s < 288; ++s) f.litLen[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  for (int s = 0; s < kDistCodes; ++s) f.dist[s] = 5;
  buildCodes(f.litLen, 288, f.litCodes);
  buildCodes(f.dist, kDistCodes, f.distCodes);
  return f;
}
constexpr FixedCodes kFixed = makeFixed();

// Output bits, least significant first, into a buffer that grows when a block would not fit.
class BitWriter {
 public:
  explicit BitWriter(std::size_t capacity)
      : cap_(capacity + 16), buf_(std::make_unique_for_overwrite<std::uint8_t[]>(cap_)) {}

  void Reserve(std::size_t bytes) {
    if (pos_ + bytes + 16 <= cap_) return;
    const std::size_t cap = std::max(cap_ * 2, pos_ + bytes + 16);
    auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(cap);
    std::memcpy(grown.get(), buf_.get(), pos_);
    buf_ = std::move(grown);
    cap_ = cap;
  }
  // n is at most 32.
  void Put(std::uint32_t value, int n) {
    bits_ |= std::uint64_t(value) << count_;
    count_ += n;
    if (count_ >= 32) {
      std::uint8_t* o = buf_.get() + pos_;
      o[0] = std::uint8_t(bits_);
      o[1] = std::uint8_t(bits_ >> 8);
      o[2] = std::uint8_t(bits_ >> 16);
      o[3] = std::uint8_t(bits_ >> 24);
      pos_ += 4;
      bits_ >>= 32;
      count_ -= 32;
    }
  }
  void AlignToByte() {
    while (count_ > 0) {
      buf_[pos_++] = std::uint8_t(bits_);
      bits_ >>= 8;
      count_ -= 8;
    }
    bits_ = 0;
    count_ = 0;
  }
  void Bytes(const std::uint8_t* data, std::size_t n) {  // byte-aligned only
    if (n) std::memcpy(buf_.get() + pos_, data, n);
    pos_ += n;
  }
  int PendingBits() const { return count_; }
  TDeflateOutput Take() { return TDeflateOutput(std::move(buf_), pos_); }

 private:
  std::size_t cap_;
  std::unique_ptr<std::uint8_t[]> buf_;
  std::size_t pos_ = 0;
  std::uint64_t bits_ = 0;
  int count_ = 0;
};

class Compressor {
 public:
  Compressor(const std::uint8_t* data, std::size_t size, int level, BitWriter& out)
      : in_(data), n_(size), cfg_(kConfig[level]), out_(out) {
    window_ = WindowFor(size);
    hashBits_ = std::clamp(int(std::bit_width(size)), 8, 15);
    symCap_ = std::min(kBlockSymbols, size + 1);
    const std::size_t heads = std::size_t(1) << hashBits_;
    arena_ = std::make_unique_for_overwrite<std::uint32_t[]>(2 * heads + symCap_ + window_ / 2);
    head4_ = arena_.get();
    head3_ = head4_ + heads;
    syms_ = head3_ + heads;
    prev_ = reinterpret_cast<std::uint16_t*>(syms_ + symCap_);
    std::fill(head4_, head4_ + 2 * heads, 0u);  // only the heads are read before they are written
  }

  void Run() {
    if (cfg_.lazyMatching)
      Lazy();
    else
      Greedy();
    FlushBlock(true);
  }

 private:
  struct Candidates {
    std::uint32_t chain = 0, near3 = 0;  // position + 1, or 0
  };

  std::uint32_t Hash(std::uint32_t key) const { return (key * 0x9E3779B1u) >> (32 - hashBits_); }

  // Puts position p at the head of the chain of its first four bytes and, with kNear3, in the
  // table of its first three; answers the former entries. Needs three bytes from p. Inside a
  // match only the last few positions enter the three-byte table: the strings before them were
  // just seen at the match's source, and leaving them out saves time at next to no size.
  template <bool kNear3 = true>
  Candidates Insert(std::size_t p) {
    Candidates c;
    std::uint32_t key3;
    if (std::endian::native == std::endian::little && p + 4 <= n_) {
      const std::uint32_t key4 = load32(in_ + p);
      key3 = key4 & 0xFFFFFFu;
      const std::uint32_t h = Hash(key4);
      c.chain = head4_[h];
      const std::size_t d = c.chain ? p + 1 - c.chain : 0;
      prev_[p & (window_ - 1)] = d <= kMaxDistance ? std::uint16_t(d) : 0;
      head4_[h] = std::uint32_t(p + 1);
    } else {
      key3 =
          std::uint32_t(in_[p]) | std::uint32_t(in_[p + 1]) << 8 | std::uint32_t(in_[p + 2]) << 16;
      if (p + 4 <= n_) {
        const std::uint32_t key4 = key3 | std::uint32_t(in_[p + 3]) << 24;
        const std::uint32_t h = Hash(key4);
        c.chain = head4_[h];
        const std::size_t d = c.chain ? p + 1 - c.chain : 0;
        prev_[p & (window_ - 1)] = d <= kMaxDistance ? std::uint16_t(d) : 0;
        head4_[h] = std::uint32_t(p + 1);
      }
    }
    // A different multiplier, so that three-byte collisions differ from four-byte ones.
    if (kNear3) {
      const std::uint32_t h3 = (key3 * 0x2545F491u) >> (32 - hashBits_);
      c.near3 = head3_[h3];
      head3_[h3] = std::uint32_t(p + 1);
    }
    return c;
  }

  // The longest match at pos longer than `prior`: four bytes or more along the chain, else the
  // nearest three-byte one when it is near enough to pay. 2 when there is none.
  int LongestMatch(std::size_t pos, const Candidates& c, int prior, std::uint32_t& distance) const {
    const int maxLen = int(std::min<std::size_t>(kMaxMatch, n_ - pos));
    int best = std::max(prior, kMinMatch - 1);
    if (best >= maxLen) return kMinMatch - 1;
    const std::uint8_t* s = in_ + pos;
    std::uint32_t found = 0;
    if (c.chain && maxLen >= 4) {
      int chain = prior >= cfg_.good ? cfg_.chain >> 2 : cfg_.chain;
      const int nice = std::min(cfg_.nice, maxLen);
      const std::uint32_t head = load32(s);
      int probe = std::max(best, 3);  // a chain match must beat this and have four bytes
      // Image rows repeat at one distance: trying the last match's distance first often ends
      // the search before the chain is walked.
      if (lastDistance_ && lastDistance_ <= pos) {
        const std::uint8_t* m = s - lastDistance_;
        if (load32(m) == head) {
          const int len = 4 + commonLength(s + 4, m + 4, maxLen - 4);
          if (len >= nice) {
            distance = lastDistance_;
            return len;
          }
        }
      }
      std::size_t cur = c.chain - 1;
      for (;;) {
        const std::size_t dist = pos - cur;
        if (dist > kMaxDistance) break;
        const std::uint8_t* m = in_ + cur;
        // The four bytes ending where the best match ends first: most candidates fail there.
        if (load32(m + probe - 3) == load32(s + probe - 3) && load32(m) == head) {
          const int len = 4 + commonLength(s + 4, m + 4, maxLen - 4);
          if (len > probe) {
            probe = best = len;
            found = std::uint32_t(dist);
            if (len >= nice) break;
            if (len >= maxLen) break;
          }
        }
        // A slot a whole window back has been taken over by a newer position.
        if (dist >= window_ || --chain == 0) break;
        const std::uint16_t d = prev_[cur & (window_ - 1)];
        if (!d) break;
        cur -= d;
      }
    }
    if (!found && best < kMinMatch && c.near3) {
      const std::size_t cur = c.near3 - 1, dist = pos - cur;
      const std::uint8_t* m = in_ + cur;
      if (dist <= kTooFar && m[0] == s[0] && m[1] == s[1] && m[2] == s[2]) {
        best = 3 + commonLength(s + 3, m + 3, maxLen - 3);
        found = std::uint32_t(dist);
      }
    }
    if (!found) return kMinMatch - 1;
    distance = found;
    return best;
  }

  void Literal(std::uint8_t c) {
    syms_[symCount_++] = c;
    ++litFreq_[c];
    ++consumed_;
  }
  void Match(int len, std::uint32_t dist) {
    syms_[symCount_++] = dist << 8 | std::uint32_t(len - kMinMatch);
    ++litFreq_[257 + kTables.lengthCode[len - kMinMatch]];
    ++distFreq_[distCodeOf(dist - 1)];
    lastDistance_ = dist;
    consumed_ += std::size_t(len);
  }
  void FlushIfFull() {
    if (symCount_ == symCap_) FlushBlock(false);
  }
  // Inserts [from, to) while three bytes remain. Of a match longer than a search needs only both
  // ends go in: its inside repeats strings just seen at its source, and the chains stay short.
  void InsertRange(std::size_t from, std::size_t to) {
    const std::size_t stop = n_ >= 3 ? std::min(to, n_ - 2) : 0;
    const std::size_t tail = stop > from + kNear3Tail ? stop - kNear3Tail : from;
    const std::size_t head = tail > from + std::size_t(cfg_.nice) ? from + 4 : tail;
    for (std::size_t p = from; p < head; ++p) Insert<false>(p);
    for (std::size_t p = tail; p < stop; ++p) Insert<true>(p);
  }

  void Greedy() {
    std::size_t pos = 0;
    while (pos < n_) {
      std::uint32_t dist = 0;
      const int len = n_ - pos >= 3 ? LongestMatch(pos, Insert(pos), kMinMatch - 1, dist) : 0;
      if (len >= kMinMatch) {
        Match(len, dist);
        if (len <= cfg_.lazy) InsertRange(pos + 1, pos + std::size_t(len));
        pos += std::size_t(len);
      } else {
        Literal(in_[pos]);
        ++pos;
      }
      FlushIfFull();
    }
  }

  // Each match waits one byte: when the match there is longer, the first byte goes as a literal.
  void Lazy() {
    std::size_t pos = 0;
    int prevLen = kMinMatch - 1;
    std::uint32_t prevDist = 0;
    bool waiting = false;  // the byte before pos is not yet sent
    while (pos < n_) {
      int len = kMinMatch - 1;
      std::uint32_t dist = 0;
      if (n_ - pos >= 3) {
        const Candidates c = Insert(pos);
        if (prevLen < cfg_.lazy) len = LongestMatch(pos, c, prevLen, dist);
      }
      if (prevLen >= kMinMatch && len <= prevLen) {
        Match(prevLen, prevDist);
        const std::size_t next = pos + std::size_t(prevLen) - 1;
        InsertRange(pos + 1, next);
        pos = next;
        waiting = false;
        prevLen = kMinMatch - 1;
        FlushIfFull();
      } else {
        if (waiting) {
          Literal(in_[pos - 1]);
          FlushIfFull();
        }
        waiting = true;
        prevLen = len;
        prevDist = dist;
        ++pos;
      }
    }
    if (waiting) Literal(in_[n_ - 1]);
  }

  // Bits of the block's symbols under the given code lengths.
  std::uint64_t DataBits(const std::uint8_t* litLen, const std::uint8_t* dist) const {
    std::uint64_t bits = 0;
    for (int s = 0; s < kLitLenCodes; ++s) bits += std::uint64_t(litFreq_[s]) * litLen[s];
    for (int c = 0; c < 29; ++c) bits += std::uint64_t(litFreq_[257 + c]) * kTables.lengthExtra[c];
    for (int c = 0; c < kDistCodes; ++c)
      bits += std::uint64_t(distFreq_[c]) * (dist[c] + kTables.distExtra[c]);
    return bits;
  }

  std::uint64_t StoredBits(std::size_t bytes) const {
    const std::size_t pieces = std::max<std::size_t>(1, (bytes + kStoredPiece - 1) / kStoredPiece);
    const int pending = out_.PendingBits();
    const std::uint64_t first = std::uint64_t((pending + 3 + 7) & ~7) - std::uint64_t(pending);
    return first + 8 * (pieces - 1) + 32 * pieces + 8 * std::uint64_t(bytes);
  }

  void FlushBlock(bool last) {
    const std::size_t bytes = consumed_ - blockStart_;
    litFreq_[256] = 1;
    std::uint8_t litLen[kLitLenCodes], distLen[kDistCodes];
    buildLengths(litFreq_, kLitLenCodes, kMaxBits, litLen);
    buildLengths(distFreq_, kDistCodes, kMaxBits, distLen);
    int hlit = kLitLenCodes, hdist = kDistCodes;
    while (hlit > 257 && !litLen[hlit - 1]) --hlit;
    while (hdist > 1 && !distLen[hdist - 1]) --hdist;

    // The code lengths of both trees as one sequence, runs shortened with codes 16-18.
    std::uint8_t seq[kLitLenCodes + kDistCodes];
    std::memcpy(seq, litLen, std::size_t(hlit));
    std::memcpy(seq + hlit, distLen, std::size_t(hdist));
    const int total = hlit + hdist;
    std::uint8_t rle[kLitLenCodes + kDistCodes], rleExtra[kLitLenCodes + kDistCodes];
    int rn = 0;
    std::uint32_t lenFreq[kLengthCodes] = {};
    auto push = [&](int sym, int extra) {
      rle[rn] = std::uint8_t(sym);
      rleExtra[rn++] = std::uint8_t(extra);
      ++lenFreq[sym];
    };
    for (int i = 0; i < total;) {
      const std::uint8_t v = seq[i];
      int run = 1;
      while (i + run < total && seq[i + run] == v) ++run;
      i += run;
      if (v == 0) {
        while (run >= 11) {
          const int r = std::min(run, 138);
          push(18, r - 11);
          run -= r;
        }
        if (run >= 3) {
          push(17, run - 3);
          run = 0;
        }
      } else {
        push(v, 0);
        --run;
        while (run >= 3) {
          const int r = std::min(run, 6);
          push(16, r - 3);
          run -= r;
        }
      }
      while (run-- > 0) push(v, 0);
    }
    std::uint8_t lenLen[kLengthCodes];
    buildLengths(lenFreq, kLengthCodes, kMaxLengthBits, lenLen);
    int hclen = kLengthCodes;
    while (hclen > 4 && !lenLen[kLengthOrder[hclen - 1]]) --hclen;

    std::uint64_t dynamicBits = 3 + 14 + 3 * std::uint64_t(hclen) + DataBits(litLen, distLen);
    for (int k = 0; k < rn; ++k)
      dynamicBits += lenLen[rle[k]] + (rle[k] == 16 ? 2 : rle[k] == 17 ? 3 : rle[k] == 18 ? 7 : 0);
    const std::uint64_t fixedBits = 3 + DataBits(kFixed.litLen, kFixed.dist);
    const std::uint64_t storedBits = StoredBits(bytes);

    const std::uint64_t best = std::min({dynamicBits, fixedBits, storedBits});
    out_.Reserve(std::size_t(best / 8) + 16);
    const std::uint32_t final = last ? 1 : 0;
    if (storedBits == best) {
      const std::uint8_t* p = in_ + blockStart_;
      std::size_t left = bytes;
      do {
        const std::size_t piece = std::min(left, kStoredPiece);
        left -= piece;
        out_.Put(left == 0 ? final : 0, 3);
        out_.AlignToByte();
        out_.Put(std::uint32_t(piece) | std::uint32_t(~piece & 0xFFFF) << 16, 32);
        out_.Bytes(p, piece);
        p += piece;
      } while (left);
    } else if (fixedBits == best) {
      out_.Put(final | 1u << 1, 3);
      WriteSymbols(kFixed.litLen, kFixed.litCodes, kFixed.dist, kFixed.distCodes);
    } else {
      out_.Put(final | 2u << 1, 3);
      out_.Put(std::uint32_t(hlit - 257) | std::uint32_t(hdist - 1) << 5 |
                   std::uint32_t(hclen - 4) << 10,
               14);
      for (int k = 0; k < hclen; ++k) out_.Put(lenLen[kLengthOrder[k]], 3);
      std::uint16_t lenCodes[kLengthCodes];
      buildCodes(lenLen, kLengthCodes, lenCodes);
      for (int k = 0; k < rn; ++k) {
        out_.Put(lenCodes[rle[k]], lenLen[rle[k]]);
        if (rle[k] >= 16) out_.Put(rleExtra[k], rle[k] == 16 ? 2 : rle[k] == 17 ? 3 : 7);
      }
      std::uint16_t litCodes[kLitLenCodes], distCodes[kDistCodes];
      buildCodes(litLen, kLitLenCodes, litCodes);
      buildCodes(distLen, kDistCodes, distCodes);
      WriteSymbols(litLen, litCodes, distLen, distCodes);
    }
    blockStart_ = consumed_;
    symCount_ = 0;
    std::fill(std::begin(litFreq_), std::end(litFreq_), 0u);
    std::fill(std::begin(distFreq_), std::end(distFreq_), 0u);
  }

  void WriteSymbols(const std::uint8_t* litLen, const std::uint16_t* litCodes,
                    const std::uint8_t* distLen, const std::uint16_t* distCodes) {
    for (std::size_t k = 0; k < symCount_; ++k) {
      const std::uint32_t s = syms_[k];
      if (s < 256) {
        out_.Put(litCodes[s], litLen[s]);
        continue;
      }
      const std::uint32_t l = s & 0xFF, d = (s >> 8) - 1;
      const int lc = kTables.lengthCode[l];
      out_.Put(std::uint32_t(litCodes[257 + lc]) | (l - kTables.lengthBase[lc]) << litLen[257 + lc],
               litLen[257 + lc] + kTables.lengthExtra[lc]);
      const int dc = distCodeOf(d);
      out_.Put(std::uint32_t(distCodes[dc]) | (d - kTables.distBase[dc]) << distLen[dc],
               distLen[dc] + kTables.distExtra[dc]);
    }
    out_.Put(litCodes[256], litLen[256]);
  }

  const std::uint8_t* in_;
  std::size_t n_;
  Config cfg_;
  BitWriter& out_;
  std::size_t window_ = 0;
  int hashBits_ = 0;
  std::size_t symCap_ = 0, symCount_ = 0;
  std::unique_ptr<std::uint32_t[]> arena_;
  std::uint32_t* head4_ = nullptr;  // position + 1 of the newest string of each hash, or 0
  std::uint32_t* head3_ = nullptr;  // the same by the first three bytes alone
  std::uint32_t* syms_ = nullptr;   // literal byte, or distance << 8 | length - 3
  std::uint16_t* prev_ = nullptr;   // distance to the previous string of the same 4-byte hash, or 0
  std::uint32_t litFreq_[kLitLenCodes] = {};
  std::uint32_t distFreq_[kDistCodes] = {};
  std::size_t blockStart_ = 0, consumed_ = 0;
  std::uint32_t lastDistance_ = 0;
};
}  // namespace

TDeflateOutput TDeflateEncoder::CompressZlib(const std::uint8_t* data, std::size_t size,
                                             int level) {
  if (size > kMaxInput) throw std::length_error("Input too large to compress in one piece.");
  level = std::clamp(level, 0, 9);
  // Room for the worst case, every block stored: the pages past what is written stay untouched.
  const std::size_t blocks = size / kBlockSymbols + 2;
  BitWriter out(size + 5 * (size / kStoredPiece + 2 * blocks) + 16);
  const std::size_t window = WindowFor(size);
  // The header names the window the data needs, so that a reader can allocate less.
  auto header = [&](std::size_t w) {
    const std::uint32_t cinfo = std::uint32_t(std::bit_width(w) - 1 - 8);
    const std::uint32_t flevel = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    std::uint32_t h = (cinfo << 4 | 8) << 8 | flevel << 6;
    h += 31 - h % 31;
    out.Put(h >> 8, 8);
    out.Put(h & 0xFF, 8);
  };
  if (level == 0) {
    header(window);
    std::size_t left = size;
    const std::uint8_t* p = data;
    do {
      const std::size_t piece = std::min(left, kStoredPiece);
      left -= piece;
      out.Put(left == 0 ? 1 : 0, 3);
      out.AlignToByte();
      out.Put(std::uint32_t(piece) | std::uint32_t(~piece & 0xFFFF) << 16, 32);
      out.Bytes(p, piece);
      p += piece;
    } while (left);
  } else {
    header(window);
    Compressor(data, size, level, out).Run();
  }
  out.AlignToByte();
  const std::uint32_t adler = Adler32(1, data, size);
  out.Reserve(4);
  const std::uint8_t tail[4] = {std::uint8_t(adler >> 24), std::uint8_t(adler >> 16),
                                std::uint8_t(adler >> 8), std::uint8_t(adler)};
  out.Bytes(tail, 4);
  return out.Take();
}
