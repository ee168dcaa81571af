// IdatWholeSource: gathering the consecutive IDAT chunks and inflating them in one go.
#include "codecs/png_idat_whole.h"

#include <QBuffer>
#include <algorithm>
#include <cstring>
#include <new>

#include "codecs/png_crc.h"
#include "codecs/png_deflate.h"

namespace {
// A file's image data is read into memory first up to this size; larger files are streamed.
constexpr qint64 kFileLimit = qint64(16) << 20;
// Filtered rows up to this size are inflated whole; larger ones are streamed.
constexpr std::size_t kOutputLimit = std::size_t(64) << 20;
// No deflate stream expands its input by more than this.
constexpr std::size_t kMaxRatio = 1032;

const std::uint8_t kIdat[4] = {'I', 'D', 'A', 'T'};

std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
}  // namespace

bool IdatWholeSource::Suits(const QIODevice& stream) {
  if (stream.isSequential()) return false;
  return qobject_cast<const QBuffer*>(&stream) || stream.size() <= kFileLimit;
}

IdatWholeSource::IdatWholeSource(QIODevice& stream, std::uint32_t size, std::size_t expected)
    : s_(stream), expected_(expected) {
  const qint64 start = s_.pos();
  try {
    if (expected <= kOutputLimit && Gather(size) && expected <= dataSize_ * kMaxRatio) {
      out_ = std::make_unique_for_overwrite<std::uint8_t[]>(std::max<std::size_t>(expected, 1));
      std::size_t used = 0;
      if (InflateZlibExact(data_, dataSize_, out_.get(), expected, used)) {
        // The chunk holding the stream's last byte; the ones before were needed on the way.
        const auto last = std::upper_bound(chunks_.begin(), chunks_.end(), used ? used - 1 : 0,
                                           [](std::size_t v, const Chunk& c) { return v < c.end; });
        if (last != chunks_.end() &&
            std::all_of(chunks_.begin(), last + 1, [](const Chunk& c) { return c.crcOk; })) {
          after_ = last->after;
          inflated_ = true;
        }
      }
    }
  } catch (const std::bad_alloc&) {
    // The streaming reader needs far less memory.
  }
  if (!inflated_) {
    out_.reset();
    gathered_ = {};
    s_.seek(start);
  }
}

bool IdatWholeSource::Gather(std::uint32_t size) {
  auto* memory = qobject_cast<QBuffer*>(&s_);
  const std::uint8_t* whole =
      memory ? reinterpret_cast<const std::uint8_t*>(memory->buffer().constData()) : nullptr;
  const qint64 wholeSize = s_.size();
  const qint64 first = s_.pos();
  bool inPlace = memory != nullptr;  // while the data read so far lies in one piece of the buffer
  // What was gathered before a chunk the file does not hold whole; the stream decides on it.
  auto gathered = [&] {
    data_ = inPlace ? whole + first : gathered_.data();
    return !chunks_.empty();
  };
  for (;;) {
    const qint64 at = s_.pos();
    if (qint64(size) + 4 > wholeSize - at) return gathered();
    const std::uint8_t* data;
    if (memory) {
      data = whole + at;
      s_.seek(at + qint64(size));
      if (!chunks_.empty()) {
        if (inPlace) {  // a second chunk: its data no longer follows the first's
          gathered_.assign(whole + first, whole + first + dataSize_);
          inPlace = false;
        }
        gathered_.insert(gathered_.end(), data, data + size);
      }
    } else {
      gathered_.resize(dataSize_ + size);
      if (size &&
          s_.read(reinterpret_cast<char*>(gathered_.data() + dataSize_), size) != qint64(size))
        return gathered();
      data = gathered_.data() + dataSize_;
    }
    std::uint8_t crc[4];
    if (s_.read(reinterpret_cast<char*>(crc), 4) != 4) return gathered();
    const bool crcOk = be32(crc) == ~UpdateCRC(UpdateCRC(0xFFFFFFFFu, kIdat, 4), data, size);
    dataSize_ += size;
    chunks_.push_back({dataSize_, s_.pos(), crcOk});
    std::uint8_t head[8];
    if (s_.read(reinterpret_cast<char*>(head), 8) != 8 || std::memcmp(head + 4, kIdat, 4) != 0)
      break;
    size = be32(head);
    if (size > 0x7FFFFFFFu) break;
  }
  return gathered();
}

std::size_t IdatWholeSource::Read(std::uint8_t* out, std::size_t n) {
  const std::size_t k = std::min(n, expected_ - pos_);
  if (k) std::memcpy(out, out_.get() + pos_, k);
  pos_ += k;
  return k;
}

void IdatWholeSource::Finish() { s_.seek(after_); }
