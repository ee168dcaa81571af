// Frames made from bitmaps and rendered back, checked against giflib's decode of our files.
#include <gtest/gtest.h>

#include <QPainter>

#include "codecs/gif/gif_color_reduction.h"
#include "codecs/gif/gif_frame_convert.h"
#include "codecs/gif/gif_quantizer.h"
#include "tests/codecs/gif_oracle.h"
#include "tests/codecs/gif_test_util.h"

namespace {

// A banner-like 32-bit picture: a gradient with a few flat blocks.
QImage Banner(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32);
  // At 120 by 40, red climbs by at least 2 a column (0 to 252) and green by at least 6 a row (0 to
  // 248), so no two gradient pixels share a colour and a 256-entry table needs a real reduction.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x * y) & 0xFF));
  QPainter p(&img);
  p.fillRect(10, 5, 30, 10, QColor(250, 250, 20));
  p.fillRect(60, 20, 15, 15, QColor(0, 0, 90));
  return img;
}

TEST(GifFrameConvert, ReducedFrameMatchesGiflibDecodeAndOurRendering) {
  TGIFImage gif;
  // These three settings must stay equal to the arguments of ReduceGraphicColors below, or the row
  // comparison sets two different reductions side by side.
  gif.ColorReductionMode = 7;
  gif.DitherMethod = 1;
  gif.PaletteBits = 8;
  const QImage src = Banner(120, 40);
  const int i = AddBitmapFrame(gif, src);
  const TGIFSubImage& frame = *gif.Frames()[i];
  EXPECT_EQ(gif.GetWidth(), 120);
  EXPECT_EQ(gif.GetHeight(), 40);
  EXPECT_EQ(frame.LocalColorMap().Count(), 256);
  EXPECT_FALSE(frame.HasTransparency());
  // The frame holds exactly the reduced bitmap.
  QImage work = src;
  const QImage reduced = ReduceGraphicColors(work, 7, 1, {}, 8);
  // Compared row by row because QImage aligns scan lines to 32 bits while PixelData is indexed
  // with a stride of exactly the width; the two layouts agree here only because 120 is a multiple
  // of 4.
  for (int y = 0; y < 40; ++y)
    ASSERT_EQ(0, std::memcmp(reduced.constScanLine(y), frame.PixelData().data() + y * 120, 120));
  EXPECT_EQ(src.format(), QImage::Format_ARGB32) << "the caller's bitmap is left alone";

  const giforacle::Gif ref = giforacle::Decode(giftest::Save(gif));
  ASSERT_TRUE(ref.ok);
  // Has to stop the test on failure, since frames[0] is indexed in the loop below.
  ASSERT_EQ(ref.frames.size(), 1u);
  const TFrameBitmap ours = RenderFrame(frame);
  ASSERT_EQ(ours.Bitmap.format(), QImage::Format_Indexed8);
  EXPECT_TRUE(ours.Mask.isNull());
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      // Colours are compared rather than indices, so the check also covers the table as it was
      // written: pixel (3, 2) looks up index 243 of giflib's pixels, then its palette.
      const QRgb theirs = ref.frames[0].palette[ref.frames[0].pixels[size_t(y * 120 + x)]];
      ASSERT_EQ(ours.Bitmap.pixel(x, y), theirs) << x << "," << y;
    }
}

TEST(GifFrameConvert, TooManyColoursWithoutReductionOverflow) {
  TGIFImage gif;
  gif.ColorReductionMode = 0;
  QImage img(300, 1, QImage::Format_RGB32);
  // Gives 300 distinct colours, 44 more than a table holds: x = 255 is (255, 0, 7), x = 256 is (0,
  // 1, 7) and x = 299 is (43, 1, 7).
  for (int x = 0; x < 300; ++x) img.setPixel(x, 0, qRgb(x % 256, x / 256, 7));
  try {
    AddBitmapFrame(gif, img);
    FAIL() << "no overflow";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Color table overflow");
  }
  // The failed add must not leave a half-made frame behind in the list.
  EXPECT_EQ(gif.Frames().GetCount(), 0);
  gif.ColorReductionMode = 10;
  EXPECT_THROW(AddBitmapFrame(gif, img), GIFException) << "an empty reduction fails";
}

TEST(GifFrameConvert, AlphaBecomesATransparentIndexOnlyWhenTheTableHasRoom) {
  // Four colours, the left column see-through.
  QImage img(4, 3, QImage::Format_ARGB32);
  img.fill(qRgb(10, 20, 30));
  img.setPixel(2, 1, qRgb(200, 0, 0));
  for (int y = 0; y < 3; ++y) img.setPixel(0, y, qRgba(0, 0, 0, 0));
  TGIFImage gif;
  gif.ColorReductionMode = 0;
  TGIFSubImage& f = *gif.Frames()[AddBitmapFrame(gif, img)];
  ASSERT_TRUE(f.HasTransparency());
  const int t = f.TransparentIndex();
  // The transparent entry sits after the picture's own colours, so their indices need not move to
  // make room for it.
  EXPECT_EQ(t, f.LocalColorMap().Count() - 1);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(f.GetPixel(0, y), t);
  EXPECT_NE(f.GetPixel(1, 0), t);
  const TFrameBitmap r = RenderFrame(f);
  ASSERT_FALSE(r.Mask.isNull());
  EXPECT_EQ(r.Mask.format(), QImage::Format_Mono);
  // A set bit in the mask marks a see-through pixel, here only column 0.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(r.Mask.pixelIndex(x, 2), x == 0 ? 1 : 0) << x;

  // A 256-colour bitmap keeps every pixel: the mask is ignored.
  QImage full(256, 2, QImage::Format_ARGB32);
  for (int x = 0; x < 256; ++x) {
    full.setPixel(x, 0, qRgb(x, 255 - x, 3));
    // Row 1 repeats the colours of row 0, so the count stays at 256. Pixel (5, 1) alone has alpha
    // 0, and a transparent entry for it would be a 257th, beyond what a byte index reaches.
    full.setPixel(x, 1, qRgba(x, 255 - x, 3, x == 5 ? 0 : 255));
  }
  TGIFSubImage& g = *gif.Frames()[AddBitmapFrame(gif, full)];
  EXPECT_FALSE(g.HasTransparency());
  EXPECT_EQ(g.LocalColorMap().Count(), 256);
}

TEST(GifFrameConvert, AnEmptyMaskAddsNothingButLeavesTheTableSorted) {
  TGIFImage gif;
  auto& f = giftest::AddFrame(gif, 0, 0, 3, 1, {2, 2, 0}, 4);
  QImage mask(3, 1, QImage::Format_Indexed8);
  mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  mask.fill(0);
  // Copied before ApplyMask, because the sort moves this entry from index 2 to index 0.
  const TGIFColor most = f.LocalColorMap().Entry(2);
  ApplyMask(f, mask);
  EXPECT_EQ(f.ControlExtension(), nullptr);
  EXPECT_EQ(f.ExtensionList().GetCount(), 0);
  EXPECT_EQ(f.LocalColorMap().Count(), 2) << "unused entries dropped by the sort";
  EXPECT_EQ(f.LocalColorMap().Entry(0), most);
  // Index 2 is drawn twice and becomes 0, index 0 is drawn once and becomes 1, so {2, 2, 0} turns
  // into {0, 0, 1}; the pixels have to be renumbered along with the table.
  EXPECT_EQ(f.PixelData(), (std::vector<std::uint8_t>{0, 0, 1}));
}

TEST(GifFrameConvert, UnusedTransparentIndexRendersWithoutMask) {
  TGIFImage gif;
  auto& f = giftest::AddFrame(gif, 0, 0, 2, 2, {0, 1, 1, 0}, 4);
  // Names index 3 as transparent while the pixels use only 0 and 1, so there is nothing to mask
  // until a pixel is set to 3 below.
  giftest::AddControl(f, 0, 0, 3);
  EXPECT_TRUE(RenderFrame(f).Mask.isNull());
  EXPECT_FALSE(RenderFrame(f).Bitmap.isNull());
  // Dithered for a palette display: web-safe table, transparent pixels still masked.
  f.PixelData()[3] = 3;
  const TFrameBitmap d = RenderFrame(f, true, true);
  // Only the first 216 entries (6 levels for each of red, green and blue) are compared, which
  // leaves the rest of the table open.
  EXPECT_EQ(d.Bitmap.colorTable().mid(0, 216), CreateWebSafePalette());
  ASSERT_FALSE(d.Mask.isNull());
  EXPECT_EQ(d.Mask.pixelIndex(1, 1), 1);
  EXPECT_EQ(d.Mask.pixelIndex(0, 1), 0);
}

TEST(GifFrameConvert, ImageBitmapIsScreenSizedWithTheFrameAtItsPlace) {
  TGIFImage gif;
  gif.Header().SetWidth(6);
  gif.Header().SetHeight(4);
  giftest::FillTable(gif.GetGlobalColorMap(), 4);
  giftest::AddFrame(gif, 2, 1, 2, 2, {1, 2, 3, 1});
  const QImage b = GetImageBitmap(gif);
  ASSERT_EQ(b.size(), QSize(6, 4));
  EXPECT_EQ(b.pixelIndex(2, 1), 1);
  EXPECT_EQ(b.pixelIndex(3, 1), 2);
  // The frame's third pixel is its (0, 1), shifted by the frame's offset (2, 1) to (2, 2) on the
  // screen. Pixels outside the frame, such as (0, 0), hold index 0.
  EXPECT_EQ(b.pixelIndex(2, 2), 3);
  EXPECT_EQ(b.pixelIndex(0, 0), 0);
  EXPECT_TRUE(GetImageBitmap(TGIFImage()).isNull());
}

TEST(GifFrameConvert, AssignCopiesEverythingAndKeepsTheCallersHandlers) {
  TGIFImage src;
  giftest::FillTable(src.GetGlobalColorMap(), 8);
  auto& a = giftest::AddFrame(src, 0, 0, 5, 3, giftest::Pattern(5, 3, 8));
  giftest::AddLoop(a, 3);
  giftest::AddControl(a, 12, 2, 1);
  auto& b = giftest::AddFrame(src, 1, 1, 3, 2, giftest::Pattern(3, 2, 6, 2), 6);
  giftest::AddComment(b, {"hello"});
  src.ColorReductionMode = 3;
  QStringList seen;
  // Set on the source only: the copy reports its progress here, yet the handler must not travel to
  // dst with the other settings.
  src.OnProgress = [&](TGIFPersistent*, TProgressStage, int, bool, const QString& m) { seen << m; };
  TGIFImage dst;
  int ownCalls = 0;
  dst.OnWarningMessage = [&](TGIFPersistent*, int, const QString&) { ++ownCalls; };
  AssignGIFImage(dst, src);
  EXPECT_EQ(giftest::Save(dst), giftest::Save(src));
  EXPECT_EQ(dst.ColorReductionMode, 3);
  EXPECT_TRUE(seen.contains("Copying..."));
  EXPECT_FALSE(dst.OnProgress) << "the destination had no progress handler";
  ASSERT_TRUE(dst.OnWarningMessage);
  // Called by hand to prove that the handler still in place is the one dst had before; the count
  // of 1 also shows that the assignment itself raised no warning.
  dst.OnWarningMessage(nullptr, 1, "x");
  EXPECT_EQ(ownCalls, 1);
  // The copies belong to the new image.
  EXPECT_EQ(dst.Frames()[0]->ControlExtension()->Frame(), dst.Frames()[0]);
  EXPECT_EQ(dst.Frames()[0]->TransparentIndex(), 1);

  // Adding a whole image takes its first frame's indices and table as they are.
  TGIFImage sum;
  sum.ColorReductionMode = 7;
  ASSERT_EQ(AddGIFImage(sum, src), 0);
  const TGIFSubImage& c = *sum.Frames()[0];
  EXPECT_EQ(c.PixelData(), a.PixelData());
  // Frame a has no table of its own and draws from the global one of src, so the added frame must
  // carry those colours as a local table for its unchanged indices, transparent index 1 included,
  // to keep their meaning.
  EXPECT_EQ(c.LocalColorMap().CreateLogicalPalette(),
            src.GetGlobalColorMap().CreateLogicalPalette());
  EXPECT_EQ(c.TransparentIndex(), 1);
}

}  // namespace
