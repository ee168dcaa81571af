// IdatWholeSource: the image data of a picture whose file can be read ahead, taken from all its
// consecutive IDAT chunks at once and inflated in one go by libdeflate when it is sound.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class IdatWholeSource {
 public:
  // Seekable streams: pictures in memory, and files not too large to read ahead.
  static bool Suits(const QIODevice& stream);

  // Positioned at the data of the first IDAT chunk of `size` bytes; `expected` is the size of
  // the image's filtered rows. Raises nothing: see Inflated.
  IdatWholeSource(QIODevice& stream, std::uint32_t size, std::size_t expected);

  // Whether the data gave exactly the image's rows, its stream ending with a matching check value
  // in chunks whose CRCs match. When not, the stream is back where it was: a one-shot inflate
  // cannot tell a stream cut short from a damaged one, nor where the damage lies, so the
  // streaming reader goes over the data again and meets each fault in its own order.
  bool Inflated() const { return inflated_; }

  // Up to n bytes; fewer when the rows end.
  std::size_t Read(std::uint8_t* out, std::size_t n);
  // Leaves the stream after the last chunk the stream used.
  void Finish();

 private:
  bool Gather(std::uint32_t size);

  QIODevice& s_;
  struct Chunk {
    std::size_t end;  // in the gathered data
    qint64 after;     // stream position past its CRC
    bool crcOk;
  };
  std::vector<Chunk> chunks_;
  QByteArray file_;                     // the rest of a file, read ahead
  const std::uint8_t* data_ = nullptr;  // the gathered data, in place or in gathered_
  std::size_t dataSize_ = 0;
  std::unique_ptr<std::uint8_t[]> gathered_;  // the data of several chunks put together
  std::unique_ptr<std::uint8_t[]> out_;       // written by the inflater before anything reads
  std::size_t expected_;
  std::size_t pos_ = 0;
  qint64 after_ = 0;  // stream position after the last chunk used
  bool inflated_ = false;
};
