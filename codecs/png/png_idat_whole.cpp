// IdatWholeSource: gathering the consecutive IDAT chunks and inflating them in one go.
#include "codecs/png/png_idat_whole.h"

#include <QBuffer>
#include <algorithm>
#include <cstring>
#include <new>

#include "codecs/png/png_crc.h"
#include "codecs/png/png_deflate.h"
#include "platform/prefault.h"

namespace {
// A file's image data is read into memory first up to this size; larger files are streamed.
constexpr qint64 kFileLimit = qint64(16) << 20;
// Filtered rows up to this size are inflated whole; larger ones are streamed.
constexpr std::size_t kOutputLimit = std::size_t(64) << 20;
// The output buffer is asked for at least this size, above the allocator's first threshold for
// mapping memory apart from the heap: once such a block is freed the allocator raises its
// thresholds, so the next pictures' buffers come from the heap and stay there, rather than each
// small one growing the heap and giving it back to the system (page faults and a TLB flush every
// picture). Only the bytes written are touched.
constexpr std::size_t kOutputAtLeast = std::size_t(256) << 10;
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
    : s_(stream), expected_(expected), start_(stream.pos()) {
  try {
    gathered_ = expected <= kOutputLimit &&
                (qobject_cast<QBuffer*>(&s_) ? GatherFromMemory(size) : GatherFromDevice(size)) &&
                expected <= dataSize_ * kMaxRatio;
  } catch (const std::bad_alloc&) {
    // The streaming reader needs far less memory.
  }
  if (!gathered_) Fail();
}

bool IdatWholeSource::GatherFromMemory(std::uint32_t size) {
  auto* memory = qobject_cast<QBuffer*>(&s_);
  const std::uint8_t* rest =
      reinterpret_cast<const std::uint8_t*>(memory->buffer().constData()) + start_;
  const std::size_t restSize = std::size_t(std::max<qint64>(0, memory->buffer().size() - start_));
  // Every consecutive IDAT chunk the stream holds whole; what follows a cut one is left to the
  // streaming reader.
  std::vector<std::size_t> begins;
  for (std::size_t at = 0;;) {
    if (std::size_t(size) + 4 > restSize - at) break;
    const std::uint8_t* data = rest + at;
    const bool crcOk =
        be32(data + size) == ~UpdateCRC(UpdateCRC(0xFFFFFFFFu, kIdat, 4), data, size);
    begins.push_back(at);
    dataSize_ += size;
    at += std::size_t(size) + 4;
    chunks_.push_back({dataSize_, start_ + qint64(at), crcOk});
    if (restSize - at < 8 || std::memcmp(rest + at + 4, kIdat, 4) != 0) break;
    size = be32(rest + at);
    if (size > 0x7FFFFFFFu) break;
    at += 8;
  }
  if (chunks_.size() == 1) {
    data_ = rest;
  } else if (!chunks_.empty()) {
    copy_ = TTransientBlock(dataSize_);
    std::size_t from = 0;
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
      std::memcpy(copy_.data() + from, rest + begins[i], chunks_[i].end - from);
      from = chunks_[i].end;
    }
    data_ = copy_.data();
  }
  return !chunks_.empty();
}

bool IdatWholeSource::GatherFromDevice(std::uint32_t size) {
  // Each chunk's data read straight into one buffer, which the rest of the file bounds; only
  // what is read is touched.
  const qint64 left = s_.size() - start_;
  if (left <= 0) return false;
  // Most of what follows the first IDAT chunk is image data, read into it whole.
  copy_ = TTransientBlock(std::size_t(left));
  for (;;) {
    if (qint64(size) + 4 > s_.size() - s_.pos()) break;  // cut: left to the streaming reader
    std::uint8_t* data = copy_.data() + dataSize_;
    std::uint8_t crc[4];
    if (s_.read(reinterpret_cast<char*>(data), qint64(size)) != qint64(size) ||
        s_.read(reinterpret_cast<char*>(crc), 4) != 4)
      break;
    const bool crcOk = be32(crc) == ~UpdateCRC(UpdateCRC(0xFFFFFFFFu, kIdat, 4), data, size);
    dataSize_ += size;
    chunks_.push_back({dataSize_, s_.pos(), crcOk});
    std::uint8_t head[8];
    if (s_.read(reinterpret_cast<char*>(head), 8) != 8 || std::memcmp(head + 4, kIdat, 4) != 0)
      break;
    size = be32(head);
    if (size > 0x7FFFFFFFu) break;
  }
  data_ = copy_.data();
  return !chunks_.empty();
}

bool IdatWholeSource::InflateInto(std::uint8_t* out) {
  bool sound = false;
  try {
    std::size_t used = 0;
    if (InflateZlibExact(data_, dataSize_, out, expected_, used)) {
      // The chunk holding the stream's last byte; the ones before were needed on the way.
      const auto last = std::upper_bound(chunks_.begin(), chunks_.end(), used ? used - 1 : 0,
                                         [](std::size_t v, const Chunk& c) { return v < c.end; });
      if (last != chunks_.end() &&
          std::all_of(chunks_.begin(), last + 1, [](const Chunk& c) { return c.crcOk; })) {
        after_ = last->after;
        sound = true;
      }
    }
  } catch (const std::bad_alloc&) {
    // No decompressor: the streaming reader needs far less memory.
  }
  if (!sound) {
    Fail();
    return false;
  }
  copy_ = {};  // no longer needed while the rows are read
  data_ = nullptr;
  return true;
}

bool IdatWholeSource::Inflate() {
  try {
    out_ = std::make_unique_for_overwrite<std::uint8_t[]>(std::max(expected_, kOutputAtLeast));
    PrefaultForWrite(out_.get(), expected_);
  } catch (const std::bad_alloc&) {
    Fail();
    return false;
  }
  return InflateInto(out_.get());
}

void IdatWholeSource::Fail() {
  out_.reset();
  copy_ = {};
  data_ = nullptr;
  gathered_ = false;
  s_.seek(start_);
}

std::size_t IdatWholeSource::Read(std::uint8_t* out, std::size_t n) {
  const std::size_t k = std::min(n, expected_ - pos_);
  if (k) std::memcpy(out, out_.get() + pos_, k);
  pos_ += k;
  return k;
}

void IdatWholeSource::Finish() { s_.seek(after_); }
