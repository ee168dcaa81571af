// JPEG through libjpeg. libjpeg's error exit longjmps back to the frame that armed it; those
// frames keep only trivially destructible locals and every callback returns normally, so no
// C++ exception ever crosses the library. Exceptions are raised after the jump.
#include "codecs/image_views/ie_jpeg.h"

#include <cstdio>  // jpeglib.h needs FILE

#include <jerror.h>
#include <jpeglib.h>

#include <QByteArray>
#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <map>
#include <vector>

namespace {

// Wraps libjpeg to load a JPEG stream into a bitmap plus its parameters, and to save a bitmap as a
// JPEG stream. Custom error, source and destination managers sit between libjpeg and a QIODevice,
// and report failure through the shared TIEProgress. Loading finds the start of the image, reads
// the header and markers, picks scale and colour space, decodes row by row through a callback,
// then turns the picture by its EXIF orientation. Saving converts to 24 bits and feeds rows back
// through a similar callback. The stages depend on libjpeg's call order: header, settings, start,
// rows, finish.
constexpr std::size_t kBufferSize = 65536;

// pub must stay the first member: libjpeg knows just a jpeg_error_mgr pointer, and errorExit casts
// it back to the whole struct. The same layout rule holds for SourceMgr and DestMgr.
struct ErrorMgr {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  TIEProgress* progress;
  char message[JMSG_LENGTH_MAX];
};

// The message is formatted before the jump, because the caller reads it from the struct
// afterwards. progress may be null, which lets finishQuietly hit an error without marking the load
// as aborted.
void errorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorMgr*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  if (err->progress) err->progress->Aborting = true;
  std::longjmp(err->jump, 1);
}
// Negative levels are warnings about corrupt data; they are counted and decoding goes on. Trace
// messages, level 0 and up, are dropped.
void emitMessage(j_common_ptr cinfo, int level) {
  if (level < 0) ++cinfo->err->num_warnings;
}
void outputMessage(j_common_ptr) {}

// jpeg_std_error fills in the whole table first, so the overrides have to follow it. The jump
// buffer is not armed here: each function that calls into libjpeg through it runs its own setjmp,
// since jumping to a frame that has returned is undefined.
void initErrors(ErrorMgr& err, TIEProgress* progress) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = errorExit;
  err.pub.emit_message = emitMessage;
  err.pub.output_message = outputMessage;
  err.progress = progress;
  err.message[0] = 0;
}

// ---- source ----

struct SourceMgr {
  jpeg_source_mgr pub;
  QIODevice* dev;
  TIEProgress* progress;
  JOCTET* buffer;
  bool startOfFile;
};

// libjpeg calls this when it begins reading a header, so the flag is set again for the image
// stream after a separate table stream.
void initSource(j_decompress_ptr cinfo) {
  reinterpret_cast<SourceMgr*>(cinfo->src)->startOfFile = true;
}

boolean fillInput(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<SourceMgr*>(cinfo->src);
  qint64 n = src->dev->read(reinterpret_cast<char*>(src->buffer), qint64(kBufferSize));
  if (n <= 0) {
    // No data at the very start means there is no image at all, so the load fails. Running dry
    // later is treated as a truncated file and decoding continues.
    if (src->startOfFile) src->progress->Aborting = true;
    // A fake end of image lets libjpeg finish what it has.
    src->buffer[0] = 0xFF;
    src->buffer[1] = JPEG_EOI;
    n = 2;
  }
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = std::size_t(n);
  src->startOfFile = false;
  return TRUE;
}

// A skip may be longer than what is buffered. With 1000 bytes buffered and 100000 to skip, the
// first pass leaves 99000, the next refill of 65536 leaves 33464, and the last step moves inside
// the following block.
void skipInput(j_decompress_ptr cinfo, long count) {
  auto* src = reinterpret_cast<SourceMgr*>(cinfo->src);
  if (count <= 0) return;
  while (std::size_t(count) > src->pub.bytes_in_buffer) {
    count -= long(src->pub.bytes_in_buffer);
    fillInput(cinfo);
  }
  src->pub.next_input_byte += count;
  src->pub.bytes_in_buffer -= std::size_t(count);
}

// Nothing is handed back to the device: its position stays where the last block read ended, which
// can lie well past the end of the image.
void termSource(j_decompress_ptr) {}

void setSource(j_decompress_ptr cinfo, QIODevice* dev, TIEProgress* progress) {
  // The manager is created once per decompressor and reused when the table stream is followed by
  // the image stream. Its memory belongs to libjpeg's permanent pool and goes away with
  // jpeg_destroy_decompress.
  if (!cinfo->src)
    cinfo->src = static_cast<jpeg_source_mgr*>(
        (*cinfo->mem->alloc_small)(j_common_ptr(cinfo), JPOOL_PERMANENT, sizeof(SourceMgr)));
  auto* src = reinterpret_cast<SourceMgr*>(cinfo->src);
  src->buffer = static_cast<JOCTET*>(
      (*cinfo->mem->alloc_large)(j_common_ptr(cinfo), JPOOL_PERMANENT, kBufferSize));
  src->pub.init_source = initSource;
  src->pub.fill_input_buffer = fillInput;
  src->pub.skip_input_data = skipInput;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = termSource;
  // Zero bytes in the buffer make libjpeg call fillInput before it touches the null pointer, and
  // drop whatever was left over from a previous stream.
  src->pub.bytes_in_buffer = 0;
  src->pub.next_input_byte = nullptr;
  src->dev = dev;
  src->progress = progress;
}

// ---- destination ----

struct DestMgr {
  jpeg_destination_mgr pub;
  QIODevice* dev;
  TIEProgress* progress;
  JOCTET* buffer;
};

// Called by jpeg_start_compress. The buffer comes from the per-image pool, so libjpeg releases it
// when the compressor finishes or is destroyed.
void initDestination(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<DestMgr*>(cinfo->dest);
  d->buffer = static_cast<JOCTET*>(
      (*cinfo->mem->alloc_large)(j_common_ptr(cinfo), JPOOL_IMAGE, kBufferSize));
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = kBufferSize;
}

// A short write just raises Aborting and returns normally; writeAll notices the flag after the
// current row, and WriteJpegStream checks it once more at the end.
void writeOut(DestMgr* d, std::size_t n) {
  if (n && d->dev->write(reinterpret_cast<const char*>(d->buffer), qint64(n)) != qint64(n))
    d->progress->Aborting = true;
}

boolean emptyOutput(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<DestMgr*>(cinfo->dest);
  // libjpeg's contract is that the full buffer goes out here, whatever free_in_buffer says at this
  // moment.
  writeOut(d, kBufferSize);
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = kBufferSize;
  return TRUE;
}

// Writes the partly filled last buffer: with 65000 bytes free, the remaining 536 are written. It
// runs from jpeg_finish_compress, so an aborted save never flushes this tail.
void termDestination(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<DestMgr*>(cinfo->dest);
  writeOut(d, kBufferSize - d->pub.free_in_buffer);
}

// ---- reading frames ----

struct ReadState {
  jpeg_decompress_struct cinfo;
  ErrorMgr err;
  bool created;
};

// cinfo.err must be set before the call, because jpeg_create_decompress keeps that pointer while
// clearing the rest of the struct. created is set straight afterwards so that ReadGuard knows
// there is something to destroy.
bool readHeader(ReadState* s, QIODevice* tables, QIODevice* stream, TIEProgress* progress) {
  if (setjmp(s->err.jump)) return false;
  jpeg_create_decompress(&s->cinfo);
  s->created = true;
  // An abbreviated table stream holds quantization and Huffman tables but no image, hence FALSE.
  // The tables stay in cinfo for the image stream that follows.
  if (tables) {
    setSource(&s->cinfo, tables, progress);
    jpeg_read_header(&s->cinfo, FALSE);
  }
  setSource(&s->cinfo, stream, progress);
  // Saving has to be requested before the header is read. The limit 0xFFFF keeps markers whole,
  // and libjpeg still interprets the JFIF and Adobe markers itself, which the density and
  // inversion code relies on.
  jpeg_save_markers(&s->cinfo, JPEG_COM, 0xFFFF);
  for (int m = 0; m < 16; ++m) jpeg_save_markers(&s->cinfo, JPEG_APP0 + m, 0xFFFF);
  jpeg_read_header(&s->cinfo, TRUE);
  return true;
}

// For a file with several scans libjpeg reads through all of them here, so this call can take long
// without any progress report.
bool startDecompress(ReadState* s) {
  if (setjmp(s->err.jump)) return false;
  jpeg_start_decompress(&s->cinfo);
  return true;
}

// One row buffer is reused for the whole image: readRows fills it, then deliver must consume it
// before the next row overwrites it.
struct RowTarget {
  JSAMPROW row;
  int rows;
  void (*deliver)(void* ctx, int y);
  void* ctx;
};

// Returns the number of rows read.
int readRows(ReadState* s, const RowTarget* t, TIEProgress* progress) {
  // After a jump y has an indeterminate value, so this path returns a constant and does not look
  // at it.
  if (setjmp(s->err.jump)) return -1;
  int y = 0;
  while (y < t->rows && s->cinfo.output_scanline < s->cinfo.output_height) {
    JSAMPROW row = t->row;
    if (jpeg_read_scanlines(&s->cinfo, &row, 1) != 1) break;
    t->deliver(t->ctx, y);
    ++y;
    progress->Report(int(std::int64_t(y) * 100 / t->rows));
    if (progress->Aborting) break;
  }
  return y;
}

// Called once the wanted rows are in. When fewer rows than the full height were read,
// jpeg_finish_decompress raises an error, which is swallowed here because the picture is already
// complete for the caller.
void finishQuietly(ReadState* s) {
  s->err.progress = nullptr;  // its errors do not fail the load
  if (setjmp(s->err.jump)) return;
  jpeg_finish_decompress(&s->cinfo);
}

// Releases the decompressor on each way out of ReadJpegStream, early returns included. The zeroed
// state makes the destructor do nothing if creation never succeeded.
struct ReadGuard {
  ReadState s{};
  ~ReadGuard() {
    if (s.created) jpeg_destroy_decompress(&s.cinfo);
  }
};

// row is the same buffer that RowTarget hands to libjpeg. invert applies to four-component data
// whose samples are stored as 255 minus the ink.
struct DeliverCtx {
  TIEBitmap* image;
  const JSAMPLE* row;
  int components;
  bool invert;
};

// The bitmap's format decides first, then the number of components libjpeg delivers. The 24-bit
// cases write blue, green, red, the reverse of libjpeg's order.
void deliverRow(void* ctx, int y) {
  auto* c = static_cast<DeliverCtx*>(ctx);
  TIEBitmap& img = *c->image;
  std::uint8_t* out = img.Scanline(y);
  const JSAMPLE* in = c->row;
  const int w = img.Width();
  if (img.Format() == TIEPixelFormat::Gray8) {
    std::memcpy(out, in, std::size_t(w));
  } else if (img.Format() == TIEPixelFormat::Cmyk) {
    for (int i = 0; i < w * 4; ++i) out[i] = c->invert ? JSAMPLE(255 - in[i]) : in[i];
  } else if (c->components == 1) {
    for (int x = 0; x < w; ++x, out += 3) out[0] = out[1] = out[2] = in[x];
  } else if (c->components == 4) {
    for (int x = 0; x < w; ++x, out += 3, in += 4) {
      // Ink amounts, 0 = none.
      const int cy = c->invert ? 255 - in[0] : in[0], m = c->invert ? 255 - in[1] : in[1];
      const int ye = c->invert ? 255 - in[2] : in[2], k = c->invert ? 255 - in[3] : in[3];
      // Each colour is what its ink and the black ink let through. Cyan 200 with black 0 gives red
      // 55 * 255 / 255 = 55; with black 51 it gives 55 * 204 / 255 = 44.
      out[2] = std::uint8_t((255 - cy) * (255 - k) / 255);
      out[1] = std::uint8_t((255 - m) * (255 - k) / 255);
      out[0] = std::uint8_t((255 - ye) * (255 - k) / 255);
    }
  } else {
    for (int x = 0; x < w; ++x, out += 3, in += 3) out[0] = in[2], out[1] = in[1], out[2] = in[0];
  }
}

// The first IFD of an EXIF block ("Exif\0\0" and a TIFF header); every offset is checked
// against the block.
class ExifIfd0 {
 public:
  // Any failed check leaves entries_ at 0, so callers' loops simply do not run. A directory offset
  // beyond the data makes U16 return -1, which max turns into 0 entries.
  explicit ExifIfd0(const QByteArray& exif) : tiff_(exif.mid(6)) {
    if (tiff_.size() < 8) return;
    le_ = tiff_.startsWith("II");
    if (!le_ && !tiff_.startsWith("MM")) return;
    ifd_ = U32(4);
    entries_ = ifd_ < 0 ? 0 : std::max(0, U16(ifd_));
  }
  int Entries() const { return entries_; }
  // The start of entry i within the TIFF data.
  qsizetype Entry(int i) const { return qsizetype(ifd_ + 2 + 12 * i); }
  // Gives 0 to 65535, or -1 when the two bytes are not inside the data. Bytes 01 02 read as 0x0201
  // in little-endian and 0x0102 in big-endian files.
  int U16(qsizetype at) const {
    if (at < 0 || at + 2 > tiff_.size()) return -1;
    const auto a = std::uint8_t(tiff_[at]), b = std::uint8_t(tiff_[at + 1]);
    return le_ ? a | (b << 8) : (a << 8) | b;
  }
  // The 64-bit result keeps values with the top bit set positive, so -1 stays free to mean
  // failure. A failed offset passed in as -1 fails again here, which lets reads be chained.
  std::int64_t U32(qsizetype at) const {
    const int a = U16(at), b = U16(at + 2);
    if (a < 0 || b < 0) return -1;
    return le_ ? (std::int64_t(b) << 16) | a : (std::int64_t(a) << 16) | b;
  }
  bool LittleEndian() const { return le_; }
  // Offsets into the TIFF data are offsets into the block past its 6-byte signature.
  static constexpr int kSignature = 6;

 private:
  QByteArray tiff_;
  bool le_ = false;
  std::int64_t ifd_ = -1;
  int entries_ = 0;
};

// XResolution, YResolution and ResolutionUnit of an EXIF block's first IFD, in dots per inch;
// false when the block holds none.
bool exifResolution(const QByteArray& exif, int& dpiX, int& dpiY) {
  const ExifIfd0 ifd(exif);
  if (ifd.Entries() <= 0) return false;
  double x = 0, y = 0;
  int unit = 2;
  for (int i = 0; i < ifd.Entries(); ++i) {
    const qsizetype e = ifd.Entry(i);
    const int tag = ifd.U16(e);
    if (tag < 0) break;
    // The entry's value field starts at byte 8. A resolution is a fraction too large for that
    // field, so there the field holds the offset of numerator and denominator instead.
    if (tag == 0x0128) unit = ifd.U16(e + 8);
    if (tag == 0x011A || tag == 0x011B) {
      const std::int64_t at = ifd.U32(e + 8), num = ifd.U32(at), den = ifd.U32(at + 4);
      if (num <= 0 || den <= 0) continue;
      (tag == 0x011A ? x : y) = double(num) / double(den);
    }
  }
  if (x <= 0 || y <= 0) return false;
  // Unit 3 means dots per centimetre: 118 becomes 299.72 and is stored as 299. Values outside 1 to
  // 65535 are refused before the conversion to int, and dpiX and dpiY are then left untouched.
  const double factor = unit == 3 ? 2.54 : 1.0;
  if (x * factor < 1 || y * factor < 1 || x * factor > 65535 || y * factor > 65535) return false;
  dpiX = int(x * factor);
  dpiY = int(y * factor);
  return true;
}

// The Orientation tag (1 to 8) of an EXIF block's first IFD, with the position of its value in
// the block; 1 when there is none or it holds no valid value.
int exifOrientation(const QByteArray& exif, qsizetype* valueAt = nullptr) {
  const ExifIfd0 ifd(exif);
  for (int i = 0; i < ifd.Entries(); ++i) {
    const qsizetype e = ifd.Entry(i);
    const int tag = ifd.U16(e);
    // An entry that cannot be read lies past the end of the block, and so would those after it.
    if (tag < 0) break;
    if (tag != 0x0112 || ifd.U16(e + 2) != 3) continue;  // a SHORT
    const int value = ifd.U16(e + 8);
    if (value < 1 || value > 8) return 1;
    // Counted from the start of the block, not of the TIFF data. With the directory at 8 the first
    // entry is at 10, its value at 18, and the reported position is 6 + 18 = 24.
    if (valueAt) *valueAt = ExifIfd0::kSignature + e + 8;
    return value;
  }
  return 1;
}

// The block with its Orientation tag set to 1: the pixels now stand as a viewer shows them, and a
// file made from them must not be turned again.
QByteArray uprightExif(QByteArray exif) {
  qsizetype at = -1;
  // The call fills in at before the second test reads it. A missing or invalid tag also yields 1,
  // so such blocks come back unchanged.
  if (exifOrientation(exif, &at) == 1 || at < 0) return exif;
  const bool le = ExifIfd0(exif).LittleEndian();
  // The two bytes follow the block's own byte order. They are known to exist, since
  // exifOrientation has just read the value from them.
  exif[at] = char(le ? 1 : 0);
  exif[at + 1] = char(le ? 0 : 1);
  return exif;
}

// The explicit length matters: the signature contains zero bytes, and a plain string conversion
// would stop at the first one.
bool isExif(const QByteArray& data) { return data.startsWith(QByteArray("Exif\0\0", 6)); }

// The picture as a viewer shows it for an EXIF orientation: 2 mirrored, 3 turned half round,
// 4 flipped, 5 transposed, 6 turned a quarter clockwise, 7 transversed, 8 turned a quarter
// anticlockwise.
TIEBitmap oriented(const TIEBitmap& stored, int orientation) {
  const int w = stored.Width(), h = stored.Height();
  const bool swap = orientation >= 5;
  TIEBitmap out;
  if (!out.Allocate(swap ? h : w, swap ? w : h, stored.Format())) return stored;
  out.Palette() = stored.Palette();
  const int bpp = stored.BytesPerPixel();
  for (int y = 0; y < out.Height(); ++y) {
    std::uint8_t* dst = out.Scanline(y);
    for (int x = 0; x < out.Width(); ++x, dst += bpp) {
      // Works backwards, finding the stored pixel for each output pixel. For orientation 6 and a
      // stored picture 4 wide and 3 high, output (0,0) takes stored (0,2): the bottom left corner
      // moves to the top left, a quarter turn clockwise.
      int sx = x, sy = y;
      switch (orientation) {
        case 2:
          sx = w - 1 - x;
          break;
        case 3:
          sx = w - 1 - x, sy = h - 1 - y;
          break;
        case 4:
          sy = h - 1 - y;
          break;
        case 5:
          sx = y, sy = x;
          break;
        case 6:
          sx = y, sy = h - 1 - x;
          break;
        case 7:
          sx = w - 1 - y, sy = h - 1 - x;
          break;
        case 8:
          sx = w - 1 - y, sy = x;
          break;
        default:
          break;
      }
      std::memcpy(dst, stored.Scanline(sy) + std::size_t(sx) * bpp, std::size_t(bpp));
    }
  }
  return out;
}

}  // namespace

// Looks for FF D8 FF at the first 100 offsets, which is why 102 bytes are needed. Peeking leaves
// the position alone; the result is absolute, so three stray bytes before an image at position 10
// give 13.
qint64 FindJpegStart(QIODevice& stream) {
  const QByteArray head = stream.peek(102);
  for (int i = 0; i + 2 < head.size() && i < 100; ++i)
    if (std::uint8_t(head[i]) == 0xFF && std::uint8_t(head[i + 1]) == 0xD8 &&
        std::uint8_t(head[i + 2]) == 0xFF)
      return stream.pos() + i;
  return -1;
}

// Walks the marker segments without libjpeg and joins a profile split over several APP2 chunks.
// The profile is cleared first and stays empty unless the set is complete; the stream position is
// put back either way.
bool ReadJpegIccProfile(QIODevice& stream, TIOParams& params) {
  const qint64 start = stream.pos();
  params.ICC_Profile.clear();
  std::map<int, QByteArray> parts;
  int announced = 0;
  bool bad = false;
  auto readByte = [&](std::uint8_t& b) {
    char c;
    if (!stream.getChar(&c)) return false;
    b = std::uint8_t(c);
    return true;
  };
  std::uint8_t b0, b1;
  if (readByte(b0) && readByte(b1) && b0 == 0xFF && b1 == 0xD8) {
    for (;;) {
      std::uint8_t ff, marker;
      if (!readByte(ff) || ff != 0xFF) break;
      do {
        // The end of the stream is turned into an end-of-image marker so that the walk stops.
        // Repeated FF bytes are legal padding before a marker code.
        if (!readByte(marker)) marker = JPEG_EOI;
      } while (marker == 0xFF);
      if (marker == 0xDA || marker == JPEG_EOI) break;  // start of scan: no more headers
      // These markers stand alone and have no length field to read.
      if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
      std::uint8_t hi, lo;
      if (!readByte(hi) || !readByte(lo)) break;
      const int length = (hi << 8) | lo;
      // The length counts its own two bytes, so less than 2 is malformed and 2 means an empty
      // body.
      if (length < 2) break;
      const QByteArray body = stream.read(length - 2);
      if (body.size() != length - 2) break;
      if (marker == JPEG_APP0 + 2 && body.size() >= 14 && body.startsWith("ICC_PROFILE\0")) {
        const int seq = std::uint8_t(body[12]), count = std::uint8_t(body[13]);
        // Chunks are numbered from 1 and must agree on the total; a repeated number or a changed
        // total rejects the whole profile.
        if (seq < 1 || count < 1 || seq > count || (announced && count != announced) ||
            parts.count(seq)) {
          bad = true;
          break;
        }
        announced = count;
        parts[seq] = body.mid(14);
        if (int(parts.size()) == announced) break;
      }
    }
  }
  stream.seek(start);
  if (bad || !announced || int(parts.size()) != announced) return false;
  // The map iterates by chunk number, so chunks stored in the order 2, 1 are still joined as 1, 2.
  for (const auto& [seq, data] : parts) params.ICC_Profile.append(data);
  return true;
}

// Returns false with Aborting set on failure. image is replaced at the very end, so a failed load
// leaves it as it was, while params may already be partly filled. params.Width and Height are
// input for automatic scaling and output afterwards.
bool ReadJpegStream(QIODevice& stream, QIODevice* tableStream, TIEBitmap& image, TIOParams& params,
                    TIEProgress& progress, const TJpegReadOptions& options) {
  const qint64 at = FindJpegStart(stream);
  if (at < 0 || !stream.seek(at)) return progress.Aborting = true, false;
  // Has to run before libjpeg starts pulling blocks from the stream; it returns the stream to the
  // image start.
  if (options.ReadIccFirst) ReadJpegIccProfile(stream, params);

  ReadGuard g;
  ReadState& s = g.s;
  initErrors(s.err, &progress);
  s.cinfo.err = &s.err.pub;
  if (!readHeader(&s, tableStream, &stream, &progress) || progress.Aborting) {
    // libjpeg's words for a 12-bit file name a value, not what the user can do about it.
    if (s.err.pub.msg_code == JERR_BAD_PRECISION)
      progress.Failure = QStringLiteral("JPEG files with %1 bits per sample are not supported.")
                             .arg(s.cinfo.data_precision);
    return progress.Aborting = true, false;
  }
  jpeg_decompress_struct& ci = s.cinfo;

  params.BitsPerSample = 8;
  // The same numbers select the colour space in WriteJpegStream: 0 RGB, 1 gray, 2 YCbCr, 3 CMYK, 4
  // YCCK.
  switch (ci.jpeg_color_space) {
    case JCS_GRAYSCALE:
      params.JPEG_ColorSpace = 1, params.SamplesPerPixel = 1;
      break;
    case JCS_RGB:
      params.JPEG_ColorSpace = 0, params.SamplesPerPixel = 3;
      break;
    case JCS_CMYK:
      params.JPEG_ColorSpace = 3, params.SamplesPerPixel = 4;
      break;
    case JCS_YCCK:
      params.JPEG_ColorSpace = 4, params.SamplesPerPixel = 4;
      break;
    default:
      params.JPEG_ColorSpace = 2, params.SamplesPerPixel = 3;
      break;
  }
  ci.dct_method = params.JPEG_DCTMethod == 1   ? JDCT_IFAST
                  : params.JPEG_DCTMethod == 2 ? JDCT_FLOAT
                                               : JDCT_ISLOW;
  // Unit 0 gives only an aspect ratio: the resolution stays the default.
  if (ci.density_unit == 1 && ci.X_density && ci.Y_density) {
    params.DpiX = ci.X_density;
    params.DpiY = ci.Y_density;
  } else if (ci.density_unit == 2 && ci.X_density && ci.Y_density) {
    // Dots per centimetre: 118 becomes 299, the fraction being cut off.
    params.DpiX = int(ci.X_density * 2.54);
    params.DpiY = int(ci.Y_density * 2.54);
  }
  params.JPEG_Progressive = jpeg_has_multiple_scans(&ci) != 0;
  params.JPEG_OriginalWidth = int(ci.image_width);
  params.JPEG_OriginalHeight = int(ci.image_height);

  // Markers in file order, all but the first APP0 (the JFIF header libjpeg writes itself).
  params.JPEG_MarkerList.clear();
  bool firstApp0 = true;
  // The first EXIF block turns the picture as every viewer does; its tag then says upright.
  int orientation = 1;
  bool exifSeen = false;
  for (jpeg_saved_marker_ptr m = ci.marker_list; m; m = m->next) {
    if (m->marker == JPEG_APP0 && firstApp0) {
      firstApp0 = false;
      continue;
    }
    // Copies the bytes, because libjpeg's marker memory is freed together with the decompressor.
    QByteArray data(reinterpret_cast<const char*>(m->data), qsizetype(m->data_length));
    const bool exif = m->marker == JPEG_APP0 + 1 && isExif(data);
    if (exif && !exifSeen) {
      exifSeen = true;
      orientation = exifOrientation(data);
      data = uprightExif(data);
    }
    params.JPEG_MarkerList.push_back({m->marker, data});
    if (!options.ReadExtras) continue;
    if (m->marker == JPEG_APP0 + 13) params.IPTC_Data = data;
    // libjpeg reports a density of 1 by 1 when there is no JFIF header, so the EXIF resolution
    // fills in for it.
    if (exif && ci.X_density == 1 && ci.Y_density == 1)
      exifResolution(data, params.DpiX, params.DpiY);
    if (exif) params.EXIF_Data = data;
    if (m->marker == JPEG_APP0 + 1 && data.startsWith("http://ns.adobe.com/xap/1.0/"))
      params.XMP_Data = data.mid(data.indexOf('\0') + 1);
    if (m->marker == JPEG_APP0 + 2 && params.ICC_Profile.isEmpty() &&
        data.startsWith(QByteArray("ICC_PROFILE\0", 12)))
      params.ICC_Profile = data.mid(14);
  }

  if (!IESizeAllowed(ci.image_width, ci.image_height)) return progress.Aborting = true, false;
  // Scale: automatic takes the largest reduction that still covers the asked size.
  int denom = 1;
  switch (params.JPEG_Scale) {
    case 0:
      // Tries the strongest reduction first. For 4000 x 3000 and a request of 800 x 600, 8 gives
      // 500 x 375, too small, and 4 gives 1000 x 750, which is taken. Without a requested size the
      // scale stays 1.
      for (int d : {8, 4, 2})
        if (int(ci.image_width) / d >= params.Width && int(ci.image_height) / d >= params.Height &&
            params.Width > 0 && params.Height > 0) {
          denom = d;
          break;
        }
      break;
    case 2:
      denom = 2;
      break;
    case 3:
      denom = 4;
      break;
    case 4:
      denom = 8;
      break;
    default:
      break;
  }
  ci.scale_num = 1;
  ci.scale_denom = unsigned(denom);
  const bool sideways = orientation >= 5;
  // Reports the full size, turned but not scaled, and leaves image alone.
  if (options.ParamsOnly) {
    params.Width = int(sideways ? ci.image_height : ci.image_width);
    params.Height = int(sideways ? ci.image_width : ci.image_height);
    return true;
  }
  const bool cmyk = ci.jpeg_color_space == JCS_CMYK || ci.jpeg_color_space == JCS_YCCK;
  const bool gray = ci.jpeg_color_space == JCS_GRAYSCALE;
  // libjpeg turns YCCK into CMYK but not into RGB, so four-component images arrive as CMYK and
  // deliverRow does the rest. This and the scale must be set before decompression starts.
  ci.out_color_space = gray ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
  if (!startDecompress(&s)) return progress.Aborting = true, false;

  // libjpeg rounds scaled sizes up: a width of 4001 at one eighth is 501, where a plain division
  // would give 500.
  params.Width = int(ci.output_width);
  params.Height = int(ci.output_height);
  const TIEPixelFormat fmt = params.IsNativePixelFormat && gray   ? TIEPixelFormat::Gray8
                             : params.IsNativePixelFormat && cmyk ? TIEPixelFormat::Cmyk
                                                                  : TIEPixelFormat::Rgb24;
  TIEBitmap out;
  if (!out.Allocate(params.Width, params.Height, fmt)) return progress.Aborting = true, false;
  // Owned by this frame and not by readRows, because a longjmp out of readRows would skip the
  // vector's destructor.
  std::vector<JSAMPLE> row(std::size_t(ci.output_width) * std::size_t(ci.output_components));
  DeliverCtx dc{&out, row.data(), ci.output_components,
                cmyk && options.InvertCmyk && ci.saw_Adobe_marker};
  const int wanted =
      options.RowsWanted < 0 ? params.Height : std::min(options.RowsWanted, params.Height);
  const RowTarget target{row.data(), wanted, deliverRow, &dc};
  const int got = readRows(&s, &target, &progress);
  // A libjpeg error gives -1, which also falls short of wanted.
  if (got < wanted || progress.Aborting) return progress.Aborting = true, false;
  finishQuietly(&s);
  params.JPEG_WarningCount = int(s.err.pub.num_warnings);
  // A partial load stays in stored order with its stored size, as its rows are the top rows of the
  // unturned picture.
  if (orientation != 1 && wanted == params.Height) {
    out = oriented(out, orientation);
    params.Width = out.Width();
    params.Height = out.Height();
  }
  image = std::move(out);
  return true;
}

// ---- writing ----

namespace {

struct WriteState {
  jpeg_compress_struct cinfo;
  ErrorMgr err;
  DestMgr dest;
  bool created;
};

// Plain values and pointers only, so that writeAll holds nothing with a destructor when libjpeg
// jumps. The caller keeps the markers, the row buffer and ctx alive during the call.
struct WriteSettings {
  int width, height, components;
  J_COLOR_SPACE in, out;
  int dpiX, dpiY, quality, smooth;
  J_DCT_METHOD dct;
  bool optimize, progressive;
  const TJpegMarker* markers;
  std::size_t markerCount;
  void (*fillRow)(void* ctx, int y, JSAMPROW row);
  void* ctx;
  JSAMPROW row;
};

// False means a libjpeg error with its text in err.message. An abort returns true with Aborting
// set, which lets the caller throw for the first and return false for the second.
bool writeAll(WriteState* s, const WriteSettings* w, TIEProgress* progress) {
  if (setjmp(s->err.jump)) return false;
  jpeg_create_compress(&s->cinfo);
  s->created = true;
  s->cinfo.dest = &s->dest.pub;
  s->cinfo.image_width = JDIMENSION(w->width);
  s->cinfo.image_height = JDIMENSION(w->height);
  s->cinfo.input_components = w->components;
  s->cinfo.in_color_space = w->in;
  // The defaults depend on the input colour space, so that is set before. They also overwrite the
  // output colour space, density and coding options, so those are set after.
  jpeg_set_defaults(&s->cinfo);
  jpeg_set_colorspace(&s->cinfo, w->out);
  s->cinfo.density_unit = 1;
  s->cinfo.X_density = UINT16(w->dpiX);
  s->cinfo.Y_density = UINT16(w->dpiY);
  s->cinfo.dct_method = w->dct;
  s->cinfo.optimize_coding = w->optimize ? TRUE : FALSE;
  s->cinfo.smoothing_factor = w->smooth;
  jpeg_set_quality(&s->cinfo, w->quality, TRUE);
  if (w->out == JCS_CMYK || w->out == JCS_YCCK) s->cinfo.write_Adobe_marker = TRUE;
  if (w->progressive) jpeg_simple_progression(&s->cinfo);
  jpeg_start_compress(&s->cinfo, TRUE);
  // libjpeg accepts extra markers just between the start of compression and the first row. APP14
  // is left out because libjpeg writes its own Adobe marker where the colour space calls for one.
  for (std::size_t i = 0; i < w->markerCount; ++i) {
    const TJpegMarker& m = w->markers[i];
    if (m.Marker == JPEG_APP0 + 14) continue;
    jpeg_write_marker(&s->cinfo, m.Marker, reinterpret_cast<const JOCTET*>(m.Data.constData()),
                      unsigned(m.Data.size()));
  }
  for (int y = 0; y < w->height; ++y) {
    w->fillRow(w->ctx, y, w->row);
    JSAMPROW row = w->row;
    jpeg_write_scanlines(&s->cinfo, &row, 1);
    progress->Report(int(std::int64_t(y + 1) * 100 / w->height));
    if (progress->Aborting) return true;
  }
  jpeg_finish_compress(&s->cinfo);
  return true;
}

struct WriteGuard {
  WriteState s{};
  ~WriteGuard() {
    if (s.created) jpeg_destroy_compress(&s.cinfo);
  }
};

struct FillCtx {
  const TIEBitmap* image;
  bool cmyk;
};

// Black is taken out first and the inks are scaled to what remains. Red 200, green 100, blue 50
// give black 55 and inks 0, 127, 191, stored as 255, 128, 64, 200. Pure black makes div 0, and the
// inks are then 0.
void fillRow(void* ctx, int y, JSAMPROW row) {
  const auto* c = static_cast<FillCtx*>(ctx);
  const std::uint8_t* p = c->image->Scanline(y);
  for (int x = 0; x < c->image->Width(); ++x, p += 3) {
    if (c->cmyk) {
      // Stored inverted, as the Adobe marker tells readers.
      const int r = p[2], g = p[1], b = p[0];
      const int k = 255 - std::max({r, g, b});
      const int div = 255 - k;
      const int cy = div ? (255 - r - k) * 255 / div : 0;
      const int m = div ? (255 - g - k) * 255 / div : 0;
      const int ye = div ? (255 - b - k) * 255 / div : 0;
      row[4 * x] = JSAMPLE(255 - cy), row[4 * x + 1] = JSAMPLE(255 - m);
      row[4 * x + 2] = JSAMPLE(255 - ye), row[4 * x + 3] = JSAMPLE(255 - k);
    } else {
      row[3 * x] = p[2], row[3 * x + 1] = p[1], row[3 * x + 2] = p[0];
    }
  }
}

}  // namespace

// Returns false for an empty bitmap, an abort or a failed write, and throws EIEJpegError when
// libjpeg reports an error. The throw happens here, after the jump has landed, so the guard and
// the row buffer are cleaned up normally.
bool WriteJpegStream(QIODevice& stream, const TIEBitmap& source, const TIOParams& params,
                     TIEProgress& progress) {
  progress.Aborting = false;
  if (source.Empty()) return progress.Aborting = true, false;
  TIEBitmap work = source;
  work.ConvertTo24();
  const bool cmyk = params.JPEG_ColorSpace == 3 || params.JPEG_ColorSpace == 4;
  WriteGuard g;
  WriteState& s = g.s;
  initErrors(s.err, &progress);
  s.cinfo.err = &s.err.pub;
  s.dest.pub.init_destination = initDestination;
  s.dest.pub.empty_output_buffer = emptyOutput;
  s.dest.pub.term_destination = termDestination;
  s.dest.dev = &stream;
  s.dest.progress = &progress;

  FillCtx fc{&work, cmyk};
  // Four samples per pixel are enough for both CMYK and RGB input.
  std::vector<JSAMPLE> row(std::size_t(work.Width()) * 4);
  WriteSettings w{};
  w.width = work.Width();
  w.height = work.Height();
  w.components = cmyk ? 4 : 3;
  w.in = cmyk ? JCS_CMYK : JCS_RGB;
  switch (params.JPEG_ColorSpace) {
    case 1:
      w.out = JCS_GRAYSCALE;
      break;
    case 2:
      w.out = JCS_YCbCr;
      break;
    case 3:
      w.out = JCS_CMYK;
      break;
    case 4:
      w.out = JCS_YCCK;
      break;
    default:
      w.out = JCS_RGB;
      break;
  }
  // JPEG stores densities in 16 bits, hence the upper bound; an unset or negative resolution
  // becomes 96.
  w.dpiX = std::clamp(params.DpiX > 0 ? params.DpiX : 96, 1, 65535);
  w.dpiY = std::clamp(params.DpiY > 0 ? params.DpiY : 96, 1, 65535);
  w.quality = std::clamp(params.JPEG_Quality, 1, 100);
  w.smooth = std::clamp(params.JPEG_Smooth, 0, 100);
  w.dct = params.JPEG_DCTMethod == 1   ? JDCT_IFAST
          : params.JPEG_DCTMethod == 2 ? JDCT_FLOAT
                                       : JDCT_ISLOW;
  w.optimize = params.JPEG_OptimalHuffman;
  w.progressive = params.JPEG_Progressive;
  w.markers = params.JPEG_MarkerList.data();
  w.markerCount = params.JPEG_MarkerList.size();
  w.fillRow = fillRow;
  w.ctx = &fc;
  w.row = row.data();
  if (!writeAll(&s, &w, &progress)) throw EIEJpegError(s.err.message);
  return !progress.Aborting;
}

// ---- the registry's JPEG picture ----

void TJpegGraphic::LoadFromStream(QIODevice& stream) {
  TIEBitmap loaded;
  TIOParams params;
  TIEProgress progress;
  if (!ReadJpegStream(stream, nullptr, loaded, params, progress))
    throw EInvalidGraphic(progress.Failure.isEmpty() ? std::string("JPEG image is not valid")
                                                     : progress.Failure.toStdString());
  image_ = std::move(loaded);
}

// Settings other than quality and progressive coding keep the defaults of TIOParams. An error
// inside libjpeg leaves as EIEJpegError, and a false result, as for an empty picture, as
// EInvalidGraphic.
void TJpegGraphic::SaveToStream(QIODevice& stream) const {
  TIOParams params;
  params.JPEG_Quality = CompressionQuality;
  params.JPEG_Progressive = ProgressiveEncoding;
  TIEProgress progress;
  if (!WriteJpegStream(stream, image_, params, progress))
    throw EInvalidGraphic("Cannot write the JPEG image");
}
