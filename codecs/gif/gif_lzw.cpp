// GIF image data: the LZW decoder and the LZW and run-length encoders.
#include "codecs/gif/gif_lzw.h"

#include <sys/mman.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <vector>

#include "codecs/gif/gif_exception.h"
#include "codecs/gif/gif_image.h"

namespace {
constexpr int kTableSize = 4096;

// The interlaced row order: every 8th row from 0, every 8th from 4, every 4th from 2,
// every 2nd from 1.
template <class F>
void ForEachInterlacedRow(int height, F&& f) {
  static constexpr int start[4] = {0, 4, 2, 1};
  static constexpr int step[4] = {8, 8, 4, 2};
  int n = 0;
  for (int pass = 0; pass < 4; ++pass)
    for (int y = start[pass]; y < height; y += step[pass]) f(n++, y);
}

// The data sub-blocks of one frame as a stream of bytes, read through a small buffer that
// is topped up from the stream as the decoder goes, so a frame's data is never gathered.
class TSubBlockReader {
 public:
  explicit TSubBlockReader(TGIFSubImage& frame, TGIFReadStream& stream)
      : frame_(frame), stream_(stream) {}

  // At least 8 bytes from Data() on are readable (zeros past the end of the data).
  const std::uint8_t* Data() const { return buffer_.data() + pos_; }
  size_t Available() const { return end_ - pos_; }
  void Consume(size_t n) { pos_ += n; }
  // Tops the buffer up while there are sub-blocks left; false when nothing is left at all.
  bool Fill() {
    if (done_) return pos_ < end_;
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
    while (!done_ && end_ + 255 <= kCapacity) ReadBlock();
    std::memset(buffer_.data() + end_, 0, kPadding);
    return pos_ < end_;
  }
  // Skips the sub-blocks the decoder left, up to the terminator: the next block is read from
  // the right place whatever the codes said.
  void SkipRest() {
    while (!done_) {
      const int len = stream_.ReadByte();
      if (len < 0) ended_ = true;
      if (len <= 0) break;
      if (stream_.Skip(len) < len) Truncated();
    }
    done_ = true;
  }
  // The stream ended before the data's 0 terminator.
  bool Ended() const { return ended_; }

 private:
  static constexpr size_t kCapacity = 2048, kPadding = 8;

  void ReadBlock() {
    const int len = stream_.ReadByte();
    if (len <= 0) {
      ended_ = len < 0;
      done_ = true;
      return;
    }
    const qint64 got = stream_.Read(buffer_.data() + end_, len);
    end_ += size_t(got);
    if (got < len) Truncated();
  }
  void Truncated() {
    done_ = ended_ = true;
    frame_.ReportWarning(1, gifmsg::PrematureEnd);
  }

  TGIFSubImage& frame_;
  TGIFReadStream& stream_;
  std::array<std::uint8_t, kCapacity + kPadding> buffer_;
  size_t pos_ = 0, end_ = 0;
  bool done_ = false, ended_ = false;
};

// Every string in the code table is a piece of the output already written (the previous
// string followed by the first byte of the next), so a code is decoded by copying its
// offset and length out of the output, not by walking a chain of prefixes.
class LZWDecoder {
 public:
  LZWDecoder(int codeSize, TSubBlockReader& input)
      : codeSize_(codeSize), clear_(1 << codeSize), end_(clear_ + 1), in_(input) {
    for (int c = 0; c < clear_ && c < kTableSize; ++c) length_[size_t(c)] = 1;
    Reset();
  }

  // Decodes into out[0..n); returns the number of pixels produced.
  size_t Decode(std::uint8_t* out, size_t n, bool& underrun) {
    size_t pos = 0, prevPos = 0;
    underrun = false;
    while (pos < n) {
      const int code = GetCode();
      if (code < 0) {
        underrun = true;
        break;
      }
      if (code == clear_) {
        Reset();
        continue;
      }
      if (code == end_) break;
      if (prev_ < 0) {
        // The first code after a clear stands for itself; anything above the table start
        // is undefined there.
        if (code > clear_) throw GIFException(gifmsg::InvalidData);
        out[pos] = std::uint8_t(code);
        prevPos = pos++;
        prev_ = code;
        // With a code size of 1 the two-bit codes are used up at once: the width grows after
        // this first code already, as giflib and the browsers read such data.
        if (next_ >= limit_) Widen();
        continue;
      }
      const int start = next_;
      const size_t room = n - pos;
      size_t len;
      if (code < clear_) {
        len = 1;
        out[pos] = std::uint8_t(code);
      } else if (code < next_) {
        len = length_[size_t(code)];
        Copy(out, offset_[size_t(code)], pos, len, n);
      } else {
        // A code not yet defined is the previous string plus its own first byte; one beyond
        // that is corrupt and read the same way.
        len = size_t(length_[size_t(prev_)]) + 1;
        Copy(out, prevPos, pos, len - 1, n);
        if (len <= room) out[pos + len - 1] = out[prevPos];
      }
      if (next_ < kTableSize) {
        offset_[size_t(next_)] = std::uint32_t(prevPos);
        length_[size_t(next_)] = std::uint16_t(length_[size_t(prev_)] + 1);
        ++next_;
        if (next_ >= limit_) Widen();
      }
      prev_ = code < start ? code : start;
      prevPos = pos;
      pos += std::min(len, room);
    }
    return pos;
  }

 private:
  void Widen() {
    if (limit_ >= kTableSize) return;
    limit_ <<= 1;
    ++width_;
  }

  void Reset() {
    width_ = codeSize_ + 1;
    limit_ = 2 * clear_;
    next_ = clear_ + 2;
    prev_ = -1;
  }

  // Copies out[from, from + len) to out[to, ...), cut at n; the source ends before `to`.
  static void Copy(std::uint8_t* out, size_t from, size_t to, size_t len, size_t n) {
    if (to + len + 16 <= n) {
      // Whole 16-byte pieces: what they write past the string is written again later.
      for (size_t k = 0; k < len; k += 16) {
        std::uint8_t piece[16];
        std::memcpy(piece, out + from + k, 16);
        std::memcpy(out + to + k, piece, 16);
      }
      return;
    }
    const size_t m = std::min(len, n - to);
    for (size_t k = 0; k < m; ++k) out[to + k] = out[from + k];
  }

  int GetCode() {
    if (bits_ < width_) {
      if (in_.Available() < 8) in_.Fill();
      if (in_.Available() >= 8) {
        std::uint64_t word;
        std::memcpy(&word, in_.Data(), 8);
        acc_ |= qFromLittleEndian(word) << bits_;
        in_.Consume(size_t(63 - bits_) >> 3);
        bits_ |= 56;
      } else {
        while (bits_ < width_) {
          if (in_.Available() == 0) return -1;
          acc_ |= std::uint64_t(*in_.Data()) << bits_;
          in_.Consume(1);
          bits_ += 8;
        }
      }
    }
    const int code = int(acc_ & ((1u << width_) - 1));
    acc_ >>= width_;
    bits_ -= width_;
    return code;
  }

  const int codeSize_, clear_, end_;
  TSubBlockReader& in_;
  std::uint64_t acc_ = 0;
  int bits_ = 0;
  int width_ = 0, limit_ = 0, next_ = 0, prev_ = -1;
  // Entries below next_ are set: roots have length 1, the rest an offset into the output.
  std::array<std::uint32_t, kTableSize> offset_;
  std::array<std::uint16_t, kTableSize> length_;
};
// Fresh memory costs a fault per page on first touch; one call maps a large buffer's pages
// at once (a no-op where the kernel does not know the request).
void PopulatedReserve(std::vector<std::uint8_t>& v, size_t n) {
  v.clear();
  v.reserve(n);
  constexpr size_t kPage = 4096;
  if (n < 16 * kPage) return;
  const auto begin = (reinterpret_cast<std::uintptr_t>(v.data()) + kPage - 1) & ~(kPage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(v.data()) + n) & ~(kPage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

// The largest byte of a stretch, sixteen at a time.
std::uint8_t LargestIndex(const std::uint8_t* begin, const std::uint8_t* end) {
  std::uint8_t top = 0;
#ifdef __SSE2__
  __m128i wide = _mm_setzero_si128();
  for (; end - begin >= 16; begin += 16)
    wide = _mm_max_epu8(wide, _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin)));
  alignas(16) std::uint8_t lanes[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), wide);
  for (std::uint8_t b : lanes) top = std::max(top, b);
#endif
  for (; begin != end; ++begin) top = std::max(top, *begin);
  return top;
}
}  // namespace

bool DecompressFrameData(TGIFSubImage& frame, TGIFReadStream& stream) {
  const size_t n = size_t(frame.Width()) * size_t(frame.Height());
  const int fill = frame.HasTransparency() ? frame.TransparentIndex() : 0;
  auto& pixels = frame.PixelData();
  PopulatedReserve(pixels, n);
  pixels.assign(n, std::uint8_t(fill));

  const int codeSize = stream.ReadByte();
  if (codeSize < 0) return n == 0;
  // 12 bits leave no room in the code table above a size of 11.
  if (codeSize > 11) throw GIFException(gifmsg::InvalidCodeSize);

  TSubBlockReader input(frame, stream);
  auto decoder = std::make_unique<LZWDecoder>(codeSize, input);
  bool underrun = false;
  // The copies of the last string may reach past it: what the codes did not reach keeps the
  // fill value.
  auto decode = [&](std::uint8_t* out) {
    const size_t m = decoder->Decode(out, n, underrun);
    std::fill(out + m, out + std::min(n, m + 16), std::uint8_t(fill));
  };
  if (!frame.GetInterlaced()) {
    decode(pixels.data());
  } else {
    std::vector<std::uint8_t> linear(n, std::uint8_t(fill));
    decode(linear.data());
    const size_t w = size_t(frame.Width());
    if (w > 0)
      ForEachInterlacedRow(frame.Height(), [&](int i, int y) {
        std::memcpy(pixels.data() + size_t(y) * w, linear.data() + size_t(i) * w, w);
      });
  }
  input.SkipRest();
  if (underrun) frame.ReportWarning(1, gifmsg::BitBufferUnderrun);
  // Codes that ran out before the pixels did, with the file ending inside the data: cut.
  return !(underrun && input.Ended());
}

TCodingTable FrameCodingTable(const TGIFSubImage& frame) {
  TCodingTable t;
  if (frame.LocalColorMap().Count() > 0) {
    t.bits = frame.LocalColorMap().GetBitsPerPixel();
    t.colors = frame.LocalColorMap().Count();
  } else {
    t.bits = frame.Image() ? frame.Image()->GetBitsPerPixel() : 8;
    t.colors = 1 << t.bits;
  }
  // Codes need only reach the largest index in use: a frame that uses the first entries of a
  // big table codes with fewer bits, which every decoder takes.
  if (!frame.GetEmpty()) {
    const std::vector<std::uint8_t>& px = frame.PixelData();
    const int largest = LargestIndex(px.data(), px.data() + px.size());
    t.bits = std::min(t.bits, TGIFColorMap::BitsForColorCount(largest + 1));
  }
  return t;
}

void CompressFrameData(const TGIFSubImage& frame, TGIFOutStream& stream) {
  const auto [bits, colors] = FrameCodingTable(frame);
  const int method = frame.Image() && frame.Image()->CompressionMethod == 1 ? 1 : 0;
  if (const QByteArray* coded = frame.CodedData(bits, colors, method)) {
    stream.Write(coded->constData(), coded->size());
    return;
  }
  std::unique_ptr<TGIFEncoder> encoder;
  if (method == 1)
    encoder = std::make_unique<TRLEEncoder>();
  else
    encoder = std::make_unique<TLZWEncoder>();
  encoder->Compress(stream, bits, colors, frame.GetEmpty() ? nullptr : frame.PixelData().data(),
                    frame.GetInterlaced(), frame.Height(), frame.Width());
}

bool CodeFrameData(const TGIFImage* image, int bits, int colorCount, const std::uint8_t* data,
                   int width, int height, QByteArray& out, qint64 stopAt) {
  TFrameDataCoder coder;
  const bool complete = coder.Code(image, bits, colorCount, data, width, height, stopAt);
  out = coder.Data();
  return complete;
}

bool TFrameDataCoder::Code(const TGIFImage* image, int bits, int colorCount,
                           const std::uint8_t* data, int width, int height, qint64 stopAt) {
  stream_.Data().resize(0);  // the buffer stays
  if (image && image->CompressionMethod == 1) {
    TRLEEncoder rle;
    return rle.Compress(stream_, bits, colorCount, data, false, height, width, stopAt);
  }
  if (!lzw_) lzw_ = std::make_unique<TLZWEncoder>();
  return lzw_->Compress(stream_, bits, colorCount, data, false, height, width, stopAt);
}

bool TFrameDataCoder::CodeChoosing(int bits, int colorCount, const std::uint8_t* data,
                                   const std::uint8_t* alternatives, std::uint8_t* chosen,
                                   int width, int height, qint64 stopAt) {
  stream_.Data().resize(0);
  if (!lzw_) lzw_ = std::make_unique<TLZWEncoder>();
  lzw_->SetChoices(alternatives, chosen);
  struct TReset {
    TLZWEncoder& e;
    ~TReset() { e.SetChoices(nullptr, nullptr); }
  } reset{*lzw_};
  return lzw_->Compress(stream_, bits, colorCount, data, false, height, width, stopAt);
}

// --- encoders -------------------------------------------------------------------------------

void TGIFEncoder::ColorError() { throw GIFException(gifmsg::ColorNotInTable); }

bool TGIFEncoder::Compress(TGIFOutStream& stream, int bits, int colorCount,
                           const std::uint8_t* data, bool interlaced, int height, int width,
                           qint64 stopAt) {
  initBits_ = std::max(bits, 2);
  stream.WriteByte(std::uint8_t(initBits_));
  stopAt_ = stopAt - 1;
  stopped_ = false;
  initCodeWidth_ = codeWidth_ = initBits_ + 1;
  maxCode_ = (1 << codeWidth_) - 1;
  clearCode_ = 1 << initBits_;
  eofCode_ = clearCode_ + 1;
  firstFree_ = clearCode_ + 2;
  bucket_ = 0;
  bucketBits_ = 0;
  colorCount_ = colorCount;
  data_ = data;
  width_ = width;
  height_ = height;
  interlaced_ = interlaced;
  row_ = 0;
  pass_ = 0;
  done_ = false;
  rowPos_ = rowEnd_ = nullptr;

  TGIFWriter writer(stream);
  writer_ = &writer;
  if (data && width > 0 && height > 0) {
    rowPos_ = data;
    rowEnd_ = data + (interlaced ? size_t(width) : size_t(width) * size_t(height));
    DoCompress();
  }
  if (stopped_) {
    writer.Finish();
    writer_ = nullptr;
    return false;
  }
  Output(eofCode_);
  for (; bucketBits_ > 0; bucketBits_ -= 8, bucket_ >>= 8) writer.WriteByte(std::uint8_t(bucket_));
  bucket_ = 0;
  bucketBits_ = 0;
  writer.Finish();
  writer_ = nullptr;
  stream.WriteByte(0);
  return true;
}

bool TGIFEncoder::NextRow() {
  if (done_ || !interlaced_) {
    done_ = true;
    return false;
  }
  static constexpr int start[4] = {0, 4, 2, 1};
  static constexpr int step[4] = {8, 8, 4, 2};
  row_ += step[pass_];
  while (row_ >= height_) {
    if (++pass_ > 3) {
      done_ = true;
      return false;
    }
    row_ = start[pass_];
  }
  rowPos_ = data_ + size_t(row_) * size_t(width_);
  rowEnd_ = rowPos_ + width_;
  return true;
}

bool TGIFEncoder::NextSpan(const std::uint8_t*& begin, const std::uint8_t*& end) {
  if (rowPos_ == rowEnd_ && !NextRow()) return false;
  begin = rowPos_;
  end = rowEnd_;
  rowPos_ = rowEnd_;
  if (colorCount_ < 256 && LargestIndex(begin, end) >= colorCount_) ColorError();
  return true;
}

void TLZWEncoder::AdjustWidth() {
  if (justCleared_) {
    codeWidth_ = initCodeWidth_;
    maxCode_ = (1 << codeWidth_) - 1;
    justCleared_ = false;
  } else {
    ++codeWidth_;
    maxCode_ = codeWidth_ == 12 ? 4096 : (1 << codeWidth_) - 1;
  }
}

void TLZWEncoder::Clear() {
  ++clears_;
  justCleared_ = true;
  Output(clearCode_);
  if (useDirect_)
    direct_->Clear();
  else
    table_->Clear();
  nextFree_ = clearCode_ + 2;
}

void TLZWEncoder::DoCompress() {
  useDirect_ = initBits_ <= TDirectTable::MaxBits && colorCount() <= (1 << initBits_);
  if (useDirect_) {
    if (!direct_) direct_ = std::make_unique<TDirectTable>();
    direct_->Start(initBits_);
  } else if (!table_) {
    table_ = std::make_unique<THashTable>();
  }
  nextFree_ = firstFree_;
  codes_ = clears_ = 0;
  Clear();
  const std::uint8_t* p;
  const std::uint8_t* end;
  if (!NextSpan(p, end)) return;
  if (alternatives_) {
    // Not interlaced: the data is one span.
    if (LargestIndex(alternatives_, alternatives_ + (end - p)) >= colorCount()) ColorError();
    if (useDirect_)
      CodesChoosing(*direct_, p, size_t(end - p));
    else
      CodesChoosing(*table_, p, size_t(end - p));
    return;
  }
  if (useDirect_)
    Codes(*direct_, p, end);
  else
    Codes(*table_, p, end);
}

template <class Table>
void TLZWEncoder::Codes(Table& table, const std::uint8_t* p, const std::uint8_t* end) {
  int prefix = *p++;
  do {
    for (; p != end; ++p) {
      const std::uint32_t key = table.Key(prefix, *p);
      int slot;
      const int code = table.Find(key, slot);
      if (code != Table::NotFound) {
        prefix = code;
        continue;
      }
      TLZWEncoder::Output(prefix);
      if (Reached()) {
        stopped_ = true;
        return;
      }
      prefix = *p;
      if (nextFree_ > 4094) {
        Clear();
      } else {
        table.Put(slot, key, nextFree_);
        ++nextFree_;
      }
    }
  } while (NextSpan(p, end));
  TLZWEncoder::Output(prefix);
}

template <class Table>
void TLZWEncoder::CodesChoosing(Table& table, const std::uint8_t* data, size_t n) {
  // Each choice is one the plain loop above would code the same way: a value that continues
  // the string is one the table holds.
  const std::uint8_t* alt = alternatives_;
  std::uint8_t* out = chosen_;
  out[0] = data[0];
  int prefix = data[0];
  for (size_t i = 1; i < n; ++i) {
    const int a = data[i], b = alt[i];
    int slot;
    const std::uint32_t ka = table.Key(prefix, a);
    int code = table.Find(ka, slot);
    if (code != Table::NotFound) {
      prefix = code;
      out[i] = std::uint8_t(a);
      continue;
    }
    std::uint32_t key = ka;
    int v = a;
    if (b != a) {
      int slotB;
      const std::uint32_t kb = table.Key(prefix, b);
      code = table.Find(kb, slotB);
      if (code != Table::NotFound) {
        prefix = code;
        out[i] = std::uint8_t(b);
        continue;
      }
      // A new string: the value that carries on the run before it.
      if (b == out[i - 1]) {
        v = b;
        key = kb;
        slot = slotB;
      }
    }
    TLZWEncoder::Output(prefix);
    if (Reached()) {
      stopped_ = true;
      return;
    }
    prefix = v;
    out[i] = std::uint8_t(v);
    if (nextFree_ > 4094) {
      Clear();
    } else {
      table.Put(slot, key, nextFree_);
      ++nextFree_;
    }
  }
  TLZWEncoder::Output(prefix);
}

// --- run-length codes -------------------------------------------------------------------------

namespace {
int IntegerSqrt(int x) {
  if (x < 2) return x;
  int r = 1;
  for (int v = x; v != 0; v /= 4) r *= 2;
  for (;;) {
    const int n = (x / r + r) / 2;
    if (n == r || n == r + 1) return std::min(n, r);
    r = n;
  }
}
}  // namespace

int RLETriangleCount(int count, int n) {
  int result = 0;
  const long long full = (long long)n * (n + 1) / 2;
  while (count >= full) {
    result += n;
    count -= int(full);
  }
  if (count > 0) {
    long long m = IntegerSqrt(count);
    while (m > 0 && m * (m + 1) >= 2LL * count) --m;
    while (m * (m + 1) < 2LL * count) ++m;
    result += int(m);
  }
  return result;
}

void TRLEEncoder::Emit(int code) {
  justCleared_ = false;
  Output(code);
  ++outCount_;
  if (outCount_ == bumpCount_) {
    bumpCount_ += 1 << codeWidth_;
    ++codeWidth_;
  }
  if (outCount_ >= clearLimit_) Clear();
}

void TRLEEncoder::Clear() {
  bumpCount_ = bumpInit_;
  clearLimit_ = clearLimitInit_;
  outCount_ = 0;
  tableMax_ = 0;
  justCleared_ = true;
  Output(clearCode_);
  codeWidth_ = initCodeWidth_;
}

void TRLEEncoder::ResetClearLimit() {
  clearLimit_ = clearLimitInit_;
  if (outCount_ >= clearLimit_) Clear();
}

void TRLEEncoder::FlushFromClear(int count) {
  clearLimit_ = codeBudget_;
  tablePixel_ = runPixel_;
  int n = 1;
  while (count > 0) {
    if (n == 1) {
      tableMax_ = 1;
      Emit(runPixel_);
      count -= 1;
    } else if (count >= n) {
      tableMax_ = n;
      Emit(firstFree_ + n - 2);
      count -= n;
    } else if (count == 1) {
      ++tableMax_;
      Emit(runPixel_);
      count = 0;
    } else {
      ++tableMax_;
      Emit(firstFree_ + count - 2);
      count = 0;
    }
    n = outCount_ == 0 ? 1 : n + 1;
  }
  ResetClearLimit();
}

void TRLEEncoder::FlushClearOrRepeat(int count) {
  if (1 + RLETriangleCount(count, codeBudget_) < count) {
    Clear();
    FlushFromClear(count);
  } else {
    for (int i = 0; i < count; ++i) Emit(runPixel_);
  }
}

void TRLEEncoder::FlushWithTable(int count) {
  int reps = count / tableMax_;
  int leftover = count % tableMax_;
  int leftoverCost = leftover ? 1 : 0;
  if (outCount_ + reps + leftoverCost > codeBudget_) {
    reps = codeBudget_ - outCount_;
    leftover = count - reps * tableMax_;
    leftoverCost = 1 + RLETriangleCount(leftover, codeBudget_);
  }
  if (1 + RLETriangleCount(count, codeBudget_) < reps + leftoverCost) {
    Clear();
    FlushFromClear(count);
    return;
  }
  clearLimit_ = codeBudget_;
  for (int i = 0; i < reps; ++i) Emit(firstFree_ + tableMax_ - 2);
  if (leftover) {
    if (justCleared_)
      FlushFromClear(leftover);
    else if (leftover == 1)
      Emit(runPixel_);
    else
      Emit(firstFree_ + leftover - 2);
  }
  ResetClearLimit();
}

void TRLEEncoder::Flush(int count) {
  if (count == 1)
    Emit(runPixel_);
  else if (justCleared_)
    FlushFromClear(count);
  else if (tableMax_ < 2 || tablePixel_ != runPixel_)
    FlushClearOrRepeat(count);
  else
    FlushWithTable(count);
}

void TRLEEncoder::DoCompress() {
  bumpInit_ = clearCode_ - 1;
  clearLimitInit_ = initBits_ <= 3 ? 9 : clearCode_ - 2;
  codeBudget_ = 4095 - firstFree_;
  outCount_ = 0;
  tableMax_ = 0;
  Clear();
  runLength_ = 0;
  for (int p = NextPixel(); p >= 0; p = NextPixel()) {
    if (runLength_ > 0 && p != runPixel_) {
      Flush(runLength_);
      runLength_ = 0;
    }
    if (runLength_ > 0) {
      ++runLength_;
    } else {
      runPixel_ = p;
      runLength_ = 1;
    }
  }
  if (runLength_ > 0) Flush(runLength_);
}
