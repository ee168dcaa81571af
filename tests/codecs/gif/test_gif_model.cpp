// The GIF model's rules: colour tables, frame bounds and the logical screen, versions,
// extension ownership, and the animation build recipe.
#include <gtest/gtest.h>
#include <QImage>

#include "codecs/gif/gif_build.h"
#include "codecs/gif/gif_image.h"
#include "support/test_support.h"
#include "tests/codecs/gif_oracle.h"
#include "tests/codecs/gif_test_util.h"

using namespace giftest;

// Builds small images in memory and checks what the model's calls leave behind, step by step.
// Misuse the model recovers from shows up as the exact list of messages collected by an attached
// Warnings object, while misuse it refuses must throw GIFException. Steps inside a test share one
// image or colour map, so each check relies on the calls before it and reordering them changes the
// expected values. The last test goes further: it saves to disk and judges the file by what a
// separate decoder reads back.
TEST(GifColorMap, IndexOfAddCapacityAndGetColor) {
  TGIFImage gif;
  Warnings w;
  w.Attach(gif);
  TGIFColorMap& map = gif.GetGlobalColorMap();
  map.Add(clr::Red);
  map.Add(clr::Blue);
  map.Add(clr::Red);
  EXPECT_EQ(map.IndexOf(clr::Red), 2) << "the later duplicate wins unsorted";
  map.SetSortFlag(true);
  EXPECT_EQ(map.IndexOf(clr::Red), 0);
  EXPECT_EQ(map.IndexOf(clr::Lime), -1);
  EXPECT_EQ(map.AddUnique(clr::Blue), 1);
  EXPECT_TRUE(map.SortFlag());
  // Lime is new, so it is appended as entry 3, and appending clears the sort flag; finding Blue
  // above added nothing and left the flag set.
  EXPECT_EQ(map.AddUnique(clr::Lime), 3);
  EXPECT_FALSE(map.SortFlag());

  struct Cap {
    int needed, capacity;
  };
  for (Cap c : {Cap{5, 16}, Cap{16, 16}, Cap{17, 32}, Cap{250, 256}}) {
    map.Clear();
    for (int i = 0; i < c.needed; ++i) map.Add(TColor::fromRGB(i, 0, 0));
    EXPECT_EQ(map.Capacity(), c.capacity) << c.needed;
  }
  // The last capacity case left 250 entries here, so six more fill the table to 256 and the next
  // Add must throw.
  for (int i = 250; i < 256; ++i) map.Add(TColor::fromRGB(i, 1, 0));
  EXPECT_EQ(map.Count(), 256);
  EXPECT_THROW(map.Add(clr::Black), GIFException);

  map.Clear();
  FillTable(map, 4);
  // With four entries, index 300 falls back to entry 0 and warns once. The exact list below also
  // proves that nothing earlier in the test warned.
  EXPECT_EQ(map.GetColor(300), map.GetColor(0));
  EXPECT_EQ(w.messages, QStringList({"Invalid color index"}));
  EXPECT_THROW(map.Delete(4), GIFException);
  map.Clear();
  // An empty table has no entry 0 to fall back to, so the same call throws instead of warning.
  EXPECT_THROW(map.GetColor(0), GIFException);
  EXPECT_EQ(TGIFColorMap::BitsForColorCount(1), 1);
  // Four colours fit in 2 bits and eight in 3, so 5 rounds up to 3; a single colour still takes 1
  // bit.
  EXPECT_EQ(TGIFColorMap::BitsForColorCount(5), 3);
  EXPECT_EQ(TGIFColorMap::BitsForColorCount(256), 8);
}

// A frame's drawn bitmap follows its colour table, whichever table it is and however the
// table changed; ToImage, which never caches, is the reference.
TEST(GifColorMap, ChangedTableRedrawsTheFramesItColours) {
  const QVector<QRgb> fresh = {qRgb(200, 10, 10), qRgb(10, 200, 10), qRgb(10, 10, 200)};
  // Reads through GetBitmap, the cached path under test; imageColours reads the same three pixels
  // through ToImage.
  const auto bitmapColours = [](const TGIFSubImage& f) {
    const QImage b = f.GetBitmap()->Bitmap.convertToFormat(QImage::Format_RGB32);
    return QVector<QRgb>{b.pixel(0, 0), b.pixel(1, 0), b.pixel(2, 0)};
  };
  const auto imageColours = [](const TGIFSubImage& f) {
    const QImage i = f.ToImage().convertToFormat(QImage::Format_RGB32);
    return QVector<QRgb>{i.pixel(0, 0), i.pixel(1, 0), i.pixel(2, 0)};
  };
  const struct {
    const char* name;
    bool local;  // the frame starts with a table of its own
    // A plain function pointer, so the lambdas cannot capture and get the new colours as an
    // argument.
    void (*change)(TGIFImage&, TGIFSubImage&, const QVector<QRgb>&);
  } cases[] = {
      {"global table imported", false,
       [](TGIFImage& g, TGIFSubImage&, const QVector<QRgb>& p) {
         g.GetGlobalColorMap().ImportPalette(p);
       }},
      {"local table imported", true,
       [](TGIFImage&, TGIFSubImage& f, const QVector<QRgb>& p) {
         f.LocalColorMap().ImportPalette(p);
       }},
      {"a local table takes over from the global one", false,
       [](TGIFImage&, TGIFSubImage& f, const QVector<QRgb>& p) {
         // The frame's own table is empty until now; its first entries make it the active one,
         // though the global table is untouched.
         for (QRgb c : p) f.LocalColorMap().Add(TColor::fromRGB(qRed(c), qGreen(c), qBlue(c)));
       }},
      {"global entry deleted", false,
       [](TGIFImage& g, TGIFSubImage&, const QVector<QRgb>& p) {
         TGIFColorMap& m = g.GetGlobalColorMap();
         // The extra first entry shifts the wanted colours to 1, 2 and 3; deleting entry 0 moves
         // them back to 0, 1 and 2, where the pixels point.
         m.ImportPalette(QVector<QRgb>{qRgb(1, 2, 3)} + p);
         m.Delete(0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TGIFImage gif;
    gif.PaintOptions = 0;  // no dithering: the bitmap shows the table's own colours
    TGIFSubImage& f = AddFrame(gif, 0, 0, 3, 1, {0, 1, 2}, c.local ? 3 : 0);
    if (!c.local) FillTable(gif.GetGlobalColorMap(), 3);
    // This call also draws the bitmap before the table changes. Without it the final check would
    // meet a first drawing and could not catch a stale cache.
    ASSERT_EQ(bitmapColours(f), imageColours(f));
    // Guards against a starting table that already equals the new colours, which would make the
    // change invisible.
    ASSERT_NE(imageColours(f), fresh);
    c.change(gif, f, fresh);
    EXPECT_EQ(imageColours(f), fresh);
    EXPECT_EQ(bitmapColours(f), fresh);
  }
}

TEST(GifModel, FrameBoundsEnlargeTheScreen) {
  {
    TGIFImage gif;
    Warnings w;
    w.Attach(gif);
    AddFrame(gif, 3, 4, 10, 20, {});
    // The screen reaches the frame's far edges: 3 + 10 = 13 wide and 4 + 20 = 24 high.
    EXPECT_EQ(QSize(gif.GetWidth(), gif.GetHeight()), QSize(13, 24));
    EXPECT_TRUE(w.messages.isEmpty()) << "a new image takes its first frame's size silently";
  }
  TGIFImage gif;
  Warnings w;
  w.Attach(gif);
  gif.Header().SetWidth(100);
  gif.Header().SetHeight(100);
  // The right edge is 50 + 80 = 130, past the width of 100, but the bottom is 50 + 20 = 70. Only
  // the width grows, and both warnings come from that one overrun.
  TGIFSubImage& f = AddFrame(gif, 50, 50, 80, 20, {});
  EXPECT_EQ(w.messages, QStringList({"Image width too small for contained frames",
                                     "Image exceeds Logical Screen size"}));
  EXPECT_EQ(QSize(gif.GetWidth(), gif.GetHeight()), QSize(130, 100));
  EXPECT_EQ(f.DataSize(), 80 * 20);
  // One less than the frame's right edge is refused and leaves the width at 130; widening to 200
  // is allowed.
  EXPECT_THROW(gif.SetWidth(129), GIFException);
  EXPECT_EQ(gif.GetWidth(), 130);
  gif.SetWidth(200);
  EXPECT_EQ(gif.GetWidth(), 200);
  EXPECT_THROW(f.SetBounds(0, 0, 40000, 1), GIFException);
  // Columns run from 0 to 79, so 80 is the first one outside.
  EXPECT_THROW(f.GetPixel(80, 0), GIFException);
  EXPECT_THROW(f.GetRowPointer(-1), GIFException);
}

TEST(GifModel, RequiredVersionAndCompact) {
  TGIFImage gif;
  EXPECT_EQ(gif.GetRequiredVersion(), 0);
  TGIFSubImage& a = AddFrame(gif, 0, 0, 1, 1, {0}, 3);
  EXPECT_EQ(gif.GetRequiredVersion(), 1);
  a.LocalColorMap().SetSortFlag(true);
  EXPECT_EQ(gif.GetRequiredVersion(), 2);
  // The flag is cleared again so that the next result of 2 can only come from the control
  // extension.
  a.LocalColorMap().SetSortFlag(false);
  AddControl(a, 0, 0);
  EXPECT_EQ(gif.GetRequiredVersion(), 2);

  gif.Compact();
  EXPECT_EQ(gif.GetGlobalColorMap().Count(), 3);
  EXPECT_EQ(a.LocalColorMap().Count(), 0);
  // Compares addresses: the frame must now use the image's global table itself, not an equal copy.
  EXPECT_EQ(&a.GetActiveColorMap(), &gif.GetGlobalColorMap());

  // With two frames that each have a table, Compact promotes neither and the global table stays
  // empty.
  TGIFImage two;
  AddFrame(two, 0, 0, 1, 1, {0}, 2);
  AddFrame(two, 0, 0, 1, 1, {0}, 2);
  two.Compact();
  EXPECT_EQ(two.GetGlobalColorMap().Count(), 0);
}

TEST(GifModel, ControlExtensionKeepsTransparencyInStep) {
  TGIFImage gif;
  Warnings w;
  w.Attach(gif);
  TGIFSubImage& f = AddFrame(gif, 0, 0, 2, 1, {0, 1}, 4);
  auto& gce = AddControl(f, 5, 2, 1);
  // Constructed for the frame but never put in its extension list. Neither creating nor destroying
  // it may disturb the frame's link to the first one.
  auto second = std::make_unique<TGIFGraphicControlExtension>(&f);
  EXPECT_EQ(f.ControlExtension(), &gce) << "only the first becomes the control extension";
  second.reset();
  EXPECT_EQ(f.ControlExtension(), &gce);
  EXPECT_TRUE(f.HasTransparency());
  EXPECT_TRUE(gif.GetIsTransparent());
  // Index 9 is outside the four-entry table, so it is replaced by 0 with a single warning.
  gce.SetTransparentColorIndex(9);
  EXPECT_EQ(gce.GetTransparentColorIndex(), 0);
  EXPECT_EQ(w.messages, QStringList({"Invalid color index"}));
  // Only the low three bits are kept: 13 is 1101 in binary, which leaves 101, or 5.
  gce.SetDisposal(13);
  EXPECT_EQ(gce.GetDisposal(), 5);

  AddComment(f, {"x"});
  ASSERT_EQ(f.ExtensionList().GetCount(), 2);
  // Removing the extension must also clear the frame's link to it, and transparency goes with it.
  // The gce reference is not used after this.
  f.ExtensionList().Delete(&gce);
  EXPECT_EQ(f.ExtensionList().GetCount(), 1);
  EXPECT_EQ(f.ControlExtension(), nullptr);
  EXPECT_FALSE(f.HasTransparency());
  EXPECT_STREQ(f.ExtensionList()[0]->ClassName(), "TGIFCommentExtension");
}

TEST(GifModel, PicturesBecomeFramesWithTheirExactColours) {
  QImage img(3, 2, QImage::Format_ARGB32);
  img.fill(qRgb(10, 20, 30));
  img.setPixel(1, 0, qRgb(200, 0, 0));
  // Fully see-through, yet its black still counts as a colour of its own in the table size checked
  // below.
  img.setPixel(2, 1, qRgba(0, 0, 0, 0));
  TGIFImage gif;
  gif.AssignImage(img);
  const TGIFSubImage& f = *gif.Frames()[0];
  EXPECT_EQ(f.LocalColorMap().Count(), 4) << "two colours, the hidden black, the transparent entry";
  EXPECT_TRUE(f.HasTransparency());
  EXPECT_EQ(gif.ToImage().pixel(1, 0), qRgb(200, 0, 0));
  EXPECT_EQ(qAlpha(gif.ToImage().pixel(2, 1)), 0);

  QImage many(300, 1, QImage::Format_RGB32);
  // Red wraps at 256 while green steps up, so all 300 colours differ: x = 0 gives (0, 0, 0) and x
  // = 256 gives (0, 1, 0). That is more than a table's 256 entries.
  for (int x = 0; x < 300; ++x) many.setPixel(x, 0, qRgb(x % 256, x / 256, 0));
  try {
    gif.AssignImage(many);
    ADD_FAILURE();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Color table overflow");
  }
}

TEST(GifBuild, RecipeWritesDelaysDisposalTransparencyAndLoop) {
  // An 8-bit frame whose table ends in black padding, with black also in use at index 2.
  QImage padded(4, 1, QImage::Format_Indexed8);
  // Entries 2 to 255 stay black, so many indices share the colour that is later named as
  // transparent.
  QVector<QRgb> table(256, qRgb(0, 0, 0));
  table[0] = qRgb(255, 255, 255);
  table[1] = qRgb(0, 128, 0);
  padded.setColorTable(table);
  // The row reads white, black, green, black: one black pixel inside the picture and one at its
  // right edge.
  const uchar idx[4] = {0, 2, 1, 2};
  for (int x = 0; x < 4; ++x) padded.setPixel(x, 0, idx[x]);
  QImage plain(4, 1, QImage::Format_RGB32);
  plain.fill(qRgb(9, 9, 9));

  struct Case {
    int loopSetting, loop;
  };
  // The setting counts plays and the file stores repeats after the first: 4 becomes 3, 1 writes no
  // loop at all (read back as -1), and 0 stays 0 for endless.
  for (Case c : {Case{0, 0}, Case{1, -1}, Case{4, 3}}) {
    SCOPED_TRACE(c.loopSetting);
    TGIFBuilder b(c.loopSetting);
    b.AddFrame(padded, 25, 2, clr::Black);
    b.AddFrame(plain, 7, 1, clr::Black);  // black unused: no transparency
    const QString path = testsupport::scratchDir() + "/anim.gif";
    b.SaveToFile(path);
    // Decoding the saved file, rather than looking at the builder's image, shows that the values
    // survive writing.
    const auto ref = giforacle::Decode(giforacle::ReadFile(path));
    giforacle::ExpectSame(b.Image(), ref, "built");
    EXPECT_EQ(ref.loop, c.loop);
    ASSERT_EQ(ref.frames.size(), 2u);
    // Sorting renumbers the table and cropping drops the transparent last column; the black
    // pixel inside stays the transparent one.
    ASSERT_EQ(ref.frames[0].width, 3);
    // Sorting may give black any index, so the expected one is taken from the inner black pixel
    // instead of being fixed at 2.
    EXPECT_EQ(ref.frames[0].transparent, ref.frames[0].pixels[1]);
    EXPECT_EQ(ref.frames[0].delay, 25);
    EXPECT_EQ(ref.frames[1].transparent, -1);
    EXPECT_EQ(ref.frames[1].disposal, 1);
  }
}
