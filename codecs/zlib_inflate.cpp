// ZlibInflater: table-driven Huffman decoding with a 64-bit bit buffer, a fast loop while input
// and output are far from their ends, and a careful one near them.
#include "codecs/zlib_inflate.h"

#include "codecs/adler32.h"

#include <zlib.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <utility>

namespace {
// A table entry: bits 0-7 the bits to drop, 8-11 the kind, 12-15 extra bits (or the subtable's
// index bits), 16-31 the value (literal, base, or subtable start).
enum : std::uint32_t { kLiteral = 0, kBase = 1, kEnd = 2, kLink = 3, kInvalid = 4 };

constexpr std::uint32_t entry(std::uint32_t kind, std::uint32_t drop, std::uint32_t extra,
                              std::uint32_t value) {
  return drop | kind << 8 | extra << 12 | value << 16;
}
inline std::uint32_t dropOf(std::uint32_t e) { return e & 0xFF; }
inline std::uint32_t kindOf(std::uint32_t e) { return (e >> 8) & 0xF; }
inline std::uint32_t extraOf(std::uint32_t e) { return (e >> 12) & 0xF; }
inline std::uint32_t valueOf(std::uint32_t e) { return e >> 16; }

constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                           15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                           67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistBase[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::uint8_t kLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                           11, 4,  12, 3, 13, 2, 14, 1, 15};

std::uint32_t symbolEntry(ZlibInflater::Code code, unsigned sym, unsigned drop) {
  switch (code) {
    case ZlibInflater::Code::Lengths:
      return entry(kLiteral, drop, 0, sym);
    case ZlibInflater::Code::Literals:
      if (sym < 256) return entry(kLiteral, drop, 0, sym);
      if (sym == 256) return entry(kEnd, drop, 0, 0);
      if (sym < 286) return entry(kBase, drop, kLengthExtra[sym - 257], kLengthBase[sym - 257]);
      return entry(kInvalid, drop, 0, 0);
    default:
      if (sym < 30) return entry(kBase, drop, kDistExtra[sym], kDistBase[sym]);
      return entry(kInvalid, drop, 0, 0);
  }
}

const ZlibInflater::LitTable& fixedLit() {
  static const ZlibInflater::LitTable t = [] {
    ZlibInflater::LitTable table;
    std::uint8_t lengths[288];
    std::fill(lengths, lengths + 144, 8);
    std::fill(lengths + 144, lengths + 256, 9);
    std::fill(lengths + 256, lengths + 280, 7);
    std::fill(lengths + 280, lengths + 288, 8);
    ZlibInflater::Build(table, lengths, 288, ZlibInflater::kLitBits, ZlibInflater::Code::Literals);
    return table;
  }();
  return t;
}

const ZlibInflater::DistTable& fixedDist() {
  static const ZlibInflater::DistTable t = [] {
    ZlibInflater::DistTable table;
    std::uint8_t lengths[32];
    std::fill(lengths, lengths + 32, 5);
    ZlibInflater::Build(table, lengths, 32, ZlibInflater::kDistBits, ZlibInflater::Code::Distances);
    return table;
  }();
  return t;
}

// Copies a match of `length` bytes from `dist` back; may write up to 15 bytes past its end.
inline void copyMatch(std::uint8_t* op, std::size_t dist, std::size_t length) {
  std::uint8_t* const end = op + length;
  const std::uint8_t* src = op - dist;
  if (dist >= 16) {
    do {
      std::memcpy(op, src, 16);
      op += 16;
      src += 16;
    } while (op < end);
    return;
  }
  if (dist >= 8) {
    do {
      std::memcpy(op, src, 8);
      op += 8;
      src += 8;
    } while (op < end);
    return;
  }
  // A short period: its first eight bytes one by one, then words from the smallest whole
  // number of periods of at least eight bytes back.
  for (int i = 0; i < 8; ++i) op[i] = src[i];
  const std::size_t step = (8 + dist - 1) / dist * dist;
  op += 8;
  src = op - step;
  while (op < end) {
    std::memcpy(op, src, 8);
    op += 8;
    src += 8;
  }
}
}  // namespace

template <std::size_t N>
bool ZlibInflater::Build(Table<N>& t, const std::uint8_t* lengths, unsigned n, unsigned bits,
                         Code code) {
  // The symbols in four quarters, counted and later sorted side by side: one counter bumped
  // again and again would make each step wait for the last.
  const unsigned quarter = (n + 3) / 4;
  unsigned counts[4][16] = {};
  for (unsigned i = 0; i < quarter; ++i)
    for (unsigned j = 0; j < 4; ++j)
      if (i + j * quarter < n) ++counts[j][lengths[i + j * quarter]];
  unsigned count[16];
  for (unsigned len = 0; len < 16; ++len)
    count[len] = counts[0][len] + counts[1][len] + counts[2][len] + counts[3][len];
  count[0] = 0;
  unsigned max = 15;
  while (max > 0 && count[max] == 0) --max;
  t.bits = bits;
  const std::size_t primary = std::size_t(1) << bits;
  if (max == 0) {
    // No codes at all: like zlib, each lookup takes one bit and gives a length of zero, or
    // fails as a code that does not exist.
    const std::uint32_t e =
        code == Code::Lengths ? entry(kLiteral, 1, 0, 0) : entry(kInvalid, 1, 0, 0);
    std::fill(t.entries.begin(), t.entries.begin() + std::ptrdiff_t(primary), e);
    return true;
  }
  int left = 1;
  for (unsigned len = 1; len <= 15; ++len) {
    left = left * 2 - int(count[len]);
    if (left < 0) return false;  // over-subscribed
  }
  // Incomplete sets are refused, but for a lone one-bit code, whose other half is no code.
  if (left > 0 && (code == Code::Lengths || max != 1)) return false;
  if (left > 0)  // the other half of a lone one-bit code is no code
    std::fill(t.entries.begin(), t.entries.begin() + std::ptrdiff_t(primary),
              entry(kInvalid, 1, 0, 0));

  unsigned offset[4][16];
  unsigned start = 0;
  for (unsigned len = 1; len < 16; ++len)
    for (unsigned j = 0; j < 4; ++j) {
      offset[j][len] = start;
      start += counts[j][len];
    }
  std::uint16_t sorted[320];
  for (unsigned i = 0; i < quarter; ++i)
    for (unsigned j = 0; j < 4; ++j) {
      const unsigned sym = i + j * quarter;
      if (sym < n && lengths[sym]) sorted[offset[j][lengths[sym]]++] = std::uint16_t(sym);
    }
  // Where the codes of each length end in the sorted order.
  unsigned lengthEnd[16];
  for (unsigned len = 0, end = 0; len < 16; ++len) lengthEnd[len] = end += count[len];
  unsigned total = 0;
  for (unsigned len = 1; len <= 15; ++len) total += count[len];
  std::uint32_t* const table = t.entries.data();
  const unsigned mask = unsigned(primary - 1);
  if (left > 0) {  // the lone one-bit code
    table[0] = symbolEntry(code, sorted[0], 1);
    for (std::size_t i = 2; i < primary; i += 2) table[i] = table[0];
    return true;
  }
  // Codes in canonical order, each bit-reversed as it is read. Short codes go into a first
  // level that doubles in size as the lengths grow, so each is written once and copied in
  // bulk; a complete code leaves no entry unwritten.
  unsigned rev = 0, filled = 0;  // the first level holds 2^filled entries so far
  auto grow = [&](unsigned to) {
    for (; filled < to; ++filled)
      std::memcpy(table + (std::size_t(1) << filled), table,
                  (std::size_t(1) << filled) * sizeof(std::uint32_t));
  };
  std::size_t subEnd = primary, subStart = 0;
  unsigned prefix = ~0u;
  for (unsigned k = 0; k < total; ++k) {
    const unsigned sym = sorted[k], len = lengths[sym];
    if (len <= bits) {
      grow(len);
      table[rev] = symbolEntry(code, sym, len);
    } else {
      grow(bits);
      if ((rev & mask) != prefix) {
        // A new subtable, as wide as the codes that share this prefix need.
        prefix = rev & mask;
        subStart = subEnd;
        unsigned subBits = len - bits;
        // This code and those of its length after it, then the longer ones.
        unsigned used = lengthEnd[len] - k;
        while (used < (1u << subBits)) {
          ++subBits;
          if (bits + subBits > 15) return false;
          used = used * 2 + count[bits + subBits];
        }
        subEnd = subStart + (std::size_t(1) << subBits);
        if (subEnd > N) return false;
        table[prefix] = entry(kLink, bits, subBits, std::uint32_t(subStart));
      }
      const std::uint32_t e = symbolEntry(code, sym, len - bits);
      for (std::size_t i = subStart + (rev >> bits); i < subEnd;
           i += std::size_t(1) << (len - bits))
        table[i] = e;
    }
    if (k + 1 < total) {  // the next code: add one to the reversed bits from the top
      const unsigned bit = 1u << (31 - __builtin_clz(rev ^ ((1u << len) - 1)));
      rev = (rev & (bit - 1)) | bit;
    }
  }
  grow(bits);
  return true;
}

template bool ZlibInflater::Build(LitTable&, const std::uint8_t*, unsigned, unsigned, Code);
template bool ZlibInflater::Build(DistTable&, const std::uint8_t*, unsigned, unsigned, Code);
template bool ZlibInflater::Build(LengthCodeTable&, const std::uint8_t*, unsigned, unsigned, Code);

ZlibInflater::ZlibInflater(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out,
                           std::size_t outSize)
    : ZlibInflater({{in, inSize}}, out, outSize, outSize) {}

ZlibInflater::ZlibInflater(std::vector<Piece> input, std::uint8_t* buffer, std::size_t capacity,
                           std::size_t outSize)
    : pieces_(std::move(input)),
      outStart_(buffer),
      cap_(std::min(capacity, outSize)),
      size_(outSize),
      outEnd_(buffer + cap_),
      out_(buffer) {
  inLimit_ = 0;
  for (const Piece& p : pieces_) inLimit_ += p.size;
  if (pieces_.empty()) pieces_.push_back({nullptr, 0});
  pieceEnd_ = pieces_[0].size;
  pieceData_ = pieces_[0].data;
}

void ZlibInflater::Seek() {
  while (inPos_ >= pieceEnd_ && piece_ + 1 < pieces_.size()) {
    ++piece_;
    pieceBegin_ = pieceEnd_;
    pieceEnd_ += pieces_[piece_].size;
    pieceData_ = pieces_[piece_].data;
  }
}

void ZlibInflater::RefillSlowly() {
  Seek();
  if (inPos_ + 8 <= pieceEnd_ && inPos_ + 8 <= inLimit_) {
    Refill();
    return;
  }
  while (count_ < 56) {
    if (inPos_ < inLimit_) {
      Seek();
      bits_ |= std::uint64_t(pieceData_[inPos_ - pieceBegin_]) << count_;
    }
    ++inPos_;
    count_ += 8;
  }
}

bool ZlibInflater::Slide() {
  const std::size_t held = std::size_t(out_ - outStart_);
  if (held <= kWindow || keep_ <= base_) return false;
  const std::size_t gone = std::min(held - kWindow, keep_ - base_);
  adler_ = std::uint32_t(Adler32(adler_, outStart_, gone));
  std::memmove(outStart_, outStart_ + gone, held - gone);
  base_ += gone;
  out_ -= gone;
  outEnd_ = outStart_ + std::min(cap_, size_ - base_);
  return true;
}

bool ZlibInflater::Room(std::size_t n) {
  if (std::size_t(outEnd_ - out_) >= n || AtLastStretch()) return true;
  Slide();
  return std::size_t(outEnd_ - out_) >= n || AtLastStretch();
}

void ZlibInflater::Discard(std::size_t before) { keep_ = std::max(keep_, before); }

ZlibInflater::Status ZlibInflater::Decode(std::size_t until) {
  return Run(std::min(until, size_), false);
}

ZlibInflater::Status ZlibInflater::FinishWithin(std::size_t inputLimit) {
  if (mode_ == Mode::Done) return Status::End;
  if (mode_ == Mode::Failed) return Status::DataError;
  if (pending_) return Status::Full;
  inLimit_ = std::min(inLimit_, inputLimit);
  return Run(size_, true);
}

ZlibInflater::Status ZlibInflater::Run(std::size_t until, bool tail) {
  for (;;) {
    // A full output reads no further here: what follows is FinishWithin's.
    if (!tail && Written() == size_ && mode_ != Mode::Done && mode_ != Mode::Failed)
      return Status::Full;
    switch (mode_) {
      case Mode::Header: {
        Refill();
        const std::uint32_t cmf = Take(8), flg = Take(8);
        if (Overrun()) return Status::InputEnded;
        if ((cmf * 256 + flg) % 31 != 0 || (cmf & 15) != 8 || (cmf >> 4) > 7) return Fail();
        if (flg & 0x20) {  // a preset dictionary, which PNG never has
          Take(32);
          if (Overrun()) return Status::InputEnded;
          return Fail();
        }
        mode_ = Mode::Block;
        break;
      }
      case Mode::Block: {
        Refill();
        final_ = Take(1) != 0;
        const std::uint32_t type = Take(2);
        if (Overrun()) return Status::InputEnded;
        if (type == 0) {
          Take(count_ & 7);
          Refill();
          const std::uint32_t len = Take(16), nlen = Take(16);
          if (Overrun()) return Status::InputEnded;
          if (len != (~nlen & 0xFFFF)) return Fail();
          storedLeft_ = len;
          mode_ = Mode::Stored;
        } else if (type == 1) {
          lit_ = &fixedLit();
          dist_ = &fixedDist();
          mode_ = Mode::Codes;
        } else if (type == 2) {
          if (auto s = ReadDynamicTables()) return *s;
          mode_ = Mode::Codes;
        } else {
          return Fail();
        }
        break;
      }
      case Mode::Stored: {
        if (storedLeft_ == 0) {
          mode_ = final_ ? Mode::Trailer : Mode::Block;
          break;
        }
        if (Written() == size_) return Status::Full;
        if (Written() >= until || !Room(1)) return Status::More;
        if (count_ >= 8) {  // whole bytes still in the bit buffer come first
          const std::uint8_t b = std::uint8_t(Take(8));
          if (Overrun()) return Status::InputEnded;
          *out_++ = b;
          --storedLeft_;
          if (count_ == 0) bits_ = 0;  // what lies above is read again from the input
          break;
        }
        bits_ = 0;
        count_ = 0;
        Seek();
        const std::size_t k =
            std::min({std::size_t(storedLeft_), std::size_t(outEnd_ - out_), pieceEnd_ - inPos_,
                      inLimit_ > inPos_ ? inLimit_ - inPos_ : 0});
        if (k == 0) return Status::InputEnded;
        std::memcpy(out_, pieceData_ + (inPos_ - pieceBegin_), k);
        out_ += k;
        inPos_ += k;
        storedLeft_ -= std::uint32_t(k);
        break;
      }
      case Mode::Codes:
        if (auto s = Codes(until, tail)) return *s;
        mode_ = final_ ? Mode::Trailer : Mode::Block;
        break;
      case Mode::Trailer: {
        Take(count_ & 7);
        Refill();
        const std::uint32_t check = __builtin_bswap32(Take(32));
        if (Overrun()) return Status::InputEnded;
        if (check != Adler32(adler_, outStart_, std::size_t(out_ - outStart_))) return Fail();
        mode_ = Mode::Done;
        return Status::End;
      }
      case Mode::Done:
        return Status::End;
      case Mode::Failed:
        return Status::DataError;
    }
  }
}

std::optional<ZlibInflater::Status> ZlibInflater::ReadDynamicTables() {
  Refill();
  const unsigned nlit = Take(5) + 257, ndist = Take(5) + 1, ncode = Take(4) + 4;
  if (Overrun()) return Status::InputEnded;
  if (nlit > 286 || ndist > 30) return Fail();
  std::uint8_t codeLengths[19] = {};
  for (unsigned i = 0; i < ncode; ++i) {
    if (count_ < 3) Refill();
    codeLengths[kLengthOrder[i]] = std::uint8_t(Take(3));
  }
  if (Overrun()) return Status::InputEnded;
  LengthCodeTable lengthCode;
  if (!Build(lengthCode, codeLengths, 19, kLengthCodeBits, Code::Lengths)) return Fail();
  std::uint8_t lengths[286 + 30];
  const unsigned total = nlit + ndist;
  for (unsigned n = 0; n < total;) {
    Refill();
    const std::uint32_t e = lengthCode.entries[bits_ & 127];
    Take(dropOf(e));
    const unsigned sym = valueOf(e);
    if (sym < 16) {
      if (Overrun()) return Status::InputEnded;
      lengths[n++] = std::uint8_t(sym);
      continue;
    }
    unsigned repeat, value = 0;
    if (sym == 16) {
      repeat = 3 + Take(2);
      if (Overrun()) return Status::InputEnded;
      if (n == 0) return Fail();
      value = lengths[n - 1];
    } else if (sym == 17) {
      repeat = 3 + Take(3);
    } else {
      repeat = 11 + Take(7);
    }
    if (Overrun()) return Status::InputEnded;
    if (n + repeat > total) return Fail();
    std::fill(lengths + n, lengths + n + repeat, std::uint8_t(value));
    n += repeat;
  }
  if (lengths[256] == 0) return Fail();  // no end-of-block code
  if (!Build(dynLit_, lengths, nlit, kLitBits, Code::Literals)) return Fail();
  if (!Build(dynDist_, lengths + nlit, ndist, kDistBits, Code::Distances)) return Fail();
  lit_ = &dynLit_;
  dist_ = &dynDist_;
  return std::nullopt;
}

std::optional<ZlibInflater::Status> ZlibInflater::Codes(std::size_t until, bool tail) {
  const std::uint32_t* const lit = lit_->entries.data();
  const std::uint32_t* const dist = dist_->entries.data();
  const std::uint64_t litMask = (std::uint64_t(1) << lit_->bits) - 1;
  const std::uint64_t distMask = (std::uint64_t(1) << dist_->bits) - 1;
  const unsigned litBits = lit_->bits, distBits = dist_->bits;
  // Room the fast loop keeps: two literals, and what a match's copy writes past its end.
  constexpr std::size_t kOutMargin = 2 + 16;

  bool nearEnd = false;  // the last symbol did not fit the fast loop's room
  for (;;) {
    if (!tail) {
      if (Written() == size_) return Status::Full;
      if (Written() >= until) return Status::More;
      if (!Room(258)) return Status::More;
    }
    Seek();
    // The fast loop, while 8-byte loads stay inside this piece of input.
    const std::size_t inFast = std::min(pieceEnd_, inLimit_);
    if (!tail && !nearEnd && inPos_ + 8 <= inFast && std::size_t(outEnd_ - out_) > kOutMargin) {
      const std::uint8_t* const in = pieceData_ - pieceBegin_;
      const std::size_t inStop = inFast - 8;
      std::uint8_t* const fastStop =
          outStart_ + std::min(until - base_, std::size_t(outEnd_ - outStart_) - kOutMargin);
      std::size_t ip = inPos_;
      std::uint64_t bb = bits_;
      unsigned bc = count_;
      std::uint8_t* op = out_;
      auto save = [&] {
        inPos_ = ip;
        bits_ = bb;
        count_ = bc;
        out_ = op;
      };
      while (ip <= inStop && op < fastStop) {
        const std::size_t ip0 = ip;
        const std::uint64_t bb0 = bb;
        const unsigned bc0 = bc;
        std::uint64_t w;
        std::memcpy(&w, in + ip, 8);
        bb |= w << bc;
        ip += (63 - bc) >> 3;
        bc |= 56;
        std::uint32_t e = lit[bb & litMask];
        if (kindOf(e) == kLink) {
          bb >>= litBits;
          bc -= litBits;
          e = lit[valueOf(e) + (bb & ((1u << extraOf(e)) - 1))];
        }
        bb >>= dropOf(e);
        bc -= dropOf(e);
        if (kindOf(e) == kLiteral) {
          *op++ = std::uint8_t(valueOf(e));
          // A second literal while the buffer still holds a longest code.
          e = lit[bb & litMask];
          if (kindOf(e) == kLiteral) {
            bb >>= dropOf(e);
            bc -= dropOf(e);
            *op++ = std::uint8_t(valueOf(e));
          }
          continue;
        }
        if (kindOf(e) == kBase) {
          const unsigned extra = extraOf(e);
          const std::size_t length = valueOf(e) + (bb & ((1u << extra) - 1));
          bb >>= extra;
          bc -= extra;
          std::uint32_t d = dist[bb & distMask];
          if (kindOf(d) == kLink) {
            bb >>= distBits;
            bc -= distBits;
            d = dist[valueOf(d) + (bb & ((1u << extraOf(d)) - 1))];
          }
          bb >>= dropOf(d);
          bc -= dropOf(d);
          if (kindOf(d) != kBase) {
            save();
            return Fail();
          }
          const unsigned dextra = extraOf(d);
          const std::size_t distance = valueOf(d) + (bb & ((1u << dextra) - 1));
          bb >>= dextra;
          bc -= dextra;
          if (distance > base_ + std::size_t(op - outStart_)) {
            save();
            return Fail();
          }
          if (length + 16 > std::size_t(outEnd_ - op)) {
            // Too near the buffer's end: this match again, the careful way.
            ip = ip0;
            bb = bb0;
            bc = bc0;
            nearEnd = true;
            break;
          }
          copyMatch(op, distance, length);
          op += length;
          continue;
        }
        save();
        if (kindOf(e) == kEnd) return std::nullopt;
        return Fail();
      }
      save();
      continue;
    }

    // The careful way: one symbol, checked against the input's end before it is acted on.
    nearEnd = false;
    Refill();
    std::uint32_t e = lit[bits_ & litMask];
    if (kindOf(e) == kLink) {
      Take(litBits);
      e = lit[valueOf(e) + (bits_ & ((1u << extraOf(e)) - 1))];
    }
    Take(dropOf(e));
    if (Overrun()) return Status::InputEnded;
    if (kindOf(e) == kLiteral) {
      if (Written() == size_) {
        pending_ = true;
        return Status::Full;
      }
      *out_++ = std::uint8_t(valueOf(e));
      continue;
    }
    if (kindOf(e) == kEnd) return std::nullopt;
    if (kindOf(e) != kBase) return Fail();
    std::size_t length = valueOf(e) + Take(extraOf(e));
    std::uint32_t d = dist[bits_ & distMask];
    if (kindOf(d) == kLink) {
      Take(distBits);
      d = dist[valueOf(d) + (bits_ & ((1u << extraOf(d)) - 1))];
    }
    Take(dropOf(d));
    if (Overrun()) return Status::InputEnded;
    if (kindOf(d) != kBase) return Fail();
    const std::size_t distance = valueOf(d) + Take(extraOf(d));
    if (Overrun()) return Status::InputEnded;
    if (Written() == size_) {
      pending_ = true;
      return Status::Full;
    }
    if (distance > Written()) return Fail();
    // Room was made for a whole match unless the output ends first.
    const bool cut = length > std::size_t(outEnd_ - out_);
    if (cut) length = std::size_t(outEnd_ - out_);
    for (std::size_t i = 0; i < length; ++i)
      out_[i] = out_[std::ptrdiff_t(i) - std::ptrdiff_t(distance)];
    out_ += length;
    if (cut) {
      pending_ = true;
      return Status::Full;
    }
  }
}
