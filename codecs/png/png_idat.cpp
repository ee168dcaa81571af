// Image data coding: inflate across consecutive IDAT chunks, the five row filters, Adam7,
// conversion between file rows and the planes, and the writer's filter choice.
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>
#ifdef __SSE2__
#include <emmintrin.h>
#include <immintrin.h>
#include <tmmintrin.h>
#endif

#include <QBuffer>
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "codecs/png/png_chunks.h"
#include "codecs/png/png_crc.h"
#include "codecs/png/png_deflate.h"
#include "codecs/png/png_errors.h"
#include "codecs/png/png_idat_whole.h"
#include "codecs/png/png_object.h"
#include "codecs/png/png_simd.h"
#include "platform/prefault.h"

namespace {
constexpr std::size_t kInputPiece = 65535;
// Unused plane memory is given back from this size on; smaller pieces are not worth the call.
constexpr std::uintptr_t kReleaseAtLeast = 64 << 10;
// Filtered rows up to this size are compressed in one go.
constexpr std::size_t kWholeWriteLimit = 0x7FFFFFFF;

struct Pass {
  std::uint32_t rowStart, colStart, rowStep, colStep;
};
constexpr Pass kWhole[] = {{0, 0, 1, 1}};
constexpr Pass kAdam7[] = {{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
                           {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}};

std::uint32_t passCount(std::uint32_t size, std::uint32_t start, std::uint32_t step) {
  return size > start ? (size - start + step - 1) / step : 0;
}

// Bytes of the filtered rows of every pass, filter bytes included.
std::size_t filteredSize(std::uint32_t width, std::uint32_t height, std::uint8_t colorType,
                         std::uint8_t bitDepth, const Pass* passes, int passTotal) {
  std::size_t total = 0;
  for (int p = 0; p < passTotal; ++p) {
    const std::size_t n = BytesForPixels(passCount(width, passes[p].colStart, passes[p].colStep),
                                         colorType, bitDepth);
    if (n) total += (n + 1) * passCount(height, passes[p].rowStart, passes[p].rowStep);
  }
  return total;
}

std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

const std::uint8_t kIdat[4] = {'I', 'D', 'A', 'T'};

int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  if (pb <= pc) return b;
  return c;
}

// Decompressed bytes of the image data, chunk after chunk, checking each chunk's CRC, for
// files too large to read ahead and for data a one-shot inflate did not take (see
// IdatWholeSource), so that each fault is met where it lies. zlib inflates into a buffer of many
// rows rather than row by row, so that it takes its fast path.
class IdatSource {
 public:
  // `expected` is the size of the image's filtered rows, which the buffer need not exceed.
  IdatSource(QIODevice& stream, std::uint32_t size, std::size_t expected)
      : s_(stream),
        left_(size),
        expected_(expected),
        cap_(expected <= kWholeLimit ? std::max<std::size_t>(expected, 1) : kOutputPiece),
        whole_(expected <= kWholeLimit),
        out_(std::make_unique_for_overwrite<std::uint8_t[]>(cap_)) {
    crc_ = UpdateCRC(0xFFFFFFFFu, kIdat, 4);
    if (inflateInit(&z_) != Z_OK) throw EPNGZLIBError(Z_MEM_ERROR);
  }
  ~IdatSource() { inflateEnd(&z_); }
  IdatSource(const IdatSource&) = delete;
  IdatSource& operator=(const IdatSource&) = delete;

  // Up to n bytes; fewer when the data ends.
  std::size_t Read(std::uint8_t* out, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
      if (pos_ == end_ && !Fill()) break;
      const std::size_t k = std::min(n - done, end_ - pos_);
      std::memcpy(out + done, out_.get() + pos_, k);
      pos_ += k;
      done += k;
    }
    return done;
  }

  // Reads the rest of the current chunk and checks its CRC.
  void Finish() {
    while (left_ > 0)
      if (!NextInput()) throw EPngUnexpectedEnd();
    CheckCrc();
  }

 private:
  // Up to this size the whole image is inflated at once, so zlib needs no window of its own;
  // larger ones go in pieces small enough to stay in the cache.
  static constexpr std::size_t kWholeLimit = 32768;
  static constexpr std::size_t kOutputPiece = 8192;

  // Inflates the next piece into the buffer; false when nothing more comes out. Never past the
  // image's rows: once they are out no more input is read, so what follows them in later chunks
  // is not looked at, as when reading row by row.
  bool Fill() {
    pos_ = end_ = 0;
    const std::size_t want = std::min(cap_, expected_ - produced_);
    z_.next_out = out_.get();
    z_.avail_out = uInt(want);
    while (z_.avail_out && !ended_) {
      if (z_.avail_in == 0) {
        while (left_ == 0) NextChunk();
        if (!NextInput()) break;
      }
      // When the whole image fits, Z_FINISH lets zlib finish in one go without a window;
      // then an unfinished call answers Z_BUF_ERROR, which only means "call again".
      int r = inflate(&z_, whole_ ? Z_FINISH : Z_NO_FLUSH);
      if (r == Z_STREAM_END)
        ended_ = true;
      else if (r == Z_NEED_DICT)
        r = Z_DATA_ERROR;
      else if (r == Z_BUF_ERROR && whole_)
        r = Z_OK;
      if (r < 0) throw EPNGZLIBError(r);
    }
    end_ = want - z_.avail_out;
    produced_ += end_;
    return end_ > 0;
  }

  // Gives zlib the next piece of the current chunk's data; false at the end of the stream.
  bool NextInput() {
    if (!in_) in_ = std::make_unique_for_overwrite<std::uint8_t[]>(kInputPiece);
    const qint64 got = s_.read(reinterpret_cast<char*>(in_.get()),
                               qint64(std::min<std::size_t>(kInputPiece, left_)));
    if (got <= 0) return false;
    const std::uint8_t* data = in_.get();
    crc_ = UpdateCRC(crc_, data, std::size_t(got));
    left_ -= std::uint32_t(got);
    z_.next_in = const_cast<Bytef*>(data);
    z_.avail_in = uInt(got);
    return true;
  }

  void CheckCrc() {
    std::uint8_t b[4];
    if (s_.read(reinterpret_cast<char*>(b), 4) != 4) throw EPngUnexpectedEnd();
    if (be32(b) != ~crc_) throw EPngInvalidCRC();
  }

  void NextChunk() {
    CheckCrc();
    std::uint8_t head[8];
    if (s_.read(reinterpret_cast<char*>(head), 8) != 8) throw EPngUnexpectedEnd();
    if (std::memcmp(head + 4, kIdat, 4) != 0) throw EPNGMissingMultipleIDAT();
    const std::uint32_t size = be32(head);
    if (size > 0x7FFFFFFFu || (!s_.isSequential() && qint64(size) + 4 > s_.size() - s_.pos()))
      throw EPngUnexpectedEnd();
    crc_ = UpdateCRC(0xFFFFFFFFu, kIdat, 4);
    left_ = size;
  }

  QIODevice& s_;
  std::uint32_t left_;
  std::uint32_t crc_;
  std::size_t expected_, produced_ = 0;
  std::size_t cap_;
  bool whole_;
  // Filled by zlib or by each read before use, so not zeroed first.
  std::unique_ptr<std::uint8_t[]> out_;
  std::unique_ptr<std::uint8_t[]> in_;
  std::size_t pos_ = 0, end_ = 0;
  z_stream z_{};
  bool ended_ = false;
};

// Branch-free Paeth predictor.
inline std::uint8_t paethByte(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  const int bc = pb <= pc ? b : c;
  return std::uint8_t(pa <= pb && pa <= pc ? a : bc);
}

// The filters with the pixel distance known, so the inner loops keep whole pixels in registers.
// Each reads the filtered row `src` and writes the row `out`, which may be the same memory: the
// row is unfiltered where it lies or on its way to another place, without a copy first.
template <std::size_t D>
void unfilterAt(std::uint8_t* out, const std::uint8_t* src, const std::uint8_t* prev, std::size_t n,
                std::uint8_t type) {
  const std::size_t head = std::min(D, n);
  switch (type) {
    case 1:
      for (std::size_t i = 0; i < head; ++i) out[i] = src[i];
      for (std::size_t i = D; i < n; ++i) out[i] = std::uint8_t(src[i] + out[i - D]);
      break;
    case 2:
      for (std::size_t i = 0; i < n; ++i) out[i] = std::uint8_t(src[i] + prev[i]);
      break;
    case 3:
      for (std::size_t i = 0; i < head; ++i) out[i] = std::uint8_t(src[i] + (prev[i] >> 1));
      for (std::size_t i = D; i < n; ++i)
        out[i] = std::uint8_t(src[i] + ((out[i - D] + prev[i]) >> 1));
      break;
    case 4:
      for (std::size_t i = 0; i < head; ++i) out[i] = std::uint8_t(src[i] + prev[i]);
      for (std::size_t i = D; i < n; ++i)
        out[i] = std::uint8_t(src[i] + paethByte(out[i - D], prev[i], prev[i - D]));
      break;
    default:
      if (out != src) std::memcpy(out, src, n);
      break;
  }
}

// Paeth for one- and two-byte pixels, where each byte waits for the one a pixel to its left.
// The distances are taken from a - c and b - c, the second of which does not wait for it, so
// that the chain from byte to byte is a subtraction, two absolute values, two choices and an
// addition.
template <std::size_t D>
void paethNarrow(std::uint8_t* out, const std::uint8_t* src, const std::uint8_t* prev,
                 std::size_t n) {
  for (std::size_t i = 0; i < std::min(D, n); ++i) out[i] = std::uint8_t(src[i] + prev[i]);
  for (std::size_t i = D; i < n; ++i) {
    const int a = out[i - D], b = prev[i], c = prev[i - D];
    const int bc = b - c, ac = a - c;
    const int pa = std::abs(bc), pb = std::abs(ac), pc = std::abs(ac + bc);
    // The nearest of a, b, c to a + b - c, preferring a, then b.
    const int nearer = pb < pa ? b : a;
    const int pick = pc < std::min(pa, pb) ? c : nearer;
    out[i] = std::uint8_t(src[i] + pick);
  }
}

#ifdef __SSE2__
// Whether to use SSE2, which every x86-64 processor has.
bool hasVectors() { return pngsimd::Level() >= pngsimd::TLevel::SSE2; }

// Whether to use SSSE3's byte shuffle, which puts the bytes of several pixels in their new order
// in one step; the program is built for any x86-64, so the processor is asked at run time.
bool hasByteShuffle() { return pngsimd::Level() >= pngsimd::TLevel::SSSE3; }

// Whether to use AVX2's 32-byte registers, which take two such steps at once.
bool hasWideRegisters() { return pngsimd::Level() >= pngsimd::TLevel::AVX2; }

// Three- and four-byte pixels a whole pixel at a time in SSE2 registers, so that the chain
// from one pixel to the next stays in registers. A three-byte pixel is put together in a
// register from a two- and a one-byte load, so nothing beyond the row is touched and no load
// waits on narrower stores through the stack.
template <std::size_t D>
__m128i loadPixel(const std::uint8_t* p) {
  std::uint32_t v;
  if constexpr (D == 3) {
    std::uint16_t lo;
    std::memcpy(&lo, p, 2);
    v = lo | std::uint32_t(p[2]) << 16;
  } else {
    std::memcpy(&v, p, 4);
  }
  return _mm_cvtsi32_si128(int(v));
}

template <std::size_t D>
void storePixel(std::uint8_t* p, __m128i v) {
  const std::uint32_t x = std::uint32_t(_mm_cvtsi128_si32(v));
  if constexpr (D == 3) {
    const std::uint16_t lo = std::uint16_t(x);
    std::memcpy(p, &lo, 2);
    p[2] = std::uint8_t(x >> 16);
  } else {
    std::memcpy(p, &x, 4);
  }
}

inline __m128i abs16(__m128i x) { return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x)); }

// Paeth with the sums of the row byte and each neighbour made before the choice, in 16-bit lanes
// throughout: only the steps that need the pixel to the left wait for it.
template <std::size_t D>
void paethPixels(std::uint8_t* out, const std::uint8_t* src, const std::uint8_t* prev,
                 std::size_t n) {
  const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi16(0xFF);
  __m128i a = zero, c = zero;  // the pixel to the left and the one above that, 16 bits a byte
  for (std::size_t i = 0; i < n; i += D) {
    // Where the row goes on past the pixel a three-byte pixel is read as four bytes, the fourth
    // (the next pixel's, not yet written) going through the lanes unused.
    const bool more = i + 4 <= n;
    const __m128i x = _mm_unpacklo_epi8(more ? loadPixel<4>(src + i) : loadPixel<D>(src + i), zero);
    const __m128i b =
        _mm_unpacklo_epi8(more ? loadPixel<4>(prev + i) : loadPixel<D>(prev + i), zero);
    const __m128i p = _mm_sub_epi16(b, c), pa = abs16(p);
    const __m128i xb = _mm_and_si128(_mm_add_epi16(x, b), low);
    const __m128i xc = _mm_and_si128(_mm_add_epi16(x, c), low);
    const __m128i q = _mm_sub_epi16(a, c);
    const __m128i pb = abs16(q), pc = abs16(_mm_add_epi16(p, q));
    const __m128i xa = _mm_and_si128(_mm_add_epi16(x, a), low);
    // b unless c is nearer, then a when it is at least as near as either.
    const __m128i useC = _mm_cmpgt_epi16(pb, pc);
    const __m128i xbc = _mm_xor_si128(xb, _mm_and_si128(_mm_xor_si128(xb, xc), useC));
    const __m128i useBc = _mm_cmpgt_epi16(pa, _mm_min_epi16(pb, pc));
    a = _mm_xor_si128(xa, _mm_and_si128(_mm_xor_si128(xa, xbc), useBc));
    storePixel<D>(out + i, _mm_packus_epi16(a, a));
    c = b;
  }
}

// Sub four pixels at a time, without a chain from pixel to pixel: the running sums within the
// four by two shifted adds, plus the last pixel so far in all four places, which grows by the
// four's own last sum.
// From byte i on, `last` holding the pixel before it in all four places.
template <std::size_t D>
void subPixels(std::uint8_t* out, const std::uint8_t* src, std::size_t n, std::size_t i = 0,
               __m128i last = _mm_setzero_si128()) {
  for (; i + 16 <= n; i += 4 * D) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    x = _mm_add_epi8(x, _mm_slli_si128(x, D));
    x = _mm_add_epi8(x, _mm_slli_si128(x, 2 * D));
    __m128i fourth;  // the fourth pixel's sum in all four places
    if constexpr (D == 4) {
      fourth = _mm_shuffle_epi32(x, 0xFF);
    } else {
      fourth = _mm_and_si128(_mm_srli_si128(x, 9), _mm_cvtsi32_si128(0xFFFFFF));
      fourth = _mm_or_si128(fourth, _mm_slli_si128(fourth, 3));
      fourth = _mm_or_si128(fourth, _mm_slli_si128(fourth, 6));
    }
    x = _mm_add_epi8(x, last);
    last = _mm_add_epi8(last, fourth);
    if constexpr (D == 4) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), x);
    } else {  // the twelve bytes of four pixels; the next four are still to be read
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), x);
      const std::uint32_t rest = std::uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(x, 8)));
      std::memcpy(out + i + 8, &rest, 4);
    }
  }
  for (std::size_t k = i; k < std::min(D, n); ++k) out[k] = src[k];
  for (i = std::max(i, D); i < n; ++i) out[i] = std::uint8_t(src[i] + out[i - D]);
}

// Sub of three-byte pixels as subPixels<3>, the fourth pixel's sum spread by one shuffle.
__attribute__((target("ssse3"))) void subPixels3Shuffled(std::uint8_t* out, const std::uint8_t* src,
                                                         std::size_t n) {
  const __m128i fourths = _mm_setr_epi8(9, 10, 11, 9, 10, 11, 9, 10, 11, 9, 10, 11, 9, 10, 11, 9);
  __m128i last = _mm_setzero_si128();
  std::size_t i = 0;
  for (; i + 16 <= n; i += 12) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    x = _mm_add_epi8(x, _mm_slli_si128(x, 3));
    x = _mm_add_epi8(x, _mm_slli_si128(x, 6));
    const __m128i fourth = _mm_shuffle_epi8(x, fourths);
    x = _mm_add_epi8(x, last);
    last = _mm_add_epi8(last, fourth);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), x);
    const std::uint32_t rest = std::uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(x, 8)));
    std::memcpy(out + i + 8, &rest, 4);
  }
  for (std::size_t k = i; k < std::min<std::size_t>(3, n); ++k) out[k] = src[k];
  for (i = std::max<std::size_t>(i, 3); i < n; ++i) out[i] = std::uint8_t(src[i] + out[i - 3]);
}

// Sub of three-byte pixels into other memory than the filtered row, five pixels a step: their
// running sums by three shifted adds, plus the last pixel so far, which the fifth's sum then
// becomes in all places. Each step stores sixteen bytes, the last of which the next one writes
// again; in place that byte would still be waiting to be read.
// From byte i on, `last` holding the pixel before it in all five places.
__attribute__((target("ssse3"))) void subPixels3Apart(std::uint8_t* out, const std::uint8_t* src,
                                                      std::size_t n, std::size_t i = 0,
                                                      __m128i last = _mm_setzero_si128()) {
  const __m128i fifths =
      _mm_setr_epi8(12, 13, 14, 12, 13, 14, 12, 13, 14, 12, 13, 14, 12, 13, 14, 12);
  for (; i + 16 <= n; i += 15) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    x = _mm_add_epi8(x, _mm_slli_si128(x, 3));
    x = _mm_add_epi8(x, _mm_slli_si128(x, 6));
    x = _mm_add_epi8(x, _mm_slli_si128(x, 12));
    x = _mm_add_epi8(x, last);
    last = _mm_shuffle_epi8(x, fifths);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), x);
  }
  for (std::size_t k = i; k < std::min<std::size_t>(3, n); ++k) out[k] = src[k];
  for (i = std::max<std::size_t>(i, 3); i < n; ++i) out[i] = std::uint8_t(src[i] + out[i - 3]);
}

// Sub of four-byte pixels as subPixels<4>, eight at a time: each half of the register sums its
// four, and the high half adds the low half's last pixel.
__attribute__((target("avx2"))) void subPixels4Wide(std::uint8_t* out, const std::uint8_t* src,
                                                    std::size_t n) {
  const __m256i eighth = _mm256_set1_epi32(7);
  __m256i last = _mm256_setzero_si256();
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    x = _mm256_add_epi8(x, _mm256_slli_si256(x, 4));
    x = _mm256_add_epi8(x, _mm256_slli_si256(x, 8));
    const __m256i fourth = _mm256_shuffle_epi32(x, 0xFF);  // each half's last, in all its places
    x = _mm256_add_epi8(x, _mm256_permute2x128_si256(fourth, fourth, 0x08));
    x = _mm256_add_epi8(x, last);
    last = _mm256_permutevar8x32_epi32(x, eighth);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), x);
  }
  const __m128i carried = _mm256_castsi256_si128(last);
  // The code after this one uses the 16-byte registers without clearing their upper halves, which
  // then costs it a wait on each instruction.
  _mm256_zeroupper();
  subPixels<4>(out, src, n, i, carried);
}

// Sub of three-byte pixels into other memory as subPixels3Apart, ten at a time: five in each
// half of the register, read from bytes 15 apart, and stored low half first, so that the high
// half writes the byte the low half stores beyond its five.
__attribute__((target("avx2"))) void subPixels3Wide(std::uint8_t* out, const std::uint8_t* src,
                                                    std::size_t n) {
  const __m256i fifths =
      _mm256_setr_epi8(12, 13, 14, 12, 13, 14, 12, 13, 14, 12, 13, 14, 12, 13, 14, 12, 12, 13, 14,
                       12, 13, 14, 12, 13, 14, 12, 13, 14, 12, 13, 14, 12);
  __m256i last = _mm256_setzero_si256();
  std::size_t i = 0;
  for (; i + 31 <= n; i += 30) {
    __m256i x = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 15)), 1);
    x = _mm256_add_epi8(x, _mm256_slli_si256(x, 3));
    x = _mm256_add_epi8(x, _mm256_slli_si256(x, 6));
    x = _mm256_add_epi8(x, _mm256_slli_si256(x, 12));
    const __m256i fifth = _mm256_shuffle_epi8(x, fifths);  // each half's last, in all its places
    x = _mm256_add_epi8(x, _mm256_permute2x128_si256(fifth, fifth, 0x08));
    x = _mm256_add_epi8(x, last);
    const __m256i tenth = _mm256_shuffle_epi8(x, fifths);
    last = _mm256_permute2x128_si256(tenth, tenth, 0x11);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 15), _mm256_extracti128_si256(x, 1));
  }
  const __m128i carried = _mm256_castsi256_si128(last);
  _mm256_zeroupper();  // as in subPixels4Wide
  subPixels3Apart(out, src, n, i, carried);
}

template <std::size_t D>
void unfilterPixels(std::uint8_t* out, const std::uint8_t* src, const std::uint8_t* prev,
                    std::size_t n, std::uint8_t type) {
  if (n % D != 0 || type == 2 || type < 1 || type > 4)
    return unfilterAt<D>(out, src, prev, n, type);
  if (type == 1 && D == 3 && hasByteShuffle())
    return out == src           ? subPixels3Shuffled(out, src, n)
           : hasWideRegisters() ? subPixels3Wide(out, src, n)
                                : subPixels3Apart(out, src, n);
  if (type == 1 && D == 4 && hasWideRegisters()) return subPixels4Wide(out, src, n);
  if (type == 1) return subPixels<D>(out, src, n);
  if (type == 4) return paethPixels<D>(out, src, prev, n);
  const __m128i one = _mm_set1_epi8(1);
  __m128i a = _mm_setzero_si128();  // the pixel to the left
  for (std::size_t i = 0; i < n; i += D) {
    // floor((a + b) / 2): the rounded-up average less the odd bit
    const __m128i x = loadPixel<D>(src + i), b = loadPixel<D>(prev + i);
    const __m128i avg = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
    a = _mm_add_epi8(x, avg);
    storePixel<D>(out + i, a);
  }
}
#endif

// Undoes filter `type` of the n bytes at `src` into `out` (the same memory or another row).
void unfilter(std::uint8_t* out, const std::uint8_t* src, const std::uint8_t* prev, std::size_t n,
              std::size_t dist, std::uint8_t type) {
  switch (dist) {
    case 1:
      if (type == 4) return paethNarrow<1>(out, src, prev, n);
      return unfilterAt<1>(out, src, prev, n, type);
    case 2:
      if (type == 4) return paethNarrow<2>(out, src, prev, n);
      return unfilterAt<2>(out, src, prev, n, type);
    case 3:
#ifdef __SSE2__
      if (hasVectors()) return unfilterPixels<3>(out, src, prev, n, type);
#endif
      return unfilterAt<3>(out, src, prev, n, type);
    case 4:
#ifdef __SSE2__
      if (hasVectors()) return unfilterPixels<4>(out, src, prev, n, type);
#endif
      return unfilterAt<4>(out, src, prev, n, type);
    case 6:
      return unfilterAt<6>(out, src, prev, n, type);
    default:
      return unfilterAt<8>(out, src, prev, n, type);
  }
}

void setPacked(std::uint8_t* plane, std::uint32_t x, int bits, unsigned v) {
  if (bits == 1) {
    const int shift = 7 - int(x & 7);
    plane[x >> 3] = std::uint8_t((plane[x >> 3] & ~(1u << shift)) | (v << shift));
  } else {
    const int shift = (x & 1) ? 0 : 4;
    plane[x >> 1] = std::uint8_t((plane[x >> 1] & ~(0xFu << shift)) | (v << shift));
  }
}

unsigned getPacked(const std::uint8_t* row, std::uint32_t k, int bits) {
  if (bits == 1) return (row[k >> 3] >> (7 - (k & 7))) & 1;
  if (bits == 2) return (row[k >> 2] >> (6 - 2 * (k & 3))) & 3;
  return (row[k >> 1] >> ((k & 1) ? 0 : 4)) & 0xF;
}

#ifdef __SSE2__
// Five red-green-blue pixels a shuffle, as swapRedBlue below; returns the pixels done.
__attribute__((target("ssse3"))) std::uint32_t swapRedBlueShuffled(const std::uint8_t* from,
                                                                   std::uint8_t* to,
                                                                   std::uint32_t count) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  std::uint32_t k = 0;
  // Two registers a step where the row goes on far enough.
  for (; std::size_t(k) * 3 + 31 <= std::size_t(count) * 3; k += 10, from += 30, to += 30) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 15));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(a, order));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 15), _mm_shuffle_epi8(b, order));
  }
  for (; std::size_t(k) * 3 + 16 <= std::size_t(count) * 3; k += 5, from += 15, to += 15)
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(to),
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)), order));
  return k;
}

// Four red-green-blue-alpha pixels a shuffle for the colours and one for the alphas, as
// rgbaToBgr below; returns the pixels done.
__attribute__((target("ssse3"))) std::uint32_t rgbaToBgrShuffled(const std::uint8_t* from,
                                                                 std::uint8_t* to,
                                                                 std::uint8_t* alpha,
                                                                 std::uint32_t count) {
  const __m128i colours = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  const __m128i alphas =
      _mm_setr_epi8(3, 7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  std::uint32_t k = 0;
  // Sixteen pixels a step: their colours go out as three whole registers, their alphas as one.
  for (; k + 16 <= count; k += 16, from += 64, to += 48, alpha += 16) {
    const auto* in = reinterpret_cast<const __m128i*>(from);
    const __m128i v0 = _mm_loadu_si128(in), v1 = _mm_loadu_si128(in + 1);
    const __m128i v2 = _mm_loadu_si128(in + 2), v3 = _mm_loadu_si128(in + 3);
    const __m128i c0 = _mm_shuffle_epi8(v0, colours), c1 = _mm_shuffle_epi8(v1, colours);
    const __m128i c2 = _mm_shuffle_epi8(v2, colours), c3 = _mm_shuffle_epi8(v3, colours);
    auto* out = reinterpret_cast<__m128i*>(to);
    _mm_storeu_si128(out, _mm_or_si128(c0, _mm_slli_si128(c1, 12)));
    _mm_storeu_si128(out + 1, _mm_or_si128(_mm_srli_si128(c1, 4), _mm_slli_si128(c2, 8)));
    _mm_storeu_si128(out + 2, _mm_or_si128(_mm_srli_si128(c2, 8), _mm_slli_si128(c3, 4)));
    // Each pixel's alpha alone in its 32-bit lane, then packed to bytes in order.
    const __m128i a01 = _mm_packs_epi32(_mm_srli_epi32(v0, 24), _mm_srli_epi32(v1, 24));
    const __m128i a23 = _mm_packs_epi32(_mm_srli_epi32(v2, 24), _mm_srli_epi32(v3, 24));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(alpha), _mm_packus_epi16(a01, a23));
  }
  for (; k + 4 <= count; k += 4, from += 16, to += 12, alpha += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i bgr = _mm_shuffle_epi8(v, colours);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), bgr);
    const std::uint32_t rest = std::uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(bgr, 8)));
    std::memcpy(to + 8, &rest, 4);
    const std::uint32_t a = std::uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi8(v, alphas)));
    std::memcpy(alpha, &a, 4);
  }
  return k;
}

// Sixteen red-green-blue-alpha pixels a step in 32-byte registers, as rgbaToBgr below, then
// as rgbaToBgrShuffled; returns the pixels done. Each half's colours are shuffled together and
// the halves joined; the first eight pixels' store spills into the next eight's place, which is
// written right after, and the second eight's ends with their last byte.
__attribute__((target("avx2"))) std::uint32_t rgbaToBgrWide(const std::uint8_t* from,
                                                            std::uint8_t* to, std::uint8_t* alpha,
                                                            std::uint32_t count) {
  const __m256i colours = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,
                                           2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  const __m256i joined = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
  // After the packs each half holds its four alphas of both registers; these put them in order.
  const __m256i alphaOrder = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  std::uint32_t k = 0;
  for (; k + 16 <= count; k += 16, from += 64, to += 48, alpha += 16) {
    const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
    const __m256i c0 = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v0, colours), joined);
    const __m256i c1 = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v1, colours), joined);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), c0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 24), _mm256_castsi256_si128(c1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + 40), _mm256_extracti128_si256(c1, 1));
    const __m256i a = _mm256_packs_epi32(_mm256_srli_epi32(v0, 24), _mm256_srli_epi32(v1, 24));
    const __m256i a8 = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(a, a), alphaOrder);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(alpha), _mm256_castsi256_si128(a8));
  }
  _mm256_zeroupper();  // as in subPixels4Wide
  return k + rgbaToBgrShuffled(from, to, alpha, count - k);
}
#endif

// Red-green-blue to blue-green-red, or back.
void swapRedBlue(const std::uint8_t* from, std::uint8_t* to, std::uint32_t count) {
  // A 32-bit word a pixel, byte-swapped, or five pixels in a 16-byte register; each store
  // spills into the next pixel, written next, and the last pixel goes byte by byte so that
  // nothing past either row is touched.
  std::uint32_t k = 0;
#ifdef __SSE2__
  if (hasByteShuffle()) {
    k = swapRedBlueShuffled(from, to, count);
    from += std::size_t(k) * 3;
    to += std::size_t(k) * 3;
  }
  // The middle byte of each pixel stays, the outer two trade places.
  const __m128i first = _mm_setr_epi8(-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0);
  const __m128i middle = _mm_slli_si128(first, 1), third = _mm_slli_si128(first, 2);
  const std::uint32_t vectored = hasVectors() ? count : 0;
  for (; std::size_t(k) * 3 + 16 <= std::size_t(vectored) * 3; k += 5, from += 15, to += 15) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i w = _mm_or_si128(_mm_and_si128(v, middle),
                                   _mm_or_si128(_mm_and_si128(_mm_srli_si128(v, 2), first),
                                                _mm_and_si128(_mm_slli_si128(v, 2), third)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), w);
  }
#endif
  for (; k + 1 < count; ++k, from += 3, to += 3) {
    std::uint32_t v;
    std::memcpy(&v, from, 4);
    v = __builtin_bswap32(v) >> 8;
    std::memcpy(to, &v, 4);
  }
  for (; k < count; ++k, from += 3, to += 3) {
    to[0] = from[2];
    to[1] = from[1];
    to[2] = from[0];
  }
}

#ifdef __SSE2__
// Red-green-blue-alpha pixels to blue-green-red and alpha, four at a time, writing nothing past
// the pixels done; returns how many that is.
std::uint32_t rgbaToBgr(const std::uint8_t* from, std::uint8_t* to, std::uint8_t* alpha,
                        std::uint32_t count) {
  const __m128i low = _mm_set1_epi32(0xFF), green = _mm_set1_epi32(0xFF00);
  const __m128i lowHalf = _mm_set_epi32(0, 0, -1, -1), evenLanes = _mm_set_epi32(0, -1, 0, -1);
  std::uint32_t k = 0;
  for (; k + 4 <= count; k += 4, from += 16, to += 12, alpha += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i a = _mm_srli_epi32(v, 24);
    const __m128i a8 = _mm_packus_epi16(_mm_packs_epi32(a, a), a);
    const std::uint32_t alphas = std::uint32_t(_mm_cvtsi128_si32(a8));
    std::memcpy(alpha, &alphas, 4);
    // Each lane blue, green, red, 0; then the lanes' three bytes side by side.
    const __m128i bgr = _mm_or_si128(
        _mm_or_si128(_mm_slli_epi32(_mm_and_si128(v, low), 16), _mm_and_si128(v, green)),
        _mm_and_si128(_mm_srli_epi32(v, 16), low));
    const __m128i pairs = _mm_or_si128(_mm_and_si128(bgr, evenLanes),
                                       _mm_srli_epi64(_mm_andnot_si128(evenLanes, bgr), 8));
    const __m128i packed = _mm_or_si128(_mm_and_si128(pairs, lowHalf),
                                        _mm_srli_si128(_mm_andnot_si128(lowHalf, pairs), 2));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), packed);
    const std::uint32_t rest = std::uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(packed, 8)));
    std::memcpy(to + 8, &rest, 4);
  }
  return k;
}
#endif

// One file row of `count` pixels into a plane row and its alpha row, pixel k at column
// start + k * step.
void readRow(const TChunkIHDR& h, const std::array<std::uint8_t, 256>& gamma, bool identity,
             const std::uint8_t* raw, std::uint8_t* plane, std::uint8_t* alpha, std::uint32_t start,
             std::uint32_t step, std::uint32_t count) {
  const int depth = h.BitDepth;
  const int wide = depth == 16 ? 2 : 1;
  switch (h.ColorType) {
    case COLOR_RGB:
    case COLOR_RGBALPHA: {
      const int channels = h.ColorType == COLOR_RGB ? 3 : 4;
      const int bpp = channels * wide;
      if (identity && channels == 3 && wide == 1 && step == 1) {  // the common case
        swapRedBlue(raw, plane, count);
        break;
      }
      if (identity && channels == 4 && wide == 1) {
        // One 32-bit load a pixel: the colour goes out byte-swapped, the alpha on its own. On a
        // whole row each store may spill into the next pixel, which is written next.
        const std::uint32_t wide4 = step == 1 && count ? count - 1 : 0;
        std::uint32_t k = 0;
#ifdef __SSE2__
        if (step == 1 && hasVectors())
          k = (hasWideRegisters() ? rgbaToBgrWide
               : hasByteShuffle()
                   ? rgbaToBgrShuffled
                   : rgbaToBgr)(raw, plane + std::size_t(start) * 3, alpha + start, count);
#endif
        for (; k < wide4; ++k) {
          std::uint32_t v;
          std::memcpy(&v, raw + std::size_t(k) * 4, 4);
          const std::uint32_t bgr = __builtin_bswap32(v) >> 8;
          std::memcpy(plane + std::size_t(start + k) * 3, &bgr, 4);
          alpha[start + k] = std::uint8_t(v >> 24);
        }
        for (std::uint32_t x = start + k * step; k < count; ++k, x += step) {
          std::uint32_t v;
          std::memcpy(&v, raw + std::size_t(k) * 4, 4);
          const std::uint32_t bgr = __builtin_bswap32(v) >> 8;
          std::memcpy(plane + std::size_t(x) * 3, &bgr, 3);
          alpha[x] = std::uint8_t(v >> 24);
        }
        break;
      }
      for (std::uint32_t k = 0, x = start; k < count; ++k, x += step) {
        const std::uint8_t* p = raw + std::size_t(k) * bpp;
        std::uint8_t* q = plane + std::size_t(x) * 3;
        q[0] = gamma[p[2 * wide]];
        q[1] = gamma[p[wide]];
        q[2] = gamma[p[0]];
        if (alpha) alpha[x] = p[3 * wide];
      }
      break;
    }
    case COLOR_GRAYSCALEALPHA:
      for (std::uint32_t k = 0, x = start; k < count; ++k, x += step) {
        plane[x] = raw[std::size_t(k) * 2 * wide];
        alpha[x] = raw[std::size_t(k) * 2 * wide + wide];
      }
      break;
    default:  // grey and palette
      if (depth == 8 && step == 1) {
        std::memcpy(plane + start, raw, count);
      } else if (depth == 16 || depth == 8) {
        for (std::uint32_t k = 0, x = start; k < count; ++k, x += step)
          plane[x] = raw[std::size_t(k) * wide];
      } else if (depth == 2) {
        // Held at 4 bits: a grey level 0-3 widens to 0, 5, 10, 15 so that white stays white.
        const unsigned scale = h.ColorType == COLOR_GRAYSCALE ? 5 : 1;
        for (std::uint32_t k = 0, x = start; k < count; ++k, x += step)
          setPacked(plane, x, 4, getPacked(raw, k, 2) * scale);
      } else if (step == 1) {
        std::memcpy(plane, raw, BytesForPixels(count, h.ColorType, h.BitDepth));
      } else {
        for (std::uint32_t k = 0, x = start; k < count; ++k, x += step)
          setPacked(plane, x, depth, getPacked(raw, k, depth));
      }
      break;
  }
}

// Marks the pixels of a file row whose samples equal the tRNS key.
void markKeys(const TChunkIHDR& h, const std::uint8_t* raw, const int* key, std::uint8_t* mask,
              std::uint32_t start, std::uint32_t step, std::uint32_t count) {
  const int depth = h.BitDepth;
  auto sample = [&](std::size_t i) -> int {  // i-th sample of the row
    if (depth == 16) return raw[2 * i] << 8 | raw[2 * i + 1];
    if (depth == 8) return raw[i];
    return int(getPacked(raw, std::uint32_t(i), depth));
  };
  for (std::uint32_t k = 0, x = start; k < count; ++k, x += step) {
    if (h.ColorType == COLOR_RGB)
      mask[x] =
          sample(3 * k) == key[0] && sample(3 * k + 1) == key[1] && sample(3 * k + 2) == key[2];
    else
      mask[x] = sample(k) == key[0];
  }
}

// The planes' pixels at row y, column start + k * step, as one file row.
void writeRow(const TChunkIHDR& h, int depth, const std::array<std::uint8_t, 256>& inverse,
              bool identity, std::uint8_t* raw, std::uint32_t y, std::uint32_t start,
              std::uint32_t step, std::uint32_t count) {
  const std::uint8_t* plane = h.Scanline(y);
  const std::uint8_t* alpha = h.HasAlpha() ? h.Alpha().data() + std::size_t(y) * h.Width : nullptr;
  const int wide = depth == 16 ? 2 : 1;
  switch (h.ColorType) {
    case COLOR_RGB:
    case COLOR_RGBALPHA: {
      const int channels = h.ColorType == COLOR_RGB ? 3 : 4;
      const int bpp = channels * wide;
      if (wide == 2) std::memset(raw, 0, std::size_t(count) * bpp);
      if (identity && channels == 3 && wide == 1 && step == 1) {  // the common case
        swapRedBlue(plane, raw, count);
        break;
      }
      for (std::uint32_t k = 0, x = start; k < count; ++k, x += step) {
        std::uint8_t* p = raw + std::size_t(k) * bpp;
        const std::uint8_t* q = plane + std::size_t(x) * 3;
        p[0] = inverse[q[2]];
        p[wide] = inverse[q[1]];
        p[2 * wide] = inverse[q[0]];
        if (alpha) p[3 * wide] = alpha[x];
      }
      break;
    }
    case COLOR_GRAYSCALEALPHA:
      if (wide == 2) std::memset(raw, 0, std::size_t(count) * 4);
      for (std::uint32_t k = 0, x = start; k < count; ++k, x += step) {
        raw[std::size_t(k) * 2 * wide] = plane[x];
        raw[std::size_t(k) * 2 * wide + wide] = alpha[x];
      }
      break;
    default:
      if (depth == 16 || depth == 8) {
        if (wide == 2) std::memset(raw, 0, std::size_t(count) * 2);
        for (std::uint32_t k = 0, x = start; k < count; ++k, x += step)
          raw[std::size_t(k) * wide] = plane[x];
      } else if (step == 1) {
        std::memcpy(raw, plane, BytesForPixels(count, h.ColorType, std::uint8_t(depth)));
      } else {
        std::memset(raw, 0, BytesForPixels(count, h.ColorType, std::uint8_t(depth)));
        for (std::uint32_t k = 0, x = start; k < count; ++k, x += step)
          setPacked(raw, k, depth, getPacked(plane, x, depth));
      }
      break;
  }
}

// Positions from the third byte on that repeat the byte one or two before.
std::size_t repeats(const std::uint8_t* row, std::size_t n) {
  std::size_t count = 0;
  for (std::size_t i = 2; i < n; ++i) count += (row[i] == row[i - 1] || row[i] == row[i - 2]);
  return count;
}

// Fills out[1..n] with `raw` filtered by type t; out[0] becomes t.
void filterRow(std::uint8_t t, const std::uint8_t* raw, const std::uint8_t* prev, std::size_t n,
               std::size_t dist, std::uint8_t* out) {
  out[0] = t;
  std::uint8_t* o = out + 1;
  const std::size_t head = std::min(dist, n);
  switch (t) {
    case 1: {
      std::memcpy(o, raw, head);
      std::size_t i = dist;
#ifdef __SSE2__
      for (const std::size_t vectored = hasVectors() ? n : 0; i + 16 <= vectored; i += 16)
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(o + i),
            _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + i)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + i - dist))));
#endif
      for (; i < n; ++i) o[i] = std::uint8_t(raw[i] - raw[i - dist]);
      break;
    }
    case 2: {
      std::size_t i = 0;
#ifdef __SSE2__
      for (const std::size_t vectored = hasVectors() ? n : 0; i + 16 <= vectored; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i),
                         _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + i)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i))));
#endif
      for (; i < n; ++i) o[i] = std::uint8_t(raw[i] - prev[i]);
      break;
    }
    case 3:
      for (std::size_t i = 0; i < head; ++i) o[i] = std::uint8_t(raw[i] - (prev[i] >> 1));
      for (std::size_t i = dist; i < n; ++i)
        o[i] = std::uint8_t(raw[i] - ((raw[i - dist] + prev[i]) >> 1));
      break;
    case 4:
      for (std::size_t i = 0; i < head; ++i) o[i] = std::uint8_t(raw[i] - prev[i]);
      for (std::size_t i = dist; i < n; ++i)
        o[i] = std::uint8_t(raw[i] - paeth(raw[i - dist], prev[i], prev[i - dist]));
      break;
    default:
      std::memcpy(o, raw, n);
      break;
  }
}

// Gives the whole pages of a plane's unused capacity back to the system: what the image data
// took beyond the plane while it was read in place, a third of the plane for RGBA rows. Bytes a
// plane grows by are written before they are read, so those need not be kept.
void releaseUnused(TPlaneBytes& plane) {
  const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
  const std::uintptr_t from =
      (std::uintptr_t(plane.data() + plane.size()) + page - 1) & ~(page - 1);
  const std::uintptr_t to = std::uintptr_t(plane.data() + plane.capacity()) & ~(page - 1);
  if (to > from && to - from >= kReleaseAtLeast)
    madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

// zlib's deflate piece by piece into buffers of MaxIdatSize bytes, each written as one IDAT chunk
// when full: for image data too large to compress in one go.
class IdatSink {
 public:
  IdatSink(QIODevice& stream, int level, int chunkSize)
      : s_(stream),
        outSize_(std::size_t(chunkSize)),
        out_(std::make_unique_for_overwrite<std::uint8_t[]>(outSize_)) {
    if (deflateInit(&z_, level) != Z_OK)
      throw EInvalidGraphic("Cannot compress the PNG image data.");
    z_.next_out = out_.get();
    z_.avail_out = uInt(outSize_);
  }
  ~IdatSink() { deflateEnd(&z_); }
  IdatSink(const IdatSink&) = delete;
  IdatSink& operator=(const IdatSink&) = delete;

  void Write(const std::uint8_t* data, std::size_t n) {
    z_.next_in = const_cast<Bytef*>(data);
    z_.avail_in = uInt(n);
    while (z_.avail_in) {
      if (deflate(&z_, Z_NO_FLUSH) == Z_STREAM_ERROR)
        throw EInvalidGraphic("Cannot compress the PNG image data.");
      if (z_.avail_out == 0) Flush();
    }
  }
  void Finish() {
    int r;
    do {
      r = deflate(&z_, Z_FINISH);
      if (r == Z_STREAM_ERROR) throw EInvalidGraphic("Cannot compress the PNG image data.");
      if (z_.avail_out == 0) Flush();
    } while (r != Z_STREAM_END);
    if (z_.avail_out != outSize_) Flush();
  }

 private:
  void Flush() {
    TChunk::SaveData(s_, TChunkIDAT::kName, out_.get(), std::uint32_t(outSize_ - z_.avail_out));
    z_.next_out = out_.get();
    z_.avail_out = uInt(outSize_);
  }
  QIODevice& s_;
  std::size_t outSize_;
  std::unique_ptr<std::uint8_t[]> out_;  // deflate writes before anything reads
  z_stream z_{};
};
}  // namespace

std::size_t IdatInPlaceSize(const TChunkIHDR& h) {
  if (h.InterlaceMethod != 0 || h.BitDepth > 8) return 0;
  const std::size_t rows = (BytesForPixels(h.Width, h.ColorType, h.BitDepth) + 1) * h.Height;
  const std::size_t plane = (std::size_t(h.PlaneBits()) * h.Width + 31) / 32 * 4 * h.Height;
  return std::max(rows, plane);
}

bool TChunkIDAT::LoadFromStream(QIODevice& stream, const ChunkName&, std::uint32_t size) {
  TChunkIHDR& h = Header();
  if (h.ColorType == COLOR_GRAYSCALE || h.ColorType == COLOR_GRAYSCALEALPHA) h.BuildGreyPalette();
  const std::size_t dist = std::size_t(FilterDistance(h.ColorType, h.BitDepth));
  const std::size_t full = BytesForPixels(h.Width, h.ColorType, h.BitDepth) + 1;
  std::vector<std::uint8_t> cur(full), prev(full);
  const auto& gamma = Owner().GammaTable;
  const bool identity = Owner().GammaIsIdentity();
  const bool adam7 = h.InterlaceMethod == 1;
  const Pass* passes = adam7 ? kAdam7 : kWhole;
  const int passTotal = adam7 ? 7 : 1;
  const std::size_t expected =
      filteredSize(h.Width, h.Height, h.ColorType, h.BitDepth, passes, passTotal);
  int key[3] = {-1, -1, -1};
  const TChunktRNS* trns = Owner().Chunks().ItemFromClass<TChunktRNS>();
  const bool keyed = trns && (h.ColorType == COLOR_GRAYSCALE || h.ColorType == COLOR_RGB);
  if (keyed) {
    for (int i = 0; i < 3; ++i) key[i] = trns->Sample(i);
    ReserveMapped(h.KeyMask(), std::size_t(h.Width) * h.Height);
    h.KeyMask().assign(std::size_t(h.Width) * h.Height, 0);
  }
  // One unfiltered file row of image row y into `plane` (that row's memory), its alpha and key.
  auto putRow = [&](const std::uint8_t* raw, std::uint8_t* plane, std::uint32_t y, const Pass& pass,
                    std::uint32_t count) {
    std::uint8_t* alpha = h.HasAlpha() ? h.Alpha().data() + std::size_t(y) * h.Width : nullptr;
    readRow(h, gamma, identity, raw, plane, alpha, pass.colStart, pass.colStep, count);
    if (keyed)
      markKeys(h, raw, key, h.KeyMask().data() + std::size_t(y) * h.Width, pass.colStart,
               pass.colStep, count);
  };
  // Rows the data does not reach, and pixels no pass holds, stay black.
  auto readRows = [&](auto& source) {
    h.SizePlanes(true);
    bool more = true;
    for (int p = 0; p < passTotal && more; ++p) {
      const Pass& pass = passes[p];
      const std::uint32_t count = passCount(h.Width, pass.colStart, pass.colStep);
      const std::size_t rowBytes = BytesForPixels(count, h.ColorType, h.BitDepth);
      if (rowBytes == 0 || passCount(h.Height, pass.rowStart, pass.rowStep) == 0) continue;
      std::fill(prev.begin(), prev.end(), 0);
      for (std::uint32_t y = pass.rowStart; y < h.Height; y += pass.rowStep) {
        const std::size_t got = source.Read(cur.data(), rowBytes + 1);
        if (got == 0) {
          more = false;
          break;
        }
        if (got < rowBytes + 1) {  // the data ends inside this row
          std::fill(cur.begin() + std::ptrdiff_t(got), cur.begin() + std::ptrdiff_t(rowBytes + 1),
                    0);
          more = false;
        }
        unfilter(cur.data() + 1, cur.data() + 1, prev.data() + 1, rowBytes, dist, cur[0]);
        putRow(cur.data() + 1, h.Scanline(y), y, pass, count);
        if (!more) break;
        std::swap(cur, prev);
      }
    }
    source.Finish();
  };
  // The filtered rows inflated into the plane's own memory, `off` bytes in. Each row y is
  // unfiltered from there into a row buffer and put into the plane at its stride, no further in
  // than the end of the y-th row place: the rows read so far lay there, as the room before them
  // (IdatInPlaceSize) makes up for plane rows longer than file rows. A row of the top half waits
  // in that place; a row of the bottom half, whose place in the bottom-up plane is the one its
  // mirror row waits in, first moves that row to the y-th place, its own. Every byte of the
  // planes is written here, so they were not filled before.
  auto rowsInPlace = [&](std::uint8_t* plane, std::size_t off) {
    const std::size_t n = full - 1, stride = h.BytesPerRow();
    const std::size_t used = (std::size_t(h.PlaneBits()) * h.Width + 7) / 8;
    const bool widened = h.BitDepth == 2;  // set sample by sample into a cleared row
    for (std::uint32_t y = 0; y < h.Height; ++y) {
      const std::uint8_t* filtered = plane + off + std::size_t(y) * full;
      unfilter(cur.data() + 1, filtered + 1, prev.data() + 1, n, dist, filtered[0]);
      const std::uint32_t mirror = h.Height - 1 - y;
      std::uint8_t* row = plane + std::size_t(std::min(y, mirror)) * stride;
      if (mirror < y) std::memcpy(plane + std::size_t(y) * stride, row, stride);
      if (widened)
        std::memset(row, 0, stride);
      else
        std::memset(row + used, 0, stride - used);
      putRow(cur.data() + 1, row, y, kWhole[0], h.Width);
      std::swap(cur, prev);
    }
  };
  if (IdatWholeSource::Suits(stream)) {
    IdatWholeSource source(stream, size, expected);
    if (source.Gathered()) {
      if (const std::size_t room = IdatInPlaceSize(h)) {
        h.SizePlanes(false);
        TPlaneBytes& plane = h.Pixels();
        const std::size_t planeSize = plane.size();
        plane.resize(room);  // within what the header reserved
        if (source.InflateInto(plane.data() + room - expected)) {
          rowsInPlace(plane.data(), room - expected);
          plane.resize(planeSize);
          releaseUnused(plane);
          source.Finish();
          return true;
        }
      } else if (source.Inflate()) {
        readRows(source);
        return true;
      }
    }
  }
  IdatSource source(stream, size, expected);
  readRows(source);
  return true;
}

void TChunkIDAT::SaveToStream(QIODevice& stream) const {
  const TChunkIHDR& h = Header();
  const TPNGObject& owner = Owner();
  const int depth = h.BitDepth == 2 ? 4 : h.BitDepth;
  const std::size_t dist = std::size_t(FilterDistance(h.ColorType, std::uint8_t(depth)));
  const std::size_t full = BytesForPixels(h.Width, h.ColorType, std::uint8_t(depth)) + 1;
  const TFilters set = owner.FilterSet & 0x1F;
  std::vector<std::uint8_t> raw(full), prev(full);
  std::vector<std::uint8_t> filtered[5];
  for (int t = 1; t < 5; ++t)
    if (set & (1 << t)) filtered[t].resize(full);
  int only = -1;  // the one filter type of the set, when it holds exactly one
  for (int t = 0; t < 5; ++t)
    if (set == (1 << t)) only = t;
  if (set == 0) only = 0;

  bool identity = true;
  for (int i = 0; i < 256; ++i) identity = identity && owner.InverseGamma[std::size_t(i)] == i;
  const bool adam7 = owner.InterlaceMethod == 1;
  const Pass* passes = adam7 ? kAdam7 : kWhole;
  const int passTotal = adam7 ? 7 : 1;
  const std::size_t total =
      filteredSize(h.Width, h.Height, h.ColorType, std::uint8_t(depth), passes, passTotal);
  const int level = std::min<int>(owner.CompressionLevel, 9);
  // The filtered rows are gathered and compressed in one go; only data too large for that goes
  // through zlib piece by piece.
  const bool whole = total <= kWholeWriteLimit;
  std::unique_ptr<std::uint8_t[]> rows;
  std::optional<IdatSink> sink;
  if (whole) {
    try {
      rows = std::make_unique_for_overwrite<std::uint8_t[]>(std::max<std::size_t>(total, 1));
    } catch (const std::bad_alloc&) {
      throw EPNGOutMemory();
    }
  } else {
    sink.emplace(stream, level, owner.MaxIdatSize());
  }
  std::size_t at = 0;
  auto put = [&](const std::uint8_t* row, std::size_t size) {
    if (whole) {
      std::memcpy(rows.get() + at, row, size);
      at += size;
    } else {
      sink->Write(row, size);
    }
  };
  for (int p = 0; p < passTotal; ++p) {
    const Pass& pass = passes[p];
    const std::uint32_t count = passCount(h.Width, pass.colStart, pass.colStep);
    const std::size_t n = BytesForPixels(count, h.ColorType, std::uint8_t(depth));
    if (n == 0 || passCount(h.Height, pass.rowStart, pass.rowStep) == 0) continue;
    std::fill(prev.begin(), prev.end(), 0);
    for (std::uint32_t y = pass.rowStart; y < h.Height; y += pass.rowStep) {
      raw[0] = 0;
      writeRow(h, depth, owner.InverseGamma, identity, raw.data() + 1, y, pass.colStart,
               pass.colStep, count);
      int chosen = 0;
      if (only >= 0) {
        chosen = only;
        if (chosen)
          filterRow(std::uint8_t(chosen), raw.data() + 1, prev.data() + 1, n, dist,
                    filtered[chosen].data());
      } else {
        std::size_t best = 0;
        for (int t = 0; t < 5; ++t) {
          if (!(set & (1 << t))) continue;
          const std::uint8_t* row = raw.data() + 1;
          if (t) {
            filterRow(std::uint8_t(t), raw.data() + 1, prev.data() + 1, n, dist,
                      filtered[t].data());
            row = filtered[t].data() + 1;
          }
          const std::size_t c = repeats(row, n);
          if (c > best) {
            best = c;
            chosen = t;
          }
        }
      }
      put(chosen ? filtered[chosen].data() : raw.data(), n + 1);
      std::swap(raw, prev);
    }
  }
  if (!whole) {
    sink->Finish();
    return;
  }
  TZlibOutput z;
  try {
    z = CompressZlibWhole(rows.get(), total, level);
  } catch (const std::bad_alloc&) {
    throw EPNGOutMemory();
  }
  const std::size_t piece = std::size_t(owner.MaxIdatSize());
  for (std::size_t off = 0; off < z.size; off += piece)
    TChunk::SaveData(stream, TChunkIDAT::kName, z.data.get() + off,
                     std::uint32_t(std::min(piece, z.size - off)));
}
