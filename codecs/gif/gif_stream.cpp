// The GIF codec's byte streams.
#include "codecs/gif/gif_stream.h"

#include <algorithm>

#include "codecs/gif/gif_exception.h"
#include "codecs/gif/gif_image.h"

namespace {
// The whole stream is held in memory. No GIF within the decoder's pixel limit comes near this
// (LZW codes never take more than a byte and a half per pixel), so a larger file is refused
// before it is read rather than asking for its size in memory.
constexpr qint64 kMaxBytes = giflimits::MaxTotalPixels * 2;
const char* const kTooLarge = "The GIF file is too large to be read.";
}  // namespace

TGIFReadStream::TGIFReadStream(QIODevice& device) {
  if (!device.isSequential() && device.size() - device.pos() > kMaxBytes)
    throw GIFException(kTooLarge);
  owned_ = device.readAll();
  // A pipe or socket delivers in pieces: take everything up to its end first.
  if (device.isSequential())
    while (device.waitForReadyRead(30000)) {
      if (owned_.size() + device.bytesAvailable() > kMaxBytes) throw GIFException(kTooLarge);
      owned_ += device.readAll();
    }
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
