// Files written by other tools read and write back: a transparent index past a short colour
// table, and extension blocks with labels nobody registered.
#include <gtest/gtest.h>

#include <QFile>

#include "support/test_support.h"
#include "tests/codecs/gif_oracle.h"
#include "tests/codecs/gif_test_util.h"

using namespace giftest;

namespace {
// A 3x1 frame using indices 0, 1 and the transparent 2, under a global table of only two
// colours: what optimisers of other tools write.
QByteArray ShortTableFile() {
  TGIFImage gif;
  TGIFColorMap& map = gif.GetGlobalColorMap();
  map.Add(clr::Red);
  map.Add(clr::Blue);
  map.Add(clr::Black);
  map.Add(clr::Black);
  auto& f = AddFrame(gif, 0, 0, 3, 1, {0, 1, 2});
  AddControl(f, 5, 1, 2);
  QByteArray bytes = Save(gif);
  // Header packed byte: a table of 2 entries, and its last two entries cut out.
  bytes[10] = char((std::uint8_t(bytes[10]) & ~0x07) | 0x00);
  bytes.remove(13 + 6, 6);
  return bytes;
}
}  // namespace

TEST(GifInterop, TransparentIndexPastTheTableIsWidenedAndWritesBack) {
  const QByteArray file = ShortTableFile();
  const auto theirs = giforacle::Decode(file);
  ASSERT_TRUE(theirs.ok);
  ASSERT_EQ(theirs.frames[0].palette.size(), 2u);
  ASSERT_EQ(theirs.frames[0].transparent, 2);

  TGIFImage gif;
  Load(gif, file);
  const TGIFSubImage& f = *gif.Frames()[0];
  EXPECT_EQ(f.PixelData(), (std::vector<std::uint8_t>{0, 1, 2}));
  EXPECT_GE(f.GetActiveColorMap().Count(), 3);
  EXPECT_EQ(f.TransparentIndex(), 2);
  const QImage shown = f.ToImage();
  EXPECT_EQ(shown.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(qAlpha(shown.pixel(2, 0)), 0);

  const QByteArray back = Save(gif);
  const auto ref = giforacle::Decode(back);
  ASSERT_TRUE(ref.ok);
  EXPECT_EQ(ref.frames[0].pixels, theirs.frames[0].pixels);
  EXPECT_EQ(ref.frames[0].transparent, 2);
  EXPECT_EQ(ref.frames[0].palette[0], qRgb(255, 0, 0));
  EXPECT_EQ(ref.frames[0].palette[1], qRgb(0, 0, 255));
}

TEST(GifInterop, UnknownExtensionLabelIsSkippedWithAWarning) {
  TGIFImage src;
  FillTable(src.GetGlobalColorMap(), 4);
  auto& f = AddFrame(src, 0, 0, 2, 2, {0, 1, 2, 3});
  AddControl(f, 7, 2);
  QByteArray bytes = Save(src);
  // An unregistered block (label 0x77, two sub-blocks) in front of the frame's blocks.
  const qsizetype at = bytes.indexOf("\x21\xF9", 0);
  ASSERT_GT(at, 0);
  bytes.insert(at, QByteArray("\x21\x77\x03"
                              "abc\x02"
                              "de\x00",
                              10));
  ASSERT_TRUE(giforacle::Decode(bytes).ok);

  TGIFImage gif;
  Warnings warnings;
  warnings.Attach(gif);
  Load(gif, bytes);
  EXPECT_TRUE(warnings.messages.contains("Unknown extension type"));
  ASSERT_EQ(gif.Frames().GetCount(), 1);
  const TGIFSubImage& g = *gif.Frames()[0];
  EXPECT_EQ(g.PixelData(), (std::vector<std::uint8_t>{0, 1, 2, 3}));
  ASSERT_NE(g.ControlExtension(), nullptr);
  EXPECT_EQ(g.ControlExtension()->GetDelay(), 7);
  EXPECT_EQ(g.ControlExtension()->GetDisposal(), 2);
}
