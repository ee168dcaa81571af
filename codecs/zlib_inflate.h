// ZlibInflater: decodes a zlib stream held whole in memory straight into an output buffer of
// known size, resumably, with the results and the stopping points of zlib's own inflate.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

class ZlibInflater {
 public:
  enum class Status {
    More,        // `until` bytes are out; the stream goes on
    End,         // the stream ended and its Adler-32 matched
    Full,        // the output is full before the stream's end
    InputEnded,  // the input ran out before the stream's end
    DataError,   // the stream is damaged
  };

  // Neither buffer is copied; both must outlive the inflater. Bytes of `out` past Written() may
  // be scribbled on.
  ZlibInflater(const std::uint8_t* in, std::size_t inSize, std::uint8_t* out, std::size_t outSize);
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

  std::size_t Written() const { return std::size_t(out_ - outStart_); }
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

  Status Run(std::uint8_t* stop, bool tail);
  // Empty when the block ended.
  std::optional<Status> Codes(std::uint8_t* stop, bool tail);
  std::optional<Status> ReadDynamicTables();
  Status Fail() {
    mode_ = Mode::Failed;
    return Status::DataError;
  }
  // More bits taken than the input up to the limit holds.
  bool Overrun() const { return inPos_ * 8 - count_ > inLimit_ * 8; }
  // At least 56 bits in the buffer; past the limit the input reads as zero bits.
  void Refill();
  std::uint32_t Take(unsigned n) {
    const std::uint32_t v = std::uint32_t(bits_ & ((std::uint64_t(1) << n) - 1));
    bits_ >>= n;
    count_ -= n;
    return v;
  }

  const std::uint8_t* in_;
  std::size_t inLimit_;
  std::size_t inPos_ = 0;  // next byte to load; may pass the limit by what was padded
  std::uint8_t* outStart_;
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
