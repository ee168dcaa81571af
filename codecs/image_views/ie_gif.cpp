// Still-GIF reading and writing of the image views, and the LZW coder.
#include "codecs/image_views/ie_gif.h"

#include <QBuffer>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "codecs/image_views/ie_quantizer.h"
#include "platform/checked_file.h"

namespace {

// Rows in the order they are stored: straight, or the four interlace passes.
std::vector<int> rowOrder(int height, bool interlaced) {
  std::vector<int> rows;
  // A negative height would turn into a huge size here; clamped, it gives an empty list, as the
  // loops below add nothing for it.
  rows.reserve(std::size_t(std::max(height, 0)));
  if (!interlaced) {
    for (int y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  // Each pass begins at its own row and strides by its own step. With a height of 10 the stored
  // order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9, so every row comes up exactly once.
  static constexpr int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = start[pass]; y < height; y += step[pass]) rows.push_back(y);
  return rows;
}

// On failure b keeps its old value, so callers must test the result before using it.
bool readByte(QIODevice& s, std::uint8_t& b) {
  char c;
  if (!s.getChar(&c)) return false;
  b = std::uint8_t(c);
  return true;
}

// Skips sub-blocks up to the 0 terminator; false at the end of the stream.
bool skipSubBlocks(QIODevice& s) {
  for (;;) {
    std::uint8_t len;
    if (!readByte(s, len)) return false;
    if (len == 0) return true;
    // A short skip means that the stream ended inside the block, which counts as a cut, not as a
    // terminator.
    if (s.skip(len) != len) return false;
  }
}

std::uint16_t le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

// The table is resized only once all its bytes have arrived, so a short read leaves it as it was.
bool readTable(QIODevice& s, int entries, std::vector<TIERGB>& table) {
  QByteArray raw = s.read(entries * 3);
  if (raw.size() != entries * 3) return false;
  table.resize(std::size_t(entries));
  for (int i = 0; i < entries; ++i)
    table[i] = TIERGB::FromRGB(std::uint8_t(raw[3 * i]), std::uint8_t(raw[3 * i + 1]),
                               std::uint8_t(raw[3 * i + 2]));
  return true;
}

// Marks the whole operation as stopped and returns false, so that callers can leave with one
// statement. The first reason given is kept; later calls don't overwrite it.
bool fail(TIEProgress& progress, const char* why = nullptr) {
  progress.Aborting = true;
  if (why && progress.Failure.isEmpty()) progress.Failure = QString::fromLatin1(why);
  return false;
}

// Comment text kept from one file; the rest is skipped, so a long comment costs no memory.
constexpr qsizetype kMaxCommentBytes = 64 * 1024;
const char* const kCutShort = "The file was cut short: it ends inside the picture to be shown.";

// Collects output bytes into sub-blocks of at most 254 bytes.
class SubBlockWriter {
 public:
  explicit SubBlockWriter(QByteArray& out) : out_(out) {}
  void put(std::uint8_t b) {
    block_[n_++] = b;
    // Flushing at 254 keeps n_ inside the array and the length within its one byte.
    if (n_ == 254) flush();
  }
  void flush() {
    // An empty block must not be written: its length byte of 0 would read as the terminator of the
    // data. The user calls flush once more at the end for the bytes still held.
    if (!n_) return;
    out_.append(char(n_));
    out_.append(reinterpret_cast<const char*>(block_.data()), n_);
    n_ = 0;
  }

 private:
  QByteArray& out_;
  std::array<std::uint8_t, 254> block_{};
  int n_ = 0;
};

}  // namespace

// ---- LZW ----

void GifLzwCompress(QIODevice& stream, int height, int width, int bitsPerPixel,
                    const std::uint8_t* indices, bool interlaced) {
  // At most 4090 strings are held between two clears (codes 6 to 4095 at the smallest code size),
  // so the 5003 slots never fill up and a probe for a missing string reaches a free slot.
  constexpr int kHashSize = 5003, kMaxCode = 4096;
  // GIF has no code size below 2, so one-bit pictures are coded with clear code 4, end code 5 and
  // strings from 6 on.
  const int codeSize = std::max(2, bitsPerPixel);
  const int clearCode = 1 << codeSize, endCode = clearCode + 1;
  QByteArray out;
  out.reserve(std::max(16, width * height / 2));
  out.append(char(codeSize));
  SubBlockWriter blocks(out);

  // A slot of htab holds the key of a string, or -1 when free; the same slot of codetab holds the
  // code given to that string.
  std::vector<std::int32_t> htab(kHashSize, -1);
  std::vector<std::int32_t> codetab(kHashSize, 0);
  int nBits = codeSize + 1, maxcode = (1 << nBits) - 1, freeEnt = clearCode + 2;
  bool clearFlag = false;
  std::uint32_t accum = 0;
  int accBits = 0;

  // Packs codes with the lowest bit first. With three-bit codes 4, 1 and 6 the accumulator reaches
  // 4 + 8 + 384 = 396: byte 0x8C goes out and one bit of value 1 stays. At most 7 bits wait when a
  // 12-bit code arrives, so 32 bits are enough.
  auto output = [&](int code) {
    accum |= std::uint32_t(code) << accBits;
    accBits += nBits;
    while (accBits >= 8) {
      blocks.put(std::uint8_t(accum & 0xFF));
      accum >>= 8;
      accBits -= 8;
    }
    // The width changes only after the code was written, because the decoder, too, learns of the
    // change after reading that code. A clear code therefore still goes out in the old width.
    if (freeEnt > maxcode || clearFlag) {
      if (clearFlag) {
        nBits = codeSize + 1;
        maxcode = (1 << nBits) - 1;
        clearFlag = false;
      } else {
        ++nBits;
        // At 12 bits the limit is 4096, which freeEnt can reach but not pass, so codes don't grow
        // to 13 bits.
        maxcode = nBits == 12 ? kMaxCode : (1 << nBits) - 1;
      }
    }
  };

  output(clearCode);
  const std::int64_t pixels = std::int64_t(width) * height;
  if (pixels > 0) {
    const std::vector<int> rows = rowOrder(height, interlaced);
    // ent is the code of the longest known string that ends at the current pixel. The first pixel
    // starts it, which is why the first row below begins at x = 1; strings run on across row ends.
    int ent = indices[std::size_t(rows[0]) * width];
    bool first = true;
    for (int row : rows) {
      const std::uint8_t* line = indices + std::size_t(row) * width;
      for (int x = first ? 1 : 0; x < width; ++x) {
        const int c = line[x];
        // The key is unique, as ent stays below 4096 and fills the low 12 bits with the new pixel
        // above them. Pixel 3 after code 5 gives key 12293 and first slot 48 ^ 5 = 53.
        const std::int32_t fcode = (c << 12) + ent;
        int i = (c << 4) ^ ent;
        if (htab[i] == fcode) {
          ent = codetab[i];
          continue;
        }
        bool found = false;
        if (htab[i] >= 0) {
          // The step depends on the first slot, so colliding keys part ways: from slot 53 it is
          // 4950, leading to 106, then 159. Slot 0 needs a step of its own, since 5003 would lead
          // back to itself.
          const int disp = i == 0 ? 1 : kHashSize - i;
          do {
            i -= disp;
            if (i < 0) i += kHashSize;
            if (htab[i] == fcode) {
              found = true;
              break;
            }
          } while (htab[i] >= 0);
        }
        if (found) {
          ent = codetab[i];
          continue;
        }
        // The known string plus this pixel is new: write the known part, give the longer string
        // the next code, and start again from this pixel.
        output(ent);
        ent = c;
        if (freeEnt < kMaxCode) {
          codetab[i] = freeEnt++;
          htab[i] = fcode;
        } else {
          // All 4096 codes are taken, so both sides start over. freeEnt and clearFlag must be set
          // before the clear code is written, as output resets the width by them.
          std::fill(htab.begin(), htab.end(), -1);
          freeEnt = clearCode + 2;
          clearFlag = true;
          output(clearCode);
        }
      }
      first = false;
    }
    // The loop writes a string only when the next pixel breaks it, so the last one is still
    // pending.
    output(ent);
  }
  // Three pixels of index 1 in a two-bit picture become codes 4, 1, 6, 5, stored as the bytes 02
  // 02 8C 0B 00: code size, block length, two data bytes, terminator.
  output(endCode);
  if (accBits > 0) blocks.put(std::uint8_t(accum & 0xFF));
  blocks.flush();
  out.append(char(0));
  stream.write(out);
}

bool GifLzwDecompress(QIODevice& stream, int height, int width, std::uint8_t* indices,
                      bool interlaced) {
  // Kept so that the stream can be put back: a position that did not move tells ReadGifStream that
  // the data is unusable, while a false result means that it was cut short.
  const qint64 start = stream.pos();
  std::uint8_t codeSize;
  if (!readByte(stream, codeSize)) return false;
  if (codeSize < 1 || codeSize > 9) {
    stream.seek(start);
    return true;
  }
  // Codes never take more than a byte and a half a pixel: data past twice that is skipped,
  // not gathered.
  const qint64 enough = qint64(std::max(width, 0)) * std::max(height, 0) * 2 + 65536;
  // The blocks are joined before decoding because codes run across block borders. Reading up to
  // the terminator also leaves the stream at whatever follows the picture.
  QByteArray data;
  bool ended = false;
  for (;;) {
    std::uint8_t len;
    if (!readByte(stream, len)) {
      ended = true;
      break;
    }
    if (len == 0) break;
    if (data.size() >= enough) {
      if (stream.skip(len) < len) {
        ended = true;
        break;
      }
      continue;
    }
    const QByteArray block = stream.read(len);
    // What arrived of a cut block is still decoded, since it may hold all the pixels.
    data.append(block);
    if (block.size() < len) {
      ended = true;
      break;
    }
  }
  if (data.isEmpty() || width <= 0 || height <= 0) return !ended;

  const std::vector<int> rows = rowOrder(height, interlaced);
  std::size_t outRow = 0;
  int outX = 0;
  // Whether every pixel received its index, or the data ended as it should.
  auto whole = [&] { return !ended || outRow >= rows.size(); };
  auto put = [&](int index) {
    // Pixels beyond the last row are dropped, so overlong data can't write outside the caller's
    // buffer.
    if (outRow >= rows.size()) return;
    indices[std::size_t(rows[outRow]) * width + outX] = std::uint8_t(index);
    if (++outX == width) outX = 0, ++outRow;
  };

  const int clearCode = 1 << codeSize, endCode = clearCode + 1;
  // A string is stored as the code of its beginning (prefix) plus its last pixel (suffix); firstOf
  // saves walking the chain to find its first pixel. Codes below clearCode stand for themselves.
  std::vector<std::uint16_t> prefix(4096), suffix(4096), firstOf(4096);
  std::vector<std::uint8_t> stack(4097);
  for (int i = 0; i < clearCode; ++i) suffix[i] = firstOf[i] = std::uint16_t(i);
  // prev is the code before the current one; -1 means that none has come since the last clear.
  int codeWidth = codeSize + 1, freeCode = clearCode + 2, prev = -1;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.constData());
  const std::int64_t totalBits = std::int64_t(data.size()) * 8;
  std::int64_t bitPos = 0;

  auto emitString = [&](int code) {
    int sp = 0;
    // Following the prefixes yields the pixels from last to first, so they are stacked and put out
    // in reverse. The bound on sp leaves room for the root pixel in the last of the 4097 places.
    while (code >= clearCode + 2 && sp < 4096) {
      stack[sp++] = std::uint8_t(suffix[code]);
      code = prefix[code];
    }
    stack[sp++] = std::uint8_t(suffix[code]);
    while (sp > 0) put(stack[--sp]);
  };

  while (bitPos + codeWidth <= totalBits) {
    int code = 0;
    for (int b = 0; b < codeWidth; ++b, ++bitPos)
      code |= ((bytes[bitPos >> 3] >> (bitPos & 7)) & 1) << b;
    if (code == clearCode) {
      // Old entries needn't be erased: codes above freeCode are refused, and each entry is written
      // anew before freeCode passes it.
      codeWidth = codeSize + 1;
      freeCode = clearCode + 2;
      prev = -1;
      continue;
    }
    if (code == endCode) {
      // Whole bytes left after the end code mean the data is not what it claims to be.
      if ((bitPos + 7) / 8 < data.size()) stream.seek(start);
      // An end code is accepted even if the terminating block never came. Pixels not reached keep
      // the value the caller put there.
      return true;
    }
    if (prev < 0) {
      // Only a plain index can follow a clear, as no strings exist yet; another code is taken as
      // index 0. No entry is added, because there is no earlier string to extend.
      const int single = code < clearCode ? code : 0;
      put(single);
      prev = single;
      // A code size of 1 uses up its two-bit codes at once: the width grows after this first
      // code already, as giflib and the browsers read it.
      if (freeCode == (1 << codeWidth) && codeWidth < 12) ++codeWidth;
      continue;
    }
    int firstIndex;
    if (code < freeCode) {
      firstIndex = firstOf[code];
      emitString(code);
    } else if (code == freeCode) {
      // The code names the very string this step is about to define, which happens when a string
      // repeats at once. It must be the previous string plus that string's own first pixel: after
      // code 1, code 6 gives 1, 1.
      firstIndex = firstOf[prev];
      emitString(prev);
      put(firstIndex);
    } else {
      return whole();
    }
    // A full table stays as it is until the encoder sends a clear code: GIF89a lets it go on
    // with 12-bit codes from the table it has (a deferred clear).
    if (freeCode < 4096) {
      // The new entry is the previous string plus the first pixel of the current one, the same
      // string the encoder added one code earlier.
      prefix[freeCode] = std::uint16_t(prev);
      suffix[freeCode] = std::uint16_t(firstIndex);
      firstOf[freeCode] = firstOf[prev];
      ++freeCode;
      if (freeCode == (1 << codeWidth) && codeWidth < 12) ++codeWidth;
    }
    prev = code;
  }
  return whole();
}

// ---- Reading ----

bool ReadGifStream(QIODevice& stream, TIEBitmap& image, TIOParams& params, bool withoutAlpha,
                   bool paramsOnly, TIEProgress& progress) {
  progress.Report(0);
  std::uint8_t hdr[13];
  if (stream.read(reinterpret_cast<char*>(hdr), 13) != 13 || hdr[0] != 'G' || hdr[1] != 'I' ||
      hdr[2] != 'F')
    return fail(progress);
  // Only the letters GIF are checked; the version is kept as read, and WriteGifStream writes it
  // back.
  params.GIF_Version = QByteArray(reinterpret_cast<const char*>(hdr), 6);
  params.GIF_WinWidth = le16(hdr + 6);
  params.GIF_WinHeight = le16(hdr + 8);
  params.GIF_Ratio = hdr[12];
  params.SamplesPerPixel = 1;
  params.GIF_Comments.clear();
  std::vector<TIERGB> global;
  int globalBits = 0;
  // The top bit announces a table and the low three bits give its size: 0xF7 means 7 + 1 = 8 bits,
  // or 256 entries. Without a table GIF_Background keeps the caller's value.
  if (hdr[10] & 0x80) {
    globalBits = (hdr[10] & 7) + 1;
    if (!readTable(stream, 1 << globalBits, global)) return fail(progress);
    params.GIF_Background = hdr[11] < global.size() ? global[hdr[11]] : TIERGB{};
  }

  const TGifLzwDecompressFn decompress =
      params.GIF_LZWDecompress ? params.GIF_LZWDecompress : &GifLzwDecompress;
  int frames = 0;
  bool found = false;
  std::uint8_t gce[4] = {0, 0, 0, 0};
  bool haveGce = false;
  std::vector<std::uint8_t> indices;
  std::vector<TIERGB> table;
  int transIndex = -1;
  qsizetype commentBytes = 0;

  // Leaving this loop early is not an error in itself: if the wanted frame was read before the
  // data broke off, it is still delivered, with the frames counted so far.
  for (;;) {
    std::uint8_t block;
    if (!readByte(stream, block) || block == ';') break;
    if (block == 0x21) {
      std::uint8_t label;
      if (!readByte(stream, label)) break;
      // frames counts the pictures already passed, so this matches just the control block ahead of
      // the wanted one; those of other frames are skipped below.
      if (label == 0xF9 && frames == params.GIF_ImageIndex) {
        std::uint8_t len;
        if (!readByte(stream, len)) break;
        const QByteArray body = stream.read(len);
        if (body.size() >= 4) {
          std::copy_n(reinterpret_cast<const std::uint8_t*>(body.constData()), 4, gce);
          haveGce = true;
        }
        // A length of 0 was itself the terminator, so skipping on would swallow the next block.
        if (body.size() < len || (len && !skipSubBlocks(stream))) break;
      } else if (label == 0xFE) {
        bool ok = true;
        for (;;) {
          std::uint8_t len;
          if (!readByte(stream, len)) {
            ok = false;
            break;
          }
          if (len == 0) break;
          // Tested before each block, so the text kept can exceed the limit by less than one
          // block: 65535 bytes plus 255 make 65790.
          if (commentBytes >= kMaxCommentBytes) {
            ok = stream.skip(len) == len;
            if (!ok) break;
            continue;
          }
          const QByteArray line = stream.read(len);
          commentBytes += line.size();
          if (!line.isEmpty()) params.GIF_Comments << QString::fromLatin1(line);
          if (line.size() < len) {
            ok = false;
            break;
          }
        }
        if (!ok) break;
      } else if (!skipSubBlocks(stream)) {
        break;
      }
    } else if (block == 0x2C) {
      std::uint8_t d[9];
      if (stream.read(reinterpret_cast<char*>(d), 9) != 9) break;
      std::vector<TIERGB> local;
      int bits = globalBits;
      // The table has to be read for unwanted frames too, because it stands between the descriptor
      // and the pixel data.
      if (d[8] & 0x80) {
        bits = (d[8] & 7) + 1;
        if (!readTable(stream, 1 << bits, local)) break;
      }
      if (frames == params.GIF_ImageIndex) {
        found = true;
        const int w = le16(d + 4), h = le16(d + 6);
        const bool interlaced = (d[8] & 0x40) != 0;
        table = (d[8] & 0x80) ? local : global;
        params.GIF_XPos = le16(d);
        params.GIF_YPos = le16(d + 2);
        params.Width = w;
        params.Height = h;
        params.GIF_Interlaced = interlaced;
        params.GIF_DelayTime = haveGce ? le16(gce + 1) : 0;
        params.GIF_FlagTranspColor = haveGce && (gce[0] & 1);
        // Bits 2 to 4 hold the action and bit 0 the transparency flag: 0x09 gives action 2 with
        // transparency on. Without a control block GIF_Action keeps the caller's value.
        if (haveGce) params.GIF_Action = (gce[0] >> 2) & 7;
        transIndex = params.GIF_FlagTranspColor ? gce[3] : -1;
        params.GIF_TranspColor = haveGce && gce[3] < table.size() ? table[gce[3]] : TIERGB{};
        params.BitsPerSample = bits ? bits : 8;
        params.ColorMap = table;
        progress.Report(30);
        if (!paramsOnly) {
          if (!IESizeAllowed(w, h)) return fail(progress, "Invalid image dimensions");
          // Index 0 is what remains wherever the decoder delivers no pixel.
          indices.assign(std::size_t(w) * h, 0);
          const qint64 before = stream.pos();
          // A picture cut short is not shown half drawn.
          if (!decompress(stream, h, w, indices.data(), interlaced))
            return fail(progress, kCutShort);
          // An unmoved stream is the decoder's sign for unusable data, and a decoder supplied
          // through params has to follow the same convention.
          if (stream.pos() == before) return fail(progress);
          if (progress.Aborting) return false;
        } else {
          std::uint8_t codeSize;
          if (!readByte(stream, codeSize) || !skipSubBlocks(stream)) {
            // Its parameters are already filled in, so the wanted frame counts even when its pixel
            // data is cut.
            ++frames;
            break;
          }
        }
        progress.Report(70);
      } else {
        // A frame the file ends inside is not counted.
        std::uint8_t codeSize;
        if (!readByte(stream, codeSize) || !skipSubBlocks(stream)) break;
      }
      ++frames;
      // A control block serves one picture only; the next must bring its own.
      haveGce = false;
    } else {
      break;  // not a block of a GIF: treat as the trailer
    }
  }
  params.GIF_ImageCount = frames;
  if (!found) return fail(progress, "The file holds no picture.");
  if (paramsOnly) {
    progress.Report(100);
    return true;
  }

  const int w = params.Width, h = params.Height;
  const bool blackWhite =
      table.size() == 2 && table[0] == TIERGB{} && table[1] == TIERGB{255, 255, 255};
  if (blackWhite) {
    image.Allocate(w, h, TIEPixelFormat::Bw1);
    // Here and in the branches below the picture is filled as one run from the first row, which
    // relies on rows that follow each other without padding.
    std::uint8_t* p = image.Scanline(0);
    for (std::size_t i = 0; i < indices.size(); ++i) p[i] = indices[i] == 1 ? 1 : 0;
  } else if (params.IsNativePixelFormat) {
    image.Allocate(w, h, TIEPixelFormat::Pal8);
    image.Palette() = table;
    std::copy(indices.begin(), indices.end(), image.Scanline(0));
  } else {
    image.Allocate(w, h, TIEPixelFormat::Rgb24);
    std::uint8_t* p = image.Scanline(0);
    for (std::uint8_t idx : indices) {
      // An index past the end of the table gets the default colour instead of reading outside it.
      const TIERGB c = idx < table.size() ? table[idx] : TIERGB{};
      *p++ = c.b, *p++ = c.g, *p++ = c.r;
    }
  }
  // Alpha is added only if some pixel really uses the transparent index, so a flag without such
  // pixels leaves the picture opaque.
  if (!withoutAlpha && transIndex >= 0 &&
      std::find(indices.begin(), indices.end(), std::uint8_t(transIndex)) != indices.end()) {
    image.AddAlpha();
    std::uint8_t* a = image.AlphaScanline(0);
    for (std::size_t i = 0; i < indices.size(); ++i)
      if (indices[i] == transIndex) a[i] = 0;
  }
  progress.Report(100);
  return true;
}

// ---- Writing ----

bool WriteGifStream(QIODevice& stream, const TIEBitmap& source, TIOParams& params,
                    TIEProgress& progress) {
  progress.Report(0);
  // GIF stores sizes in 16 bits, hence the limit of 65535.
  if (source.Empty() || source.Width() > 65535 || source.Height() > 65535) return fail(progress);
  int bits = std::clamp(params.BitsPerSample, 1, 8);
  const bool alpha = source.HasAlpha();
  // Conversions work on a copy, so the caller's bitmap stays unchanged; params, however, may have
  // its transparency flag switched on.
  TIEBitmap work = source;
  const int w = work.Width(), h = work.Height();
  std::vector<std::uint8_t> indices(std::size_t(w) * h);
  std::vector<TIERGB> palette;
  int transIndex = 0, backIndex = 0;

  if (bits == 1) {
    work.ConvertToBW();
    std::copy_n(work.Scanline(0), indices.size(), indices.begin());
    palette = {TIERGB{}, TIERGB{255, 255, 255}};
    if (alpha) {
      // Two entries leave no room for a transparent one: write two bits instead.
      bits = 2;
      palette.resize(4);
      transIndex = 3;
      params.GIF_FlagTranspColor = true;
      palette[3] = params.GIF_TranspColor;
      const std::uint8_t* a = work.AlphaScanline(0);
      for (std::size_t i = 0; i < indices.size(); ++i)
        if (a[i] < 255) indices[i] = 3;
    } else {
      transIndex = NearestPaletteIndex(palette, params.GIF_TranspColor);
    }
    backIndex = NearestPaletteIndex(palette, params.GIF_Background);
  } else {
    if (work.Format() != TIEPixelFormat::Pal8) work.ConvertTo24();
    const int tableSize = 1 << bits;
    // With alpha the last entry is reserved for see-through pixels: at 8 bits, colours use indices
    // 0 to 254 and 255 is transparent.
    const int n = alpha ? tableSize - 1 : tableSize;
    if (alpha) params.GIF_FlagTranspColor = true;
    palette.assign(std::size_t(tableSize), TIERGB{});
    const TIEQuantizer q(work, palette, n);
    progress.Report(30);
    if (progress.Aborting) return false;
    const bool pal8 = work.Format() == TIEPixelFormat::Pal8;
    const std::span<const TIERGB> filled(palette.data(), std::size_t(std::max(1, q.FilledCount())));
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* p = work.Scanline(y);
      const std::uint8_t* a = alpha ? work.AlphaScanline(y) : nullptr;
      std::uint8_t* out = indices.data() + std::size_t(y) * w;
      // Remembers the last colour looked up, so a run of equal pixels costs one search.
      int lastColour = -1, lastIndex = 0;
      for (int x = 0; x < w; ++x) {
        if (a && a[x] < 255) {
          out[x] = std::uint8_t(n);
        } else if (pal8) {
          // Clamping keeps an opaque pixel off the reserved index: with alpha at 8 bits, 255
          // becomes 254.
          out[x] = std::uint8_t(std::min<int>(p[x], n - 1));
        } else {
          const TIERGB c{p[3 * x], p[3 * x + 1], p[3 * x + 2]};
          if (c.Packed() != lastColour) {
            lastColour = c.Packed();
            lastIndex = q.GetColorIndex(c);
            // When the quantizer has no usable index, the nearest colour among the filled entries
            // is taken, so unused entries are not picked.
            if (lastIndex < 0 || lastIndex >= n) lastIndex = NearestPaletteIndex(filled, c);
          }
          out[x] = std::uint8_t(lastIndex);
        }
      }
    }
    auto indexOf = [&](TIERGB c) {
      return pal8 ? NearestPaletteIndex(palette, c) : q.GetColorIndex(c);
    };
    backIndex = indexOf(params.GIF_Background);
    if (backIndex < 0) backIndex = NearestPaletteIndex(filled, params.GIF_Background);
    if (alpha) {
      transIndex = n;
    } else {
      transIndex = indexOf(params.GIF_TranspColor);
      if (transIndex < 0) {
        // A colour the image lacks still needs an entry inside the table.
        if (q.FilledCount() < tableSize) {
          transIndex = q.FilledCount();
        } else if (bits < 8) {
          // A full table below 8 bits is doubled to make room: 16 used entries at 4 bits give
          // index 16 in a table of 32.
          transIndex = tableSize;
          ++bits;
          palette.resize(std::size_t(1) << bits);
        } else {
          transIndex = 255;
        }
        if (params.GIF_FlagTranspColor) palette[transIndex] = params.GIF_TranspColor;
      }
    }
  }
  progress.Report(70);
  // Nothing has been written up to here, so stopping now leaves the stream untouched.
  if (progress.Aborting) return false;

  QByteArray head;
  auto put16 = [&](int v) {
    head.append(char(v & 0xFF));
    head.append(char((v >> 8) & 0xFF));
  };
  // Cut or padded to exactly six bytes, since the fields after it are found by their offset.
  QByteArray version = params.GIF_Version.left(6);
  version.append(QByteArray(6 - version.size(), ' '));
  head.append(version);
  put16(w);
  put16(h);
  // The flag byte says that a global table follows and gives its size: 8 bits make 0xF7. The
  // palette must hold exactly 1 << bits entries here, or the reader would lose its place.
  head.append(char(0x80 | ((bits - 1) << 4) | (bits - 1)));
  head.append(char(backIndex));
  head.append(char(0));
  for (const TIERGB& c : palette) {
    head.append(char(c.r));
    head.append(char(c.g));
    head.append(char(c.b));
  }
  head.append("\x21\xF9\x04", 3);
  head.append(char(((params.GIF_Action & 7) << 2) | (params.GIF_FlagTranspColor ? 1 : 0)));
  put16(params.GIF_DelayTime);
  head.append(char(transIndex));
  head.append(char(0));
  head.append(',');
  put16(params.GIF_XPos);
  put16(params.GIF_YPos);
  put16(w);
  put16(h);
  head.append(char(params.GIF_Interlaced ? 0x40 : 0));
  if (stream.write(head) != head.size()) return fail(progress);

  const TGifLzwCompressFn compress =
      params.GIF_LZWCompress ? params.GIF_LZWCompress : &GifLzwCompress;
  // The compressor returns nothing, so an unmoved position is taken as failure. A sequential
  // device has no position to compare and goes unchecked.
  const qint64 before = stream.pos();
  compress(stream, h, w, bits, indices.data(), params.GIF_Interlaced);
  if (stream.pos() == before && !stream.isSequential()) return fail(progress);

  // An empty comment extension makes giflib read past it, so one is written only when
  // there is text.
  QByteArray tail;
  for (const QString& line : params.GIF_Comments) {
    const QByteArray text = line.toLatin1();
    // A block length must fit one byte: 600 characters become blocks of 255, 255 and 90.
    // ReadGifStream makes one comment of each block, so a long line comes back in pieces.
    for (qsizetype at = 0; at < text.size(); at += 255) {
      const QByteArray part = text.mid(at, 255);
      tail.append(char(part.size()));
      tail.append(part);
    }
  }
  if (!tail.isEmpty()) tail = QByteArray("\x21\xFE", 2) + tail + QByteArray(1, '\0');
  tail.append(';');
  if (stream.write(tail) != tail.size()) return fail(progress);
  progress.Report(100);
  return true;
}

bool WriteGifFile(const QString& fileName, const TIEBitmap& image, TIOParams& params,
                  TIEProgress& progress) {
  // The whole file is built in memory first, so a failed encoding never touches the file on disk.
  QByteArray data;
  {
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!WriteGifStream(buffer, image, params, progress)) return false;
  }
  try {
    checkedfile::Replace(fileName, data);
  } catch (const EFileWriteError&) {
    return fail(progress);
  }
  return true;
}
