// IdatWholeSource: gathering, one-shot inflation, and the streaming reader's order of faults.
#include "codecs/png_idat_whole.h"

#include <zlib.h>

#include <QBuffer>
#include <algorithm>
#include <cstring>

#include "codecs/png_crc.h"
#include "codecs/png_errors.h"

namespace {
// Up to this size the filtered rows are held whole; larger ones pass through a buffer that
// slides. Fresh memory is dear here (first touches of its pages, and the heap given back to the
// system when it is freed), so the buffer is the window and a little more.
constexpr std::size_t kWholeLimit = 32768;
// Decoded ahead of the rows asked for, so each call does a fair amount of work; each slide of
// the buffer moves the window.
constexpr std::size_t kStep = 8192;
// A file's image data is read into memory first up to this size; larger files are streamed.
constexpr qint64 kFileLimit = qint64(16) << 20;
// What the streaming reader takes from a file at a time.
constexpr std::size_t kFilePiece = 65535;

const std::uint8_t kIdat[4] = {'I', 'D', 'A', 'T'};

std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
}  // namespace

bool IdatWholeSource::Suits(const QIODevice& stream) {
  if (stream.isSequential()) return false;
  return qobject_cast<const QBuffer*>(&stream) || stream.size() <= kFileLimit;
}

IdatWholeSource::IdatWholeSource(QIODevice& stream, std::uint32_t size, std::size_t expected,
                                 std::size_t rowBytes)
    : s_(stream), expected_(expected) {
  auto* memory = qobject_cast<QBuffer*>(&stream);
  piece_ = memory ? SIZE_MAX : kFilePiece;
  const std::uint8_t* whole =
      memory ? reinterpret_cast<const std::uint8_t*>(memory->buffer().constData()) : nullptr;
  const qint64 wholeSize = memory ? memory->buffer().size() : 0;
  std::vector<ZlibInflater::Piece> pieces;
  std::size_t total = 0;
  // Every consecutive IDAT chunk, in place when the file is in memory; sizes were checked
  // against the file before each is taken.
  for (;;) {
    const qint64 at = s_.pos();
    const std::uint8_t* data;
    if (memory) {
      if (at + qint64(size) > wholeSize) throw EPngUnexpectedEnd();
      data = whole + at;
      s_.seek(at + qint64(size));
    } else {
      gathered_.resize(total + size);
      if (size && s_.read(reinterpret_cast<char*>(gathered_.data() + total), size) != qint64(size))
        throw EPngUnexpectedEnd();
      data = gathered_.data() + total;
    }
    std::uint8_t crc[4];
    if (s_.read(reinterpret_cast<char*>(crc), 4) != 4) throw EPngUnexpectedEnd();
    const bool crcOk = be32(crc) == ~UpdateCRC(UpdateCRC(0xFFFFFFFFu, kIdat, 4), data, size);
    pieces.push_back({data, size});
    total += size;
    chunks_.push_back({total, s_.pos(), crcOk});
    std::uint8_t head[8];
    if (s_.read(reinterpret_cast<char*>(head), 8) != 8) {
      stop_ = Stop::Short;
      break;
    }
    if (std::memcmp(head + 4, kIdat, 4) != 0) {
      stop_ = Stop::Missing;
      break;
    }
    size = be32(head);
    if (size > 0x7FFFFFFFu || qint64(size) + 4 > s_.size() - s_.pos()) {
      stop_ = Stop::Short;
      break;
    }
  }
  if (!memory) {  // the vector moved as it grew
    pieces.assign(1, {gathered_.data(), total});
  }
  const std::size_t capacity =
      expected <= kWholeLimit
          ? expected
          : std::min(expected, ZlibInflater::kWindow + kStep + 2 * rowBytes + 1024);
  out_ = std::make_unique_for_overwrite<std::uint8_t[]>(std::max<std::size_t>(capacity, 1));
  inflater_.emplace(std::move(pieces), out_.get(), capacity, expected);
}

std::size_t IdatWholeSource::ChunkOf(std::size_t at) const {
  const auto it = std::upper_bound(chunks_.begin(), chunks_.end(), at,
                                   [](std::size_t v, const Chunk& c) { return v < c.end; });
  return it == chunks_.end() ? chunks_.size() - 1 : std::size_t(it - chunks_.begin());
}

void IdatWholeSource::CheckCrcsUpTo(std::size_t chunk) const {
  for (std::size_t i = 0; i <= chunk && i < chunks_.size(); ++i)
    if (!chunks_[i].crcOk) throw EPngInvalidCRC();
}

void IdatWholeSource::Raise(ZlibInflater::Status status) {
  if (status == ZlibInflater::Status::InputEnded) {
    // The streaming reader checks each chunk as it moves on, then finds no more data.
    CheckCrcsUpTo(chunks_.size() - 1);
    if (stop_ == Stop::Short) throw EPngUnexpectedEnd();
    throw EPNGMissingMultipleIDAT();
  }
  // A damaged stream, found in the chunk holding the last bit read; the chunks before were
  // checked on the way.
  const std::size_t used = inflater_->Consumed();
  const std::size_t chunk = ChunkOf(used ? used - 1 : 0);
  if (chunk > 0) CheckCrcsUpTo(chunk - 1);
  throw EPNGZLIBError(Z_DATA_ERROR);
}

std::size_t IdatWholeSource::Read(std::uint8_t* out, std::size_t n) {
  const std::size_t need = std::min(expected_, pos_ + n);
  while (inflater_->Written() < need && status_ == ZlibInflater::Status::More) {
    inflater_->Discard(pos_);
    const std::size_t before = inflater_->Written();
    status_ = inflater_->Decode(std::max(need, pos_ + kStep));
    if (status_ == ZlibInflater::Status::DataError || status_ == ZlibInflater::Status::InputEnded)
      Raise(status_);
    // The buffer always has room past what a row needs, so each call gets further.
    if (status_ == ZlibInflater::Status::More && inflater_->Written() == before && ++stalls_ > 1)
      throw EPNGZLIBError(Z_BUF_ERROR);
  }
  const std::size_t have = inflater_->Written();
  const std::size_t k = have > pos_ ? std::min(n, have - pos_) : 0;
  if (k) std::memcpy(out, inflater_->Data(pos_), k);
  pos_ += k;
  return k;
}

void IdatWholeSource::Finish() {
  if (status_ == ZlibInflater::Status::More) {
    // Rows ended before the data: nothing was asked past them, as in the streaming reader.
  } else if (status_ == ZlibInflater::Status::Full) {
    // What a streaming inflate goes on to read in the piece of input it holds.
    const std::size_t used = inflater_->Consumed();
    const std::size_t last = used ? used - 1 : 0;
    const std::size_t at = ChunkOf(last);
    const std::size_t start = at == 0 ? 0 : chunks_[at - 1].end, end = chunks_[at].end;
    const std::size_t pieceEnd =
        piece_ == SIZE_MAX ? end : std::min(end, start + (last - start) / piece_ * piece_ + piece_);
    const ZlibInflater::Status s = inflater_->FinishWithin(pieceEnd);
    if (s == ZlibInflater::Status::DataError) Raise(s);
  }
  const std::size_t used = inflater_->Consumed();
  const std::size_t chunk = ChunkOf(used ? used - 1 : 0);
  CheckCrcsUpTo(chunk);
  s_.seek(chunks_[chunk].after);
}
