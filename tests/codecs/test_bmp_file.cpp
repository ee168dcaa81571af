// BMP files of other programs and of earlier versions, read by the picture registry and the
// compress dialogs' image views as ImageMagick reads them; the 32-bit writer's files as every
// reader sees them.
#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>

#include "codecs/bmp_file.h"
#include "codecs/image_views/image_view.h"
#include "codecs/picture.h"
#include "support/test_support.h"
#include "tests/codecs/ie_test_util.h"

namespace {
// An exact BMP writer: 24 or 32 bits, rows bottom-up or top-down (negative height), BI_RGB and a
// 40-byte header; the fourth byte of a 32-bit pixel is the alpha given, as earlier versions of
// the program wrote it (or, 'stray', as another program might leave it). The picture is a fixed
// pattern of 7 x 5.
constexpr const char* kBmpWriter = R"PY(
import struct, sys
path, bpp, order, alpha = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
w, h = 7, 5
def pixel(x, y):
    if alpha == 'cleared':  # see-through but for one column, cleared to black
        return (x * 36, y * 60, 200 - x * 20, 255) if x == 2 else (0, 0, 0, 0)
    if alpha == 'stray':  # the byte unused but for one pixel
        return (x * 36, y * 60, 200 - x * 20, 255 if (x, y) == (3, 1) else 0)
    a = {'none': 0, 'opaque': 255, 'mixed': (x * 40 + y * 13) % 256}[alpha]
    return (x * 36, y * 60, 200 - x * 20, a)
stride = (w * bpp // 8 + 3) & ~3
rows = []
for y in range(h):
    row = bytearray()
    for x in range(w):
        r, g, b, a = pixel(x, y)
        row += bytes([b, g, r]) + (bytes([a]) if bpp == 32 else b'')
    rows.append(bytes(row) + b'\0' * (stride - len(row)))
if order == 'bottom-up':
    rows.reverse()
data = b''.join(rows)
info = struct.pack('<IiiHHIIiiII', 40, w, h if order == 'bottom-up' else -h, 1, bpp, 0,
                   len(data), 2835, 2835, 0, 0)
open(path, 'wb').write(b'BM' + struct.pack('<IHHI', 54 + len(data), 0, 0, 54) + info + data)
)PY";

// Pillow's RGBA bytes of a picture file (python3-pil).
QByteArray pillowRgba(const QString& path) {
  QByteArray out;
  testsupport::run("python3",
                   {"-c",
                    "import sys; from PIL import Image; "
                    "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGBA').tobytes())",
                    path},
                   &out);
  return out;
}

::testing::AssertionResult havePillow() {
  if (testsupport::run("python3", {"-c", "import PIL"}) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "Python's PIL is missing; scripts/setup installs it (Debian package python3-pil)";
}
}  // namespace

TEST(BmpFiles, OtherProgramsAndEarlierVersionsReadAsImageMagickReadsThem) {
  ASSERT_TRUE(testsupport::requireTools({"python3", "convert"}));
  ASSERT_TRUE(havePillow());
  const QString dir = testsupport::scratchDir();
  const QString writer = dir + "/bmp_writer.py";
  ietest::writeAll(writer, kBmpWriter);
  const struct {
    const char* name;
    bool imageMagick;
    QStringList made;  // convert's arguments, or the python3 writer's
    bool transparent;
    bool asPillow = false;  // Pillow's reading is the one to match, not ImageMagick's
  } cases[] = {
      {"24-bit bottom-up", false, {"24", "bottom-up", "none"}, false},
      {"24-bit top-down", false, {"24", "top-down", "none"}, false},
      {"32-bit, fourth byte 0", false, {"32", "bottom-up", "none"}, false},
      {"32-bit, fourth byte 255", false, {"32", "top-down", "opaque"}, false},
      {"32-bit with alpha in the fourth byte", false, {"32", "bottom-up", "mixed"}, true},
      {"32-bit top-down with alpha in the fourth byte", false, {"32", "top-down", "mixed"}, true},
      // Alpha in a few pixels, see-through black elsewhere: an earlier version's file.
      {"32-bit, mostly see-through black", false, {"32", "bottom-up", "cleared"}, true},
      // One stray non-zero fourth byte is no alpha: opaque, as Pillow shows it.
      {"32-bit, one stray fourth byte", false, {"32", "top-down", "stray"}, false, true},
      {"ImageMagick 24-bit", true, {"-size", "9x4", "gradient:red-blue"}, false},
      {"ImageMagick with alpha",
       true,
       {"-size", "9x4", "gradient:red-blue", "-alpha", "set", "-channel", "A", "-fx", "i/8",
        "+channel"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = dir + "/picture.bmp";
    ASSERT_EQ(c.imageMagick ? testsupport::run("convert", QStringList(c.made) << file)
                            : testsupport::run("python3", QStringList{writer, file} + c.made),
              0);
    const QByteArray expected = c.asPillow ? pillowRgba(file) : ietest::magickRgba(file);
    ASSERT_FALSE(expected.isEmpty());

    TPicture picture;
    EXPECT_NO_THROW(picture.LoadFromFile(file));
    if (picture.Graphic()) {
      EXPECT_EQ(ietest::rgbaOf(picture.Graphic()->ToImage()), expected) << "picture registry";
    }

    TIEImage view;
    EXPECT_TRUE(view.LoadFromFile(file)) << "image view";
    EXPECT_EQ(ietest::rgbaOf(view.Bitmap), expected) << "image view";
    EXPECT_EQ(view.Bitmap.HasAlpha(), c.transparent) << "image view";
  }
}

TEST(BmpFiles, BrokenFilesAreRefusedWithAMessage) {
  QImage source(6, 4, QImage::Format_ARGB32);
  source.fill(qRgba(10, 20, 30, 40));
  const QByteArray good = bmp::Encode32(source);
  QByteArray legacy = good;  // the plain 32-bit form with alpha in the fourth byte
  legacy = legacy.left(14) + legacy.mid(14, 40) + legacy.mid(138);
  legacy[10] = 54;
  legacy[14] = 40;
  legacy[30] = 0;  // BI_RGB
  QByteArray hugeSides = legacy;
  hugeSides.replace(18, 8, QByteArray("\xFF\x7F\x00\x00\xFF\x7F\x00\x00", 8));
  const struct {
    const char* name;
    QByteArray bytes;
    const char* message;
  } cases[] = {
      {"cut inside the pixels", legacy.left(legacy.size() - 5),
       "Bitmap image is not valid (the file ends inside its pixels)"},
      {"pixels before the header ends", QByteArray(legacy).replace(10, 1, "\x20"),
       "Bitmap image is not valid (bad pixel data offset)"},
      {"sides over the limit", hugeSides, "Invalid image dimensions"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmapGraphic g;
    QBuffer in;
    in.setData(c.bytes);
    in.open(QIODevice::ReadOnly);
    try {
      g.LoadFromStream(in);
      ADD_FAILURE() << "accepted";
    } catch (const EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_TRUE(g.Empty());
    in.seek(0);
    TIEImage view;
    EXPECT_FALSE(view.LoadFromStream(in, "bmp"));
  }
  // The same file whole is read, alpha and all.
  QBuffer in;
  in.setData(legacy);
  in.open(QIODevice::ReadOnly);
  EXPECT_EQ(bmp::Read(in).convertToFormat(QImage::Format_ARGB32), source);
}

TEST(BmpFiles, TransparentPicturesAreWrittenSoEveryReaderSeesTheirAlpha) {
  ASSERT_TRUE(testsupport::requireTools({"python3", "convert"}));
  ASSERT_TRUE(havePillow());
  QImage source(23, 9, QImage::Format_ARGB32);
  for (int y = 0; y < source.height(); ++y)
    for (int x = 0; x < source.width(); ++x)
      source.setPixel(x, y, qRgba(x * 11, y * 28, 90, x < 4 ? 0 : (x * 37 + y * 5) % 256));
  const QByteArray expected = ietest::rgbaOf(source);
  const QString dir = testsupport::scratchDir();

  // The picture registry's bitmap writes it (a pasted or edited picture kept in the project).
  TBitmapGraphic written;
  written.AssignImage(source);
  const QString viaPicture = dir + "/picture.bmp";
  written.SaveToFile(viaPicture);
  const QString direct = dir + "/encoded.bmp";
  ietest::writeAll(direct, bmp::Encode32(source));
  for (const QString& file : {viaPicture, direct}) {
    SCOPED_TRACE(file.toStdString());
    EXPECT_EQ(ietest::magickRgba(file), expected) << "ImageMagick";
    EXPECT_EQ(pillowRgba(file), expected) << "Pillow";
    EXPECT_EQ(ietest::rgbaOf(QImage(file)), expected) << "Qt";
    TPicture back;
    back.LoadFromFile(file);
    EXPECT_EQ(ietest::rgbaOf(back.Graphic()->ToImage()), expected) << "read back";
  }

  // Opaque pictures keep the plain forms: Qt's 24 bits from the registry's bitmap, and the
  // 40-byte BI_RGB header from the 32-bit writer.
  const QImage opaque = source.convertToFormat(QImage::Format_RGB32);
  written.AssignImage(opaque.convertToFormat(QImage::Format_ARGB32));
  QByteArray viaQt;
  QBuffer out(&viaQt);
  out.open(QIODevice::WriteOnly);
  written.SaveToStream(out);
  EXPECT_EQ(viaQt[28], 24);
  const QByteArray plain = bmp::Encode32(opaque);
  EXPECT_EQ(plain.size(), 54 + 23 * 9 * 4);
  EXPECT_EQ(plain[14], 40);
  EXPECT_EQ(plain[30], 0);
}
