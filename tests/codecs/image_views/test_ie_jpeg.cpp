// The image views' JPEG reader and writer, held against ImageMagick and outside samples.
#include <gtest/gtest.h>

#include <cstdio>

#include <jpeglib.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

#include "codecs/image_views/ie_jpeg.h"
#include "codecs/picture.h"
#include "tests/codecs/ie_test_util.h"

using ietest::makeRgb;

namespace {

// Ends in a slash because the tests append bare file names to it.
const QString kGoSamples = "/usr/share/go-1.19/src/image/testdata/";

// A failed write is only recorded, since a gtest ASSERT needs a void function. Whatever bytes
// reached the buffer are still returned, so later checks in the same test may fail as a
// consequence.
QByteArray writeJpeg(const TIEBitmap& image, const TIOParams& params) {
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  TIEProgress progress;
  EXPECT_TRUE(WriteJpegStream(buf, image, params, progress));
  return buf.data();
}

// Success needs both a true return and a progress object that isn't aborting, so a decode that
// stops early can't pass on its return value alone. `params` works both ways: a test may set
// JPEG_Scale in it beforehand and read the file's properties from it afterwards.
bool readJpeg(const QByteArray& bytes, TIEBitmap& image, TIOParams& params,
              const TJpegReadOptions& options = {}) {
  QBuffer buf;
  buf.setData(bytes);
  buf.open(QIODevice::ReadOnly);
  TIEProgress progress;
  return ReadJpegStream(buf, nullptr, image, params, progress, options) && !progress.Aborting;
}

QString saveScratch(const QByteArray& bytes, const QString& name) {
  const QString path = testsupport::scratchDir() + "/" + name;
  ietest::writeAll(path, bytes);
  return path;
}

// Mean and largest channel difference of two RGBA byte strings.
std::pair<double, int> difference(const QByteArray& a, const QByteArray& b) {
  // Each fourth byte is alpha and is skipped. Only the common length is compared, so a test that
  // cares about dimensions has to check them itself. For the pixels (10,20,30,255) and
  // (13,20,30,0) the result is a mean of 1 and a largest difference of 3.
  double sum = 0;
  int worst = 0, n = 0;
  for (int i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (i % 4 == 3) continue;
    const int d = std::abs(int(std::uint8_t(a[i])) - int(std::uint8_t(b[i])));
    sum += d, worst = std::max(worst, d), ++n;
  }
  // With nothing to compare the mean becomes 1e9, so an upper limit on the mean fails instead of
  // passing on empty input.
  return {n ? sum / n : 1e9, worst};
}

TJpegMarker marker(int code, const QByteArray& data) { return TJpegMarker{code, data}; }

}  // namespace

TEST(IEJpeg, QualityAndProgressionAsImageMagickSeesThem) {
  ASSERT_TRUE(testsupport::requireTool("identify"));
  const TIEBitmap img = makeRgb(64, 48, ietest::photoish);
  // `expected` is ImageMagick's answer to "%Q %[interlace]". It estimates the quality from the
  // quantization tables, so "80" shows that JPEG_Quality reached libjpeg on its usual scale, and
  // "JPEG" stands for a progressive file.
  const struct {
    int quality;
    bool progressive;
    const char* expected;
  } cases[] = {{80, false, "80 None"}, {80, true, "80 JPEG"}, {35, false, "35 None"}};
  for (const auto& c : cases) {
    TIOParams params;
    params.JPEG_Quality = c.quality;
    params.JPEG_Progressive = c.progressive;
    const QByteArray file = writeJpeg(img, params);
    EXPECT_EQ(ietest::magick({"-format", "%Q %[interlace]", saveScratch(file, "q.jpg")}),
              QString(c.expected));
    TIEBitmap back;
    TIOParams read;
    ASSERT_TRUE(readJpeg(file, back, read));
    EXPECT_EQ(read.JPEG_Progressive, c.progressive);
    EXPECT_EQ(read.JPEG_ColorSpace, 2);
    EXPECT_EQ(read.DpiX, 96);
    const QString path = saveScratch(file, "back.jpg");
    // The two limits measure different things. Against ImageMagick's decoding of the same file
    // only small decoder differences are allowed, at most 2 in a channel. Against the source
    // picture the loss from compression counts too, so there the mean may go up to 15, which has
    // to cover quality 35 as well.
    EXPECT_LE(difference(ietest::rgbaOf(back), ietest::magickRgba(path)).second, 2);
    EXPECT_LT(difference(ietest::rgbaOf(back), ietest::rgbaOf(img)).first, 15);
  }
  TIOParams defaults;
  EXPECT_EQ(defaults.JPEG_Quality, 80);
  EXPECT_FALSE(defaults.JPEG_Progressive);
}

TEST(IEJpeg, StartOfImageMustLieWithin100Bytes) {
  const QByteArray file = writeJpeg(makeRgb(16, 16, ietest::photoish), TIOParams());
  // The junk length is also the offset of the start marker: 99 is the last one accepted and 100
  // the first one refused.
  for (const int junk : {0, 1, 99, 100, 150}) {
    TIEBitmap img;
    TIOParams params;
    EXPECT_EQ(readJpeg(QByteArray(junk, 'j') + file, img, params), junk < 100) << junk;
  }
  QBuffer buf;
  buf.setData(QByteArray(10, 'x') + file);
  buf.open(QIODevice::ReadOnly);
  // Starting from position 3 shows that the result is counted from the beginning of the stream, 10
  // and not 7, and that the search puts the position back where it found it.
  buf.seek(3);
  EXPECT_EQ(FindJpegStart(buf), 10);
  EXPECT_EQ(buf.pos(), 3);
}

TEST(IEJpeg, OutsideSamplesLoad) {
  ASSERT_TRUE(testsupport::requireFile(kGoSamples + "video-001.jpeg", "golang-1.19-src"));
  ASSERT_TRUE(testsupport::requireTool("convert"));
  TIEImage reference;
  ASSERT_TRUE(reference.LoadFromFile(kGoSamples + "video-001.jpeg"));
  // Kept for the CMYK sample below, which is compared with this decoding of the plain file instead
  // of with ImageMagick's.
  const QByteArray refRgba = ietest::rgbaOf(reference.Bitmap);
  const auto magickDiff = difference(refRgba, ietest::magickRgba(kGoSamples + "video-001.jpeg"));
  EXPECT_LE(magickDiff.second, 2);

  // Decoded as ImageMagick decodes them; the CMYK sample only loosely, as CMYK has no one
  // conversion to RGB without a profile.
  for (const char* name : {"video-001.progressive.jpeg", "video-001.progressive.truncated.jpeg",
                           "video-001.q50.420.jpeg", "video-001.q50.411.progressive.jpeg",
                           "video-001.rgb.jpeg", "video-001.cmyk.jpeg"}) {
    SCOPED_TRACE(name);
    TIEImage img;
    ASSERT_TRUE(img.LoadFromFile(kGoSamples + name));
    // The size has to be asserted first, because difference() stops at the shorter string and
    // would miss absent rows. The truncated sample must come out at full size too.
    ASSERT_EQ(img.Bitmap.Width(), 150);
    ASSERT_EQ(img.Bitmap.Height(), 103);
    const QByteArray ours = ietest::rgbaOf(img.Bitmap);
    if (QString(name).contains("cmyk"))
      EXPECT_LT(difference(ours, refRgba).first, 45);
    else
      EXPECT_LE(difference(ours, ietest::magickRgba(kGoSamples + name)).second, 2);
  }
  TIEImage cmyk;
  ASSERT_TRUE(cmyk.LoadFromFile(kGoSamples + "video-001.cmyk.jpeg"));
  EXPECT_EQ(cmyk.Params.JPEG_ColorSpace, 3);
  EXPECT_EQ(cmyk.Params.SamplesPerPixel, 4);

  TIEImage grey;
  ASSERT_TRUE(grey.LoadFromFile(kGoSamples + "video-005.gray.jpeg"));
  EXPECT_EQ(grey.Params.JPEG_ColorSpace, 1);
  // A grey file is expanded to three channels in the bitmap; only JPEG_ColorSpace tells that it
  // was grey.
  EXPECT_EQ(grey.Bitmap.Format(), TIEPixelFormat::Rgb24);
  EXPECT_LE(difference(ietest::rgbaOf(grey.Bitmap),
                       ietest::magickRgba(kGoSamples + "video-005.gray.jpeg"))
                .second,
            1);
}

TEST(IEJpeg, WriterErrorCarriesLibjpegsMessage) {
  const QString dir = testsupport::scratchDir();
  TIEImage view;
  view.Bitmap = makeRgb(8, 8, ietest::photoish);
  const QString target = dir + "/kept.jpg";
  // This first save must succeed, since it creates the file that the failing save below has to
  // leave alone.
  ASSERT_TRUE(view.SaveToFile(target));
  const QByteArray before = ietest::readAll(target);
  // A JPEG segment stores its length in 16 bits and counts the two length bytes in it, so 65533
  // data bytes is the limit. 70000 makes libjpeg raise an error in the middle of writing.
  view.Params.JPEG_MarkerList = {marker(JPEG_COM, QByteArray(70000, 'c'))};
  // Caught by hand instead of with EXPECT_THROW so that the message can be compared.
  try {
    view.SaveToFile(target);
    FAIL() << "no exception";
  } catch (const EIEJpegError& e) {
    EXPECT_STREQ(e.what(), "Bogus marker length");
  }
  // The failed save must leave the old contents byte for byte, and the directory listing below
  // must show no leftover temporary file.
  EXPECT_EQ(ietest::readAll(target), before);
  EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"kept.jpg"});
}

TEST(IEJpeg, MarkersAreWrittenBackButNotTheJfifHeaderOrAdobeMarker) {
  TIOParams params;
  // The lengths are given explicitly because the data holds zero bytes, at which a plain C string
  // would end. After the six-byte prefix come a big-endian TIFF header pointing to offset 8 and a
  // directory with no entries.
  const QByteArray exif = QByteArray("Exif\0\0", 6) + QByteArray("MM\0*\0\0\0\x08\0\0", 10);
  params.JPEG_MarkerList = {marker(JPEG_COM, "made here"), marker(JPEG_APP0 + 1, exif),
                            marker(JPEG_APP0 + 14, QByteArray("Adobe\0\x64\0\0\0\0\x01", 12))};
  const QByteArray first = writeJpeg(makeRgb(20, 20, ietest::photoish), params);
  EXPECT_FALSE(first.contains("Adobe"));
  TIEImage view;
  QBuffer in;
  in.setData(first);
  in.open(QIODevice::ReadOnly);
  ASSERT_TRUE(view.LoadFromStream(in, "jpg"));
  // Three markers went in; the Adobe one was dropped on writing, which leaves two, with the
  // comment still first.
  ASSERT_EQ(view.Params.JPEG_MarkerList.size(), 2u);
  EXPECT_EQ(view.Params.JPEG_MarkerList[0].Marker, JPEG_COM);
  EXPECT_EQ(view.Params.JPEG_MarkerList[0].Data, QByteArray("made here"));
  // EXIF_Data keeps the "Exif" prefix and its two zero bytes, so it equals the whole marker
  // payload.
  EXPECT_EQ(view.Params.EXIF_Data, exif);

  QBuffer out;
  out.open(QIODevice::WriteOnly);
  ASSERT_TRUE(view.SaveToStream(out, "jpeg"));
  const QByteArray second = out.data();
  // These counts must be exactly 1 after a load and a save. A JFIF header copied from the input
  // beside the one libjpeg writes, or EXIF written both from EXIF_Data and from the marker list,
  // would give 2.
  EXPECT_EQ(second.count(QByteArray("JFIF\0", 5)), 1);
  EXPECT_EQ(second.count("made here"), 1);
  EXPECT_EQ(second.count(QByteArray("Exif\0\0", 6)), 1);
  ASSERT_TRUE(testsupport::requireTool("identify"));
  EXPECT_EQ(ietest::magick({"-format", "%c", saveScratch(second, "m.jpg")}), QString("made here"));
}

// Big-endian EXIF with XResolution, YResolution (as rationals) and ResolutionUnit.
QByteArray exifWithResolution(int x, int y, int unit) {
  // Byte order mark, the number 42 and the offset of the first directory, which follows at once at
  // 8. Offsets count from this "MM", not from the "Exif" prefix put in front at the end.
  QByteArray t("MM\0*\0\0\0\x08", 8);
  auto be16 = [&](int v) { t.append(char(v >> 8)).append(char(v)); };
  auto be32 = [&](int v) { be16(v >> 16), be16(v & 0xFFFF); };
  be16(3);
  // A rational takes 8 bytes and doesn't fit an entry's 4-byte value field, so the entry holds an
  // offset: 8 for the header, 2 for the entry count, 36 for three entries of 12 and 4 for the
  // next-directory link, which makes 50. The second rational follows at 58. Adding an entry shifts
  // both by 12.
  be16(0x011A), be16(5), be32(1), be32(8 + 2 + 36 + 4);
  be16(0x011B), be16(5), be32(1), be32(8 + 2 + 36 + 4 + 8);
  // A 16-bit value fits the field itself. It sits in the first two bytes and the other two are
  // padding.
  be16(0x0128), be16(3), be32(1), be16(unit), be16(0);
  be32(0);
  be32(x), be32(1), be32(y), be32(1);
  return QByteArray("Exif\0\0", 6) + t;
}

TEST(IEJpeg, ExifResolutionStandsInForAnEmptyJfifDensity) {
  // A JFIF density of 1 counts as empty and lets EXIF decide, while 72 wins over EXIF. Unit 2 is
  // inches and unit 3 centimetres: 118 per cm is 299.72 per inch, and the expected 299 shows that
  // the fraction is cut off, not rounded.
  const struct {
    int jfifDpi, x, y, unit, expectX, expectY;
  } cases[] = {{1, 300, 200, 2, 300, 200}, {1, 118, 118, 3, 299, 299}, {72, 300, 300, 2, 72, 72}};
  for (const auto& c : cases) {
    TIOParams params;
    params.DpiX = params.DpiY = c.jfifDpi;
    params.JPEG_MarkerList = {marker(JPEG_APP0 + 1, exifWithResolution(c.x, c.y, c.unit))};
    TIEBitmap back;
    TIOParams read;
    ASSERT_TRUE(readJpeg(writeJpeg(makeRgb(8, 8, ietest::photoish), params), back, read));
    EXPECT_EQ(read.DpiX, c.expectX) << c.x;
    EXPECT_EQ(read.DpiY, c.expectY) << c.y;
  }
}

TEST(IEJpeg, IccProfileIsJoinedInSequenceOrder) {
  // Each ICC segment starts with a 12-byte name including its zero, then one byte for its sequence
  // number, counted from 1, and one for the number of segments.
  auto part = [](int seq, int count, const QByteArray& data) {
    return marker(JPEG_APP0 + 2, QByteArray("ICC_PROFILE\0", 12) + char(seq) + char(count) + data);
  };
  const TIEBitmap img = makeRgb(8, 8, ietest::photoish);
  // The parts are joined by sequence number, not by file order. A number outside 1 to the count, a
  // repeated one or a missing one spoils the whole profile; the good parts aren't returned on
  // their own.
  const struct {
    const char* name;
    std::vector<TJpegMarker> markers;
    QByteArray expected;
  } cases[] = {
      {"in order", {part(1, 2, "abc"), part(2, 2, "def")}, "abcdef"},
      {"out of order", {part(2, 2, "def"), part(1, 2, "abc")}, "abcdef"},
      {"sequence 0", {part(0, 2, "abc"), part(1, 2, "def")}, ""},
      {"beyond the count", {part(1, 2, "abc"), part(3, 2, "def")}, ""},
      {"twice", {part(1, 2, "abc"), part(1, 2, "abc")}, ""},
      {"incomplete", {part(1, 3, "abc"), part(2, 3, "def")}, ""},
  };
  for (const auto& c : cases) {
    TIOParams params;
    params.JPEG_MarkerList = c.markers;
    QBuffer buf;
    buf.setData(writeJpeg(img, params));
    buf.open(QIODevice::ReadOnly);
    TIOParams read;
    EXPECT_EQ(ReadJpegIccProfile(buf, read), !c.expected.isEmpty()) << c.name;
    EXPECT_EQ(read.ICC_Profile, c.expected) << c.name;
    // The profile reader must put the stream back, so that a caller can go on to read the picture
    // from the same place.
    EXPECT_EQ(buf.pos(), 0) << c.name;
  }
}

TEST(IEJpeg, ColourSpacesAndScale) {
  const TIEBitmap img = makeRgb(64, 40, ietest::photoish);
  // Grey gets the wide limit of 80 because dropping the colour moves the channels far from the
  // source; the others lose only what compression takes.
  const struct {
    int space;
    const char* magickSpace;
    double limit;
  } cases[] = {{1, "Gray", 80}, {2, "sRGB", 12}, {3, "CMYK", 12}, {0, "sRGB", 12}};
  for (const auto& c : cases) {
    TIOParams params;
    params.JPEG_ColorSpace = c.space;
    const QByteArray file = writeJpeg(img, params);
    ASSERT_TRUE(testsupport::requireTool("identify"));
    EXPECT_EQ(ietest::magick({"-format", "%[colorspace]", saveScratch(file, "c.jpg")}),
              QString(c.magickSpace));
    TIEBitmap back;
    TIOParams read;
    ASSERT_TRUE(readJpeg(file, back, read)) << c.space;
    // ImageMagick calls both 0 and 2 sRGB, so this check is the one that tells those two apart.
    EXPECT_EQ(read.JPEG_ColorSpace, c.space);
    EXPECT_LT(difference(ietest::rgbaOf(back), ietest::rgbaOf(img)).first, c.limit) << c.space;
  }
  TIOParams half;
  half.JPEG_Scale = 2;
  TIEBitmap small;
  // `half` carries the scale in and the original width out: 64 x 40 at scale 2 gives 32 x 20,
  // while JPEG_OriginalWidth stays 64.
  ASSERT_TRUE(readJpeg(writeJpeg(img, TIOParams()), small, half));
  EXPECT_EQ(small.Width(), 32);
  EXPECT_EQ(small.Height(), 20);
  EXPECT_EQ(half.JPEG_OriginalWidth, 64);
}

TEST(IEJpeg, BrokenInputFailsQuietly) {
  const QByteArray good = writeJpeg(makeRgb(32, 32, ietest::photoish), TIOParams());
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"empty", {}},
      {"start marker only", QByteArray("\xFF\xD8\xFF", 3)},
      {"header cut", good.left(200)},
      {"garbage after the start", QByteArray("\xFF\xD8\xFF", 3) + QByteArray(500, '\x11')}};
  for (const auto& c : cases) {
    TIEImage view;
    // The 3 x 3 picture stands for what the view showed before. A load that fails must return
    // false without throwing and leave it in place.
    view.Bitmap = makeRgb(3, 3, ietest::photoish);
    QBuffer buf;
    buf.setData(c.bytes);
    buf.open(QIODevice::ReadOnly);
    EXPECT_FALSE(view.LoadFromStream(buf, "jpg")) << c.name;
    EXPECT_EQ(view.Bitmap.Width(), 3) << c.name;
  }
}

TEST(IEJpeg, RegisteredAsAPicture) {
  const QString path = testsupport::scratchDir() + "/picture.JPG";
  // The class is chosen by file name alone, before there is a file to look at, and the upper-case
  // extension must match as well.
  auto graphic = CreateGraphicForFile(path);
  ASSERT_TRUE(graphic);
  ASSERT_TRUE(CreateGraphicForFile("x.jpeg"));
  QImage image(21, 13, QImage::Format_RGB32);
  image.fill(qRgb(200, 40, 90));
  graphic->AssignImage(image);
  graphic->SaveToFile(path);
  TPicture picture;
  picture.LoadFromFile(path);
  EXPECT_EQ(picture.Width(), 21);
  EXPECT_EQ(picture.Height(), 13);
  // A pixel near the middle of a flat colour, so only conversion and quantization rounding can
  // move it; 4 steps are allowed.
  const QRgb px = picture.Graphic()->ToImage().pixel(10, 6);
  EXPECT_NEAR(qRed(px), 200, 4);
  EXPECT_NEAR(qGreen(px), 40, 4);
  // The name still selects the JPEG class, but the contents fail. Unlike TIEImage, which returns
  // false, TPicture reports this with an exception.
  ietest::writeAll(path, "not a jpeg");
  EXPECT_THROW(picture.LoadFromFile(path), EInvalidGraphic);
}
