// Bitmaps that hold no more colours than the palette: the reduction takes their colours as
// they are, with the octree's palette and the indices the full colour search and dithering
// give, so the frames and the pictures written stay what they were.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QImage>
#include <algorithm>
#include <optional>
#include <random>

#include "codecs/gif/gif_build.h"
#include "codecs/gif/gif_color_reduction.h"
#include "codecs/gif/gif_quantizer.h"
#include "tests/codecs/banner_frames.h"
#include "tests/codecs/gif_oracle.h"
#include "tests/codecs/gif_test_util.h"

namespace {
// The reduction as the colour search and dither engine make it, pixel by pixel.
QImage SearchedReduction(const QImage& bitmap, int method, int paletteBits) {
  QImage source = bitmap;
  TDIBReader reader(source, TPixelFormat::pf24bit);
  const TPalette palette = CreateQuantizedPalette(reader, 1 << paletteBits, 8, false);
  TSlowColorLookup lookup(palette);
  auto engine = CreateDitherEngine(method, reader.Width(), lookup);
  QImage result;
  {
    TDIBWriter writer(result, palette, reader.Width(), reader.Height(), TPixelFormat::pf8bit);
    for (int y = 0; y < reader.Height(); ++y) {
      const std::uint8_t* src = reader.GetRow(y);
      std::uint8_t* dst = writer.GetRow(y);
      while (engine->Column() >= 0 && engine->Column() < reader.Width()) {
        const std::uint8_t* p = src + 3 * engine->Column();
        int r = p[2], g = p[1], b = p[0];
        const int x = engine->Column();
        dst[x] = std::uint8_t(engine->MapPixel(r, g, b));
      }
      engine->NextRow();
    }
  }
  return result;
}

// A bitmap of `colours` colours drawn from a seeded generator, black among them.
QImage Bitmap(int width, int height, int colours, unsigned seed, QImage::Format format) {
  std::mt19937 random(seed);
  std::vector<QRgb> table{qRgb(0, 0, 0)};
  while (int(table.size()) < colours) table.push_back(random() | 0xFF000000u);
  QImage image(width, height, format);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, table[(x * 7 + y * 13 + random() % 3) % table.size()]);
  return image;
}
}  // namespace

TEST(GifExactReduction, FewColoursGiveTheSearchedPaletteAndIndices) {
  struct Case {
    int colours, method, paletteBits;
  } cases[] = {{1, 1, 8},   {2, 0, 8},   {37, 1, 8}, {255, 2, 8}, {256, 1, 8},
               {257, 1, 8}, {600, 1, 8}, {16, 1, 4}, {17, 1, 4},  {200, 5, 8}};
  for (const Case& c : cases)
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
      const QImage bitmap = Bitmap(97, 31, c.colours, unsigned(c.colours), format);
      QImage source = bitmap;
      const QImage reduced = ReduceGraphicColors(source, 7, c.method, {}, c.paletteBits);
      const QImage expected = SearchedReduction(bitmap, c.method, c.paletteBits);
      EXPECT_EQ(reduced.colorTable(), expected.colorTable()) << c.colours << " " << c.method;
      EXPECT_TRUE(reduced == expected) << c.colours << " colours, method " << c.method;
    }
}

TEST(GifExactReduction, AnAnimationOfFewColourFramesIsWrittenAsBefore) {
  // Banner frames already reduced to a palette, as frames taken from GIF files are, and one
  // true-colour frame among them.
  TGIFBuilder builder(0);
  for (int i = 0; i < 12; ++i) {
    QImage frame = bannerframes::Banner(i);
    if (i != 5) {
      QImage copy = frame;
      frame = ReduceGraphicColors(copy, 7, 1).convertToFormat(QImage::Format_ARGB32);
    }
    builder.AddFrame(frame, 10, 1);
  }
  builder.Optimize(false, 7);
  const giforacle::Gif gif = giforacle::Decode(giftest::Save(builder.Image()));
  ASSERT_TRUE(gif.ok);
  // The digest of the pictures shown, and for how long, that this build wrote before
  // few-colour frames skipped the search.
  const std::vector<QImage> shown = giforacle::Coalesce(gif);
  QCryptographicHash digest(QCryptographicHash::Sha1);
  for (size_t i = 0; i < shown.size();) {
    int delay = 0;
    size_t j = i;
    for (; j < shown.size() && shown[j] == shown[i]; ++j) delay += gif.frames[j].delay;
    digest.addData(QByteArrayView(reinterpret_cast<const char*>(shown[i].constBits()),
                                  shown[i].sizeInBytes()));
    digest.addData(QByteArray::number(delay) + ',');
    i = j;
  }
  EXPECT_EQ(digest.result().toHex().toStdString(), "889e2185b906a17135067f28e4c59ca5deb52d31");
}

namespace {
// A palette bitmap whose table mixes opaque, half and fully see-through entries, repeats a colour
// at another alpha, and (with `pastTable`) has pixels beyond its table's end.
QImage PalettePicture(int width, int height, int colours, unsigned seed, bool pastTable) {
  std::mt19937 random(seed);
  QList<QRgb> table;
  while (int(table.size()) < colours) {
    const QRgb c = random() & 0x00FFFFFFu;
    switch (random() % 6) {
      case 0:
        table.push_back(c);  // see-through
        break;
      case 1:
        table.push_back(c | 0x7F000000u);  // just below the mask's limit
        break;
      case 2:
        table.push_back(c | 0x80000000u);
        break;
      default:
        table.push_back(c | 0xFF000000u);
    }
  }
  if (colours > 2) table[1] = table[0] ^ 0xFF000000u;  // the same colour at another alpha
  QImage image(width, height, QImage::Format_Indexed8);
  image.setColorTable(table);
  const int indices = pastTable ? colours + 3 : colours;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.scanLine(y)[x] = uchar(std::min(255, int((x / 3 + y * 5 + random() % 2) % indices)));
  return image;
}
}  // namespace

// A palette picture goes in as its 32-bit copy would: the same frame, the same file, whether
// its colours are kept exactly or it falls back to the full reduction.
TEST(GifExactReduction, PalettePicturesGiveTheFramesOfTheir32BitCopies) {
  struct Case {
    int colours;
    bool pastTable;
    int paletteBits;
  } cases[] = {{1, false, 8},  {2, true, 8},    {40, false, 8}, {40, true, 8},
               {253, true, 8}, {256, false, 8}, {16, false, 4}, {17, false, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.colours << " colours, " << c.paletteBits << " bits");
    TGIFBuilder copies(0), palettes(0);
    copies.Image().PaletteBits = palettes.Image().PaletteBits = c.paletteBits;
    for (int i = 0; i < 4; ++i) {
      const QImage picture =
          PalettePicture(61, 23, c.colours, unsigned(c.colours * 10 + i), c.pastTable);
      const TGIFSubImage& a =
          copies.AddFrame(picture.convertToFormat(QImage::Format_ARGB32), 10, 1);
      const TGIFSubImage& b =
          palettes.AddFrame(picture, 10, 1, std::nullopt, TGIFBuilder::TPaletteInput::AsTrueColour);
      EXPECT_EQ(a.PixelData(), b.PixelData());
      EXPECT_EQ(a.LocalColorMap().Count(), b.LocalColorMap().Count());
      EXPECT_EQ(a.TransparentIndex(), b.TransparentIndex());
    }
    copies.Optimize(false, 7);
    palettes.Optimize(false, 7);
    EXPECT_EQ(giftest::Save(copies.Image()), giftest::Save(palettes.Image()));
  }
}
