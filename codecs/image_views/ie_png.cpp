// PNG through libpng. libpng reports errors by longjmp, so every function that calls into
// libpng after setjmp keeps only trivially destructible locals, and callbacks never throw;
// C++ work (allocation, strings, exceptions) happens between those frames.
#include "codecs/image_views/ie_png.h"

#include <png.h>

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include "codecs/image_views/ie_quantizer.h"
#include "codecs/picture.h"

namespace {

// ---- shared callbacks ----

struct IoContext {
  // Both pointers are borrowed. One context serves as libpng's error pointer and as its I/O
  // pointer, so a failure in a callback and a failure inside libpng reach the same Aborting flag.
  QIODevice* dev;
  TIEProgress* progress;
};

// libpng does not allow an error handler to return, so the jump goes to the setjmp of the helper
// that is running (readInfo, setTransforms, readRows or writeAll), which then returns false. The
// message is dropped; only the flag survives.
void onError(png_structp png, png_const_charp) {
  auto* io = static_cast<IoContext*>(png_get_error_ptr(png));
  if (io) io->progress->Aborting = true;
  png_longjmp(png, 1);
}
// Warnings are ignored, so decoding carries on after a defect that libpng can tolerate.
void onWarning(png_structp, png_const_charp) {}

// libpng has no return value for a read callback, so a short read must go through png_error. That
// call does not come back, and a truncated file therefore ends as a failed read.
void readData(png_structp png, png_bytep data, png_size_t length) {
  auto* io = static_cast<IoContext*>(png_get_io_ptr(png));
  const qint64 got = io->dev->read(reinterpret_cast<char*>(data), qint64(length));
  if (got != qint64(length)) png_error(png, "short read");
}

// A failed write raises nothing: it sets Aborting, and later calls drop their data. writeAll sees
// the flag after the current row and still returns true, which is how WritePngStream tells a short
// write (returns false) from a libpng error (throws).
void writeData(png_structp png, png_bytep data, png_size_t length) {
  auto* io = static_cast<IoContext*>(png_get_io_ptr(png));
  if (io->progress->Aborting) return;
  if (io->dev->write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length))
    io->progress->Aborting = true;
}
void flushData(png_structp) {}

// With the default rounding mode, halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int roundEven(double v) { return int(std::nearbyint(v)); }

// ---- reading ----

enum class Target { Bw1, Pal8, Gray8, Gray16, Rgb24 };

// Everything the setjmp helpers produce is kept here, in the caller's frame. Locals changed
// between setjmp and longjmp may lose their values, and destructors would be skipped, so the
// helpers take a pointer to this plain struct instead.
struct ReadState {
  png_structp png;
  png_infop info;
  IoContext io;
  png_uint_32 width, height;
  int depth, colorType, interlace;
  // Chosen by ReadPngStream after readInfo and before setTransforms; its numeric value also
  // indexes the table of pixel formats there.
  Target target;
  int passes;
  // This and rowBytes describe rows after the transforms, so they are valid only once
  // setTransforms has succeeded.
  int channels;
  png_size_t rowBytes;
};

// Reads the chunks up to the image data and copies the header fields out. The values are as stored
// in the file, before any transform is requested.
bool readInfo(ReadState* s) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_set_read_fn(s->png, &s->io, readData);
  png_read_info(s->png, s->info);
  png_get_IHDR(s->png, s->info, &s->width, &s->height, &s->depth, &s->colorType, &s->interlace,
               nullptr, nullptr);
  return true;
}

// The order matters: transforms and interlace handling are requested first, png_read_update_info
// then applies them, and only after that do the channel count and row size describe what readRows
// will receive.
bool setTransforms(ReadState* s) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  switch (s->target) {
    case Target::Bw1:
    case Target::Pal8:
      // Spreads samples of 1, 2 or 4 bits to one byte each without scaling them, so palette
      // indices keep their values and a black-and-white pixel becomes 0 or 1.
      png_set_packing(s->png);
      break;
    case Target::Gray8:
      break;
    case Target::Gray16:
      // PNG stores the high byte of a 16-bit sample first; this reverses each pair of bytes.
      png_set_swap(s->png);
      break;
    case Target::Rgb24:
      // Turns palette indices into colours, widens small grey samples to 8 bits and makes a tRNS
      // chunk into an alpha channel. The result has three channels or four, which ReadPngStream
      // later tells apart through `channels`.
      png_set_expand(s->png);
      png_set_strip_16(s->png);
      png_set_packing(s->png);
      // The palette type carries the colour bit and has already been expanded, so this affects
      // only the two grey types.
      if (!(s->colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(s->png);
      png_set_bgr(s->png);
      break;
  }
  // Gives 7 for an Adam7 file and 1 otherwise.
  s->passes = png_set_interlace_handling(s->png);
  png_read_update_info(s->png, s->info);
  s->channels = png_get_channels(s->png, s->info);
  s->rowBytes = png_get_rowbytes(s->png, s->info);
  return true;
}

// Rows go to `rows[y]` (one pointer per row, or the same buffer for every row when
// `rowBuffer` is set, in which case `deliver` copies each row out).
struct RowSink {
  png_bytep* rows;
  png_bytep rowBuffer;
  void (*deliver)(void* ctx, int y);
  void* ctx;
};

// Drives all passes over all rows. False means either a libpng error or a cancelled read, and the
// caller treats both alike.
bool readRows(ReadState* s, const RowSink* sink) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  const int total = s->passes * int(s->height);
  int done = 0;
  for (int pass = 0; pass < s->passes; ++pass) {
    for (png_uint_32 y = 0; y < s->height; ++y) {
      png_bytep row = sink->rowBuffer ? sink->rowBuffer : sink->rows[y];
      // Only the pixels of the current pass are written into the row; the others keep what earlier
      // passes put there. An interlaced image therefore needs separate memory for each row, and
      // the shared row buffer is usable only with a single pass.
      png_read_rows(s->png, &row, nullptr, 1);
      if (sink->rowBuffer && sink->deliver) sink->deliver(sink->ctx, int(y));
      // Rows of all passes count: 7 passes over 100 rows make 700 steps, so step 350 reports 50.
      // The product is taken in 64 bits so that multiplying by 100 cannot overflow.
      s->io.progress->Report(int(std::int64_t(++done) * 100 / total));
      if (s->io.progress->Aborting) return false;
    }
  }
  // Reads on to the end chunk, so damage after the pixels can still fail the read. With no info
  // struct given, chunks found there are not stored.
  png_read_end(s->png, nullptr);
  return true;
}

struct SplitCtx {
  TIEBitmap* image;
  const png_byte* buffer;
};

// Separates one row of four-byte pixels, blue first because of png_set_bgr, into the three-byte
// colour row and the alpha plane of the bitmap.
void splitRgba(void* ctx, int y) {
  auto* c = static_cast<SplitCtx*>(ctx);
  const png_byte* src = c->buffer;
  std::uint8_t* dst = c->image->Scanline(y);
  std::uint8_t* a = c->image->AlphaScanline(y);
  for (int x = 0; x < c->image->Width(); ++x, src += 4, dst += 3) {
    dst[0] = src[0], dst[1] = src[1], dst[2] = src[2];
    a[x] = src[3];
  }
}

// libpng allocates an ancillary chunk's full stated length before it reads a byte of it, even
// past its chunk-size limit (only a warning when reading), so a 49-byte file could claim 2 GB.
// Every chunk up to IEND must fit in what the stream holds; the stream is left where it was.
bool chunksFitStream(QIODevice& stream) {
  // A sequential device cannot be rewound after the walk, so no check is made for it.
  if (stream.isSequential()) return true;
  const qint64 start = stream.pos();
  const qint64 end = stream.size();
  // The first chunk follows the 8-byte signature.
  qint64 at = start + 8;
  bool fits = true;
  while (at + 8 <= end) {
    if (!stream.seek(at)) break;
    const QByteArray head = stream.read(8);
    if (head.size() < 8) break;
    const auto* h = reinterpret_cast<const std::uint8_t*>(head.constData());
    const std::uint32_t length =
        std::uint32_t(h[0]) << 24 | std::uint32_t(h[1]) << 16 | std::uint32_t(h[2]) << 8 | h[3];
    // A chunk takes 12 bytes besides its data: length, type and checksum. In a 49-byte stream read
    // from 0, the header chunk ends at 8 + 12 + 13 = 33, so the next may claim at most 49 - 33 -
    // 12 = 4 bytes. The first test is the format's own limit on a length.
    if (length > 0x7FFFFFFFu || at + 12 + qint64(length) > end) {
      fits = false;
      break;
    }
    // Bytes after the end chunk are not examined, so data appended to a PNG does not make it fail.
    if (head.mid(4, 4) == "IEND") break;
    at += 12 + qint64(length);
  }
  stream.seek(start);
  return fits;
}

// Frees the libpng structs on each way out of ReadPngStream. This works because longjmp lands
// inside the helpers, never across this object's frame. The zeroed state makes an early return,
// before anything is created, harmless.
struct ReadStructs {
  ReadState s{};
  ~ReadStructs() {
    if (s.png) png_destroy_read_struct(&s.png, s.info ? &s.info : nullptr, nullptr);
  }
};

}  // namespace

bool IsPngStream(QIODevice& stream) {
  // Peeking leaves the position alone. Only the first four signature bytes are compared, so four
  // available bytes are enough.
  const QByteArray head = stream.peek(8);
  return head.size() >= 4 &&
         png_sig_cmp(reinterpret_cast<png_const_bytep>(head.constData()), 0, 4) == 0;
}

bool ReadPngStream(QIODevice& stream, TIEBitmap& image, TIOParams& params, bool paramsOnly,
                   TIEProgress& progress) {
  // This has to come before libpng sees the stream, since the walk seeks about and then returns to
  // the signature.
  if (!chunksFitStream(stream)) return progress.Aborting = true, false;
  ReadStructs rs;
  ReadState& s = rs.s;
  s.io = IoContext{&stream, &progress};
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s.io, onError, onWarning);
  if (!s.png) return progress.Aborting = true, false;
  // The program's caps, as the PNG object has them: a side, text, and stored chunks.
  png_set_user_limits(s.png, kIEMaxSide, kIEMaxSide);
  // Caps the memory for one chunk at 16 × 1,048,576 bytes. Like the other limits it must be set
  // before readInfo, which already loads ancillary chunks.
  png_set_chunk_malloc_max(s.png, 16u << 20);
  png_set_chunk_cache_max(s.png, 1000);
  s.info = png_create_info_struct(s.png);
  if (!s.info || !readInfo(&s)) return progress.Aborting = true, false;
  // Checks width and height together, before any pixel memory is requested.
  if (!IESizeAllowed(s.width, s.height)) return progress.Aborting = true, false;

  png_textp text = nullptr;
  // The text array belongs to the info struct, so its strings are copied out. Only text placed
  // before the image data is seen, because nothing later has been read yet.
  const int ntext = png_get_text(s.png, s.info, &text, nullptr);
  params.PNG_TextKeys.clear();
  params.PNG_TextValues.clear();
  for (int i = 0; i < ntext; ++i) {
    params.PNG_TextKeys << QString::fromLatin1(text[i].key);
    params.PNG_TextValues << QString::fromLatin1(text[i].text, qsizetype(text[i].text_length));
  }
  std::vector<TIERGB> plte;
  png_colorp pal = nullptr;
  int npal = 0;
  // A true-colour file may also carry a palette, as a mere suggestion; it is taken only when the
  // pixels are indices.
  if (s.colorType == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(s.png, s.info, &pal, &npal))
    for (int i = 0; i < npal; ++i)
      plte.push_back(TIERGB::FromRGB(pal[i].red, pal[i].green, pal[i].blue));
  // Cleared first, so a file without a background, or with an index beyond its palette, does not
  // keep the value from an earlier read.
  params.PNG_Background = TIERGB{};
  png_color_16p bkgd = nullptr;
  if (png_get_bKGD(s.png, s.info, &bkgd) && bkgd) {
    // Background samples have the depth of the file. For 16 bits the high byte is kept: 0xFFFF
    // becomes 255.
    const int shift = s.depth == 16 ? 8 : 0;
    if (s.colorType == PNG_COLOR_TYPE_PALETTE) {
      if (bkgd->index < plte.size()) params.PNG_Background = plte[bkgd->index];
    } else if (s.colorType & PNG_COLOR_MASK_COLOR) {
      params.PNG_Background =
          TIERGB::FromRGB(bkgd->red >> shift, bkgd->green >> shift, bkgd->blue >> shift);
    } else {
      // Small grey depths are stretched to the full range: at 2 bits the level 2 becomes 2 * 255 /
      // 3 = 170.
      const int g = s.depth < 8 ? bkgd->gray * 255 / ((1 << s.depth) - 1) : bkgd->gray >> shift;
      params.PNG_Background = TIERGB::FromRGB(g, g, g);
    }
  }

  const bool palette = s.colorType == PNG_COLOR_TYPE_PALETTE;
  const bool gray = s.colorType == PNG_COLOR_TYPE_GRAY;
  const bool trns = png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;
  // One-bit grey stays black and white whatever IsNativePixelFormat says, unless it has
  // transparency, which needs the alpha that only the Rgb24 route produces. Grey of 2 or 4 bits,
  // and colour with or without alpha, end up as Rgb24 too.
  if (gray && s.depth == 1 && !trns)
    s.target = Target::Bw1;
  else if (params.IsNativePixelFormat && palette)
    s.target = Target::Pal8;
  else if (params.IsNativePixelFormat && gray && s.depth == 8)
    s.target = Target::Gray8;
  else if (params.IsNativePixelFormat && gray && s.depth == 16)
    s.target = Target::Gray16;
  else
    s.target = Target::Rgb24;
  if (!setTransforms(&s)) return progress.Aborting = true, false;

  params.Width = int(s.width);
  params.Height = int(s.height);
  // These describe the file rather than the decoded bitmap: a 16-bit RGB file reports 16 and 3
  // although its pixels come out with 8 bits per sample.
  params.BitsPerSample = s.depth;
  params.SamplesPerPixel = palette || gray                            ? 1
                           : s.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                           : s.colorType == PNG_COLOR_TYPE_RGB        ? 3
                                                                      : 4;
  const png_uint_32 ppmX = png_get_x_pixels_per_meter(s.png, s.info);
  const png_uint_32 ppmY = png_get_y_pixels_per_meter(s.png, s.info);
  // Pixels per metre to dots per inch: 3780 / 100 * 2.54 = 96.01, so 96. A zero means that the
  // file states no usable resolution, and the caller's value is kept.
  if (ppmX) params.DpiX = roundEven(ppmX / 100.0 * 2.54);
  if (ppmY) params.DpiY = roundEven(ppmY / 100.0 * 2.54);
  params.ColorMap = plte;
  params.PNG_Interlaced = s.interlace != PNG_INTERLACE_NONE;
  // All parameters are filled by now, and the caller's image has not been touched.
  if (paramsOnly) return true;

  // Must stay in the order of the Target enumerators, which index it.
  static constexpr TIEPixelFormat formats[] = {TIEPixelFormat::Bw1, TIEPixelFormat::Pal8,
                                               TIEPixelFormat::Gray8, TIEPixelFormat::Gray16,
                                               TIEPixelFormat::Rgb24};
  TIEBitmap out;
  if (!out.Allocate(int(s.width), int(s.height), formats[int(s.target)]))
    return progress.Aborting = true, false;
  if (s.target == Target::Pal8) out.Palette() = plte;
  const bool rgba = s.target == Target::Rgb24 && s.channels == 4;
  // libpng writes exactly rowBytes into each row it is given. When rows go straight into the
  // bitmap the two sizes must agree, or a row would overrun its scanline or leave part of it
  // unset.
  const bool expected = rgba || png_size_t(out.RowBytes()) == s.rowBytes;
  if (!expected) return progress.Aborting = true, false;

  // The vectors live here and not in readRows, where a longjmp would skip their destructors.
  std::vector<png_bytep> rows(s.height);
  std::vector<png_byte> buffer;
  SplitCtx split{&out, nullptr};
  RowSink sink{rows.data(), nullptr, nullptr, &split};
  if (rgba) {
    out.AddAlpha();
    if (s.passes > 1) {
      // Interlaced RGBA must be held whole until the last pass, as each pass adds pixels to rows
      // begun earlier. A 1000 × 1000 image needs 4,000,000 bytes here.
      buffer.resize(s.rowBytes * s.height);
      for (png_uint_32 y = 0; y < s.height; ++y) rows[y] = buffer.data() + y * s.rowBytes;
    } else {
      // Without interlacing each row is complete once read, so a single buffer is reused and
      // splitRgba empties it after each row.
      buffer.resize(s.rowBytes);
      sink.rowBuffer = buffer.data();
      split.buffer = buffer.data();
      sink.deliver = splitRgba;
    }
  } else {
    for (png_uint_32 y = 0; y < s.height; ++y) rows[y] = out.Scanline(int(y));
  }
  if (!readRows(&s, &sink)) return progress.Aborting = true, false;
  // The alpha can be separated only now that all passes have filled the rows.
  if (rgba && s.passes > 1)
    for (png_uint_32 y = 0; y < s.height; ++y) {
      split.buffer = rows[y];
      splitRgba(&split, int(y));
    }
  // The caller's bitmap is replaced only on success; the failing paths above leave it as it was.
  image = std::move(out);
  return true;
}

// ---- writing ----

namespace {

// The pointers refer to vectors and locals of WritePngStream, which must stay alive and unresized
// until writeAll returns.
struct WriteState {
  png_structp png;
  png_infop info;
  IoContext io;
  png_uint_32 width, height;
  int depth, colorType, interlace;
  png_colorp palette;
  int paletteSize;
  png_bytep trnsAlpha;
  int trnsCount;
  int ppmX, ppmY;
  int filter;  // -1: the library's choice
  png_color_16 background;
  bool haveBackground;
  int level;
  png_textp text;
  int textCount;
  // Set only for RGB and RGBA rows; index and grey rows have no channels to swap.
  bool bgr;
  void (*fillRow)(void* ctx, int y, png_bytep row);
  void* fillCtx;
  png_bytep row;
};

// False means a libpng error. True means finished or aborted, and the caller tells these apart by
// progress.Aborting.
bool writeAll(WriteState* s) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_set_write_fn(s->png, &s->io, writeData, flushData);
  // The header comes first because the meaning of the palette, transparency and background depends
  // on its colour type. All of these must be set before png_write_info writes them.
  png_set_IHDR(s->png, s->info, s->width, s->height, s->depth, s->colorType, s->interlace,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (s->paletteSize) png_set_PLTE(s->png, s->info, s->palette, s->paletteSize);
  if (s->trnsCount) png_set_tRNS(s->png, s->info, s->trnsAlpha, s->trnsCount, nullptr);
  png_set_pHYs(s->png, s->info, png_uint_32(s->ppmX), png_uint_32(s->ppmY), PNG_RESOLUTION_METER);
  if (s->filter >= 0) png_set_filter(s->png, PNG_FILTER_TYPE_BASE, s->filter);
  if (s->haveBackground) png_set_bKGD(s->png, s->info, &s->background);
  png_set_compression_level(s->png, s->level);
  if (s->textCount) png_set_text(s->png, s->info, s->text, s->textCount);
  png_write_info(s->png, s->info);
  if (s->bgr) png_set_bgr(s->png);
  const int passes = png_set_interlace_handling(s->png);
  const int total = passes * int(s->height);
  int done = 0;
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < s->height; ++y) {
      // With Adam7 libpng wants each row in each of the 7 passes and picks out the pixels itself,
      // so the row is built anew every time, colour lookup included.
      s->fillRow(s->fillCtx, int(y), s->row);
      png_write_rows(s->png, &s->row, 1);
      s->io.progress->Report(int(std::int64_t(++done) * 100 / total));
      // The end chunk is skipped here, so an aborted write leaves an incomplete file behind.
      if (s->io.progress->Aborting) return true;
    }
  }
  png_write_end(s->png, s->info);
  return true;
}

enum class RowKind { Gray1, Index, IndexAlpha, Gray8, Rgb, Rgba };

// Tells fillRow how to turn a row of the converted bitmap into PNG samples. `filled` covers only
// the palette entries in use, so the nearest-colour search cannot pick an unused one.
struct FillCtx {
  const TIEBitmap* image;
  const TIEQuantizer* q;
  std::span<const TIERGB> filled;
  RowKind kind;
};

void fillRow(void* ctx, int y, png_bytep row) {
  const auto* c = static_cast<FillCtx*>(ctx);
  const TIEBitmap& img = *c->image;
  const std::uint8_t* p = img.Scanline(y);
  const int w = img.Width();
  switch (c->kind) {
    case RowKind::Gray1:
      // Bits are only ever switched on below, so the row left from the previous call has to be
      // cleared. Ten pixels take 17 / 8 = 2 bytes, and pixel 9 is bit 0x40 of the second.
      std::memset(row, 0, std::size_t(w + 7) / 8);
      for (int x = 0; x < w; ++x)
        if (p[x]) row[x >> 3] |= png_byte(0x80 >> (x & 7));
      break;
    case RowKind::Index:
    case RowKind::IndexAlpha: {
      const std::uint8_t* a = img.HasAlpha() ? img.AlphaScanline(y) : nullptr;
      const bool withAlpha = c->kind == RowKind::IndexAlpha;
      for (int x = 0; x < w; ++x, p += 3) {
        // There is just one transparent entry, so a pixel that is even slightly transparent
        // becomes fully transparent.
        if (withAlpha && a[x] < 255) {
          row[x] = 0;
          continue;
        }
        const TIERGB colour{p[0], p[1], p[2]};
        int i = c->q->GetColorIndex(colour);
        // The quantizer can answer -1 for a colour outside an exact palette, or an index past the
        // used entries; both fall back to the nearest entry.
        if (i < 0 || i >= int(c->filled.size())) i = NearestPaletteIndex(c->filled, colour);
        // Index 0 is the transparent entry, so colours move up by one. At most 255 colours are
        // quantized in that case, so the largest result is 255 and still fits the byte.
        row[x] = png_byte(withAlpha ? i + 1 : i);
      }
      break;
    }
    case RowKind::Gray8:
      // This kind is used only when the quantizer found the image grey, so all three bytes are
      // equal and one will do.
      for (int x = 0; x < w; ++x) row[x] = p[3 * x + 2];
      break;
    case RowKind::Rgb:
      std::memcpy(row, p, std::size_t(w) * 3);
      break;
    case RowKind::Rgba: {
      const std::uint8_t* a = img.AlphaScanline(y);
      for (int x = 0; x < w; ++x) {
        // Stays blue first; libpng swaps to red first because `bgr` is set for this kind.
        row[4 * x] = p[3 * x], row[4 * x + 1] = p[3 * x + 1], row[4 * x + 2] = p[3 * x + 2];
        row[4 * x + 3] = a[x];
      }
      break;
    }
  }
}

// Releases the libpng structs on return and when one of the exceptions below is thrown.
struct WriteStructs {
  WriteState s{};
  ~WriteStructs() {
    if (s.png) png_destroy_write_struct(&s.png, s.info ? &s.info : nullptr);
  }
};

}  // namespace

bool WritePngStream(QIODevice& stream, const TIEBitmap& source, const TIOParams& params,
                    TIEProgress& progress) {
  const EInvalidGraphic failure("Error on creating PNG");
  if (source.Empty()) throw failure;
  int spp = params.SamplesPerPixel, bps = params.BitsPerSample;
  // One sample per pixel is written only at 1, 8 or 16 bits; a request for 4, for instance,
  // becomes 24-bit colour.
  if (spp == 1 && bps != 1 && bps != 8 && bps != 16) spp = 3, bps = 8;

  // The conversions below change the bitmap, so they run on a copy.
  TIEBitmap work = source;
  WriteStructs ws;
  WriteState& s = ws.s;
  s.io = IoContext{&stream, &progress};
  FillCtx fill{&work, nullptr, {}, RowKind::Rgb};
  std::unique_ptr<TIEQuantizer> q;
  std::vector<TIERGB> colours;
  std::vector<png_color> plte;
  png_byte trns[1] = {0};

  if (spp == 1 && bps == 1) {
    work.ConvertToBW();
    s.depth = 1;
    s.colorType = PNG_COLOR_TYPE_GRAY;
    fill.kind = RowKind::Gray1;
    const TIERGB bg = params.PNG_Background;
    // The weights add up to 1000, so a grey of 128 gives 128000 and counts as white, while 127
    // counts as black.
    s.background.gray = (bg.r * 299 + bg.g * 587 + bg.b * 114) >= 128 * 1000 ? 1 : 0;
  } else {
    work.ConvertTo24();
    // An alpha plane that is opaque throughout is ignored, which avoids giving up a palette entry
    // or writing a fourth channel.
    const bool alpha = work.HasAlpha() && !work.AlphaFullyOpaque();
    if (spp == 1) {
      s.depth = 8;
      if (alpha) {
        // Of the 256 possible entries one is kept for transparency: with 8 bits this is min(256,
        // 255) = 255.
        const int n = std::min(1 << std::min(bps, 8), 255);
        colours.assign(std::size_t(n), TIERGB{});
        q = std::make_unique<TIEQuantizer>(work, colours, n);
        plte.resize(std::size_t(std::min((1 << std::min(bps, 8)) + 1, 256)));
        // The transparent entry carries the background colour, so a viewer that ignores
        // transparency shows the background there.
        plte[0] =
            png_color{params.PNG_Background.r, params.PNG_Background.g, params.PNG_Background.b};
        for (int i = 0; i < n && i + 1 < int(plte.size()); ++i)
          plte[i + 1] = png_color{colours[i].r, colours[i].g, colours[i].b};
        s.colorType = PNG_COLOR_TYPE_PALETTE;
        s.trnsAlpha = trns;
        s.trnsCount = 1;
        fill.kind = RowKind::IndexAlpha;
        s.background.index = 0;
      } else {
        colours.assign(256, TIERGB{});
        q = std::make_unique<TIEQuantizer>(work, colours, 256);
        // A grey image needs no palette, and fillRow then copies the samples without asking the
        // quantizer.
        if (q->IsGray()) {
          s.colorType = PNG_COLOR_TYPE_GRAY;
          fill.kind = RowKind::Gray8;
          const TIERGB bg = params.PNG_Background;
          // The 500 rounds to the nearest level: (10, 20, 30) gives 18150 + 500, divided by 1000,
          // which is 18.
          s.background.gray = png_uint_16((bg.r * 299 + bg.g * 587 + bg.b * 114 + 500) / 1000);
        } else {
          s.colorType = PNG_COLOR_TYPE_PALETTE;
          plte.resize(256);
          for (int i = 0; i < 256; ++i)
            plte[i] = png_color{colours[i].r, colours[i].g, colours[i].b};
          fill.kind = RowKind::Index;
        }
      }
      if (q) {
        fill.q = q.get();
        // At least one entry is kept, so a nearest-colour search has something to return even when
        // the quantizer filled none.
        fill.filled =
            std::span<const TIERGB>(colours.data(), std::size_t(std::max(1, q->FilledCount())));
        if (s.colorType == PNG_COLOR_TYPE_PALETTE && !alpha) {
          // In a palette file the background is an index, so a colour that the image does not
          // contain is replaced by its nearest entry.
          int i = q->GetColorIndex(params.PNG_Background);
          if (i < 0) i = NearestPaletteIndex(fill.filled, params.PNG_Background);
          s.background.index = png_byte(i);
        }
      }
    } else {
      s.depth = 8;
      s.colorType = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
      fill.kind = alpha ? RowKind::Rgba : RowKind::Rgb;
      s.bgr = true;
    }
    // The palette type also contains the colour bit and has to be excluded, since its background
    // is the index set above.
    if (s.colorType & PNG_COLOR_MASK_COLOR && s.colorType != PNG_COLOR_TYPE_PALETTE) {
      s.background.red = params.PNG_Background.r;
      s.background.green = params.PNG_Background.g;
      s.background.blue = params.PNG_Background.b;
    }
  }
  s.haveBackground = true;
  s.width = png_uint_32(work.Width());
  s.height = png_uint_32(work.Height());
  s.interlace = params.PNG_Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE;
  s.palette = plte.empty() ? nullptr : plte.data();
  s.paletteSize = int(plte.size());
  // Dots per inch to pixels per metre, the reverse of the reader: 96 * 100 / 2.54 = 3779.5,
  // written as 3780.
  s.ppmX = roundEven(params.DpiX * 100 / 2.54);
  s.ppmY = roundEven(params.DpiY * 100 / 2.54);
  s.filter = params.PNG_Filter == 0   ? PNG_FILTER_NONE
             : params.PNG_Filter == 1 ? PNG_FILTER_SUB
             : params.PNG_Filter == 2 ? PNG_FILTER_PAETH
                                      : -1;
  s.level = std::clamp(params.PNG_Compression, 0, 9);

  // Text: empty keys are left out and keys cut to the 79 bytes the format allows.
  std::vector<QByteArray> keys, values;
  std::vector<png_text> text;
  // A key without a value, or a value without a key, is dropped.
  const qsizetype pairs = std::min(params.PNG_TextKeys.size(), params.PNG_TextValues.size());
  for (qsizetype i = 0; i < pairs; ++i) {
    const QByteArray key = params.PNG_TextKeys[i].toLatin1().trimmed().left(79);
    if (key.isEmpty()) continue;
    keys.push_back(key);
    values.push_back(params.PNG_TextValues[i].toLatin1());
  }
  // png_text stores bare pointers, so it is filled in a second loop, once both lists are complete
  // and will not change again.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    png_text t{};
    t.compression = PNG_TEXT_COMPRESSION_NONE;
    t.key = keys[i].data();
    t.text = values[i].data();
    t.text_length = std::size_t(values[i].size());
    text.push_back(t);
  }
  s.text = text.empty() ? nullptr : text.data();
  s.textCount = int(text.size());

  // Four bytes per pixel cover the widest kind of row, RGBA.
  std::vector<png_byte> row(std::size_t(work.Width()) * 4 + 8);
  s.row = row.data();
  s.fillRow = fillRow;
  s.fillCtx = &fill;

  s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s.io, onError, onWarning);
  if (!s.png) throw failure;
  s.info = png_create_info_struct(s.png);
  if (!s.info) throw failure;
  // A flag left from earlier work would make writeData discard the whole file, so it is cleared
  // just before writing.
  progress.Aborting = false;
  if (!writeAll(&s)) throw failure;
  return !progress.Aborting;
}
