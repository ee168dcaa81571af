// Writing PNG files and reading damaged ones: every colour type, depth, interlace and
// transparency round-trips through libpng and passes pngcheck; IDAT splitting, filter choice,
// and broken files made from good ones.
#include <gtest/gtest.h>
#include <QBuffer>
#include <QDir>
#include <QFile>

#include "codecs/png/png_object.h"
#include "support/test_support.h"
#include "tests/codecs/png_level.h"
#include "tests/codecs/png_oracle.h"

namespace {
using pngoracle::Chunk;

using pngoracle::load;
using pngoracle::save;

// A failed open is recorded but does not stop the test: the caller then goes on with an empty
// array.
QByteArray readFile(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.readAll();
}

// pngcheck -v on the bytes; its output on failure.
::testing::AssertionResult passesPngcheck(const QByteArray& file, const QString& name) {
  ::testing::AssertionResult found = testsupport::requireTool("pngcheck");
  // A missing tool counts as a failure here, and its message reaches the caller's EXPECT_TRUE.
  if (!found) return found;
  // The name alone decides the path, so a later call with the same name overwrites the file.
  // WriteOnly truncates, which keeps a shorter picture from ending in the tail of a longer one.
  const QString path = testsupport::scratchDir() + "/" + name + ".png";
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(file);
  // Closing flushes the data to disk before the other process opens the file.
  f.close();
  QByteArray out;
  if (testsupport::run("pngcheck", {"-v", path}, &out) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << out.toStdString();
}

// Compares colour and alpha through pixel(), so the two images may have different formats. Two
// null images count as the same, both being 0 by 0, so callers check beforehand that a file was
// really made.
bool sameImage(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) return false;
  return true;
}

// The concatenated IDAT data, inflated.
QByteArray imageData(const QByteArray& file) {
  // The IDAT chunks form one zlib stream cut at arbitrary places, so they must be joined before
  // inflating; a single chunk need not be a valid stream.
  QByteArray z;
  for (const Chunk& c : pngoracle::parseChunks(file))
    if (c.type == "IDAT") z += c.data;
  // Room for 4 MiB of inflated rows; a bigger picture makes uncompress fail the check below. The
  // length n goes in as the capacity and comes out as the real size, to which the array is then
  // cut.
  QByteArray out(1 << 22, 0);
  uLongf n = uLongf(out.size());
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &n,
                       reinterpret_cast<const Bytef*>(z.constData()), uLong(z.size())),
            Z_OK);
  out.resize(qsizetype(n));
  return out;
}

// How the tRNS chunk is used: absent, marking one colour or palette entry as fully transparent, or
// giving palette entries graded alpha. The order matches the suffix table in caseName, which is
// indexed by the value.
enum class Trans { None, Key, Partial };

// The colour type is PNG's own number: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGB with
// alpha.
struct Case {
  int colorType, bitDepth;
  Trans trans;
};

// Serves as the gtest parameter name and as part of a scratch file name, so it has to be unique
// and made of letters, digits and underscores. Case{0, 2, Trans::Key} gives "type0_depth2_key".
std::string caseName(const Case& c) {
  static const char* t[] = {"", "_key", "_alpha"};
  return "type" + std::to_string(c.colorType) + "_depth" + std::to_string(c.bitDepth) +
         t[int(c.trans)];
}

// Builds the same picture on each call, as the samples are a pure function of position. That lets
// the key below be taken from sample() and be sure to occur in the file.
pngoracle::WriteSpec specFor(const Case& c, int interlace) {
  pngoracle::WriteSpec s;
  s.width = 13;  // odd sizes leave Adam7 passes partly filled
  s.height = 11;
  s.colorType = c.colorType;
  s.bitDepth = c.bitDepth;
  s.interlace = interlace;
  const int max = (1 << c.bitDepth) - 1;
  // Depths 1, 2 and 4 get a full palette of 2, 4 and 16 entries; depth 8 gets 200 rather than 256,
  // so a palette shorter than the depth allows is tested too.
  int paletteSize = c.colorType == PNG_COLOR_TYPE_PALETTE ? std::min(max + 1, 200) : 0;
  // The values wrap at 256: entry 10 is (114, 145, 100). As 37 is odd, no two entries share a red
  // value, so a wrong index shows up as a wrong colour.
  for (int i = 0; i < paletteSize; ++i)
    s.palette.push_back({png_byte(i * 37), png_byte(255 - i * 11), png_byte(i * i)});
  // With a 16-bit key, samples are limited to values whose two bytes are equal, such as 0x7F * 257
  // = 0x7F7F. Otherwise 0x7F01 would equal the key once cut to its high byte, while libpng,
  // comparing 16 bits, would keep it opaque.
  const bool keyed16 = c.trans == Trans::Key && c.bitDepth == 16;
  // Captured by value, because the function outlives this call and the caller's Case may be a
  // temporary.
  s.sample = [=](int x, int y, int ch) {
    // A position hash in unsigned arithmetic, where overflow wraps by definition. Shifting the
    // result right by 8 keeps it positive as an int, so the remainder below is a valid palette
    // index.
    const unsigned h =
        (unsigned(x) * 73856093u ^ unsigned(y) * 19349663u ^ unsigned(ch + 1) * 83492791u) *
        2654435761u;
    if (c.colorType == PNG_COLOR_TYPE_PALETTE) return int(h >> 8) % paletteSize;
    if (keyed16) return int((h >> 24) * 257);  // one 16-bit value per high byte
    return int((h >> 8) & unsigned(max));
  };
  if (c.trans == Trans::Key) {
    if (c.colorType == PNG_COLOR_TYPE_PALETTE) {
      // Entry 0 opaque, entry 1 fully transparent; entries past the end of tRNS are opaque.
      s.paletteAlpha = {255, 0};
    } else {
      // Set for RGB as well as grey: libpng takes key.gray or the three colour fields according to
      // the colour type. The key is the colour of pixel (0, 0), so at least that pixel is
      // transparent.
      s.greyKey = true;
      s.key.gray = png_uint_16(s.sample(0, 0, 0));
      s.key.red = png_uint_16(s.sample(0, 0, 0));
      s.key.green = png_uint_16(s.sample(0, 0, 1));
      s.key.blue = png_uint_16(s.sample(0, 0, 2));
    }
  } else if (c.trans == Trans::Partial && c.colorType == PNG_COLOR_TYPE_PALETTE) {
    // Alphas 0, 40, 80 and so on up to 240 for seven entries; a 2-bit palette has four and stops
    // at 120.
    for (int i = 0; i < std::min(paletteSize, 7); ++i) s.paletteAlpha.push_back(png_byte(i * 40));
  }
  return s;
}

class WriteCase : public ::testing::TestWithParam<Case> {};

// libpng writes the file, we read it and write it back (interlaced and not, with every filter
// and with the default one); pngcheck accepts ours and libpng reads the same pixels from it.
TEST_P(WriteCase, RoundTripsThroughLibpng) {
  // One object is loaded per input and then saved four times with changed settings, so a save that
  // altered the picture would show in the later comparisons.
  const Case c = GetParam();
  for (int interlaceIn : {0, 1}) {
    const QByteArray original = pngoracle::libpngWrite(specFor(c, interlaceIn));
    // Stops here because libpngWrite returns nothing on an error, and comparing null images would
    // prove nothing.
    ASSERT_FALSE(original.isEmpty());
    const QImage expected = pngoracle::fullRead(original, false);
    TPNGObject png;
    load(png, original);
    EXPECT_TRUE(sameImage(png.ToImage(), expected)) << "decoding, interlace " << interlaceIn;
    const int modes[] = {0, c.trans == Trans::Key ? 1 : 2};
    // Mode 0 is no transparency, 1 a single transparent colour and 2 alpha. Colour types 4 and 6
    // carry alpha in their samples and so expect 2 even with Trans::None; a palette with one fully
    // transparent entry expects 1, one with graded alphas 2.
    EXPECT_EQ(png.GetTransparencyMode(), c.trans == Trans::None && c.colorType < 4 ? modes[0]
                                         : c.trans == Trans::Key                   ? 1
                                                                                   : 2);
    for (int interlaceOut : {0, 1})
      for (TFilters filters :
           {TFilters(pfSub), TFilters(pfNone | pfSub | pfUp | pfAverage | pfPaeth)}) {
        SCOPED_TRACE("interlace " + std::to_string(interlaceIn) + "->" +
                     std::to_string(interlaceOut) + " filters " + std::to_string(filters));
        png.InterlaceMethod = std::uint8_t(interlaceOut);
        png.FilterSet = filters;
        const QByteArray ours = save(png);
        EXPECT_TRUE(passesPngcheck(ours, QString::fromStdString("write_" + caseName(c))));
        EXPECT_TRUE(sameImage(pngoracle::fullRead(ours, false), expected));
        if (c.bitDepth == 2) {  // held at 4 bits a pixel
          // Byte 8 of the IHDR data, after four bytes each of width and height, is the bit depth.
          EXPECT_EQ(std::uint8_t(pngoracle::parseChunks(ours)[0].data[8]), 4);
        }
      }
  }
}

// Key cases leave out types 4 and 6, since PNG forbids tRNS beside an alpha channel, and Partial
// cases use palettes, where tRNS holds an alpha per entry.
INSTANTIATE_TEST_SUITE_P(
    Png, WriteCase,
    ::testing::Values(Case{0, 1, Trans::None}, Case{0, 2, Trans::None}, Case{0, 4, Trans::None},
                      Case{0, 8, Trans::None}, Case{0, 16, Trans::None}, Case{2, 8, Trans::None},
                      Case{2, 16, Trans::None}, Case{3, 1, Trans::None}, Case{3, 2, Trans::None},
                      Case{3, 4, Trans::None}, Case{3, 8, Trans::None}, Case{4, 8, Trans::None},
                      Case{4, 16, Trans::None}, Case{6, 8, Trans::None}, Case{6, 16, Trans::None},
                      Case{0, 2, Trans::Key}, Case{0, 8, Trans::Key}, Case{0, 16, Trans::Key},
                      Case{2, 8, Trans::Key}, Case{2, 16, Trans::Key}, Case{3, 4, Trans::Key},
                      Case{3, 8, Trans::Key}, Case{3, 2, Trans::Partial},
                      Case{3, 8, Trans::Partial}),
    [](const ::testing::TestParamInfo<Case>& info) { return caseName(info.param); });

// Pictures made in the program: a bitmap, then one transparent colour, then an alpha channel.
TEST(PngWrite, TheThreeTransparencyModesOfABitmapReadBackInLibpng) {
  // Red x * 6 and green y * 11 stay below 256, so no two pixels share a colour and the key taken
  // from (3, 4), which is (18, 44, 35), clears a single pixel. The blue part may wrap, as qRgb
  // keeps the low eight bits.
  QImage bitmap(40, 23, QImage::Format_RGB32);
  for (int y = 0; y < bitmap.height(); ++y)
    for (int x = 0; x < bitmap.width(); ++x)
      bitmap.setPixel(x, y, qRgb(x * 6, y * 11, (x ^ y) * 5));
  // The bitmap has 40 * 23 = 920 colours, so this conversion changes some. The indexed steps
  // therefore take their key from the converted image, where it is sure to occur.
  QImage indexed = bitmap.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
  // A way to fill an empty picture, together with the transparency mode it must then report.
  struct Step {
    const char* name;
    std::function<void(TPNGObject&)> make;
    int mode;
  } steps[] = {
      {"rgb", [&](TPNGObject& p) { p.AssignImage(bitmap); }, 0},
      {"rgb_key",
       [&](TPNGObject& p) { p.AssignHandle(bitmap, true, fromQRgb(bitmap.pixel(3, 4))); }, 1},
      {"rgb_alpha",
       [&](TPNGObject& p) {
         p.AssignImage(bitmap);
         p.AddAlphaChannel();
         // Fills 920 bytes from the first row on, which relies on the alpha rows lying one after
         // another with one byte a pixel and no padding.
         std::memset(p.GetAlphaLine(0), 100, std::size_t(bitmap.width() * bitmap.height()));
       },
       2},
      {"indexed", [&](TPNGObject& p) { p.AssignImage(indexed); }, 0},
      {"indexed_key",
       [&](TPNGObject& p) { p.AssignHandle(indexed, true, fromQRgb(indexed.pixel(5, 5))); }, 1},
      {"indexed_alpha",
       [&](TPNGObject& p) {
         // Here the alpha stays as AddAlphaChannel made it; the file is compared with the
         // picture's own ToImage, so the test needs no particular value.
         p.AssignHandle(indexed, false, TColor());
         p.AddAlphaChannel();
       },
       2},
      {"mono", [&](TPNGObject& p) { p.AssignImage(bitmap.convertToFormat(QImage::Format_Mono)); },
       0},
  };
  for (const Step& s : steps)
    for (int interlace : {0, 1}) {
      SCOPED_TRACE(std::string(s.name) + (interlace ? " interlaced" : ""));
      // A fresh object per run, so that no transparency or setting is left over from the step
      // before.
      TPNGObject png;
      s.make(png);
      png.InterlaceMethod = std::uint8_t(interlace);
      EXPECT_EQ(png.GetTransparencyMode(), s.mode);
      const QByteArray file = save(png);
      EXPECT_TRUE(passesPngcheck(file, QString("mode_") + s.name));
      EXPECT_TRUE(sameImage(pngoracle::simpleRead(file), png.ToImage()));
    }
}

// In Adam7 a pass without pixels has no bytes in the stream, not even filter bytes. A 1x1 image
// has pass 1 alone, 3x1 has passes 1, 4 and 6, 1x5 has 1, 3, 5 and 7, and 3x3 lacks 2 and 3. An
// extra byte for an empty pass would shift the rows after it.
TEST(PngWrite, TinyInterlacedImagesSkipTheirEmptyPasses) {
  for (QSize size : {QSize(1, 1), QSize(3, 1), QSize(1, 5), QSize(3, 3)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    QImage img(size, QImage::Format_RGB32);
    // Red tells the columns apart and green the rows, so a pixel put in the wrong place is
    // noticed.
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) img.setPixel(x, y, qRgb(x * 90, y * 50, 7));
    TPNGObject png;
    png.AssignImage(img);
    png.InterlaceMethod = 1;
    const QByteArray file = save(png);
    EXPECT_TRUE(passesPngcheck(file, "tiny_interlaced"));
    EXPECT_TRUE(sameImage(pngoracle::simpleRead(file), png.ToImage()));
    TPNGObject back;
    // Our own reader must skip the same passes as our writer; libpng has already confirmed the
    // file.
    load(back, file);
    EXPECT_TRUE(sameImage(back.ToImage(), png.ToImage()));
  }
}

// Noise that compresses badly, so the data needs more than one chunk.
QImage noise(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  // A fixed seed makes the same picture, and so the same chunk sizes, in each run.
  unsigned v = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The product wraps as unsigned. The pixel takes the upper 24 bits, as the low bits of such
      // a generator repeat in short cycles.
      v = v * 1103515245u + 12345u;
      img.setPixel(x, y, v >> 8);
    }
  return img;
}

TEST(PngWrite, ImageDataIsCutIntoChunksOfMaxIdatSize) {
  TPNGObject png;
  png.AssignImage(noise(200, 170));  // about 100000 bytes of data
  png.CompressionLevel = 1;
  // The rows take 170 * (200 * 3 + 1) = 102170 bytes and hardly shrink, so each limit leaves one
  // full chunk and a shorter rest. The second limit does not fit in 16 bits.
  for (int max : {65535, 70000}) {
    png.SetMaxIdatSize(max);
    const QByteArray file = save(png);
    std::vector<int> sizes;
    for (const Chunk& c : pngoracle::parseChunks(file))
      if (c.type == "IDAT") sizes.push_back(int(c.data.size()));
    // Fatal on a mismatch, because the next lines index both entries.
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0], max);
    EXPECT_GT(sizes[1], 0);
    EXPECT_TRUE(sameImage(pngoracle::simpleRead(file), png.ToImage()));
  }
}

// A banner-like picture at every compression level: pngcheck and libpng take each file with the
// same pixels, level 0 stores the rows as they are, and more effort never gives a larger file
// than the fastest level.
TEST(PngWrite, EveryCompressionLevelWritesTheSamePicture) {
  // A quarter of the 7 by 5 blocks is opaque white, the rest a gradient in colour and alpha. The
  // formulas stay within a byte: the last column has red 255, blue 45 and alpha 22.
  QImage img(468, 60, QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      img.setPixel(x, y,
                   (x / 7 + y / 5) % 4 == 0
                       ? qRgba(255, 255, 255, 255)
                       : qRgba(x * 255 / 467, 40 + y, 200 - x / 3, 255 - x / 2));
  TPNGObject png;
  png.AssignImage(img);
  png.FilterSet = pfNone | pfSub | pfUp | pfAverage | pfPaeth;
  const QImage expected = png.ToImage();
  qsizetype fastest = 0;
  for (int level = 0; level <= 9; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    png.CompressionLevel = std::uint8_t(level);
    const QByteArray file = save(png);
    EXPECT_TRUE(passesPngcheck(file, "level" + QString::number(level)));
    EXPECT_TRUE(sameImage(pngoracle::fullRead(file, false), expected));
    const QByteArray rows = imageData(file);
    // Stored deflate blocks add their own headers, so the file must be larger than its inflated
    // rows; a smaller one would mean that level 0 still compressed.
    if (level == 0) {
      EXPECT_GT(file.size(), rows.size());
    } else if (level == 1) {
      // Levels must run upwards: this size is the bound for 2 to 9, and until it is set the bound
      // is 0.
      fastest = file.size();
    } else {
      EXPECT_LE(file.size(), fastest);
    }
  }
}

// Pictures too big to inflate in one piece, with smooth areas so that libpng's adaptive choice
// uses every filter: read from memory and from a file they give libpng's pixels, and written
// back with every filter they read back the same.
TEST(PngRead, LargePicturesDecodeLikeLibpngFromMemoryAndFromAFile) {
  for (const int colorType : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA, PNG_COLOR_TYPE_GRAY}) {
    for (const int interlace : {0, 1}) {
      SCOPED_TRACE("colour type " + std::to_string(colorType) + " interlace " +
                   std::to_string(interlace));
      pngoracle::WriteSpec s;
      s.width = 301;
      s.height = 97;
      s.colorType = colorType;
      s.interlace = interlace;
      s.sample = [](int x, int y, int ch) {
        // Unsigned throughout: the products overflow an int.
        const unsigned h = (unsigned(x) * 73856093u ^ unsigned(y) * 19349663u) * 2654435761u;
        // A ramp with a different slope in each channel, wrapped at 256. In a third of the 40 by
        // 20 blocks, noise of 0 to 7 is added from the top three bits of h, so that the best
        // filter changes from place to place.
        return (x * (ch + 1) + y * 3 + ((x / 40 + y / 20) % 3 == 0 ? int(h >> 29) : 0)) & 255;
      };
      const QByteArray file = pngoracle::libpngWrite(s);
      ASSERT_FALSE(file.isEmpty());
      const QImage expected = pngoracle::fullRead(file, false);
      TPNGObject fromMemory;
      load(fromMemory, file);
      EXPECT_TRUE(sameImage(fromMemory.ToImage(), expected));
      const QString path = testsupport::scratchDir() + "/large_" + QString::number(colorType) +
                           "_" + QString::number(interlace) + ".png";
      QFile out(path);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(file);
      // Must be closed before the file is opened again, or the end could still sit in the write
      // buffer.
      out.close();
      QFile in(path);
      ASSERT_TRUE(in.open(QIODevice::ReadOnly));
      TPNGObject fromFile;
      // Same entry point as load(), but with a file as the device instead of a memory buffer.
      fromFile.LoadFromStream(in);
      EXPECT_TRUE(sameImage(fromFile.ToImage(), expected));
      fromFile.FilterSet = pfNone | pfSub | pfUp | pfAverage | pfPaeth;
      const QByteArray written = save(fromFile);
      EXPECT_TRUE(passesPngcheck(written, "large_written"));
      EXPECT_TRUE(sameImage(pngoracle::fullRead(written, false), expected));
    }
  }
}

// Filter type byte of each row of a non-interlaced image.
std::vector<int> rowFilters(const QByteArray& file, int rowBytes) {
  const QByteArray data = imageData(file);
  std::vector<int> types;
  for (qsizetype p = 0; p < data.size(); p += rowBytes + 1)
    types.push_back(int(std::uint8_t(data[p])));
  return types;
}

TEST(PngWrite, FilterChoiceFollowsTheRepeatCount) {
  // Rows of an 8-bit grey image: a ramp (Sub gives repeats, raw none), pairs (a tie: None),
  // and growing steps (no repeats either way: None, even when None is not in the set).
  const std::vector<std::vector<int>> rows = {
      {0, 1, 2, 3, 4, 5, 6, 7}, {10, 10, 50, 50, 200, 200, 90, 90}, {0, 1, 3, 6, 10, 15, 21, 28}};
  // The colour table maps index i to grey i, so the bytes in the file are the numbers in rows.
  QImage grey(8, int(rows.size()), QImage::Format_Indexed8);
  QList<QRgb> ramp;
  for (int i = 0; i < 256; ++i) ramp.push_back(qRgb(i, i, i));
  grey.setColorTable(ramp);
  for (int y = 0; y < grey.height(); ++y)
    for (int x = 0; x < 8; ++x) grey.setPixel(x, y, uint(rows[std::size_t(y)][std::size_t(x)]));
  TPNGObject png;
  png.AssignImage(grey);
  // Filter types in the file are 0 None, 1 Sub and 2 Up. Sub turns the ramp into 0 and seven ones,
  // the pairs into 10, 0, 40, 0, 150, 0, 146, 0, and the growing steps into 0 to 7. Up turns the
  // pairs into 10, 9, 48, 47, 196, 195, 84, 83. A single allowed filter is used for the three rows
  // whatever it yields; None as a way out, though not in the set, comes with two.
  struct {
    TFilters set;
    std::vector<int> expected;
  } cases[] = {
      {pfSub, {1, 1, 1}},  // the default: always Sub
      {0, {0, 0, 0}},      // nothing allowed: None
      {pfNone | pfSub, {1, 0, 0}},
      {pfSub | pfUp, {1, 1, 0}},  // Up of the pairs row against the ramp repeats nothing
      {pfUp, {2, 2, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.set));
    png.FilterSet = c.set;
    const QByteArray file = save(png);
    EXPECT_EQ(rowFilters(file, 8), c.expected);
    EXPECT_TRUE(sameImage(pngoracle::simpleRead(file), png.ToImage()));
  }
}

TEST(PngWrite, SixteenBitSamplesKeepOnlyTheirHighBytes) {
  const QByteArray original = pngoracle::libpngWrite(specFor({2, 16, Trans::None}, 0));
  TPNGObject png;
  load(png, original);
  // Without filtering, the inflated bytes are the samples themselves and can be checked one by
  // one.
  png.FilterSet = pfNone;
  const QByteArray data = imageData(save(png));
  const QByteArray before = imageData(original);
  const int rowBytes = 13 * 6;
  // Equal sizes also show that the file still has 16 bits a sample. The sizes must match before
  // both arrays are indexed alike.
  ASSERT_EQ(data.size(), before.size());
  for (int y = 0; y < 11; ++y)
    for (int i = 0; i < rowBytes; i += 2) {
      // Skips the filter byte of the row; the high byte comes first, so at + 1 is the low one. Row
      // 1, sample 1 is at 79 + 1 + 2 = 82.
      const int at = y * (rowBytes + 1) + 1 + i;
      EXPECT_EQ(data[at + 1], 0);
      if (before[y * (rowBytes + 1)] == 0) {  // libpng left that row raw
        EXPECT_EQ(data[at], before[at]);
      }
    }
}

// ---- damaged files, made from a good one

QByteArray goodFile() { return readFile(testsupport::testdataDir() + "/pngsuite/basn2c08.png"); }

// Loads the file into a new picture and succeeds only if E, or a class derived from it, is thrown.
// The handler for E has to stand before the general one, which reports a wrong exception with its
// message. The text, when given, must match in full.
template <class E>
::testing::AssertionResult refusedWith(const QByteArray& file, const char* text = nullptr) {
  TPNGObject png;
  try {
    load(png, file);
  } catch (const E& e) {
    if (text && std::string(e.what()) != text)
      return ::testing::AssertionFailure() << "message: " << e.what();
    return ::testing::AssertionSuccess();
  } catch (const std::exception& e) {
    return ::testing::AssertionFailure() << "other exception: " << e.what();
  }
  return ::testing::AssertionFailure() << "accepted";
}

TEST(PngRead, ImageDataSplitOverManyChunksIsOneStream) {
  SKIP_WITHOUT_TESTDATA();
  const QByteArray good = goodFile();
  std::vector<Chunk> split;
  for (const Chunk& c : pngoracle::parseChunks(good)) {
    if (c.type != "IDAT") {
      split.push_back(c);
      continue;
    }
    // Pieces of 7 bytes, the last maybe shorter, cut through the zlib header and codes, so the
    // reader has to carry its inflate state from chunk to chunk.
    for (qsizetype p = 0; p < c.data.size(); p += 7) split.push_back({"IDAT", c.data.mid(p, 7)});
    split.push_back({"IDAT", QByteArray()});  // an empty one among them
  }
  TPNGObject a, b;
  load(a, good);
  load(b, pngoracle::assemble(split));
  EXPECT_TRUE(sameImage(a.ToImage(), b.ToImage()));
  const auto written = pngoracle::parseChunks(save(b));
  // The chunk layout of the source is not kept: saving compresses anew, and this small image fits
  // in one chunk.
  EXPECT_EQ(std::count_if(written.begin(), written.end(),
                          [](const Chunk& c) { return c.type == "IDAT"; }),
            1);

  // A foreign chunk between two parts of the data.
  std::vector<Chunk> broken = split;
  // Position 3 falls between data chunks as long as at most two chunks come before the first IDAT.
  // The explicit length 3 is needed because the text contains a zero byte.
  broken.insert(broken.begin() + 3, Chunk{"tEXt", QByteArray("a\0b", 3)});
  EXPECT_TRUE(refusedWith<EPNGMissingMultipleIDAT>(
      pngoracle::assemble(broken),
      "This \"Portable Network Graphics\" image is invalid because it has missing image parts."));
}

TEST(PngRead, DamagedFilesGiveTheirMessages) {
  SKIP_WITHOUT_TESTDATA();
  const QByteArray good = goodFile();
  auto chunks = pngoracle::parseChunks(good);
  const auto idat =
      std::find_if(chunks.begin(), chunks.end(), [](const Chunk& c) { return c.type == "IDAT"; });
  ASSERT_NE(idat, chunks.end());
  // Offset of the chunk's length field, four bytes before its type; the data therefore starts at
  // idatAt + 8.
  const int idatAt = int(good.indexOf("IDAT")) - 4;

  // Cut anywhere: never a crash, always a message.
  for (int cut : {0, 5, 20, 33, idatAt + 2, idatAt + 8 + 40, int(good.size()) - 6}) {
    SCOPED_TRACE(cut);
    TPNGObject png;
    EXPECT_THROW(load(png, good.left(cut)), EPngError);
  }
  EXPECT_TRUE(refusedWith<EPngUnexpectedEnd>(good.left(idatAt + 8 + 40)));

  QByteArray badCrc = good;
  // Flips one bit of the data and keeps the stored CRC. The data may now be bad for zlib too, but
  // the CRC error is the one to be reported.
  badCrc[idatAt + 8 + 50] = char(badCrc[idatAt + 8 + 50] ^ 0x40);
  EXPECT_TRUE(refusedWith<EPngInvalidCRC>(badCrc));

  auto badZlib = chunks;  // correct CRC over wrong compressed data
  // Spoils the second byte of the zlib header, which holds its check bits. As assemble computes a
  // matching CRC, the fault can show only when inflating.
  std::find_if(badZlib.begin(), badZlib.end(), [](const Chunk& c) {
    return c.type == "IDAT";
  })->data[1] = char(0xFF);
  EXPECT_TRUE(refusedWith<EPNGZLIBError>(
      pngoracle::assemble(badZlib),
      "Could not decompress the image because it contains invalid compressed data.\r\n "
      "Description: data error (-3)"));

  auto notFirst = chunks;
  std::swap(notFirst[0], notFirst[1]);
  EXPECT_TRUE(refusedWith<EPNGIHDRNotFirst>(pngoracle::assemble(notFirst)));

  auto critical = chunks;
  // The capital first letter marks a chunk as critical, so a reader that does not know it may not
  // skip it.
  critical.insert(critical.begin() + 1, Chunk{"QUUX", QByteArray("x")});
  EXPECT_TRUE(refusedWith<EPNGUnknownCriticalChunk>(pngoracle::assemble(critical)));

  auto huge = chunks;  // a length beyond what the file holds
  QByteArray lying = pngoracle::assemble(huge);
  // Patched in the finished bytes, as assemble would write the true length. The value is positive
  // even as a signed 32-bit number, so a sign check does not catch it.
  lying.replace(idatAt, 4, pngoracle::be32(0x7FFFFFF0u));
  EXPECT_TRUE(refusedWith<EPngUnexpectedEnd>(lying));

  // 70000 cut to 16 bits would be 4464, an acceptable width, so the check has to see the full
  // value.
  for (quint32 side : {32768u, 70000u}) {  // beyond the program's limit
    auto big = chunks;
    big[0].data.replace(0, 4, pngoracle::be32(side));
    EXPECT_TRUE(refusedWith<EPNGSizeExceeds>(pngoracle::assemble(big)));
  }
  auto many = chunks;  // each side allowed, the product not
  // 20000 * 20000 is 400 million pixels.
  many[0].data.replace(0, 8, pngoracle::be32(20000) + pngoracle::be32(20000));
  EXPECT_TRUE(refusedWith<EPNGSizeExceeds>(pngoracle::assemble(many)));

  auto twoHeaders = chunks;
  twoHeaders.insert(twoHeaders.begin() + 1, chunks[0]);
  EXPECT_TRUE(refusedWith<EPngInvalidIHDR>(pngoracle::assemble(twoHeaders)));

  auto palette =
      pngoracle::parseChunks(readFile(testsupport::testdataDir() + "/pngsuite/basn3p08.png"));
  // A palette holds three bytes an entry, so dropping one leaves a length that is not a multiple
  // of three.
  for (Chunk& c : palette)
    if (c.type == "PLTE") c.data.chop(1);
  EXPECT_TRUE(refusedWith<EPNGInvalidPalette>(pngoracle::assemble(palette)));
  auto longTrns = chunks;
  // One byte more than the 256 entries a palette can have.
  longTrns.insert(longTrns.begin() + 1, Chunk{"tRNS", QByteArray(257, 'a')});
  EXPECT_TRUE(refusedWith<EPNGInvalidPalette>(pngoracle::assemble(longTrns)));

  auto compression = chunks;
  // Byte 10 of IHDR is the compression method, where PNG defines just 0; byte 12, changed below,
  // is the interlace method, 0 or 1. A full IHDR has 13 bytes.
  compression[0].data[10] = 1;
  EXPECT_TRUE(refusedWith<EPNGUnknownCompression>(pngoracle::assemble(compression)));
  auto interlace = chunks;
  interlace[0].data[12] = 2;
  EXPECT_TRUE(refusedWith<EPNGUnknownInterlace>(pngoracle::assemble(interlace)));
  auto shortHeader = chunks;
  shortHeader[0].data.truncate(12);
  EXPECT_TRUE(refusedWith<EPngInvalidIHDR>(pngoracle::assemble(shortHeader)));
}

TEST(PngRead, DataEndingInsideTheImageLeavesTheRestBlackAndClear) {
  // Only the first rows compressed, as a complete zlib stream.
  const QByteArray original = pngoracle::libpngWrite(specFor({6, 8, Trans::None}, 0));
  // Three rows of 53 bytes and 10 more: the filter byte of the fourth row, two whole pixels and
  // the first byte of a third.
  const QByteArray rows = imageData(original).left(3 * (13 * 4 + 1) + 10);
  QByteArray z(int(compressBound(uLong(rows.size()))), 0);
  uLongf n = uLongf(z.size());
  compress(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(rows.constData()),
           uLong(rows.size()));
  z.resize(qsizetype(n));
  auto chunks = pngoracle::parseChunks(original);
  // Relies on the original having a single IDAT, since a second one would repeat the whole stream.
  for (Chunk& c : chunks)
    if (c.type == "IDAT") c.data = z;
  TPNGObject png;
  load(png, pngoracle::assemble(chunks));
  const QImage full = pngoracle::fullRead(original, false), part = png.ToImage();
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 13; ++x)
      if (y < 3 || (y == 3 && x < 2)) {  // the fourth row ends after two whole pixels
        EXPECT_EQ(part.pixel(x, y), full.pixel(x, y)) << x << "," << y;
      } else if (y > 3 || x > 2) {
        EXPECT_EQ(part.pixel(x, y), QRgb(0)) << x << "," << y;
      }
}

TEST(PngRead, ARefusedFileLeavesThePictureAsItWas) {
  SKIP_WITHOUT_TESTDATA();
  TPNGObject png;
  load(png, goodFile());
  const QImage before = png.ToImage();
  // The cut lies beyond the 33 bytes of signature and IHDR, so the new header is already read when
  // loading fails; the old picture must survive that.
  EXPECT_THROW(load(png, goodFile().left(100)), EPngUnexpectedEnd);
  EXPECT_TRUE(sameImage(png.ToImage(), before));
}
}  // namespace
