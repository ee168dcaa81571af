// The PNG picture's model: chunk list rules, kept and skipped chunks, bitmaps in and out,
// transparency modes, gamma tables, pixels, resizing, drawing and the clipboard.
#include <gtest/gtest.h>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>

#include <set>

#include "codecs/picture.h"
#include "codecs/png/png_object.h"
#include "support/test_support.h"
#include "tests/codecs/png_level.h"
#include "tests/codecs/png_oracle.h"

namespace {
using pngoracle::Chunk;

QString suite(const char* name) { return testsupport::testdataDir() + "/pngsuite/" + name; }

using pngoracle::load;
using pngoracle::save;

// Reads the chunk types from the bytes of a file, in file order, while listTypes reads them from
// the object's own list. A test that checks both sees what was kept in memory apart from what
// saving wrote.
std::vector<std::string> types(const QByteArray& file) {
  std::vector<std::string> t;
  for (const Chunk& c : pngoracle::parseChunks(file)) t.push_back(c.type);
  return t;
}

int countOf(const std::vector<std::string>& list, const char* type) {
  return int(std::count(list.begin(), list.end(), type));
}

std::vector<std::string> listTypes(const TPNGObject& png) {
  std::vector<std::string> t;
  for (int i = 0; i < png.Chunks().Count(); ++i) t.push_back(png.Chunks().Item(i).NameString());
  return t;
}

// Runs f and hands back the text of the exception it raises. When nothing is raised the result is
// a fixed text that equals no expected message, so a missing refusal fails the comparison.
// Exceptions not derived from std::exception pass through.
template <class F>
std::string messageOf(F f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nothing raised)";
}

// The colour at (x, y) is (7x, 13y, x + y), each modulo 256. Up to 30x20, the largest size used
// here, nothing wraps (7 * 29 = 203, 13 * 19 = 247), so each pixel has a colour of its own and a
// colour key can match one pixel at most. Tests name colours worked out from this formula, so a
// change here changes them too.
QImage gradient(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x + y) % 256));
  return img;
}

TEST(PngChunks, SkippedKeptAndParsedChunks) {
  SKIP_WITHOUT_TESTDATA();
  TPNGObject png;
  png.LoadFromFile(suite("ccwn2c08.png"));  // has cHRM: read past, never written
  EXPECT_EQ(countOf(listTypes(png), "cHRM"), 0);
  EXPECT_EQ(countOf(types(save(png)), "cHRM"), 0);

  // Loading into the same object again replaces the chunks of the file before, so pointers taken
  // from the old list must not be used after this.
  png.LoadFromFile(suite("cs3n2c16.png"));  // sBIT: unknown ancillary, kept with its data
  const QByteArray again = save(png);
  const auto find = [](const QByteArray& f, const char* t) {
    for (const Chunk& c : pngoracle::parseChunks(f))
      if (c.type == t) return c.data;
    return QByteArray("(missing)");
  };
  QFile f(suite("cs3n2c16.png"));
  f.open(QIODevice::ReadOnly);
  EXPECT_EQ(find(again, "sBIT"), find(f.readAll(), "sBIT"));

  png.LoadFromFile(suite("ctzn0g04.png"));
  const auto* z = png.Chunks().ItemFromClass<TChunkzTXt>();
  ASSERT_NE(z, nullptr);
  EXPECT_FALSE(z->Text.empty());
  const std::string keyword = z->Keyword, text = z->Text;
  TPNGObject copy;
  // Compares the text after a full round trip: it is compressed again on saving and inflated again
  // by the second object.
  load(copy, save(png));
  ASSERT_NE(copy.Chunks().ItemFromClass<TChunkzTXt>(), nullptr);
  EXPECT_EQ(copy.Chunks().ItemFromClass<TChunkzTXt>()->Text, text);
  EXPECT_EQ(copy.Chunks().ItemFromClass<TChunkzTXt>()->Keyword, keyword);

  png.LoadFromFile(suite("cm9n0g04.png"));
  const auto* time = png.Chunks().ItemFromClass<TChunktIME>();
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->Year, 1999);
  png.LoadFromFile(suite("cdfn2c08.png"));
  ASSERT_NE(png.Chunks().ItemFromClass<TChunkpHYs>(), nullptr);
  EXPECT_EQ(png.Chunks().ItemFromClass<TChunkpHYs>()->UnitType, 0);
}

TEST(PngChunks, ListAddRulesAndPositions) {
  SKIP_WITHOUT_TESTDATA();
  TPNGObject png;
  // An object without an image refuses any addition here, since there is no IHDR or IEND to place
  // the new chunk between.
  EXPECT_EQ(messageOf([&] { png.Chunks().Add<TChunktEXt>(); }), pngmsg::kInvalidImage);
  png.LoadFromFile(suite("basn3p04.png"));  // IHDR gAMA sBIT PLTE IDAT IEND
  EXPECT_EQ(messageOf([&] { png.Chunks().Add<TChunkPLTE>(); }), pngmsg::kExistentCritical);
  EXPECT_EQ(messageOf([&] { png.Chunks().Add<TChunkgAMA>(); }), pngmsg::kExistentCritical);
  // The chunks are added in an order that differs from where they belong, so the positions checked
  // below come from the rules of the list: pHYs straight after IHDR, tRNS straight after PLTE,
  // tEXt just before IEND.
  png.Chunks().Add<TChunktRNS>();
  png.Chunks().Add<TChunkpHYs>();
  png.Chunks().Add<TChunktEXt>();
  const auto t = listTypes(png);
  const auto at = [&](const char* name) { return std::find(t.begin(), t.end(), name) - t.begin(); };
  EXPECT_EQ(at("pHYs"), 1);
  EXPECT_EQ(at("tRNS"), at("PLTE") + 1);
  EXPECT_EQ(at("tEXt"), at("IEND") - 1);
  // The first tRNS was accepted above; the second is refused with the same message as a second
  // PLTE, although tRNS is an ancillary chunk.
  EXPECT_EQ(messageOf([&] { png.Chunks().Add<TChunktRNS>(); }), pngmsg::kExistentCritical);

  // Four bits per pixel allow 16 palette entries at most, with indices 0 to 15, so 16 lies past
  // the end of any palette this file can have.
  EXPECT_EQ(messageOf([&] { png.Chunks().ItemFromClass<TChunkPLTE>()->Item(16); }),
            pngmsg::kNoPaletteEntry);
  // Assigning works between chunks of the same class; an IHDR does not take its contents from an
  // IEND.
  TChunkIEND other(png);
  EXPECT_EQ(messageOf([&] { png.Header().Assign(other); }), pngmsg::kIncompatibleChunks);
  TPNGObject empty;
  EXPECT_EQ(messageOf([&] { empty.Header(); }),
            "This operation is not valid because the current image contains no valid header.");
  // With no chunks to write, saving still succeeds and gives the signature alone.
  EXPECT_EQ(save(empty), pngoracle::signature());
}

TEST(PngModel, BitmapsBecomeRgbOrPaletteImages) {
  SKIP_WITHOUT_TESTDATA();
  TPNGObject png;
  png.AssignImage(gradient(30, 20));
  EXPECT_EQ(png.Header().ColorType, COLOR_RGB);
  EXPECT_EQ(png.Header().BitDepth, 8);
  EXPECT_EQ(listTypes(png), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  // No pixel has this key: (1, 1) comes closest with (7, 13, 2). The tRNS chunk is there because a
  // key was asked for, not because a pixel matches it.
  png.AssignHandle(gradient(30, 20), true, TColor::fromRGB(7, 13, 8));
  EXPECT_EQ(listTypes(png), (std::vector<std::string>{"IHDR", "tRNS", "IDAT", "IEND"}));

  const QImage indexed = gradient(30, 20).convertToFormat(QImage::Format_Indexed8);
  png.AssignImage(indexed);
  EXPECT_EQ(png.Header().ColorType, COLOR_PALETTE);
  const auto chunks = pngoracle::parseChunks(save(png));
  EXPECT_EQ(chunks[1].type, "PLTE");
  EXPECT_EQ(chunks[1].data.size(), 256 * 3);
  // Compared with the indexed picture, not with the gradient, because 600 different colours were
  // already reduced to at most 256 by the conversion.
  EXPECT_EQ(png.Pixels(4, 5), fromQRgb(indexed.pixel(4, 5)));

  // And back: the plane's own format, or 24 bits for partial transparency.
  QImage out;
  png.AssignTo(out);
  EXPECT_EQ(out.format(), QImage::Format_Indexed8);
  EXPECT_EQ(out.pixel(4, 5), indexed.pixel(4, 5));
  png.LoadFromFile(suite("basn6a08.png"));
  png.AssignTo(out);
  EXPECT_EQ(out.format(), QImage::Format_RGB32);
  bool transparent = false;
  TColor key;
  png.LoadFromFile(suite("tbbn3p08.png"));
  png.LoadFromFile(suite("tp1n3p08.png"));
  png.AssignTo(out, &transparent, &key);
  EXPECT_EQ(png.GetTransparencyMode(), 1);
  EXPECT_TRUE(transparent);
  EXPECT_EQ(key, png.GetTransparentColor());
}

TEST(PngModel, TransparencyModesAndColours) {
  TPNGObject png;
  png.AssignImage(gradient(10, 10));
  png.AddAlphaChannel();
  EXPECT_EQ(png.Header().ColorType, COLOR_RGBALPHA);
  // The alpha values of all rows lie together without padding, so 10 * 10 bytes from row 0 cover
  // the whole picture. The memset below relies on the same layout.
  const std::uint8_t* a = png.GetAlphaLine(0);
  EXPECT_TRUE(std::all_of(a, a + 100, [](std::uint8_t v) { return v == 255; }));
  EXPECT_EQ(messageOf([&] { png.SetTransparentColor(clr::Red); }),
            "Setting bit transparency color is not allowed for png images containing alpha value "
            "for each pixel (COLOR_RGBALPHA and COLOR_GRAYSCALEALPHA)");
  std::memset(png.GetAlphaLine(0), 0, 100);
  QImage canvas(10, 10, QImage::Format_RGB32);
  canvas.fill(qRgb(1, 2, 3));
  {
    // The inner block ends the painter before the canvas is read.
    QPainter p(&canvas);
    png.Draw(p, canvas.rect());
  }
  EXPECT_EQ(canvas.pixel(5, 5), qRgb(1, 2, 3));

  png.AssignImage(gradient(10, 10));
  png.SetTransparentColor(TColor::fromRGB(1, 2, 3));
  png.SetTransparentColor(TColor::fromRGB(14, 26, 4));  // the colour at (2, 2)
  // The second key replaces the first in the same chunk. Its 6 bytes are three samples of two
  // bytes each, the form tRNS has for RGB pictures.
  EXPECT_EQ(countOf(listTypes(png), "tRNS"), 1);
  EXPECT_EQ(png.Chunks().ItemFromClass<TChunktRNS>()->DataSize(), 6u);
  EXPECT_EQ(png.GetTransparentColor(), TColor::fromRGB(14, 26, 4));
  EXPECT_EQ(qAlpha(png.ToImage().pixel(2, 2)), 0);
  EXPECT_EQ(qAlpha(png.ToImage().pixel(3, 2)), 255);

  // Palette entries below 255: one gives a single transparent colour, two partial alpha.
  auto withAlphas = [](std::vector<png_byte> alphas) {
    pngoracle::WriteSpec s;
    s.width = 4;
    s.colorType = PNG_COLOR_TYPE_PALETTE;
    s.palette = {{10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}};
    s.paletteAlpha = alphas;
    s.sample = [](int x, int, int) { return x; };
    TPNGObject p;
    load(p, pngoracle::libpngWrite(s));
    return std::pair(p.GetTransparencyMode(), p.GetTransparentColor());
  };
  // Entry 1 is the single one below 255, so its colour becomes the key even though its alpha is
  // 128 and not 0. With two such entries, as in the next case, one key cannot describe the picture
  // and the mode is 2.
  EXPECT_EQ(withAlphas({255, 128, 255}), std::pair(1, TColor::fromRGB(20, 0, 0)));
  EXPECT_EQ(withAlphas({255, 0, 100}).first, 2);
  EXPECT_EQ(withAlphas({}).first, 0);
}

TEST(PngModel, PaletteTransparencyAndAlphaStayWithinThePalette) {
  pngoracle::WriteSpec s;
  s.width = 3;
  s.colorType = PNG_COLOR_TYPE_PALETTE;
  s.bitDepth = 8;
  s.palette = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}};
  s.sample = [](int x, int, int) { return x; };
  TPNGObject png;
  load(png, pngoracle::libpngWrite(s));
  // An 8-bit pixel could hold indices up to 255, but the palette ends at 2; a larger index would
  // point at no colour.
  png.SetPixels(0, 0, TColor::fromRGB(255, 255, 255));  // far from all three: still one of them
  EXPECT_LT(png.Scanline(0)[0], 3);
  png.SetTransparentColor(TColor::fromRGB(0, 0, 200));
  EXPECT_EQ(png.Chunks().ItemFromClass<TChunktRNS>()->DataSize(), 3u);
  png.SetTransparentColor(TColor::fromRGB(1, 1, 1));  // not in the palette: nothing transparent
  EXPECT_EQ(png.GetTransparencyMode(), 0);
  // A palette picture gets its alpha as one tRNS byte per entry and keeps its indices. The mode
  // turns to 2 at once, while the entries start opaque, as the last check shows for entry 2.
  png.AddAlphaChannel();
  EXPECT_EQ(png.Chunks().ItemFromClass<TChunktRNS>()->DataSize(), 3u);
  EXPECT_EQ(png.GetTransparencyMode(), 2);
  EXPECT_EQ(pngoracle::simpleRead(save(png)).pixel(2, 0), qRgba(0, 0, 200, 255));
}

TEST(PngModel, TwoBitGreyKeepsWhiteWhiteAndIsWrittenAtFourBits) {
  SKIP_WITHOUT_TESTDATA();
  TPNGObject png;
  png.LoadFromFile(suite("basn0g02.png"));
  std::set<int> levels;
  for (int y = 0; y < png.Height(); ++y)
    for (int x = 0; x < png.Width(); ++x) levels.insert(png.Pixels(x, y).red());
  EXPECT_EQ(levels, (std::set<int>{0, 85, 170, 255}));
  // Byte 8 of IHDR is the bit depth, after four bytes each of width and height.
  EXPECT_EQ(pngoracle::parseChunks(save(png))[0].data[8], 4);
  pngoracle::WriteSpec s;  // the same without gAMA
  s.width = 8;
  s.colorType = PNG_COLOR_TYPE_GRAY;
  s.bitDepth = 2;
  s.sample = [](int x, int, int) { return x % 4; };
  load(png, pngoracle::libpngWrite(s));
  png.SetTransparentColor(TColor::fromRGB(170, 170, 170));
  // The key is kept on the two-bit scale, where each step is 85: 170 / 85 = 2. Written at four
  // bits a step is 17, so pixels and key must both become 10 for libpng to find the same
  // transparent pixels below.
  EXPECT_EQ(png.Chunks().ItemFromClass<TChunktRNS>()->Sample(0), 2);
  EXPECT_EQ(png.GetTransparentColor(), TColor::fromRGB(170, 170, 170));
  const QImage withKey = pngoracle::simpleRead(save(png));
  EXPECT_EQ(withKey, png.ToImage().convertToFormat(withKey.format()));
}

TEST(PngModel, GammaTablesAndSettings) {
  SKIP_WITHOUT_TESTDATA();
  TPNGObject png;
  png.SetGamma(45455);
  // A file gamma of 45455 is about 1 / 2.2 and cancels the display's 2.2, so the table stays
  // within one step of leaving values as they are. With 100000 the samples are linear and 128
  // rises to 255 * (128 / 255)^(1 / 2.2), about 186.
  for (int i = 0; i < 256; ++i) EXPECT_LE(std::abs(png.GammaTable[std::size_t(i)] - i), 1);
  png.SetGamma(100000);
  EXPECT_EQ(png.GammaTable[128], 186);
  EXPECT_EQ(png.InverseGamma[186], 128);
  // A limit below the minimum is raised to 65535, not refused.
  png.SetMaxIdatSize(1000);
  EXPECT_EQ(png.MaxIdatSize(), 65535);
  png.LoadFromFile(suite("basi0g08.png"));
  EXPECT_EQ(png.InterlaceMethod, 1);
  // Clearing the chunks also puts the gamma tables back to identity.
  png.ClearChunks();
  EXPECT_TRUE(png.GammaIsIdentity());
}

TEST(PngModel, ResizeKeepsTheTopLeftAndFillsTheRest) {
  SKIP_WITHOUT_TESTDATA();
  TPNGObject png;
  png.LoadFromFile(suite("basn6a08.png"));
  const QImage before = png.ToImage();
  // The 32x32 picture grows in width and shrinks in height, so both cases are met at once: (31,
  // 19) is the last old pixel that remains, and (35, 3) lies in the new columns, which are opaque
  // black even in a picture with alpha.
  png.Resize(40, 20);
  EXPECT_EQ(png.Width(), 40);
  EXPECT_EQ(png.Height(), 20);
  const QImage after = png.ToImage();
  EXPECT_EQ(after.pixel(31, 19), before.pixel(31, 19));
  EXPECT_EQ(after.pixel(35, 3), qRgba(0, 0, 0, 255));
  EXPECT_EQ(messageOf([&] { png.Resize(0, 5); }),
            "The new size provided for image resizing is invalid.");
  TPNGObject copy;
  copy.Assign(&png);
  EXPECT_EQ(copy.ToImage(), after);
  EXPECT_EQ(listTypes(copy), listTypes(png));
}

TEST(PngDraw, PartialTransparencyBlendsByItsFormulaAndStretches) {
  TPNGObject png;
  png.AssignImage(gradient(4, 4));
  png.AddAlphaChannel();
  std::memset(png.GetAlphaLine(0), 100, 16);
  QImage canvas(8, 8, QImage::Format_RGB32);
  canvas.fill(qRgb(200, 100, 50));
  {
    QPainter p(&canvas);
    png.Draw(p, QRect(0, 0, 8, 8));  // stretched twice: (3, 3) comes from (1, 1)
  }
  const QRgb s = png.ToImage().pixel(1, 1);
  // Adding 255 before the shift keeps a colour blended with itself unchanged: for 200, (255 * 200
  // + 255) >> 8 is 200, where plain 51000 >> 8 gives 199. Here red is (100 * 7 + 155 * 200 + 255)
  // >> 8 = 124.
  auto mix = [](int src, int old) { return (100 * src + 155 * old + 255) >> 8; };
  EXPECT_EQ(canvas.pixel(3, 3), qRgb(mix(qRed(s), 200), mix(qGreen(s), 100), mix(qBlue(s), 50)));

  // The key (14, 13, 3) occurs at (2, 1) alone, so the canvas shows through there and its
  // neighbour (1, 1) is copied unblended.
  png.AssignHandle(gradient(4, 4), true, fromQRgb(gradient(4, 4).pixel(2, 1)));  // one colour
  canvas.fill(qRgb(9, 9, 9));
  {
    QPainter p(&canvas);
    png.Draw(p, QRect(0, 0, 4, 4));
  }
  EXPECT_EQ(canvas.pixel(2, 1), qRgb(9, 9, 9));
  EXPECT_EQ(canvas.pixel(1, 1), gradient(4, 4).pixel(1, 1));
}

TEST(PngPicture, RegisteredForPngAndUsesTheClipboard) {
  SKIP_WITHOUT_TESTDATA();
  // The graphic is chosen by the name's extension, whatever its case; no such file has to exist.
  auto g = CreateGraphicForFile("banner.PNG");
  ASSERT_NE(dynamic_cast<TPNGObject*>(g.get()), nullptr);
  TPicture picture;
  picture.LoadFromFile(suite("basn2c08.png"));
  EXPECT_EQ(picture.Width(), 32);

  TPNGObject png;
  png.AssignImage(gradient(12, 7));
  png.SaveToClipboardFormat();
  // A second object is used so that the pixels compared can have come through the clipboard alone.
  TPNGObject pasted;
  pasted.LoadFromClipboardFormat();
  EXPECT_EQ(pasted.ToImage(), png.ToImage());
}
}  // namespace
