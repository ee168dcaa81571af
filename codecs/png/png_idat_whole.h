// IdatWholeSource: the image data of a picture whose file can be read ahead, taken from all its
// consecutive IDAT chunks at once and inflated in one go by libdeflate when it is sound, either
// into memory of the caller's (the picture's own plane) or into a buffer of its own.
#pragma once

#include <QIODevice>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/prefault.h"

class TChunkIHDR;

// The size the pixel plane needs for the image's filtered rows to be inflated into it and
// turned into the plane there: at least the plane's own size. 0 for images whose rows are not
// read that way (interlaced, or 16 bits a sample, whose rows are twice the plane's size).
std::size_t IdatInPlaceSize(const TChunkIHDR& h);

class IdatWholeSource {
 public:
  // Seekable streams: pictures in memory, and files not too large to read ahead.
  static bool Suits(const QIODevice& stream);

  // Positioned at the data of the first IDAT chunk of `size` bytes; `expected` is the size of
  // the image's filtered rows. Takes the data of the chunks that follow it as long as they are
  // IDAT chunks the stream holds whole: in place in memory when there is one, else gathered.
  // Raises nothing.
  IdatWholeSource(QIODevice& stream, std::uint32_t size, std::size_t expected);

  // Whether inflating in one go is worth a try: there was data, and enough of it for the rows.
  bool Gathered() const { return gathered_; }

  // Inflates into `out` (`expected` bytes). True only when the data gave exactly the image's
  // rows, its stream ending with a matching check value in chunks whose CRCs match. When not,
  // the stream is back where it was: a one-shot inflate cannot tell a stream cut short from a
  // damaged one, nor where the damage lies, so the streaming reader goes over the data again and
  // meets each fault in its own order.
  bool InflateInto(std::uint8_t* out);
  // The same into a buffer of its own, then read by Read.
  bool Inflate();

  // Up to n bytes of what Inflate gave; fewer when the rows end.
  std::size_t Read(std::uint8_t* out, std::size_t n);
  // Leaves the stream after the last chunk the inflated stream used.
  void Finish();

 private:
  bool GatherFromMemory(std::uint32_t size);
  bool GatherFromDevice(std::uint32_t size);
  void Fail();

  QIODevice& s_;
  struct Chunk {
    std::size_t end;  // in the gathered data
    qint64 after;     // stream position past its CRC
    bool crcOk;
  };
  std::vector<Chunk> chunks_;
  const std::uint8_t* data_ = nullptr;  // the gathered data, in place or in copy_
  std::size_t dataSize_ = 0;
  TTransientBlock copy_;                 // the data of several chunks put together
  std::unique_ptr<std::uint8_t[]> out_;  // written by the inflater before anything reads
  std::size_t expected_;
  std::size_t pos_ = 0;
  qint64 start_;
  qint64 after_ = 0;  // stream position after the last chunk used
  bool gathered_ = false;
};
