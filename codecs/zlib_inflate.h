// ZlibInflater: decodes a zlib stream held whole in memory straight into an output buffer of
// known size, resumably, with the results and the stopping points of zlib's own inflate.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

class ZlibInflater {
 public:
  enum class Status {
    More,        // `until` bytes are out, or the buffer is full of bytes not yet discarded
    End,         // the stream ended and its Adler-32 matched
    Full,        // the output is full before the stream's end
    InputEnded,  // the input ran out before the stream's end
    DataError,   // the stream is damaged
  };
  struct Piece {
    const std::uint8_t* data;
    std::size_t size;
  };
  // Back-references reach this far; a sliding buffer keeps as much.
  static constexpr std::size_t kWindow = 32768;

  // The whole output in one buffer. Neither buffer is copied; both must outlive the inflater.
  // Bytes of the output past Written() may be scribbled on.
  ZlibInflater(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out, std::size_t outSize);
  // Input in pieces, one after the other; an output of `outSize` bytes through a buffer of
  // `capacity` bytes (all of it, or at least kWindow and 1 KiB more than what is read of it at
  // a time), sliding as Discard allows.
  ZlibInflater(std::vector<Piece> input, std::uint8_t* buffer, std::size_t capacity,
               std::size_t outSize);
  ZlibInflater(const ZlibInflater&) = delete;
  ZlibInflater& operator=(const ZlibInflater&) = delete;

  // Decodes until at least `until` bytes are out, the output is full or the stream stops.
  // Once the output is full nothing more is read: see FinishWithin.
  Status Decode(std::size_t until);
  // After Full: goes on through whatever needs no more output (block ends, block headers, the
  // stream's end and check), reading nothing at or past input byte `inputLimit`, as a
  // streaming inflate does with the input it holds. Full at the first symbol that would write,
  // InputEnded at the limit.
  Status FinishWithin(std::size_t inputLimit);
  // Output bytes before `before` are no longer needed, so the buffer may drop them.
  void Discard(std::size_t before);

  std::size_t Written() const { return base_ + std::size_t(out_ - outStart_); }
  // Output byte `at`, which must not have been discarded.
  const std::uint8_t* Data(std::size_t at) const { return outStart_ + (at - base_); }
  // Input bytes holding the bits used so far.
  std::size_t Consumed() const { return (inPos_ * 8 - count_ + 7) / 8; }

  // First-level index bits; subtables take codes up to 15 bits. The sizes bound every complete
  // code: a subtable of s bits needs at least s + 1 codes.
  static constexpr unsigned kLitBits = 10, kDistBits = 8, kLengthCodeBits = 7;
  static constexpr std::size_t kLitEntries = 1024 + 1536, kDistEntries = 256 + 512;
  template <std::size_t N>
  struct Table {
    std::array<std::uint32_t, N> entries;
    unsigned bits;
  };
  using LitTable = Table<kLitEntries>;
  using DistTable = Table<kDistEntries>;
  using LengthCodeTable = Table<128>;
  enum class Code { Lengths, Literals, Distances };
  // The decoding table of a code from its lengths; false for a set zlib refuses
  // (over-subscribed, or incomplete but for a single one-bit code).
  template <std::size_t N>
  static bool Build(Table<N>& t, const std::uint8_t* lengths, unsigned n, unsigned bits, Code code);

 private:
  enum class Mode { Header, Block, Stored, Codes, Trailer, Done, Failed };

  Status Run(std::size_t until, bool tail);
  // Empty when the block ended.
  std::optional<Status> Codes(std::size_t until, bool tail);
  std::optional<Status> ReadDynamicTables();
  Status Fail() {
    mode_ = Mode::Failed;
    return Status::DataError;
  }
  // More bits taken than the input up to the limit holds.
  bool Overrun() const { return inPos_ * 8 - count_ > inLimit_ * 8; }
  // The piece holding input byte inPos_, when there is one.
  void Seek();
  // At least 56 bits in the buffer; past the limit the input reads as zero bits.
  void Refill() {
    if (inPos_ + 8 <= pieceEnd_ && inPos_ + 8 <= inLimit_) {
      std::uint64_t w;
      std::memcpy(&w, pieceData_ + (inPos_ - pieceBegin_), 8);
      bits_ |= w << count_;
      inPos_ += (63 - count_) >> 3;
      count_ |= 56;
    } else {
      RefillSlowly();
    }
  }
  // Near a piece's end or past the limit.
  void RefillSlowly();
  std::uint32_t Take(unsigned n) {
    const std::uint32_t v = std::uint32_t(bits_ & ((std::uint64_t(1) << n) - 1));
    bits_ >>= n;
    count_ -= n;
    return v;
  }
  // The buffer reaches the output's end.
  bool AtLastStretch() const { return size_ - base_ <= cap_; }
  // Drops discarded bytes beyond the window from the buffer; false when none could go.
  bool Slide();
  // Whether n bytes fit in the buffer, sliding it if need be.
  bool Room(std::size_t n);

  std::vector<Piece> pieces_;
  std::size_t piece_ = 0, pieceBegin_ = 0, pieceEnd_ = 0;
  const std::uint8_t* pieceData_ = nullptr;
  std::size_t inLimit_ = 0;
  std::size_t inPos_ = 0;  // next byte to load; may pass the limit by what was padded
  std::uint8_t* outStart_;
  std::size_t cap_, size_;
  std::size_t base_ = 0;  // output bytes slid out of the buffer
  std::size_t keep_ = 0;
  std::uint32_t adler_ = 1;  // of the bytes slid out
  std::uint8_t* outEnd_;
  std::uint8_t* out_;
  std::uint64_t bits_ = 0;
  unsigned count_ = 0;
  Mode mode_ = Mode::Header;
  bool final_ = false;
  bool pending_ = false;  // the output filled inside a symbol
  std::uint32_t storedLeft_ = 0;
  const LitTable* lit_ = nullptr;
  const DistTable* dist_ = nullptr;
  // Filled before use, so not zeroed.
  LitTable dynLit_;
  DistTable dynDist_;
};
