// Fuzzes the PNG reader's image data with any zlib stream: the input's first bytes choose a
// header (colour type, bit depth, size, interlacing), a palette, tRNS and gAMA, how the stream
// is cut into IDAT chunks and whether one chunk's CRC is spoilt; the rest is the stream. The
// image is as large as the reader's one-shot inflate would accept for that much data, and small
// enough to keep runs fast. The file is read three ways: from memory (inflated in place, or
// gathered), from a device that is read chunk by chunk into one buffer, and from a device too
// large to read ahead, which only zlib's streaming inflate reads. Whatever the one-shot inflate
// takes or hands back to the streaming reader, all three end alike: the same planes, or the same
// exception with the same message.
#include <QBuffer>
#include <QByteArray>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <typeinfo>

#include "codecs/png/png_object.h"
#include "fuzz/png_files.h"

using namespace fuzzpng;

namespace {
// What a read ended in: the exception's class and message, or the decoded planes.
std::string outcome(QIODevice& in) {
  TPNGObject png;
  try {
    png.LoadFromStream(in);
  } catch (const std::exception& e) {
    return std::string(typeid(e).name()) + ": " + e.what();
  }
  const TChunkIHDR& h = png.Header();
  std::string planes(h.Pixels().begin(), h.Pixels().end());
  planes.append(h.Alpha().begin(), h.Alpha().end());
  planes.append(h.KeyMask().begin(), h.KeyMask().end());
  planes.append(reinterpret_cast<const char*>(h.Palette().data()), sizeof(h.Palette()));
  return planes;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  const Format& f = kFormats[data[0] % std::size(kFormats)];
  const bool interlaced = data[0] & 0x80;
  std::size_t width = std::size_t(data[1]) + 1, height = std::size_t(data[2]) + 1;
  const int parts = data[3] % 5 + 1;  // IDAT chunks the stream is cut into
  const std::uint8_t flags = data[4];
  const std::uint8_t cutSeed = data[5];
  const QByteArray z(reinterpret_cast<const char*>(data + 6), qsizetype(size - 6));
  // As large as the one-shot inflate takes for this much data (it refuses more than 1032 times
  // its input), and no larger than a run can afford.
  const std::size_t bound = std::min<std::size_t>(std::size_t(z.size()) * 1032, 1 << 18);
  while (filteredSize(width, height, f, interlaced) > bound && (width > 1 || height > 1)) {
    if (height >= width)
      height = (height + 1) / 2;
    else
      width = (width + 1) / 2;
  }

  QByteArray file("\x89PNG\r\n\x1a\n", 8);
  QByteArray ihdr;
  putBe32(ihdr, std::uint32_t(width));
  putBe32(ihdr, std::uint32_t(height));
  ihdr += char(f.bitDepth);
  ihdr += char(f.colorType);
  ihdr += QByteArray("\0\0", 2);
  ihdr += char(interlaced ? 1 : 0);
  file += chunk("IHDR", ihdr);
  if (flags & 1) {  // a gamma other than 1, so rows go through the gamma table
    QByteArray gama;
    putBe32(gama, 45455 + cutSeed * 300);
    file += chunk("gAMA", gama);
  }
  if (f.colorType == 3) {
    QByteArray plte;
    for (int i = 0; i < 256; ++i) plte += QByteArray(1, char(i)) + char(255 - i) + char(i * 7);
    file += chunk("PLTE", plte.left(3 * std::min(256, (cutSeed % 255) + 1)));
  }
  if (flags & 2) {
    QByteArray trns;
    if (f.colorType == 3) {
      trns = QByteArray(cutSeed % 17, char(200));
      if (!trns.isEmpty()) trns[0] = 0;
    } else if (f.colorType == 0 || f.colorType == 2) {
      // Samples from the stream's first bytes, so that some pixels may match.
      for (int c = 0; c < (f.colorType == 2 ? 3 : 1); ++c)
        trns += QByteArray(1, '\0') + (z.size() > c ? z[c] : '\0');
    }
    if (!trns.isEmpty()) file += chunk("tRNS", trns);
  }
  // The stream cut at points the seed spreads over it; one chunk's CRC spoilt, at times.
  const int spoilt = (flags >> 2) % 8 < parts ? (flags >> 2) % 8 : -1;
  qsizetype from = 0;
  for (int i = 0; i < parts; ++i) {
    const qsizetype to =
        i + 1 == parts
            ? z.size()
            : std::min(z.size(), from + (z.size() * ((cutSeed >> i) % 3 + 1)) / (2 * parts));
    file += chunk("IDAT", z.mid(from, to - from), i == spoilt);
    from = to;
  }
  if (flags & 0x40) file += chunk("IDAT", "what follows the stream");
  // A file cut inside its last chunk, at times; the zeros after it would read as a chunk of
  // their own, so such a file is not streamed from the large device.
  const bool cut = flags & 0x80;
  if (cut)
    file.chop(cutSeed % 8 + 1);
  else
    file += chunk("IEND", {});

  QByteArray copy = file;
  QBuffer memory(&copy);
  memory.open(QIODevice::ReadOnly);
  TailedDevice device(file, 0), large(file, qint64(64) << 20);
  const std::string inMemory = outcome(memory);
  if (outcome(device) != inMemory) __builtin_trap();
  if (!cut && outcome(large) != inMemory) __builtin_trap();
  return 0;
}
