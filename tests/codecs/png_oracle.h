// Test helpers for the PNG picture: libpng as an independent decoder and encoder, and a small
// chunk-level toolkit (zlib's CRC) for making broken files from good ones.
#pragma once

#include <png.h>
#include <zlib.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <csetjmp>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "codecs/png/png_object.h"

namespace pngoracle {

// Decodes with libpng's simplified API to 8-bit RGBA (16-bit data taken as sRGB-encoded).
inline QImage simpleRead(const QByteArray& file) {
  png_image image;
  // libpng requires the structure to be zeroed and its version set before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.constData(), size_t(file.size()))) return {};
  image.format = PNG_FORMAT_BGRA;  // memory order of QImage::Format_ARGB32 on little-endian
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  QImage out(int(image.width), int(image.height), QImage::Format_ARGB32);
  if (!png_image_finish_read(&image, nullptr, out.bits(), out.bytesPerLine(), nullptr)) {
    // Needed on failure, when libpng's state may still be attached; after a successful read libpng
    // releases it itself.
    png_image_free(&image);
    return {};
  }
  return out;
}

// Read position in an array it does not own; both must outlive the libpng reading that uses them.
struct MemReader {
  const QByteArray* data;
  qsizetype pos;
};

inline void readFromMemory(png_structp png, MemReader* reader) {
  // libpng takes a plain function pointer, so the lambda captures nothing and gets its state back
  // through the io pointer.
  png_set_read_fn(png, reader, [](png_structp p, png_bytep d, png_size_t n) {
    auto* r = static_cast<MemReader*>(png_get_io_ptr(p));
    // png_error does not return: it jumps to the caller's setjmp, which must be set before reading
    // starts. A truncated file ends there instead of reading past the array.
    if (r->pos + qsizetype(n) > r->data->size()) png_error(p, "short read");
    std::memcpy(d, r->data->constData() + r->pos, n);
    r->pos += qsizetype(n);
  });
}

inline void writeToMemory(png_structp png, QByteArray* out) {
  png_set_write_fn(
      png, out,
      [](png_structp p, png_bytep d, png_size_t n) {
        static_cast<QByteArray*>(png_get_io_ptr(p))
            ->append(reinterpret_cast<const char*>(d), qsizetype(n));
      },
      nullptr);
}

// Our picture written to and read from memory.
inline QByteArray save(const TPNGObject& png) {
  // The picture is const here, so tests can save it again and again with changed settings.
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  png.SaveToStream(b);
  return out;
}

inline void load(TPNGObject& png, const QByteArray& file) {
  // QBuffer needs an array it could modify, hence the copy. Exceptions from LoadFromStream pass
  // through to the caller, which is what the tests of damaged files rely on.
  QByteArray copy = file;
  QBuffer b(&copy);
  b.open(QIODevice::ReadOnly);
  png.LoadFromStream(b);
}

// Decodes with libpng's full API: 16-bit samples cut to their high bytes, everything expanded to
// RGBA; with `gamma`, a gAMA chunk is applied for a display gamma of 2.2 (png_set_gamma).
inline QImage fullRead(const QByteArray& file, bool gamma) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  MemReader reader{&file, 0};
  QImage out;
  // With no error handler given, libpng jumps back here on an error. The result is then a null
  // image, not out, which may be half filled.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return {};
  }
  readFromMemory(png, &reader);
  png_read_info(png, info);
  double fileGamma = 0;
  // A file without gAMA is left uncorrected even when gamma is asked for.
  if (gamma && png_get_gAMA(png, info, &fileGamma)) png_set_gamma(png, 2.2, fileGamma);
  // Turns palette entries into RGB, widens small grey samples to 8 bits and makes alpha from tRNS.
  png_set_expand(png);
  // Drops the low byte without rounding: 0x12FF becomes 0x12, not 0x13.
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  // Adds an opaque alpha only where the image has none after the expansion, so alpha from the file
  // or from tRNS is kept.
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  // Fixes the output row layout, so the transformations above have to be requested before it, and
  // the four bytes a pixel that the QImage rows provide hold from here on.
  png_read_update_info(png, info);
  const int w = int(png_get_image_width(png, info)), h = int(png_get_image_height(png, info));
  out = QImage(w, h, QImage::Format_ARGB32);
  std::vector<png_bytep> rows(static_cast<std::size_t>(h));
  // libpng writes straight into the image's own memory through these pointers, so out must not be
  // copied or detached until the read is over.
  for (int y = 0; y < h; ++y) rows[std::size_t(y)] = out.scanLine(y);
  png_read_image(png, rows.data());
  // Reads on to IEND, so a file that breaks off after the pixel data gives a null image too.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return out;
}

// A PNG written by libpng: samples[y][i] are the file's samples of row y (16-bit values for
// bit depth 16), palette and tRNS optional.
struct WriteSpec {
  int width = 1, height = 1, colorType = PNG_COLOR_TYPE_RGB, bitDepth = 8, interlace = 0;
  // Returns the raw sample as stored, a palette index for palette images. It must fit in bitDepth
  // bits, since small samples are packed without a mask.
  std::function<int(int x, int y, int channel)> sample;
  std::vector<png_color> palette;
  // May be shorter than the palette; the remaining entries are opaque.
  std::vector<png_byte> paletteAlpha;
  // Says whether key is written as tRNS, for grey and RGB images alike.
  bool greyKey = false;
  png_color_16 key{};
  double gamma = 0;  // written as gAMA when not 0
  int filters = 0;   // libpng's filter mask (PNG_FILTER_PAETH...) when not 0
};

// Samples per pixel; grey and palette images share the default of one.
inline int channels(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    default:
      return 1;
  }
}

inline QByteArray libpngWrite(const WriteSpec& s) {
  QByteArray out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  writeToMemory(png, &out);
  png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), s.bitDepth, s.colorType,
               s.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
  if (!s.paletteAlpha.empty())
    png_set_tRNS(png, info, s.paletteAlpha.data(), int(s.paletteAlpha.size()), nullptr);
  if (s.greyKey) png_set_tRNS(png, info, nullptr, 0, &s.key);
  if (s.gamma > 0) png_set_gAMA(png, info, s.gamma);
  if (s.filters) png_set_filter(png, PNG_FILTER_TYPE_BASE, s.filters);
  // Writes the chunks that precede the image data, so header, palette, transparency and gamma must
  // be set by now.
  png_write_info(png, info);
  const int ch = channels(s.colorType);
  // Rounded up to whole bytes: 13 samples of 2 bits are 26 bits and take 4 bytes. The rows start
  // zeroed, which the OR below depends on.
  const std::size_t rowBytes = (std::size_t(s.width) * ch * s.bitDepth + 7) / 8;
  std::vector<std::vector<png_byte>> rows(std::size_t(s.height), std::vector<png_byte>(rowBytes));
  for (int y = 0; y < s.height; ++y) {
    png_byte* r = rows[std::size_t(y)].data();
    for (int x = 0; x < s.width; ++x)
      for (int c = 0; c < ch; ++c) {
        const int v = s.sample(x, y, c);
        const std::size_t i = std::size_t(x) * ch + std::size_t(c);
        if (s.bitDepth == 16) {
          // PNG stores 16-bit samples with the high byte first.
          r[2 * i] = png_byte(v >> 8);
          r[2 * i + 1] = png_byte(v);
        } else if (s.bitDepth == 8) {
          r[i] = png_byte(v);
        } else {
          // Small samples fill a byte from its high bits down. At 2 bits, sample 5 starts at bit
          // 10: byte 1, shifted left by 8 - 2 - 2 = 4.
          const std::size_t bit = i * std::size_t(s.bitDepth);
          r[bit / 8] |= png_byte(v << (8 - s.bitDepth - int(bit % 8)));
        }
      }
  }
  std::vector<png_bytep> ptrs;
  for (auto& r : rows) ptrs.push_back(r.data());
  // Takes full rows even for Adam7, as libpng picks out the pixels of each pass itself.
  png_write_image(png, ptrs.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// libpng's gamma correction of the image's 8-bit samples: decoded to high bytes first, then
// written as 8-bit RGBA with the same gAMA and read back through png_set_gamma.
inline QImage gammaOfHighBytes(const QByteArray& file) {
  const QImage plain = fullRead(file, false);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  MemReader reader{&file, 0};
  // Stays 0 if the file has no gAMA or cannot be read; then no gAMA is written below and the
  // result is uncorrected.
  double fileGamma = 0;
  if (!setjmp(png_jmpbuf(png))) {
    readFromMemory(png, &reader);
    png_read_info(png, info);
    png_get_gAMA(png, info, &fileGamma);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  WriteSpec s;
  s.width = plain.width();
  s.height = plain.height();
  s.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  s.gamma = fileGamma;
  // Holds plain by reference, which works because libpngWrite calls it before this function
  // returns. Channels go in PNG order: red, green, blue, alpha.
  s.sample = [&](int x, int y, int c) {
    const QRgb p = plain.pixel(x, y);
    return c == 0 ? qRed(p) : c == 1 ? qGreen(p) : c == 2 ? qBlue(p) : qAlpha(p);
  };
  return fullRead(libpngWrite(s), true);
}

// ---- chunk toolkit

struct Chunk {
  std::string type;
  QByteArray data;
};

inline QByteArray signature() { return QByteArray("\x89PNG\r\n\x1a\n", 8); }

// Big-endian, as PNG stores its integers: 32768 gives the bytes 00 00 80 00.
inline QByteArray be32(quint32 v) {
  QByteArray b(4, 0);
  b[0] = char(v >> 24);
  b[1] = char(v >> 16);
  b[2] = char(v >> 8);
  b[3] = char(v);
  return b;
}

inline QByteArray chunkBytes(const std::string& type, const QByteArray& data) {
  // The CRC covers type and data but not the length, which is why the two are joined first.
  QByteArray body = QByteArray::fromStdString(type) + data;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()));
  return be32(quint32(data.size())) + body + be32(quint32(crc));
}

inline std::vector<Chunk> parseChunks(const QByteArray& file) {
  std::vector<Chunk> out;
  // Starts after the eight signature bytes, which are not checked.
  qsizetype p = 8;
  // A chunk takes 12 bytes besides its data: length, type and CRC. A shorter rest ends the loop.
  while (p + 12 <= file.size()) {
    const auto* b = reinterpret_cast<const unsigned char*>(file.constData() + p);
    const quint32 len = quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | b[3];
    // The stored CRC is dropped unchecked, and mid() cuts the data at the end of the file if the
    // length claims more.
    out.push_back({std::string(file.constData() + p + 4, 4), file.mid(p + 8, qsizetype(len))});
    p += 12 + qsizetype(len);
  }
  return out;
}

// Writes the chunks in the order given without judging it. A wrong CRC or length has to be patched
// into the returned bytes.
inline QByteArray assemble(const std::vector<Chunk>& chunks) {
  QByteArray f = signature();
  for (const Chunk& c : chunks) f += chunkBytes(c.type, c.data);
  return f;
}

}  // namespace pngoracle
