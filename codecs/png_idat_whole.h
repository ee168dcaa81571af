// IdatWholeSource: the image data of a picture whose file can be read ahead, taken from all its
// consecutive IDAT chunks at once and inflated by our own inflater, with faults raised as the
// streaming reader would meet them.
#pragma once

#include <QIODevice>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "codecs/zlib_inflate.h"

class QBuffer;

class IdatWholeSource {
 public:
  // Seekable streams: pictures in memory, and files not too large to read ahead.
  static bool Suits(const QIODevice& stream);

  // Positioned at the data of the first IDAT chunk of `size` bytes; `expected` is the size of
  // the image's filtered rows, `rowBytes` of its longest row with its filter byte.
  IdatWholeSource(QIODevice& stream, std::uint32_t size, std::size_t expected,
                  std::size_t rowBytes);

  // Up to n bytes; fewer when the data ends.
  std::size_t Read(std::uint8_t* out, std::size_t n);
  // Checks what the data left to check and leaves the stream after the last chunk used.
  void Finish();

 private:
  struct Chunk {
    std::size_t end;  // in the gathered data
    qint64 after;     // stream position past its CRC
    bool crcOk;
  };
  enum class Stop { Short, Missing };  // what follows the last chunk

  [[noreturn]] void Raise(ZlibInflater::Status status);
  // The chunk holding gathered byte `at`.
  std::size_t ChunkOf(std::size_t at) const;
  void CheckCrcsUpTo(std::size_t chunk) const;

  QIODevice& s_;
  std::vector<Chunk> chunks_;
  Stop stop_ = Stop::Missing;
  std::size_t piece_;                   // bytes a streaming read takes at a time within a chunk
  std::vector<std::uint8_t> gathered_;  // a file's image data, read ahead
  std::size_t expected_;
  std::unique_ptr<std::uint8_t[]> out_;  // written by the inflater before anything reads
  std::optional<ZlibInflater> inflater_;
  ZlibInflater::Status status_ = ZlibInflater::Status::More;
  std::size_t pos_ = 0;
  int stalls_ = 0;
};
