// The GIF codec's byte streams.
#include "codecs/gif_stream.h"

#include <algorithm>

#include "codecs/gif_exception.h"

TGIFReadStream::TGIFReadStream(QIODevice& device) {
  owned_ = device.readAll();
  // A pipe or socket delivers in pieces: take everything up to its end first.
  if (device.isSequential())
    while (device.waitForReadyRead(30000)) owned_ += device.readAll();
  data_ = reinterpret_cast<const std::uint8_t*>(owned_.constData());
  size_ = owned_.size();
}

qint64 TGIFReadStream::Read(void* buffer, qint64 n) {
  const qint64 k = std::max<qint64>(0, std::min(n, size_ - pos_));
  if (k > 0) std::memcpy(buffer, data_ + pos_, size_t(k));
  pos_ += k;
  return k;
}

void TGIFReadStream::ReadExactly(void* buffer, qint64 n) {
  if (Read(buffer, n) < n) throw GIFException(gifmsg::PrematureEnd);
}

qint64 TGIFReadStream::Skip(qint64 n) {
  const qint64 k = std::max<qint64>(0, std::min(n, size_ - pos_));
  pos_ += k;
  return k;
}
