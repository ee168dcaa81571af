// The image views' PNG reader and writer, held against libpng's simplified reader and
// pngcheck.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <QBuffer>
#include <QDir>
#include <QRegularExpression>
#include <QtEndian>

#include "codecs/image_views/ie_png.h"
#include "codecs/picture.h"
#include "tests/codecs/ie_test_util.h"

using ietest::makeRgb;

namespace {

// RGBA through libpng's simplified API, or empty when libpng refuses the file.
QByteArray libpngRgba(const QByteArray& file, int* width = nullptr, int* height = nullptr) {
  // The simplified API requires a zeroed structure with the version set before the first call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.constData(), std::size_t(file.size())))
    return {};
  // Must be set before PNG_IMAGE_SIZE below, which works out the buffer size from the format: 4
  // bytes per pixel here.
  image.format = PNG_FORMAT_RGBA;
  QByteArray out(qsizetype(PNG_IMAGE_SIZE(image)), '\0');
  if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  if (width) *width = int(image.width);
  if (height) *height = int(image.height);
  return out;
}

// We take samples as stored; libpng's simplified reader would correct them by the file's
// gamma (and takes 16-bit samples without one as linear), so the oracle gets the file with
// an sRGB gAMA in place of its own gAMA and iCCP chunks.
QByteArray withSrgbGamma(const QByteArray& png) {
  // The eight signature bytes are copied as they are; the chunks start after them.
  QByteArray out = png.left(8);
  // A chunk is 4 bytes of length, 4 of type, the data and 4 of CRC, so 12 bytes is the smallest
  // one. IHDR at 8 with 13 data bytes puts the next chunk at 33.
  for (qsizetype at = 8; at + 12 <= png.size();) {
    const qsizetype len = qFromBigEndian<quint32>(png.constData() + at);
    const QByteArray type = png.mid(at + 4, 4);
    if (type != "gAMA" && type != "iCCP") out += png.mid(at, len + 12);
    // gAMA must stand before PLTE and IDAT, and right behind IHDR is a place that is valid in
    // every file.
    if (type == "IHDR") {
      QByteArray chunk("gAMA\0\0\xB1\x8F", 8);  // 45455
      // The CRC covers type and data, 8 bytes here, but not the length field, which is why the
      // length is put in front only afterwards.
      const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.constData()), 8);
      char be[4];
      qToBigEndian<quint32>(4, be);
      out += QByteArray(be, 4) + chunk;
      qToBigEndian<quint32>(quint32(crc), be);
      out += QByteArray(be, 4);
    }
    at += len + 12;
  }
  return out;
}

QByteArray writePng(const TIEBitmap& image, const TIOParams& params) {
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  TIEProgress progress;
  EXPECT_TRUE(WritePngStream(buf, image, params, progress));
  return buf.data();
}

bool readPng(const QByteArray& bytes, TIEBitmap& image, TIOParams& params) {
  QBuffer buf;
  buf.setData(bytes);
  buf.open(QIODevice::ReadOnly);
  TIEProgress progress;
  // The signature test and the reader share one buffer, and input that fails the test never
  // reaches the reader.
  return IsPngStream(buf) && ReadPngStream(buf, image, params, false, progress) &&
         !progress.Aborting;
}

QString pngcheck(const QByteArray& file) {
  const QString path = testsupport::scratchDir() + "/check.png";
  ietest::writeAll(path, file);
  QByteArray out;
  const int rc = testsupport::run("pngcheck", {"-vv", path}, &out);
  // The verdict goes on a line of its own ahead of the tool's report, so one string serves both
  // the startsWith("OK") check and searches for details.
  return (rc == 0 ? "OK\n" : "FAILED\n") + QString::fromLatin1(out);
}

TIERGB colourNo(int i) {
  // The multipliers are odd, so numbers 0 to 255 give distinct colours. Number 5 gives (9, 249,
  // 35), as 265 and 505 wrap at 256.
  return TIERGB::FromRGB((i * 53) & 0xFF, (i * 101) & 0xFF, (i * 7) & 0xFF);
}

}  // namespace

TEST(IEPng, PngSuiteReadsLikeLibpng) {
  SKIP_WITHOUT_TESTDATA();
  const QDir dir(testsupport::testdataDir() + "/pngsuite");
  const QStringList files = dir.entryList({"*.png"}, QDir::Files);
  // Guards against an empty or partial directory, with which the loop would pass without testing
  // much.
  ASSERT_GT(files.size(), 150);
  int compared = 0;
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    const QByteArray bytes = ietest::readAll(dir.filePath(name));
    TIEBitmap ours;
    TIOParams params;
    const bool ok = readPng(bytes, ours, params);
    if (name.startsWith('x')) {
      EXPECT_FALSE(ok);  // corrupt on purpose
      continue;
    }
    ASSERT_TRUE(ok);
    // libpng's simplified reader decodes interlaced 16-bit files differently from their
    // non-interlaced twins; those are held against the twin, the basic file of the same picture.
    QByteArray oracleInput = bytes;
    if (params.BitsPerSample == 16 && params.PNG_Interlaced) {
      // Replaces the first four letters: "basi2c16.png" becomes "basn2c16.png".
      const QString twin = dir.filePath("basn" + name.mid(4));
      ASSERT_TRUE(QFileInfo::exists(twin))
          << twin.toStdString() << " is missing from the test data";
      oracleInput = ietest::readAll(twin);
    }
    int w = 0, h = 0;
    const QByteArray expected = libpngRgba(withSrgbGamma(oracleInput), &w, &h);
    // An empty result means that libpng refused the file, which must not count as agreement.
    ASSERT_FALSE(expected.isEmpty());
    ASSERT_EQ(ours.Width(), w);
    ASSERT_EQ(ours.Height(), h);
    const QByteArray got = ietest::rgbaOf(ours);
    // 16-bit samples: we keep the high byte, libpng rounds.
    const int tolerance = params.BitsPerSample == 16 ? 1 : 0;
    int worst = 0;
    // Width and height were asserted equal above, so an index into one string is valid in the
    // other too.
    for (int i = 0; i < got.size(); ++i)
      worst = std::max(worst, std::abs(int(std::uint8_t(got[i])) - int(std::uint8_t(expected[i]))));
    EXPECT_LE(worst, tolerance);
    ++compared;
  }
  // Counts real comparisons, because files starting with x leave the loop early and would hide a
  // suite made up mostly of those.
  EXPECT_GT(compared, 140);
}

TEST(IEPng, WrittenFilesCarryTheAskedFilterLevelAndChunks) {
  ASSERT_TRUE(testsupport::requireTool("pngcheck"));
  const TIEBitmap img = makeRgb(30, 6, ietest::photoish);
  // Filter settings 0, 1 and 2 must appear in the file as PNG row filters 0 (none), 1 (sub) and 4
  // (Paeth). The compression words are pngcheck's names for the level hint in the zlib header.
  const struct {
    int filter, level;
    const char* rowFilter;
    const char* compression;
  } cases[] = {
      {0, 5, "0", "fast"}, {1, 5, "1", "fast"}, {2, 9, "4", "maximum"}, {0, 1, "0", "superfast"}};
  for (const auto& c : cases) {
    TIOParams params;
    params.PNG_Filter = c.filter;
    params.PNG_Compression = c.level;
    params.DpiX = params.DpiY = 300;
    // The entry with the empty key must vanish together with its value, and the 90-character key
    // must be cut to 79, the longest keyword PNG allows. Two tEXt chunks remain out of three.
    params.PNG_TextKeys = {"Title", "", QString(90, 'k')};
    params.PNG_TextValues = {"banner", "dropped", "long key"};
    const QString out = pngcheck(writePng(img, params));
    SCOPED_TRACE(out.toStdString());
    ASSERT_TRUE(out.startsWith("OK"));
    EXPECT_TRUE(out.contains("30 x 6 image, 24-bit RGB, non-interlaced"));
    EXPECT_TRUE(out.contains(QString("%1 compression").arg(c.compression)));
    // Captures the digits that pngcheck lists under "row filters", one for each row, up to the
    // bracket. Six rows with filter 4 read "4 4 4 4 4 4".
    const QRegularExpression rows("row filters.*:\\s*\\n\\s*([0-9 ]+) \\(");
    const auto m = rows.match(out);
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(m.captured(1).trimmed(), QStringList(6, c.rowFilter).join(' '));
    // PNG stores whole pixels per metre: 300 / 0.0254 is 11811.02, written as 11811.
    EXPECT_TRUE(out.contains("11811 pixels/meter (300 dpi)"));
    // No background was asked for, so this is the default, black, which is written all the same.
    EXPECT_TRUE(out.contains("red = 0x0000, green = 0x0000, blue = 0x0000"));
    EXPECT_TRUE(out.contains("keyword: Title"));
    // The newline pins the end of the keyword; without it an uncut key of 90 letters would match
    // as well.
    EXPECT_TRUE(out.contains("keyword: " + QString(79, 'k') + "\n"));
    EXPECT_EQ(out.count("tEXt"), 2);
  }
}

TEST(IEPng, BackgroundAndTextReadBack) {
  TIOParams params;
  params.PNG_Background = TIERGB::FromRGB(10, 200, 30);
  params.PNG_TextKeys = {"Author"};
  params.PNG_TextValues = {"someone"};
  const QByteArray file = writePng(makeRgb(4, 4, ietest::photoish), params);
  ASSERT_TRUE(testsupport::requireTool("pngcheck"));
  // For RGB files the background is stored in 16-bit fields but on the scale of the samples, so
  // 200 appears as 0x00c8 and isn't stretched to 0xc8c8.
  EXPECT_TRUE(pngcheck(file).contains("red = 0x000a, green = 0x00c8, blue = 0x001e"));
  TIEBitmap back;
  TIOParams read;
  ASSERT_TRUE(readPng(file, back, read));
  EXPECT_EQ(read.PNG_Background, params.PNG_Background);
  EXPECT_EQ(read.PNG_TextKeys, QStringList{"Author"});
  EXPECT_EQ(read.PNG_TextValues, QStringList{"someone"});
  // The default of 96 dpi is about 3779.5 pixels per metre and has to be stored as a whole number;
  // the way back must still end at 96.
  EXPECT_EQ(read.DpiX, 96);
}

TEST(IEPng, AlphaRoundTripsAndOpaqueAlphaWritesRgb) {
  // 33 x 17 isn't a multiple of 8 in either direction, so the interlaced round also covers
  // incomplete blocks at the edges.
  for (const bool interlaced : {false, true}) {
    TIEBitmap img = makeRgb(33, 17, ietest::photoish);
    img.AddAlpha();
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 33; ++x) img.AlphaScanline(y)[x] = std::uint8_t((x * 8 + y) & 0xFF);
    TIOParams params;
    params.PNG_Interlaced = interlaced;
    const QByteArray file = writePng(img, params);
    EXPECT_EQ(libpngRgba(file), ietest::rgbaOf(img));
    TIEBitmap back;
    TIOParams read;
    ASSERT_TRUE(readPng(file, back, read));
    EXPECT_EQ(read.SamplesPerPixel, 4);
    EXPECT_EQ(read.PNG_Interlaced, interlaced);
    ASSERT_TRUE(back.HasAlpha());
    // The pattern includes alpha 0, at (0,0) for one, so this also shows that the colour under a
    // fully transparent pixel survives.
    EXPECT_EQ(ietest::rgbaOf(back), ietest::rgbaOf(img));

    // Fills the alpha plane as a single run, which relies on its rows lying one after another
    // without padding. The plane still exists but is 255 throughout, so the writer must look at
    // the values, not just at HasAlpha(), to arrive at three samples.
    std::fill_n(img.AlphaScanline(0), 33 * 17, std::uint8_t(255));
    TIEBitmap opaque;
    TIOParams plain;
    ASSERT_TRUE(readPng(writePng(img, params), opaque, plain));
    EXPECT_EQ(plain.SamplesPerPixel, 3);
    EXPECT_FALSE(opaque.HasAlpha());
  }
}

TEST(IEPng, FourBitPaletteBecomesEightBitRgb) {
  SKIP_WITHOUT_TESTDATA();
  TIEImage view;
  ASSERT_TRUE(view.LoadFromFile(testsupport::testdataDir() + "/pngsuite/basn3p04.png"));
  EXPECT_EQ(view.Params.BitsPerSample, 4);
  EXPECT_EQ(view.Bitmap.Format(), TIEPixelFormat::Rgb24);
  // Params still describe the 4-bit file after loading, and the writer takes its output form from
  // them, so the wanted form has to be set here.
  view.Params.SamplesPerPixel = 3;
  view.Params.BitsPerSample = 8;
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  ASSERT_TRUE(view.SaveToStream(buf, "png"));
  TIEBitmap back;
  TIOParams read;
  ASSERT_TRUE(readPng(buf.data(), back, read));
  EXPECT_EQ(read.BitsPerSample, 8);
  EXPECT_EQ(read.SamplesPerPixel, 3);
  EXPECT_EQ(ietest::rgbaOf(back), ietest::rgbaOf(view.Bitmap));
}

TEST(IEPng, PaletteFilesWithAndWithoutAlpha) {
  // Few colours and two transparent pixels: palette with the background first, tRNS on it.
  TIEBitmap img = makeRgb(20, 10, [](int x, int y) { return colourNo((x + y) % 40); });
  img.AddAlpha();
  // One pixel is fully transparent and one partly, with alpha 100. Both must come out with alpha
  // 0, since the palette file keeps no partial transparency here.
  img.AlphaScanline(2)[3] = 0;
  img.AlphaScanline(5)[9] = 100;
  TIOParams params;
  params.SamplesPerPixel = 1;
  // None of the picture's colours, so an opaque pixel that landed on the background entry by
  // mistake would show up as a wrong colour.
  params.PNG_Background = TIERGB::FromRGB(7, 8, 9);
  const QByteArray file = writePng(img, params);
  ASSERT_TRUE(testsupport::requireTool("pngcheck"));
  const QString out = pngcheck(file);
  EXPECT_TRUE(out.contains("8-bit palette")) << out.toStdString();
  EXPECT_TRUE(out.contains("257 palette entries") || out.contains("256 palette entries"));
  const QByteArray rgba = libpngRgba(file);
  ASSERT_EQ(rgba.size(), 20 * 10 * 4);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) {
      const int i = (y * 20 + x) * 4;
      const bool clear = (y == 2 && x == 3) || (y == 5 && x == 9);
      if (clear) {
        // The colour isn't compared, because a transparent pixel points to the background entry
        // and loses its own.
        EXPECT_EQ(std::uint8_t(rgba[i + 3]), 0);
        continue;
      }
      const TIERGB c = img.PixelRGB(x, y);
      EXPECT_EQ(TIERGB::FromRGB(std::uint8_t(rgba[i]), std::uint8_t(rgba[i + 1]),
                                std::uint8_t(rgba[i + 2])),
                c);
      EXPECT_EQ(std::uint8_t(rgba[i + 3]), 255);
    }

  // A grey picture asked for as a palette file is written grey.
  const TIEBitmap grey = makeRgb(16, 4, [](int x, int y) {
    const int v = x * 16 + y;
    return TIERGB::FromRGB(v, v, v);
  });
  const QByteArray greyFile = writePng(grey, params);
  TIEBitmap back;
  TIOParams read;
  ASSERT_TRUE(readPng(greyFile, back, read));
  EXPECT_EQ(read.SamplesPerPixel, 1);
  // One sample per pixel fits a palette file as well; the empty colour map is what shows that it
  // was written as grey.
  EXPECT_TRUE(read.ColorMap.empty());
  EXPECT_EQ(ietest::rgbaOf(back), ietest::rgbaOf(grey));
}

// Signature, a 1x1 IHDR and a tEXt chunk that claims 2 GB but holds 8 bytes: 49 bytes.
QByteArray hostileTextLength() {
  const QByteArray good = writePng(makeRgb(1, 1, ietest::photoish), TIOParams());
  // 33 bytes are the signature (8) and the whole IHDR chunk (25). The length 0x7FFFFFFF is the
  // largest PNG permits, so the field is valid by itself and only the size of the stream
  // contradicts it. The 15 bytes are length, type and "Comment", and one zero byte ends the
  // keyword.
  return good.left(33) + QByteArray("\x7F\xFF\xFF\xFFtEXtComment", 15) + QByteArray(1, '\0');
}

TEST(IEPng, BrokenInputFailsQuietly) {
  const QByteArray good = writePng(makeRgb(40, 40, ietest::photoish), TIOParams());
  // Checks the hand-made file, 33 + 15 + 1 bytes, so that a writer change moving the end of IHDR's
  // neighbourhood is noticed here first.
  ASSERT_EQ(hostileTextLength().size(), 49);
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {{"truncated in IDAT", good.left(good.size() / 2)},
               {"signature only", good.left(8)},
               {"not a PNG", QByteArray("GIF89a") + good.mid(6)},
               {"empty", QByteArray()},
               {"chunk longer than the file", hostileTextLength()}};
  for (const auto& c : cases) {
    TIEImage view;
    // A 2 x 2 picture as the earlier contents; its width must still be 2 after the failed load.
    view.Bitmap = makeRgb(2, 2, ietest::photoish);
    QBuffer buf;
    buf.setData(c.bytes);
    buf.open(QIODevice::ReadOnly);
    EXPECT_FALSE(view.LoadFromStream(buf, "png")) << c.name;
    EXPECT_EQ(view.Bitmap.Width(), 2) << c.name;
  }
}
