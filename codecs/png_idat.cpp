// Image data coding: inflate across consecutive IDAT chunks, the five row filters, Adam7,
// conversion between file rows and the planes, and the writer's filter choice.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "codecs/png_chunks.h"
#include "codecs/png_crc.h"
#include "codecs/png_errors.h"
#include "codecs/png_object.h"

namespace {
constexpr std::size_t kInputPiece = 65535;

struct Pass {
  std::uint32_t rowStart, colStart, rowStep, colStep;
};
// A plain image is one pass covering every pixel, so the loops below serve both layouts.
constexpr Pass kWhole[] = {{0, 0, 1, 1}};
constexpr Pass kAdam7[] = {{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
                           {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}};

// Rounds up the pixels a pass has along one axis: size 5, start 4, step 8 gives (5 - 4 + 7) / 8 =
// 1. The size > start test keeps the unsigned subtraction from wrapping when a small image has
// nothing in the pass.
std::uint32_t passCount(std::uint32_t size, std::uint32_t start, std::uint32_t step) {
  return size > start ? (size - start + step - 1) / step : 0;
}

std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

const std::uint8_t kIdat[4] = {'I', 'D', 'A', 'T'};

// Returns whichever neighbour (a left, b above, c above left) lies nearest to a + b - c. For 10,
// 20, 12 the estimate is 18, the distances 8, 2, 6, so b wins. Ties go to a, then b; the order is
// part of the PNG format, and reader and writer share this function so they agree.
int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  if (pb <= pc) return b;
  return c;
}

// Decompressed bytes of the image data, chunk after chunk, checking each chunk's CRC.
class IdatSource {
 public:
  IdatSource(QIODevice& stream, std::uint32_t size)
      : s_(stream), left_(size), buf_(std::make_unique_for_overwrite<std::uint8_t[]>(kInputPiece)) {
    // A chunk's CRC covers its name as well as its data, and the name is not among the bytes read
    // here.
    crc_ = UpdateCRC(0xFFFFFFFFu, kIdat, 4);
    if (inflateInit(&z_) != Z_OK) throw EPNGZLIBError(Z_MEM_ERROR);
  }
  ~IdatSource() { inflateEnd(&z_); }
  IdatSource(const IdatSource&) = delete;
  IdatSource& operator=(const IdatSource&) = delete;

  // Up to n bytes; fewer when the data ends.
  std::size_t Read(std::uint8_t* out, std::size_t n) {
    z_.next_out = out;
    z_.avail_out = uInt(n);
    while (z_.avail_out && !ended_) {
      if (z_.avail_in == 0) {
        while (left_ == 0) NextChunk();
        const qint64 got = s_.read(reinterpret_cast<char*>(buf_.get()),
                                   qint64(std::min<std::size_t>(kInputPiece, left_)));
        // left_ is still above zero here, so Read returns short and Finish tries the stream again,
        // raising if it still gives nothing.
        if (got <= 0) break;
        crc_ = UpdateCRC(crc_, buf_.get(), std::size_t(got));
        left_ -= std::uint32_t(got);
        z_.next_in = buf_.get();
        z_.avail_in = uInt(got);
      }
      int r = inflate(&z_, Z_NO_FLUSH);
      if (r == Z_STREAM_END)
        ended_ = true;
      else if (r == Z_NEED_DICT)
        r = Z_DATA_ERROR;
      if (r < 0) throw EPNGZLIBError(r);
    }
    return n - z_.avail_out;
  }

  // Reads the rest of the current chunk and checks its CRC.
  void Finish() {
    // Bytes left in the chunk after the compressed data ended still count towards its CRC, so they
    // are read through and dropped.
    while (left_ > 0) {
      const qint64 got = s_.read(reinterpret_cast<char*>(buf_.get()),
                                 qint64(std::min<std::size_t>(kInputPiece, left_)));
      if (got <= 0) throw EPngUnexpectedEnd();
      crc_ = UpdateCRC(crc_, buf_.get(), std::size_t(got));
      left_ -= std::uint32_t(got);
    }
    CheckCrc();
  }

 private:
  // crc_ is held without the final inversion, hence the ~. Call this with left_ at 0, when the
  // stream stands at the four CRC bytes; it leaves the stream at the next chunk's header.
  void CheckCrc() {
    std::uint8_t b[4];
    if (s_.read(reinterpret_cast<char*>(b), 4) != 4) throw EPngUnexpectedEnd();
    if (be32(b) != ~crc_) throw EPngInvalidCRC();
  }

  void NextChunk() {
    CheckCrc();
    std::uint8_t head[8];
    if (s_.read(reinterpret_cast<char*>(head), 8) != 8) throw EPngUnexpectedEnd();
    if (std::memcmp(head + 4, kIdat, 4) != 0) throw EPNGMissingMultipleIDAT();
    const std::uint32_t size = be32(head);
    // PNG limits a length to 2^31 - 1. On a seekable device the data and its CRC must also fit in
    // what remains, so a 100-byte chunk needs 104 bytes; a sequential device cannot tell its size
    // beforehand.
    if (size > 0x7FFFFFFFu || (!s_.isSequential() && qint64(size) + 4 > s_.size() - s_.pos()))
      throw EPngUnexpectedEnd();
    // The CRC starts afresh for each chunk, while z_ is left alone because one compressed stream
    // runs across them all.
    crc_ = UpdateCRC(0xFFFFFFFFu, kIdat, 4);
    left_ = size;
  }

  QIODevice& s_;
  // Data bytes of the current chunk not yet read from the stream, its CRC excluded.
  std::uint32_t left_;
  std::uint32_t crc_;
  // Filled by each read before use, so not zeroed first.
  std::unique_ptr<std::uint8_t[]> buf_;
  // Zeroed so that zlib finds null allocator hooks and uses its own.
  z_stream z_{};
  bool ended_ = false;
};

// Undoes a filter in place. Bytes must be handled left to right, since row[i - dist] has to be
// restored already; prev must be the restored row above in the same pass, or zeros for the first.
void unfilter(std::uint8_t* row, const std::uint8_t* prev, std::size_t n, std::size_t dist,
              std::uint8_t type) {
  switch (type) {
    case 1:
      for (std::size_t i = dist; i < n; ++i) row[i] = std::uint8_t(row[i] + row[i - dist]);
      break;
    case 2:
      for (std::size_t i = 0; i < n; ++i) row[i] = std::uint8_t(row[i] + prev[i]);
      break;
    case 3:
      // The first pixel has no left neighbour, which counts as 0, leaving half of the byte above.
      for (std::size_t i = 0; i < std::min(dist, n); ++i)
        row[i] = std::uint8_t(row[i] + (prev[i] >> 1));
      // The sum is taken as int, so 200 + 100 gives 150 rather than wrapping at 256 before the
      // shift.
      for (std::size_t i = dist; i < n; ++i)
        row[i] = std::uint8_t(row[i] + ((row[i - dist] + prev[i]) >> 1));
      break;
    case 4:
      // With left and upper left both 0, the Paeth prediction comes down to the byte above.
      for (std::size_t i = 0; i < std::min(dist, n); ++i) row[i] = std::uint8_t(row[i] + prev[i]);
      for (std::size_t i = dist; i < n; ++i)
        row[i] = std::uint8_t(row[i] + paeth(row[i - dist], prev[i], prev[i - dist]));
      break;
    default:
      break;
  }
}

// Takes 1 or 4 bits, leftmost pixel in the high bits: x = 10 at 1 bit is byte 1, shift 5. The
// other pixels of the byte are kept; v must fit in the given bits or it spills into them.
void setPacked(std::uint8_t* plane, std::uint32_t x, int bits, unsigned v) {
  if (bits == 1) {
    const int shift = 7 - int(x & 7);
    plane[x >> 3] = std::uint8_t((plane[x >> 3] & ~(1u << shift)) | (v << shift));
  } else {
    const int shift = (x & 1) ? 0 : 4;
    plane[x >> 1] = std::uint8_t((plane[x >> 1] & ~(0xFu << shift)) | (v << shift));
  }
}

// Handles 2 bits too, unlike setPacked, because file rows can have that depth while the planes
// hold it as 4. Pixel 5 at 2 bits is byte 1, shift 4.
unsigned getPacked(const std::uint8_t* row, std::uint32_t k, int bits) {
  if (bits == 1) return (row[k >> 3] >> (7 - (k & 7))) & 1;
  if (bits == 2) return (row[k >> 2] >> (6 - 2 * (k & 3))) & 3;
  return (row[k >> 1] >> ((k & 1) ? 0 : 4)) & 0xF;
}

// Red-green-blue to blue-green-red, or back.
void swapRedBlue(const std::uint8_t* from, std::uint8_t* to, std::uint32_t count) {
  for (std::uint32_t k = 0; k < count; ++k, from += 3, to += 3) {
    to[0] = from[2];
    to[1] = from[1];
    to[2] = from[0];
  }
}

// One file row of `count` pixels into the planes at row y, pixel k at column start + k * step.
void readRow(TChunkIHDR& h, const std::array<std::uint8_t, 256>& gamma, bool identity,
             const std::uint8_t* raw, std::uint32_t y, std::uint32_t start, std::uint32_t step,
             std::uint32_t count) {
  std::uint8_t* plane = h.Scanline(y);
  std::uint8_t* alpha = h.HasAlpha() ? h.Alpha().data() + std::size_t(y) * h.Width : nullptr;
  const int depth = h.BitDepth;
  // Bytes per sample. The planes keep 8 bits a channel, and file samples are big-endian, so
  // reading the first byte of each turns 0x1234 into 0x12.
  const int wide = depth == 16 ? 2 : 1;
  switch (h.ColorType) {
    case COLOR_RGB:
    case COLOR_RGBALPHA: {
      const int channels = h.ColorType == COLOR_RGB ? 3 : 4;
      const int bpp = channels * wide;
      // A straight copy holds only if gamma changes nothing, there is no alpha to split off and
      // the pixels are adjacent.
      if (identity && channels == 3 && wide == 1 && step == 1) {  // the common case
        swapRedBlue(raw, plane, count);
        break;
      }
      for (std::uint32_t k = 0, x = start; k < count; ++k, x += step) {
        const std::uint8_t* p = raw + std::size_t(k) * bpp;
        std::uint8_t* q = plane + std::size_t(x) * 3;
        // The plane stores blue, green, red, the reverse of the file. Gamma applies to colour,
        // while alpha is copied as it is.
        q[0] = gamma[p[2 * wide]];
        q[1] = gamma[p[wide]];
        q[2] = gamma[p[0]];
        if (alpha) alpha[x] = p[3 * wide];
      }
      break;
    }
    case COLOR_GRAYSCALEALPHA:
      for (std::uint32_t k = 0, x = start; k < count; ++k, x += step) {
        plane[x] = raw[std::size_t(k) * 2 * wide];
        alpha[x] = raw[std::size_t(k) * 2 * wide + wide];
      }
      break;
    default:  // grey and palette
      if (depth == 16 || depth == 8) {
        for (std::uint32_t k = 0, x = start; k < count; ++k, x += step)
          plane[x] = raw[std::size_t(k) * wide];
      } else if (depth == 2) {
        // Held at 4 bits: a grey level 0-3 widens to 0, 5, 10, 15 so that white stays white.
        const unsigned scale = h.ColorType == COLOR_GRAYSCALE ? 5 : 1;
        for (std::uint32_t k = 0, x = start; k < count; ++k, x += step)
          setPacked(plane, x, 4, getPacked(raw, k, 2) * scale);
      } else if (step == 1) {
        // At 1 and 4 bits the file packs pixels as the plane does. Both pass tables pair a column
        // step of 1 with start 0, so the bytes line up.
        std::memcpy(plane, raw, BytesForPixels(count, h.ColorType, h.BitDepth));
      } else {
        for (std::uint32_t k = 0, x = start; k < count; ++k, x += step)
          setPacked(plane, x, depth, getPacked(raw, k, depth));
      }
      break;
  }
}

// Marks the pixels of a file row whose samples equal the tRNS key.
void markKeys(const TChunkIHDR& h, const std::uint8_t* raw, const int* key, std::uint8_t* mask,
              std::uint32_t start, std::uint32_t step, std::uint32_t count) {
  // Works on the file row, not the plane, because the key is compared at full depth: 0x1234 and
  // 0x1235 both become 0x12 in the plane, yet only one can equal the key.
  const int depth = h.BitDepth;
  auto sample = [&](std::size_t i) -> int {  // i-th sample of the row
    if (depth == 16) return raw[2 * i] << 8 | raw[2 * i + 1];
    if (depth == 8) return raw[i];
    return int(getPacked(raw, std::uint32_t(i), depth));
  };
  for (std::uint32_t k = 0, x = start; k < count; ++k, x += step) {
    if (h.ColorType == COLOR_RGB)
      mask[x] =
          sample(3 * k) == key[0] && sample(3 * k + 1) == key[1] && sample(3 * k + 2) == key[2];
    else
      mask[x] = sample(k) == key[0];
  }
}

// The planes' pixels at row y, column start + k * step, as one file row.
void writeRow(const TChunkIHDR& h, int depth, const std::array<std::uint8_t, 256>& inverse,
              bool identity, std::uint8_t* raw, std::uint32_t y, std::uint32_t start,
              std::uint32_t step, std::uint32_t count) {
  // The reverse of readRow. The depth comes as a parameter since it can differ from the header's:
  // 2-bit images are written at 4.
  const std::uint8_t* plane = h.Scanline(y);
  const std::uint8_t* alpha = h.HasAlpha() ? h.Alpha().data() + std::size_t(y) * h.Width : nullptr;
  const int wide = depth == 16 ? 2 : 1;
  switch (h.ColorType) {
    case COLOR_RGB:
    case COLOR_RGBALPHA: {
      const int channels = h.ColorType == COLOR_RGB ? 3 : 4;
      const int bpp = channels * wide;
      // Only the high byte of each 16-bit sample is written below, so 0x12 goes out as 0x1200.
      // Without the clearing, the low bytes would keep data of an earlier row, as the buffers are
      // reused.
      if (wide == 2) std::memset(raw, 0, std::size_t(count) * bpp);
      if (identity && channels == 3 && wide == 1 && step == 1) {  // the common case
        swapRedBlue(plane, raw, count);
        break;
      }
      for (std::uint32_t k = 0, x = start; k < count; ++k, x += step) {
        std::uint8_t* p = raw + std::size_t(k) * bpp;
        const std::uint8_t* q = plane + std::size_t(x) * 3;
        p[0] = inverse[q[2]];
        p[wide] = inverse[q[1]];
        p[2 * wide] = inverse[q[0]];
        if (alpha) p[3 * wide] = alpha[x];
      }
      break;
    }
    case COLOR_GRAYSCALEALPHA:
      if (wide == 2) std::memset(raw, 0, std::size_t(count) * 4);
      for (std::uint32_t k = 0, x = start; k < count; ++k, x += step) {
        raw[std::size_t(k) * 2 * wide] = plane[x];
        raw[std::size_t(k) * 2 * wide + wide] = alpha[x];
      }
      break;
    default:
      if (depth == 16 || depth == 8) {
        if (wide == 2) std::memset(raw, 0, std::size_t(count) * 2);
        for (std::uint32_t k = 0, x = start; k < count; ++k, x += step)
          raw[std::size_t(k) * wide] = plane[x];
      } else if (step == 1) {
        std::memcpy(raw, plane, BytesForPixels(count, h.ColorType, std::uint8_t(depth)));
      } else {
        // setPacked leaves neighbouring bits alone, so the unused bits at the row's end need
        // clearing first: 5 pixels at 1 bit leave 3 of them.
        std::memset(raw, 0, BytesForPixels(count, h.ColorType, std::uint8_t(depth)));
        for (std::uint32_t k = 0, x = start; k < count; ++k, x += step)
          setPacked(raw, k, depth, getPacked(plane, x, depth));
      }
      break;
  }
}

// Positions from the third byte on that repeat the byte one or two before.
std::size_t repeats(const std::uint8_t* row, std::size_t n) {
  // Scores how well a row may compress. For 7 7 7 3 7 the third and fifth bytes count, giving 2;
  // rows under three bytes score 0.
  std::size_t count = 0;
  for (std::size_t i = 2; i < n; ++i) count += (row[i] == row[i - 1] || row[i] == row[i - 2]);
  return count;
}

// Fills out[1..n] with `raw` filtered by type t; out[0] becomes t.
void filterRow(std::uint8_t t, const std::uint8_t* raw, const std::uint8_t* prev, std::size_t n,
               std::size_t dist, std::uint8_t* out) {
  // The inverse of unfilter. Neighbours come from the unfiltered raw and prev, since those are the
  // values the reader will have restored by then; out must hold n + 1 bytes.
  out[0] = t;
  std::uint8_t* o = out + 1;
  const std::size_t head = std::min(dist, n);
  switch (t) {
    case 1:
      std::memcpy(o, raw, head);
      for (std::size_t i = dist; i < n; ++i) o[i] = std::uint8_t(raw[i] - raw[i - dist]);
      break;
    case 2:
      for (std::size_t i = 0; i < n; ++i) o[i] = std::uint8_t(raw[i] - prev[i]);
      break;
    case 3:
      for (std::size_t i = 0; i < head; ++i) o[i] = std::uint8_t(raw[i] - (prev[i] >> 1));
      for (std::size_t i = dist; i < n; ++i)
        o[i] = std::uint8_t(raw[i] - ((raw[i - dist] + prev[i]) >> 1));
      break;
    case 4:
      for (std::size_t i = 0; i < head; ++i) o[i] = std::uint8_t(raw[i] - prev[i]);
      for (std::size_t i = dist; i < n; ++i)
        o[i] = std::uint8_t(raw[i] - paeth(raw[i - dist], prev[i], prev[i - dist]));
      break;
    default:
      std::memcpy(o, raw, n);
      break;
  }
}

// deflate into buffers of MaxIdatSize bytes, each written as one IDAT chunk when full.
class IdatSink {
 public:
  IdatSink(QIODevice& stream, int level, int chunkSize)
      : s_(stream),
        outSize_(std::size_t(chunkSize)),
        out_(std::make_unique_for_overwrite<std::uint8_t[]>(outSize_)) {
    if (deflateInit(&z_, level) != Z_OK)
      throw EInvalidGraphic("Cannot compress the PNG image data.");
    z_.next_out = out_.get();
    z_.avail_out = uInt(outSize_);
  }
  ~IdatSink() { deflateEnd(&z_); }
  IdatSink(const IdatSink&) = delete;
  IdatSink& operator=(const IdatSink&) = delete;

  void Write(const std::uint8_t* data, std::size_t n) {
    // zlib declares next_in without const here but does not write through it.
    z_.next_in = const_cast<Bytef*>(data);
    z_.avail_in = uInt(n);
    // Runs until zlib has taken all the input, so the caller may reuse its row at once. Emptying a
    // full buffer gives deflate room to go on.
    while (z_.avail_in) {
      if (deflate(&z_, Z_NO_FLUSH) == Z_STREAM_ERROR)
        throw EInvalidGraphic("Cannot compress the PNG image data.");
      if (z_.avail_out == 0) Flush();
    }
  }
  // Call once, after the last Write. deflate may hold back much of its output until Z_FINISH, so
  // this repeats, emptying full buffers, until the stream's end is reported.
  void Finish() {
    int r;
    do {
      r = deflate(&z_, Z_FINISH);
      if (r == Z_STREAM_ERROR) throw EInvalidGraphic("Cannot compress the PNG image data.");
      if (z_.avail_out == 0) Flush();
    } while (r != Z_STREAM_END);
    // Writes the part-filled last buffer; the test avoids an empty chunk when the loop has just
    // flushed.
    if (z_.avail_out != outSize_) Flush();
  }

 private:
  void Flush() {
    TChunk::SaveData(s_, TChunkIDAT::kName, out_.get(), std::uint32_t(outSize_ - z_.avail_out));
    z_.next_out = out_.get();
    z_.avail_out = uInt(outSize_);
  }
  QIODevice& s_;
  // Must stay declared before out_, whose initializer uses it.
  std::size_t outSize_;
  std::unique_ptr<std::uint8_t[]> out_;  // deflate writes before anything reads
  z_stream z_{};
};
}  // namespace

bool TChunkIDAT::LoadFromStream(QIODevice& stream, const ChunkName&, std::uint32_t size) {
  TChunkIHDR& h = Header();
  if (h.ColorType == COLOR_GRAYSCALE || h.ColorType == COLOR_GRAYSCALEALPHA) h.BuildGreyPalette();
  IdatSource source(stream, size);
  const std::size_t dist = std::size_t(FilterDistance(h.ColorType, h.BitDepth));
  // One extra byte for the filter type that leads each row. No pass has more columns than the
  // whole image, so this size serves them all.
  const std::size_t full = BytesForPixels(h.Width, h.ColorType, h.BitDepth) + 1;
  std::vector<std::uint8_t> cur(full), prev(full);
  const auto& gamma = Owner().GammaTable;
  const bool identity = Owner().GammaIsIdentity();
  const bool adam7 = h.InterlaceMethod == 1;
  const Pass* passes = adam7 ? kAdam7 : kWhole;
  const int passTotal = adam7 ? 7 : 1;
  int key[3] = {-1, -1, -1};
  const TChunktRNS* trns = Owner().Chunks().ItemFromClass<TChunktRNS>();
  const bool keyed = trns && (h.ColorType == COLOR_GRAYSCALE || h.ColorType == COLOR_RGB);
  if (keyed) {
    for (int i = 0; i < 3; ++i) key[i] = trns->Sample(i);
    // Starts with no pixel marked, so rows the data doesn't reach stay unkeyed.
    h.KeyMask().assign(std::size_t(h.Width) * h.Height, 0);
  }
  // Turns false when the data runs out, ending both loops. Compressed data that ends early thus
  // leaves the remaining rows as the planes had them instead of raising.
  bool more = true;
  for (int p = 0; p < passTotal && more; ++p) {
    const Pass& pass = passes[p];
    const std::uint32_t count = passCount(h.Width, pass.colStart, pass.colStep);
    const std::size_t rowBytes = BytesForPixels(count, h.ColorType, h.BitDepth);
    // A pass without pixels has no bytes in the file, not even filter types, so reading for it
    // would shift everything after. An image 4 wide skips the second Adam7 pass, which starts at
    // column 4.
    if (rowBytes == 0 || passCount(h.Height, pass.rowStart, pass.rowStep) == 0) continue;
    // Each pass is filtered as an image of its own, so its first row has zeros above it.
    std::fill(prev.begin(), prev.end(), 0);
    for (std::uint32_t y = pass.rowStart; y < h.Height; y += pass.rowStep) {
      const std::size_t got = source.Read(cur.data(), rowBytes + 1);
      if (got == 0) {
        more = false;
        break;
      }
      if (got < rowBytes + 1) {  // the data ends inside this row
        // Missing bytes become zero before unfiltering, so that leftovers of an earlier row in the
        // reused buffer don't show.
        std::fill(cur.begin() + std::ptrdiff_t(got), cur.begin() + std::ptrdiff_t(rowBytes + 1), 0);
        more = false;
      }
      unfilter(cur.data() + 1, prev.data() + 1, rowBytes, dist, cur[0]);
      readRow(h, gamma, identity, cur.data() + 1, y, pass.colStart, pass.colStep, count);
      if (keyed)
        markKeys(h, cur.data() + 1, key, h.KeyMask().data() + std::size_t(y) * h.Width,
                 pass.colStart, pass.colStep, count);
      if (!more) break;
      // The restored row becomes the one above for the next, without a copy; the old buffer is
      // overwritten by the next Read.
      std::swap(cur, prev);
    }
  }
  // Checks the CRC of the last chunk entered, and leaves the stream just past it.
  source.Finish();
  return true;
}

void TChunkIDAT::SaveToStream(QIODevice& stream) const {
  const TChunkIHDR& h = Header();
  const TPNGObject& owner = Owner();
  // 2-bit images are held in the plane at 4 bits and go out at that depth, so distances and row
  // sizes below use this value.
  const int depth = h.BitDepth == 2 ? 4 : h.BitDepth;
  const std::size_t dist = std::size_t(FilterDistance(h.ColorType, std::uint8_t(depth)));
  const std::size_t full = BytesForPixels(h.Width, h.ColorType, std::uint8_t(depth)) + 1;
  const TFilters set = owner.FilterSet & 0x1F;
  std::vector<std::uint8_t> raw(full), prev(full);
  std::vector<std::uint8_t> filtered[5];
  // Bit t of the set stands for filter type t, as pfPaeth is 1 << 4. Type 0 needs no buffer
  // because raw itself is written.
  for (int t = 1; t < 5; ++t)
    if (set & (1 << t)) filtered[t].resize(full);
  int only = -1;  // the one filter type of the set, when it holds exactly one
  for (int t = 0; t < 5; ++t)
    if (set == (1 << t)) only = t;
  if (set == 0) only = 0;

  bool identity = true;
  for (int i = 0; i < 256; ++i) identity = identity && owner.InverseGamma[std::size_t(i)] == i;
  // 9 is zlib's highest level, and deflateInit rejects a larger one.
  IdatSink sink(stream, std::min<int>(owner.CompressionLevel, 9), owner.MaxIdatSize());
  const bool adam7 = owner.InterlaceMethod == 1;
  const Pass* passes = adam7 ? kAdam7 : kWhole;
  const int passTotal = adam7 ? 7 : 1;
  for (int p = 0; p < passTotal; ++p) {
    const Pass& pass = passes[p];
    const std::uint32_t count = passCount(h.Width, pass.colStart, pass.colStep);
    const std::size_t n = BytesForPixels(count, h.ColorType, std::uint8_t(depth));
    if (n == 0 || passCount(h.Height, pass.rowStart, pass.rowStep) == 0) continue;
    std::fill(prev.begin(), prev.end(), 0);
    for (std::uint32_t y = pass.rowStart; y < h.Height; y += pass.rowStep) {
      // raw leads with filter type 0, ready to be written as it stands if no filter is chosen.
      raw[0] = 0;
      writeRow(h, depth, owner.InverseGamma, identity, raw.data() + 1, y, pass.colStart,
               pass.colStep, count);
      int chosen = 0;
      if (only >= 0) {
        chosen = only;
        if (chosen)
          filterRow(std::uint8_t(chosen), raw.data() + 1, prev.data() + 1, n, dist,
                    filtered[chosen].data());
      } else {
        // The row with the most repeats wins. The strict comparison gives ties to the lower type,
        // and when no candidate has a repeat the row goes out unfiltered.
        std::size_t best = 0;
        for (int t = 0; t < 5; ++t) {
          if (!(set & (1 << t))) continue;
          const std::uint8_t* row = raw.data() + 1;
          if (t) {
            filterRow(std::uint8_t(t), raw.data() + 1, prev.data() + 1, n, dist,
                      filtered[t].data());
            row = filtered[t].data() + 1;
          }
          const std::size_t c = repeats(row, n);
          if (c > best) {
            best = c;
            chosen = t;
          }
        }
      }
      sink.Write(chosen ? filtered[chosen].data() : raw.data(), n + 1);
      // prev must hold the row before filtering, so raw is swapped in and not the filtered bytes
      // just written.
      std::swap(raw, prev);
    }
  }
  sink.Finish();
}
