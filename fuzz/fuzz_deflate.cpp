// Fuzzes the PNG writer's image data and reads it back: the input's first bytes choose a header
// (colour type, bit depth, size, interlacing), the compression level and the filter set; the
// rest fills the planes, repeated as many times as one byte says with each copy changed in one
// byte, so that matches reach across blocks and the window. The written image data must be one
// zlib stream that zlib inflates to exactly the image's filtered rows, no larger than stored
// blocks would make it, and the file must read back to the same planes from memory, from a
// device read chunk by chunk, and from a device too large to read ahead (zlib's streaming
// inflate).
#include <zlib.h>

#include <QBuffer>
#include <QByteArray>
#include <QIODevice>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codecs/png/png_object.h"
#include "fuzz/png_files.h"

using namespace fuzzpng;

namespace {
// The planes of a picture read back, or nothing when it is refused.
bool readBack(QIODevice& in, TPlaneBytes& pixels, TPlaneBytes& alpha) {
  TPNGObject png;
  try {
    png.LoadFromStream(in);
  } catch (const EInvalidGraphic&) {
    return false;
  }
  pixels = png.Header().Pixels();
  alpha = png.Header().Alpha();
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 7) return 0;
  const Format& f = kFormats[data[0] % std::size(kFormats)];
  const bool interlaced = data[0] & 0x80;
  const int level = data[1] % 10;
  std::size_t width = std::size_t(data[2]) + 1, height = std::size_t(data[3]) + 1;
  const TFilters filters = TFilters(data[4] & 0x1F);
  const std::size_t copies = std::size_t(data[5] % 64) + 1;
  const std::uint8_t* piece = data + 6;
  const std::size_t pieceSize = size - 6;
  // The planes no larger than the copies of the input fill, nor than a run can afford.
  const std::size_t bound = std::min<std::size_t>(pieceSize * copies, 1 << 18);
  while (filteredSize(width, height, f, false) > bound && (width > 1 || height > 1)) {
    if (height >= width)
      height = (height + 1) / 2;
    else
      width = (width + 1) / 2;
  }

  // A picture of that header, read from a file whose image data is all zeros.
  QByteArray file("\x89PNG\r\n\x1a\n", 8);
  QByteArray ihdr;
  putBe32(ihdr, std::uint32_t(width));
  putBe32(ihdr, std::uint32_t(height));
  ihdr += char(f.bitDepth);
  ihdr += char(f.colorType);
  ihdr += QByteArray(3, '\0');
  file += chunk("IHDR", ihdr);
  if (f.colorType == 3) {
    QByteArray plte;
    for (int i = 0; i < 256; ++i) plte += QByteArray(1, char(i)) + char(i * 3) + char(255 - i);
    file += chunk("PLTE", plte);
  }
  const std::vector<std::uint8_t> zeros(filteredSize(width, height, f, false));
  QByteArray z(qsizetype(compressBound(uLong(zeros.size()))), '\0');
  uLongf zSize = uLongf(z.size());
  compress2(reinterpret_cast<Bytef*>(z.data()), &zSize, zeros.data(), uLong(zeros.size()), 1);
  z.resize(qsizetype(zSize));
  file += chunk("IDAT", z) + chunk("IEND", {});
  TPNGObject png;
  {
    QBuffer in(&file);
    in.open(QIODevice::ReadOnly);
    png.LoadFromStream(in);
  }

  // The planes filled from the input, each copy changed in one byte; the bits past a row's last
  // pixel and the row's padding stay zero, as no file row holds them.
  TChunkIHDR& h = png.Header();
  TPlaneBytes& pixels = h.Pixels();
  TPlaneBytes& alpha = h.Alpha();
  std::size_t at = 0;
  auto next = [&] {
    const std::size_t copy = at / pieceSize % copies;
    std::uint8_t v = piece[at % pieceSize];
    if (copy && at % pieceSize == (copy * 7919) % pieceSize) v ^= std::uint8_t(copy);
    ++at;
    return v;
  };
  const std::size_t usedBits = std::size_t(h.PlaneBits()) * width;
  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* row = pixels.data() + y * h.BytesPerRow();
    for (std::size_t i = 0; i < usedBits / 8; ++i) row[i] = next();
    if (usedBits % 8) row[usedBits / 8] = std::uint8_t(next() & (0xFF00 >> (usedBits % 8)));
  }
  for (std::uint8_t& a : alpha) a = next();

  png.CompressionLevel = std::uint8_t(level);
  png.FilterSet = filters;
  png.InterlaceMethod = interlaced ? 1 : 0;
  QByteArray out;
  {
    QBuffer sink(&out);
    sink.open(QIODevice::WriteOnly);
    png.SaveToStream(sink);
  }

  // zlib reads the image data as exactly the filtered rows, of the bit depth written.
  const Format written{f.colorType, std::uint8_t(f.bitDepth == 2 ? 4 : f.bitDepth)};
  const std::size_t n = filteredSize(width, height, written, interlaced);
  QByteArray stream;
  for (qsizetype pos = 8; pos + 12 <= out.size();) {
    const std::uint32_t len = std::uint32_t(quint8(out[pos])) << 24 |
                              std::uint32_t(quint8(out[pos + 1])) << 16 |
                              std::uint32_t(quint8(out[pos + 2])) << 8 | quint8(out[pos + 3]);
    if (out.mid(pos + 4, 4) == "IDAT") stream += out.mid(pos + 8, len);
    pos += 12 + qsizetype(len);
  }
  if (std::size_t(stream.size()) > n + 5 * (n / 16383 + 2) + 11) __builtin_trap();
  std::vector<std::uint8_t> rows(n + 1);
  z_stream s{};
  if (inflateInit(&s) != Z_OK) return 0;
  s.next_in = reinterpret_cast<Bytef*>(stream.data());
  s.avail_in = uInt(stream.size());
  s.next_out = rows.data();
  s.avail_out = uInt(rows.size());
  const int r = inflate(&s, Z_FINISH);
  const bool exact = r == Z_STREAM_END && s.avail_in == 0 && s.total_out == n;
  inflateEnd(&s);
  if (!exact) __builtin_trap();

  QBuffer memory(&out);
  memory.open(QIODevice::ReadOnly);
  TailedDevice device(out, 0), large(out, qint64(64) << 20);
  for (QIODevice* in : {static_cast<QIODevice*>(&memory), static_cast<QIODevice*>(&device),
                        static_cast<QIODevice*>(&large)}) {
    TPlaneBytes p, a;
    if (!readBack(*in, p, a) || p != pixels || a != alpha) __builtin_trap();
  }
  return 0;
}
