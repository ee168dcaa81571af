// Colour lookups, dither kernels, reduction modes and the octree quantiser.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "codecs/gif/gif_color_reduction.h"
#include "codecs/gif/gif_quantizer.h"

namespace {

// The same seed gives the same picture on each run. Red and green come from separate higher bytes
// of the generator, as its low bits repeat after short periods; blue is a ramp over the position.
// Unsigned arithmetic makes the wrap-around well defined.
QImage Noise(int w, int h, unsigned seed = 7) {
  QImage img(w, h, QImage::Format_ARGB32);
  unsigned s = seed;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      s = s * 1103515245u + 12345u;
      img.setPixel(x, y, qRgb(int(s >> 8) & 0xFF, int(s >> 16) & 0xFF, (x * 7 + y * 3) & 0xFF));
    }
  return img;
}

TEST(GifLookup, FixedLookupsMapAsDocumented) {
  struct Case {
    const char* name;
    TColorLookup* lookup;
    int r, g, b;
    int index, outR, outG, outB;
  };
  TNetscapeColorLookup cube;
  TGrayScaleLookup grey;
  TMonochromeLookup mono;
  // In the cube 47 falls to step 0, 48 rises to step 1 and 255 is step 5, so the first case gives
  // 0 * 36 + 1 * 6 + 5 = 11. The grey mix is (100 * 77 + 50 * 150 + 200 * 29) / 256 = 82. The two
  // mono cases have channel sums of 381 and 382; the weighted grey would be 127 for both, so only
  // a plain sum separates them.
  const Case cases[] = {
      {"cube", &cube, 47, 48, 255, 11, 0, 51, 255},
      {"cube white", &cube, 255, 255, 255, 215, 255, 255, 255},
      {"cube rounds up at 48", &cube, 48, 0, 0, 36, 51, 0, 0},
      {"grey", &grey, 255, 255, 255, 255, 255, 255, 255},
      {"grey mix", &grey, 100, 50, 200, 82, 82, 82, 82},
      {"mono just below", &mono, 127, 127, 127, 0, 0, 0, 0},
      {"mono threshold", &mono, 128, 127, 127, 1, 255, 255, 255},
  };
  for (const Case& c : cases) {
    // FindColor overwrites its arguments with the palette colour, so it works on copies and both
    // the index and the colour can be checked.
    int r = c.r, g = c.g, b = c.b;
    EXPECT_EQ(c.lookup->FindColor(r, g, b), c.index) << c.name;
    EXPECT_EQ(QColor(r, g, b), QColor(c.outR, c.outG, c.outB)) << c.name;
  }
  EXPECT_EQ(cube.ColorCount, 216);
  EXPECT_EQ(grey.ColorCount, 256);
  EXPECT_EQ(mono.ColorCount, 2);
}

TEST(GifLookup, NearestSearchTakesFirstMinimumAlsoWhenCached) {
  // Entries 1 and 3 are equally near (10,10,10); entry 1 must win every time.
  TSlowColorLookup lookup({qRgb(200, 200, 200), qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(20, 20, 20)});
  EXPECT_EQ(lookup.ColorCount, 4);
  for (int round = 0; round < 2; ++round) {
    // Set again in each round, because the lookup has replaced the values. Entries 1 and 3 both
    // lie at a squared distance of 300; the second round asks again after another colour was
    // looked up in between.
    int r = 10, g = 10, b = 10;
    EXPECT_EQ(lookup.FindColor(r, g, b), 1);
    EXPECT_EQ(QColor(r, g, b), QColor(0, 0, 0));
    r = 250, g = 5, b = 0;
    EXPECT_EQ(lookup.FindColor(r, g, b), 2);
  }
}

TEST(GifLookup, NearestSearchAgreesWithAPlainScan) {
  unsigned s = 3;
  auto next = [&s] { return s = s * 1103515245u + 12345u; };
  // Clusters with repeated entries; a lattice on the cells' edges, where many entries are equally
  // near; a few entries far apart; one entry; the 216 web colours.
  TPalette clusters, lattice, sparse, one{qRgb(31, 32, 224)}, web;
  for (int i = 0; i < 200; ++i) {
    next();
    // The masks leave 16 values for red and 8 for blue, which crowds the entries into planes.
    clusters.append(qRgb(int(s >> 24) & 0xF0, int(s >> 8) & 0xFF, int(s >> 16) & 0xE0));
  }
  // These copies stand at the end, so the lookup must still answer with the earlier index of the
  // same colour.
  clusters.append(clusters[17]);
  clusters.append(clusters[3]);
  for (int r = 0; r < 256; r += 63)
    for (int g = 0; g < 256; g += 64)
      for (int b = 31; b < 256; b += 32) lattice.append(qRgb(r, std::min(g, 255), b));
  sparse = {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(255, 0, 0), qRgb(0, 0, 255),
            qRgb(40, 200, 90)};
  // The index counts red in steps of 36, green in steps of 6 and blue in ones: 11 becomes (0, 51,
  // 255), as in the colour cube.
  for (int i = 0; i < 216; ++i) web.append(qRgb(i / 36 * 51, i / 6 % 6 * 51, i % 6 * 51));
  for (const TPalette& palette : {clusters, lattice, sparse, one, web}) {
    SCOPED_TRACE(palette.size());
    TSlowColorLookup lookup(palette);
    auto check = [&](int r0, int g0, int b0) {
      // The start value lies above the largest possible distance, 3 * 255 * 255 = 195075, so entry
      // 0 is taken first. The strict comparison below then keeps the earliest of equally near
      // entries.
      int best = 0, bestD = 1 << 30;
      for (int k = 0; k < palette.size(); ++k) {
        const int dr = qRed(palette[k]) - r0, dg = qGreen(palette[k]) - g0,
                  db = qBlue(palette[k]) - b0;
        if (dr * dr + dg * dg + db * db < bestD) {
          bestD = dr * dr + dg * dg + db * db;
          best = k;
        }
      }
      int r = r0, g = g0, b = b0;
      // A failed ASSERT leaves only the lambda, so the loops around it go on to the next colour.
      ASSERT_EQ(lookup.FindColor(r, g, b), best) << r0 << "," << g0 << "," << b0;
      ASSERT_EQ(qRgb(r, g, b), palette[best]);
    };
    // Many colours twice, then the cells' corners and edges.
    for (int round = 0; round < 2; ++round)
      for (int i = 0; i < 20000; ++i) {
        next();
        check(int(s >> 8) & 0xFF, int(s >> 16) & 0xFF, int(s >> 24) & 0xFF);
      }
    // The values sit on both sides of multiples of 32, where a search that divides the colour
    // space could miss a nearer entry next door.
    for (int r : {0, 31, 32, 127, 128, 255})
      for (int g : {0, 31, 32, 63, 64, 224, 255})
        for (int b = 0; b < 256; b += 3) check(r, g, b);
  }
}

// Records what the engine asks for; every colour is matched exactly except at one pixel,
// which is answered with black so its whole value becomes the error to spread.
struct ImpulseLookup : TColorLookup {
  // FindColor is not told the position, so the test sets x and y before each MapPixel. An impulse
  // position of -1 matches no pixel.
  int x = 0, y = 0, impulseX = -1, impulseY = -1;
  std::map<std::pair<int, int>, int> seen;
  int FindColor(int& r, int& g, int& b) override {
    // The value is stored before it is answered, so it still holds the error that other pixels
    // passed on to this one.
    seen[{x, y}] = r;
    EXPECT_EQ(r, g);
    EXPECT_EQ(r, b);
    // Leaving r, g and b as they came means an exact match, which has no error to spread.
    if (x == impulseX && y == impulseY) r = g = b = 0;
    return 0;
  }
};

// The weights of each kernel below add up to its divisor, so the whole error is passed on. In a
// weight the row counts down from the pixel, and ahead counts along the direction of travel,
// negative for behind.
struct Kernel {
  int method, divisor;
  std::vector<TDitherWeight> weights;
};

TEST(GifDither, EveryKernelSpreadsAnImpulseAheadInBothRowDirections) {
  const std::vector<Kernel> kernels = {
      {1, 16, {{0, 1, 7}, {1, -1, 3}, {1, 0, 5}, {1, 1, 1}}},
      {2,
       42,
       {{0, 1, 8},
        {0, 2, 4},
        {1, -2, 2},
        {1, -1, 4},
        {1, 0, 8},
        {1, 1, 4},
        {1, 2, 2},
        {2, -2, 1},
        {2, -1, 2},
        {2, 0, 4},
        {2, 1, 2},
        {2, 2, 1}}},
      {3,
       32,
       {{0, 1, 5},
        {0, 2, 3},
        {1, -2, 2},
        {1, -1, 4},
        {1, 0, 5},
        {1, 1, 4},
        {1, 2, 2},
        {2, -1, 2},
        {2, 0, 3},
        {2, 1, 2}}},
      {4,
       48,
       {{0, 1, 7},
        {0, 2, 5},
        {1, -2, 3},
        {1, -1, 5},
        {1, 0, 7},
        {1, 1, 5},
        {1, 2, 3},
        {2, -2, 1},
        {2, -1, 3},
        {2, 0, 5},
        {2, 1, 3},
        {2, 2, 1}}},
      {5,
       200,
       {{0, 2, 32},
        {1, -3, 12},
        {1, -1, 26},
        {1, 1, 30},
        {1, 3, 16},
        {2, -2, 12},
        {2, 0, 26},
        {2, 2, 12},
        {3, -3, 5},
        {3, -1, 12},
        {3, 1, 12},
        {3, 3, 5}}},
      {6, 32, {{0, 1, 8}, {0, 2, 4}, {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2}}},
  };
  // With the impulse at column 5 and in row 0 or 1, the widest reach of three columns and three
  // rows stays inside the picture, so no share is lost at an edge.
  const int width = 11, height = 6;
  for (const Kernel& k : kernels) {
    // Even rows run left to right and odd rows right to left, so the two impulse rows cover both
    // directions.
    for (int impulseRow : {0, 1}) {
      SCOPED_TRACE("method " + std::to_string(k.method) + " impulse row " +
                   std::to_string(impulseRow));
      ImpulseLookup lookup;
      lookup.impulseX = 5;
      lookup.impulseY = impulseRow;
      auto engine = CreateDitherEngine(k.method, width, lookup);
      ASSERT_TRUE(engine);
      // The share of a neighbour is value * weight / divisor, which is just the weight here. The
      // largest sum is 200 + 32 = 232, so nothing reaches the limit of 255.
      const int value = k.divisor;  // the error at the impulse: weights arrive undivided
      for (int y = 0; y < height; ++y) {
        EXPECT_EQ(engine->Direction(), y % 2 ? -1 : 1);
        // MapPixel moves the column on by itself. The row ends when the column leaves the picture
        // at either side, since the direction alternates.
        while (engine->Column() >= 0 && engine->Column() < width) {
          lookup.x = engine->Column();
          lookup.y = y;
          int r = value, g = value, b = value;
          engine->MapPixel(r, g, b);
        }
        engine->NextRow();
      }
      std::map<std::pair<int, int>, int> expected;
      // Mirrors the kernel on odd rows: weight {1, -1, 3} lands at (4, 1) for an impulse at (5,
      // 0), but at (6, 2) for one at (5, 1).
      const int dir = impulseRow % 2 ? -1 : 1;
      for (const TDitherWeight& w : k.weights)
        expected[{lookup.impulseX + w.ahead * dir, impulseRow + w.row}] = w.weight;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const auto it = expected.find({x, y});
          // Pixels without an entry must show no error, the impulse itself included. The at() call
          // throws for a pixel that was never mapped, so the check also proves that the engine
          // visits the whole picture.
          EXPECT_EQ(lookup.seen.at({x, y}) - value, it == expected.end() ? 0 : it->second)
              << "at " << x << "," << y;
        }
    }
  }
}

TEST(GifDither, GreyPaletteWithoutDitheringIsExact) {
  QImage img = Noise(37, 9);
  const QImage src = img.convertToFormat(QImage::Format_BGR888);
  for (int method : {0}) {
    // The reduction may convert the picture it is given, so it gets a copy.
    QImage work = img;
    const QImage out = ReduceGraphicColors(work, 5, method);
    ASSERT_EQ(out.format(), QImage::Format_Indexed8);
    ASSERT_EQ(out.colorTable().size(), 256);
    for (int y = 0; y < src.height(); ++y)
      for (int x = 0; x < src.width(); ++x) {
        const QRgb c = src.pixel(x, y);
        // The weights add up to 256, so white stays 255, and the division drops the fraction.
        const int grey = (qRed(c) * 77 + qGreen(c) * 150 + qBlue(c) * 29) / 256;
        ASSERT_EQ(out.pixelIndex(x, y), grey) << method << " " << x << "," << y;
        ASSERT_EQ(out.colorTable()[grey], qRgb(grey, grey, grey));
      }
  }
}

TEST(GifReduce, ModesAndMethodsOutOfRangeGiveNothingAndSourceBecomes24Bit) {
  QImage src = Noise(8, 4);
  QImage copy = src;
  EXPECT_EQ(ReduceGraphicColors(copy, 0, 1).format(), QImage::Format_BGR888);
  EXPECT_EQ(copy.format(), QImage::Format_ARGB32) << "mode 0 leaves the source alone";
  // A refused mode gives a null picture, yet the source has been converted by then, as the next
  // check shows. That is why copy is restored from src before the later calls.
  EXPECT_TRUE(ReduceGraphicColors(copy, 10, 1).isNull());
  EXPECT_EQ(copy.format(), QImage::Format_BGR888);
  copy = src;
  // Method 7 is one past the last dither kernel, while mode 6 is valid by itself.
  EXPECT_TRUE(ReduceGraphicColors(copy, 6, 7).isNull());
  copy = src;
  EXPECT_TRUE(ReduceGraphicColors(copy, 9, 0, {}).isNull()) << "mode 9 without a palette";
  copy = src;
  // Mode 9 takes its palette from the caller; entries beyond the two given colours come out black.
  const QImage nine = ReduceGraphicColors(copy, 9, 0, {qRgb(1, 2, 3), qRgb(250, 250, 250)});
  EXPECT_EQ(nine.colorTable().mid(0, 3),
            QVector<QRgb>({qRgb(1, 2, 3), qRgb(250, 250, 250), qRgb(0, 0, 0)}));
}

TEST(GifReduce, EveryModeOnlyUsesEntriesOfItsPalette) {
  const struct {
    int mode;
    int entries;
  } cases[] = {{1, 20}, {2, 256}, {3, 4}, {4, 2}, {5, 256}, {6, 216}, {7, 256}, {8, 256}};
  const QImage src = Noise(40, 20);
  for (const auto& c : cases) {
    QImage work = src;
    const QImage out = ReduceGraphicColors(work, c.mode, 1);
    ASSERT_FALSE(out.isNull()) << c.mode;
    for (int y = 0; y < out.height(); ++y)
      for (int x = 0; x < out.width(); ++x) ASSERT_LT(out.pixelIndex(x, y), c.entries) << c.mode;
  }
  EXPECT_EQ(CreateScreenHalftonePalette().size(), 256);
  // The halftone palette holds the first ten system colours at its start and the other ten from
  // index 246, which leaves 236 places between them.
  EXPECT_EQ(CreateScreenHalftonePalette().mid(0, 10), CreateSystemDefaultPalette().mid(0, 10));
  EXPECT_EQ(CreateScreenHalftonePalette().mid(246), CreateSystemDefaultPalette().mid(10));
}

TEST(GifReduce, PaletteBitsAreClampedToOneToEight) {
  for (int bits : {-3, 0, 1, 3, 8, 12}) {
    // The picture is made anew for each round, as the reduction may change it. Its 4096 noisy
    // pixels offer far more colours than the largest palette holds.
    QImage work = Noise(64, 64);
    const QImage out = ReduceGraphicColors(work, 7, 0, {}, bits);
    std::set<int> used;
    for (int y = 0; y < out.height(); ++y)
      for (int x = 0; x < out.width(); ++x) used.insert(out.pixelIndex(x, y));
    // For example -3 and 0 act as 1 and allow 2 colours, and 12 acts as 8 and allows 256.
    EXPECT_LE(int(used.size()), 1 << std::clamp(bits, 1, 8)) << bits;
    EXPECT_GE(int(used.size()), 2) << bits;
  }
}

TEST(GifDIB, WriterRefusesWhatItCannotBuild) {
  QImage target;
  EXPECT_THROW(TDIBWriter(target, {}, 4, 4, TPixelFormat::pf1bit), GIFException);
  EXPECT_THROW(TDIBWriter(target, {}, 0, 4, TPixelFormat::pf8bit), GIFException);
  {
    TDIBWriter w(target, {qRgb(9, 8, 7)}, 3, 2, TPixelFormat::pf8bit);
    // With a height of 2 the valid rows are 0 and 1, so 2 is the first one refused. The write
    // below goes to the last pixel of the last row.
    EXPECT_THROW(w.GetRow(2), EInvalidGraphicOperation);
    w.GetRow(1)[2] = 0;
  }
  ASSERT_EQ(target.format(), QImage::Format_Indexed8);
  // One colour was given, but the table is filled up to the full 256 entries of an 8-bit picture.
  EXPECT_EQ(target.colorTable().size(), 256);
  EXPECT_EQ(target.colorTable()[0], qRgb(9, 8, 7));
  // Lines are rounded up to whole units: 3 * 24 = 72 bits become 96, or 12 bytes, and 17 bits in
  // units of 16 become 32, or 4 bytes. In the last call the bit count no longer fits in 64 bits.
  EXPECT_EQ(AlignedLineSize(3, 24, 32), 12);
  EXPECT_EQ(AlignedLineSize(17, 1, 16), 4);
  EXPECT_THROW(AlignedLineSize(qint64(1) << 62, 24, 32), std::overflow_error);
}

// --- octree ------------------------------------------------------------------------------------

TPalette Quantize(QImage img, int colors) {
  // The picture is taken by value, so the caller's image can be used for several calls. The last
  // argument leaves the system colours out.
  return CreateQuantizedPaletteFromBitmap(img, colors, 8, false);
}

TEST(GifOctree, TwoColoursGiveTwoEntriesInTreeOrderAndBlackAfter) {
  QImage img(4, 2, QImage::Format_RGB32);
  img.fill(qRgb(200, 10, 10));
  // Red fills seven of the eight pixels and comes first, yet gets entry 1: the order follows the
  // tree, not the count or the first appearance.
  img.setPixel(3, 1, qRgb(10, 10, 200));
  const TPalette p = Quantize(img, 256);
  ASSERT_EQ(p.size(), 256);
  EXPECT_EQ(p[0], qRgb(10, 10, 200));  // child 1 (blue bit) comes before child 4 (red bit)
  EXPECT_EQ(p[1], qRgb(200, 10, 10));
  for (int i = 2; i < 256; ++i) ASSERT_EQ(p[i], qRgb(0, 0, 0)) << i;
}

TEST(GifOctree, LowestBitKeepsColoursApartUntilTheTreeIsFull) {
  QImage img(2, 1, QImage::Format_RGB32);
  // 100 and 101 differ only in their lowest bit, so all eight levels are needed to tell them
  // apart. Merged, their average of 100.5 is cut to 100.
  img.setPixel(0, 0, qRgb(100, 50, 50));
  img.setPixel(1, 0, qRgb(101, 50, 50));
  const TPalette p = Quantize(img, 256);
  EXPECT_EQ(p[0], qRgb(100, 50, 50));
  EXPECT_EQ(p[1], qRgb(101, 50, 50));
  // With room for one colour they merge into their average.
  EXPECT_EQ(Quantize(img, 1)[0], qRgb(100, 50, 50));
}

TEST(GifOctree, AColourSeenAgainAfterItsLeafWasMergedCountsInTheMergedNode) {
  // Three colours apart from the first level on merge all the way into the root; the run of
  // the first colour after them must count there, not in the leaf it had before.
  QImage img(8, 1, QImage::Format_RGB32);
  img.fill(qRgb(0, 0, 0));
  img.setPixel(1, 0, qRgb(0, 0, 255));
  img.setPixel(2, 0, qRgb(255, 255, 255));
  // One pixel has red and green at 255 and two have blue at 255, over 8 pixels: 31, 31 and 63.
  // Were the five later black pixels left out, the divisor would be 3 and the entry 85, 85, 170.
  EXPECT_EQ(Quantize(img, 2)[0], qRgb(255 / 8, 255 / 8, 510 / 8));
}

TEST(GifOctree, TheTwoHundredFiftySeventhColourMergesTheNewestDeepestNode) {
  TColorQuantizer q(256, 8);
  // Exactly as many colours as leaves allowed, so nothing has been merged yet.
  for (int r = 0; r < 256; ++r) q.AddColor(r, 0, 0);
  EXPECT_EQ(q.LeafCount(), 256);
  q.AddColor(0, 1, 0);  // joins the level-7 node of reds 0 and 1
  // Room for 256 entries of four bytes, in the order blue, green, red and one byte not read here.
  std::array<std::uint8_t, 1024> quads{};
  ASSERT_EQ(q.WritePaletteEntries(quads), 256);
  std::set<QRgb> colors;
  for (int i = 0; i < 256; ++i)
    colors.insert(qRgb(quads[4 * i + 2], quads[4 * i + 1], quads[4 * i]));
  // The node of reds 254 and 255 was made last at the deepest level: it becomes one entry.
  EXPECT_TRUE(colors.count(qRgb(254, 0, 0)));
  // 254 and 255 average to 254.5, which is cut to 254, so 255 disappears. This merge frees the one
  // leaf that the new colour needs.
  EXPECT_FALSE(colors.count(qRgb(255, 0, 0)));
  EXPECT_TRUE(colors.count(qRgb(0, 1, 0)));
  EXPECT_TRUE(colors.count(qRgb(253, 0, 0)));
}

TEST(GifOctree, SumsDoNotOverflowOnLargeImagesAndZeroColoursIsRefused) {
  TColorQuantizer q(4, 8);
  // The red sum reaches 9,000,000 * 255 = 2,295,000,000, which is above the signed 32-bit limit of
  // 2,147,483,647; a sum that wrapped would spoil the average.
  for (int i = 0; i < 9'000'000; ++i) q.AddColor(255, 255, 250);
  std::array<std::uint8_t, 1024> quads{};
  // One distinct colour gives one entry, although four are allowed.
  ASSERT_EQ(q.WritePaletteEntries(quads), 1);
  EXPECT_EQ(quads[0], 250);
  EXPECT_EQ(quads[1], 255);
  EXPECT_EQ(quads[2], 255);
  EXPECT_THROW(TColorQuantizer(0, 8), GIFException);
  QImage img(2, 2, QImage::Format_RGB32);
  EXPECT_THROW(CreateQuantizedPaletteFromBitmap(img, 0, 8, false), GIFException);
}

TEST(GifOctree, KeepingSystemColoursFramesTheQuantisedOnes) {
  QImage img(2, 1, QImage::Format_RGB32);
  img.setPixel(0, 0, qRgb(1, 2, 3));
  img.setPixel(1, 0, qRgb(1, 2, 3));
  // Twenty of the 256 places go to system colours, ten at each end, so the quantised colours start
  // at index 10.
  const TPalette p = CreateQuantizedPaletteFromBitmap(img, 256, 8, true);
  ASSERT_EQ(p.size(), 256);
  const TPalette sys = CreateSystemDefaultPalette();
  EXPECT_EQ(p.mid(0, 10), sys.mid(0, 10));
  EXPECT_EQ(p[10], qRgb(1, 2, 3));
  EXPECT_EQ(p.mid(246), sys.mid(10));
}

TEST(GifPalettes, FixedPalettes) {
  const TPalette web = CreateWebSafePalette();
  ASSERT_EQ(web.size(), 216);
  EXPECT_EQ(web[0], qRgb(0, 0, 0));
  // Index 36 is one step of red, the same order that the cube lookup uses, and 215 = 5 * 36 + 5 *
  // 6 + 5 is white.
  EXPECT_EQ(web[36], qRgb(51, 0, 0));
  EXPECT_EQ(web[215], qRgb(255, 255, 255));
  EXPECT_EQ(CreateGreyRampPalette()[128], qRgb(128, 128, 128));
  EXPECT_EQ(CreateSystemGreyPalette(), TPalette({qRgb(0, 0, 0), qRgb(128, 128, 128),
                                                 qRgb(192, 192, 192), qRgb(255, 255, 255)}));
  EXPECT_EQ(CreateSystemDefaultPalette()[8], qRgb(192, 220, 192));
}

}  // namespace
