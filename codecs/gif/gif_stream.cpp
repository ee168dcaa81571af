// The GIF codec's byte streams.
#include "codecs/gif/gif_stream.h"

#include <algorithm>

#include "codecs/gif/gif_exception.h"
#include "codecs/gif/gif_image.h"

namespace {
// No GIF within the decoder's pixel limit comes near this (LZW codes never take more than a
// byte and a half per pixel), so a larger file is refused before it is read.
constexpr qint64 kMaxBytes = giflimits::MaxTotalPixels * 2;
const char* const kTooLarge = "The GIF file is too large to be read.";
// A file is read in pieces of this size; the bytes just read stay for the codec's look-backs
// (a step back, an extension label read again).
constexpr qint64 kPiece = 64 * 1024, kLookBehind = 4096;
}  // namespace

TGIFReadStream::TGIFReadStream(QIODevice& device)
    : device_(&device), sequential_(device.isSequential()) {
  if (!sequential_) {
    origin_ = device.pos();
    size_ = std::max<qint64>(0, device.size() - origin_);
    if (size_ > kMaxBytes) throw GIFException(kTooLarge);
  }
}

bool TGIFReadStream::Fill() {
  if (!device_) return false;
  if (sequential_) return FillSequential();
  if (Position() >= size_) return false;
  // Keep a little of what was read, drop the rest, and read the next piece behind it.
  const qint64 keep = std::min(pos_, kLookBehind);
  const qint64 drop = pos_ - keep;
  if (drop > 0) {
    std::copy(window_.begin() + drop, window_.begin() + end_, window_.begin());
    base_ += drop;
    pos_ -= drop;
    end_ -= drop;
  }
  const qint64 want = std::min(kPiece, size_ - base_ - end_);
  window_.resize(std::size_t(end_ + want));
  const qint64 at = origin_ + base_ + end_;
  if (device_->pos() != at && !device_->seek(at)) return false;
  const qint64 got = device_->read(reinterpret_cast<char*>(window_.data() + end_), want);
  end_ += std::max<qint64>(0, got);
  data_ = window_.data();
  if (got < want) size_ = base_ + end_;  // the file is shorter than it said
  return pos_ < end_;
}

bool TGIFReadStream::FillSequential() {
  // A pipe delivers in pieces: wait for the next one until it ends.
  while (device_->bytesAvailable() <= 0)
    if (!device_->waitForReadyRead(30000)) break;
  const qint64 available = device_->bytesAvailable();
  if (available <= 0) return false;
  if (end_ + available > kMaxBytes) throw GIFException(kTooLarge);
  window_.resize(std::size_t(end_ + available));
  const qint64 got = device_->read(reinterpret_cast<char*>(window_.data() + end_), available);
  window_.resize(std::size_t(end_ + std::max<qint64>(0, got)));
  end_ = qint64(window_.size());
  data_ = window_.data();
  return pos_ < end_;
}

void TGIFReadStream::Seek(qint64 pos) {
  pos = std::clamp<qint64>(pos, 0, Size());
  if (pos >= base_ && pos <= base_ + end_) {
    pos_ = pos - base_;
    return;
  }
  // Outside what is held (a file only: a pipe is held whole): read again from there.
  base_ = pos;
  pos_ = end_ = 0;
}

qint64 TGIFReadStream::Read(void* buffer, qint64 n) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  qint64 done = 0;
  while (done < n && (pos_ < end_ || Fill())) {
    const qint64 k = std::min(n - done, end_ - pos_);
    std::memcpy(out + done, data_ + pos_, std::size_t(k));
    pos_ += k;
    done += k;
  }
  return done;
}

void TGIFReadStream::ReadExactly(void* buffer, qint64 n) {
  if (Read(buffer, n) < n) throw GIFException(gifmsg::PrematureEnd);
}

qint64 TGIFReadStream::Skip(qint64 n) {
  qint64 done = 0;
  while (done < n && (pos_ < end_ || Fill())) {
    const qint64 k = std::min(n - done, end_ - pos_);
    pos_ += k;
    done += k;
  }
  return done;
}
