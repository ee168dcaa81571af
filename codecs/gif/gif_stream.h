// Byte streams of the GIF codec: a reader over a QIODevice that tells the end of the data
// apart from a 0 byte, and the in-memory output the writers fill before one device write.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <cstdint>
#include <cstring>

// Reads from a buffer taken from the device's current position to its end. The reader
// loops of the codec depend on telling "no more bytes" (ReadByte() < 0) from a 0 byte.
class TGIFReadStream {
 public:
  // Buffers the rest of `device` (sequential devices are read to their end).
  explicit TGIFReadStream(QIODevice& device);
  // Reads from bytes the caller keeps alive.
  TGIFReadStream(const std::uint8_t* data, qint64 size) : data_(data), size_(size) {}

  // The next byte, or -1 at the end of the data.
  int ReadByte() { return pos_ < size_ ? data_[pos_++] : -1; }
  // Reads up to n bytes; returns how many arrived.
  qint64 Read(void* buffer, qint64 n);
  // Raises "Premature end of data" when fewer than n bytes arrive (those that did are consumed).
  void ReadExactly(void* buffer, qint64 n);
  // Skips up to n bytes; returns how many were skipped.
  qint64 Skip(qint64 n);
  bool AtEnd() const { return pos_ >= size_; }
  qint64 Position() const { return pos_; }
  void Seek(qint64 pos) { pos_ = pos < 0 ? 0 : (pos > size_ ? size_ : pos); }
  // Steps back one byte (after a look-ahead ReadByte that returned a byte).
  void StepBack() {
    if (pos_ > 0) --pos_;
  }
  qint64 Size() const { return size_; }
  qint64 Remaining() const { return size_ - pos_; }
  const std::uint8_t* Current() const { return data_ + pos_; }

 private:
  QByteArray owned_;
  const std::uint8_t* data_ = nullptr;
  qint64 size_ = 0;
  qint64 pos_ = 0;
};

// Collects the bytes of a GIF being written; the image hands them to the device at once,
// so a failed write never leaves half a file behind in the caller's stream.
class TGIFOutStream {
 public:
  void WriteByte(std::uint8_t b) { data_.append(char(b)); }
  void Write(const void* bytes, qint64 n) { data_.append(static_cast<const char*>(bytes), n); }
  void WriteWord(std::uint16_t w) {
    WriteByte(std::uint8_t(w & 0xFF));
    WriteByte(std::uint8_t(w >> 8));
  }
  const QByteArray& Data() const { return data_; }
  QByteArray& Data() { return data_; }

 private:
  QByteArray data_;
};

// Little-endian 16-bit value from two bytes.
inline std::uint16_t GIFWord(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
