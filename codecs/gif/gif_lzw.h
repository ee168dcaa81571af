// GIF image data coding: the LZW decoder of frames being read, and the two encoders of
// frames being written (LZW, and valid GIF codes made only of run lengths).
#pragma once

#include <QByteArray>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "codecs/gif/gif_stream.h"

class TGIFImage;
class TGIFSubImage;

// Decodes the image data at the stream position into the frame's pixels (allocated and
// filled with the transparent index, or 0, first). Always consumes the data up to its
// 0 terminator. Truncated data keeps the fill value in the pixels it did not reach; false when
// the stream ended inside the data before every pixel arrived (the file was cut there).
bool DecompressFrameData(TGIFSubImage& frame, TGIFReadStream& stream);
// Writes the frame's image data with the image's CompressionMethod.
void CompressFrameData(const TGIFSubImage& frame, TGIFOutStream& stream);
// The code size (bits) and colour count a frame's data is written with: its active table's,
// the code size cut to what the largest index its pixels use needs.
struct TCodingTable {
  int bits = 0, colors = 0;
};
TCodingTable FrameCodingTable(const TGIFSubImage& frame);
// The image data (code size, sub-blocks, terminator) that `width` x `height` non-interlaced
// pixels of a frame of `image` take with a table of `colorCount` entries and `bits` bits, as
// CompressFrameData writes it, into `out`; for choosing between ways to write a frame. The
// LZW coder gives up once the data has reached `stopAt` bytes: false then, and `out` holds only
// its `stopAt` or more first bytes, which tell that the whole is no shorter.
bool CodeFrameData(const TGIFImage* image, int bits, int colorCount, const std::uint8_t* data,
                   int width, int height, QByteArray& out,
                   qint64 stopAt = std::numeric_limits<qint64>::max());

// Collects bytes into 255-byte data sub-blocks.
class TGIFWriter {
 public:
  explicit TGIFWriter(TGIFOutStream& out) : out_(out) {}
  void WriteByte(std::uint8_t b) {
    buffer_[++length_] = b;
    if (length_ == 255) FlushBlock();
  }
  // Four bytes, the low byte first.
  void WriteBytes4(std::uint32_t v) {
    if (length_ + 4 > 255) {
      for (int i = 0; i < 4; ++i, v >>= 8) WriteByte(std::uint8_t(v));
      return;
    }
    const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                               std::uint8_t(v >> 24)};
    std::memcpy(buffer_.data() + length_ + 1, b, 4);
    length_ += 4;
    if (length_ == 255) FlushBlock();
  }
  // Writes the partly filled last sub-block.
  void Finish() {
    if (length_ > 0) FlushBlock();
  }
  // Bytes taken so far, the one of the sub-block being filled not counted.
  qint64 Written() const { return flushed_ + length_; }

 private:
  void FlushBlock() {
    buffer_[0] = std::uint8_t(length_);
    out_.Write(buffer_.data(), length_ + 1);
    flushed_ += length_ + 1;
    length_ = 0;
  }
  TGIFOutStream& out_;
  std::array<std::uint8_t, 256> buffer_{};
  int length_ = 0;
  qint64 flushed_ = 0;
};

// 16384 slots of (key << 12 | code), key = prefix * 256 + pixel; all bits set = empty. At most
// 4096 codes live at once, so the table is at most a quarter full and linear probing from a
// multiplicative hash finds a key or a free slot in a step or two.
class THashTable {
 public:
  static constexpr int Size = 16384;
  static constexpr std::uint32_t Empty = 0xFFFFFFFFu;
  static constexpr int NotFound = 0xFFFF;
  THashTable() { slots_.fill(Empty); }
  // Empties the slots filled since the last Clear (all of them when that list overflowed).
  void Clear() {
    if (filled_ > int(used_.size())) {
      slots_.fill(Empty);
    } else {
      for (int k = 0; k < filled_; ++k) slots_[used_[size_t(k)]] = Empty;
    }
    filled_ = 0;
  }
  static std::uint32_t Key(int prefix, int pixel) {
    return (std::uint32_t(prefix) << 8) | std::uint32_t(pixel);
  }
  int Lookup(std::uint32_t key) const {
    int slot;
    return Find(key, slot);
  }
  void Insert(std::uint32_t key, int code) {
    int slot;
    if (Find(key, slot) == NotFound) Put(slot, key, code);
  }
  // The key's code, or NotFound with `slot` at the free slot where it belongs.
  int Find(std::uint32_t key, int& slot) const {
    std::uint32_t i = Hash(key);
    for (;;) {
      const std::uint32_t v = slots_[i];
      // An empty slot never matches: no key has all 20 bits set.
      if ((v >> 12) == key) return int(v & 0xFFF);
      if (v == Empty) break;
      i = (i + 1) & (Size - 1);
    }
    slot = int(i);
    return NotFound;
  }
  void Put(int slot, std::uint32_t key, int code) {
    slots_[size_t(slot)] = (key << 12) | std::uint32_t(code & 0xFFF);
    if (filled_ < int(used_.size())) used_[size_t(filled_)] = std::uint16_t(slot);
    ++filled_;
  }

 private:
  // The top 13 bits of the key times a large odd constant (Fibonacci hashing).
  static std::uint32_t Hash(std::uint32_t key) { return (key * 0x9E3779B1u) >> 18; }
  std::array<std::uint32_t, Size> slots_;
  std::array<std::uint16_t, 4096> used_;  // the first `filled_` are in use
  int filled_ = 0;
};

// The table of codes of few colours (at most 1 << MaxBits): slot prefix << bits | pixel holds
// the string's code, 0 for none (no string code is 0). No hashing and no probing; the size of
// the rows grows with the colours, so wide tables take the hash table instead.
class TDirectTable {
 public:
  static constexpr int MaxBits = 5;
  static constexpr int NotFound = THashTable::NotFound;
  TDirectTable() : slots_(size_t(4096) << MaxBits, 0) {}
  // Empties it for codes of pixels below 1 << bits.
  void Start(int bits) {
    Clear();
    bits_ = bits;
  }
  // Empties the slots filled since the last Clear: those below the highest filled.
  void Clear() {
    std::fill_n(slots_.data(), end_, std::uint16_t(0));
    end_ = 0;
  }
  std::uint32_t Key(int prefix, int pixel) const {
    return (std::uint32_t(prefix) << bits_) | std::uint32_t(pixel);
  }
  int Find(std::uint32_t key, int& slot) const {
    slot = int(key);
    const int code = slots_[key];
    return code ? code : NotFound;
  }
  void Put(int slot, std::uint32_t, int code) {
    slots_[size_t(slot)] = std::uint16_t(code);
    end_ = std::max(end_, size_t(slot) + 1);
  }

 private:
  std::vector<std::uint16_t> slots_;
  size_t end_ = 0;
  int bits_ = 0;
};

class TGIFEncoder {
 public:
  virtual ~TGIFEncoder() = default;
  // Writes the minimum code size, the codes in sub-blocks and the 0 terminator.
  // Raises "Color not in color table" for a pixel not below colorCount. An encoder that can
  // tell (LZW) stops once `stopAt` bytes are written and returns false; the data is then cut.
  bool Compress(TGIFOutStream& stream, int bits, int colorCount, const std::uint8_t* data,
                bool interlaced, int height, int width,
                qint64 stopAt = std::numeric_limits<qint64>::max());

 protected:
  virtual void Output(int code) { PutCode(code); }
  // Bits go out four bytes at a time: most codes then cost no write at all.
  void PutCode(int code) {
    bucket_ |= std::uint64_t(code) << bucketBits_;
    bucketBits_ += codeWidth_;
    if (bucketBits_ >= 32) {
      writer_->WriteBytes4(std::uint32_t(bucket_));
      bucket_ >>= 32;
      bucketBits_ -= 32;
    }
  }
  virtual void Clear() = 0;
  virtual void DoCompress() = 0;
  // The next stretch of pixels in file order (all of them, or one row when interlaced),
  // checked against the colour count; false after the last.
  bool NextSpan(const std::uint8_t*& begin, const std::uint8_t*& end);
  // The next pixel in file order, or -1 after the last.
  int NextPixel() {
    if (rowPos_ == rowEnd_ && !NextRow()) return -1;
    const int p = *rowPos_++;
    if (p >= colorCount_) ColorError();
    return p;
  }

  // True once the data written (past the code size byte) has reached the stopping size.
  bool Reached() const { return writer_->Written() >= stopAt_; }
  int colorCount() const { return colorCount_; }
  [[noreturn]] static void ColorError();
  bool stopped_ = false;

  int initBits_ = 0;
  int codeWidth_ = 0, initCodeWidth_ = 0;
  int maxCode_ = 0;
  int clearCode_ = 0, eofCode_ = 0, firstFree_ = 0;
  bool justCleared_ = false;

 private:
  bool NextRow();

  TGIFWriter* writer_ = nullptr;
  qint64 stopAt_ = 0;  // counted from the first sub-block
  std::uint64_t bucket_ = 0;
  int bucketBits_ = 0;
  int colorCount_ = 0;
  const std::uint8_t* data_ = nullptr;
  const std::uint8_t* rowPos_ = nullptr;
  const std::uint8_t* rowEnd_ = nullptr;
  int width_ = 0, height_ = 0;
  bool interlaced_ = false;
  bool done_ = false;
  int row_ = 0, pass_ = 0;
};

class TLZWEncoder : public TGIFEncoder {
 public:
  // For the next Compress (not interlaced): a pixel whose `alternatives` value differs from
  // its data value may take either; each takes the one that continues the current string,
  // else its data value, and the values taken go to `chosen`. Null: the data as it is.
  void SetChoices(const std::uint8_t* alternatives, std::uint8_t* chosen) {
    alternatives_ = alternatives;
    chosen_ = chosen;
  }
  // Codes of pixel strings written by the last Compress (clear and end codes not counted).
  int StringCodes() const { return codes_ - clears_ - 1; }

 protected:
  void Output(int code) override {
    PutCode(code);
    ++codes_;
    if (nextFree_ > maxCode_ || justCleared_) AdjustWidth();
  }
  void Clear() override;
  void DoCompress() override;

 private:
  void AdjustWidth();
  template <class Table>
  void Codes(Table& table, const std::uint8_t* p, const std::uint8_t* end);
  template <class Table>
  void CodesChoosing(Table& table, const std::uint8_t* data, size_t n);
  // One of each per encoder, kept over the frames it codes; `direct_` serves when the
  // colours are few.
  std::unique_ptr<THashTable> table_;
  std::unique_ptr<TDirectTable> direct_;
  bool useDirect_ = false;
  int nextFree_ = 0;
  int codes_ = 0, clears_ = 0;
  const std::uint8_t* alternatives_ = nullptr;
  std::uint8_t* chosen_ = nullptr;
};

class TRLEEncoder : public TGIFEncoder {
 protected:
  void Clear() override;
  void DoCompress() override;

 private:
  void Emit(int code);
  void ResetClearLimit();
  void FlushFromClear(int count);
  void FlushClearOrRepeat(int count);
  void FlushWithTable(int count);
  void Flush(int count);

  int runPixel_ = 0, runLength_ = 0;
  int tablePixel_ = 0, tableMax_ = 0;
  int outCount_ = 0;
  int bumpCount_ = 0, bumpInit_ = 0;
  int clearLimit_ = 0, clearLimitInit_ = 0;
  int codeBudget_ = 0;
};

// Codes frames' pixels as CodeFrameData does, keeping one LZW encoder (with its table) and one
// output buffer over all the frames it codes: comparing the ways to write many frames then
// allocates and clears neither per frame.
class TFrameDataCoder {
 public:
  // As CodeFrameData; the data stays in Data() until the next call.
  bool Code(const TGIFImage* image, int bits, int colorCount, const std::uint8_t* data, int width,
            int height, qint64 stopAt = std::numeric_limits<qint64>::max());
  // LZW coding where pixels may take one of two values (TLZWEncoder::SetChoices); the values
  // taken go to `chosen`, which then codes to Data() as it is.
  bool CodeChoosing(int bits, int colorCount, const std::uint8_t* data,
                    const std::uint8_t* alternatives, std::uint8_t* chosen, int width, int height,
                    qint64 stopAt = std::numeric_limits<qint64>::max());
  const QByteArray& Data() const { return stream_.Data(); }
  // Codes of pixel strings in the last LZW coding.
  int Codes() const { return lzw_ ? lzw_->StringCodes() : 0; }

 private:
  std::unique_ptr<TLZWEncoder> lzw_;
  TGIFOutStream stream_;
};

// Codes needed for a run of `count` pixels when codes stand for runs of 1, 2, ..., n.
int RLETriangleCount(int count, int n);
