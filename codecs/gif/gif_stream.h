// Byte streams of the GIF codec: a reader over a QIODevice that tells the end of the data
// apart from a 0 byte, and the in-memory output the writers fill before one device write.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <cstdint>
#include <cstring>
#include <vector>

// Reads a GIF byte by byte or in pieces. The reader loops of the codec depend on telling
// "no more bytes" (ReadByte() < 0) from a 0 byte. A device is read in bounded pieces as the
// codec asks for bytes, so memory follows what the picture needs, not the file's length.
class TGIFReadStream {
 public:
  // Reads `device` from its current position on. A sequential device (a pipe) is kept whole
  // from there as it arrives, since it cannot go back.
  explicit TGIFReadStream(QIODevice& device);
  // Reads from bytes the caller keeps alive.
  TGIFReadStream(const std::uint8_t* data, qint64 size) : data_(data), end_(size), size_(size) {}
  TGIFReadStream(const TGIFReadStream&) = delete;
  TGIFReadStream& operator=(const TGIFReadStream&) = delete;

  // The next byte, or -1 at the end of the data.
  int ReadByte() { return pos_ < end_ ? data_[pos_++] : ReadByteSlow(); }
  // Reads up to n bytes; returns how many arrived.
  qint64 Read(void* buffer, qint64 n);
  // Raises "Premature end of data" when fewer than n bytes arrive (those that did are consumed).
  void ReadExactly(void* buffer, qint64 n);
  // Skips up to n bytes; returns how many were skipped.
  qint64 Skip(qint64 n);
  qint64 Position() const { return base_ + pos_; }
  void Seek(qint64 pos);
  // Steps back one byte (after a look-ahead ReadByte that returned a byte).
  void StepBack() {
    if (pos_ > 0)
      --pos_;
    else
      Seek(Position() - 1);
  }
  // The length of the data: of the file, or of what a pipe delivered so far.
  qint64 Size() const { return device_ && sequential_ ? base_ + end_ : size_; }

 private:
  int ReadByteSlow() { return Fill() ? data_[pos_++] : -1; }
  // Makes at least one byte past the position readable; false at the end of the data.
  bool Fill();
  bool FillSequential();

  QIODevice* device_ = nullptr;
  bool sequential_ = false;
  qint64 origin_ = 0;  // the device's position where the stream starts
  std::vector<std::uint8_t> window_;
  const std::uint8_t* data_ = nullptr;
  qint64 base_ = 0;           // stream position of data_[0]
  qint64 pos_ = 0, end_ = 0;  // within data_
  qint64 size_ = 0;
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
