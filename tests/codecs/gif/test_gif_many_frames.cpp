// A GIF of 100,000 one-pixel frames: every frame is read, with its own colour, and the whole
// image is cleared and freed (the time it takes is measured in bench/bench_hostile_files).
#include <gtest/gtest.h>

#include <QBuffer>

#include "codecs/gif/gif_image.h"

namespace {
// Frames alternate between the two colours of the global table.
QByteArray manyFrameGif(int frames) {
  QByteArray g("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff", 19);
  const QByteArray black("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00", 15);
  const QByteArray white("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x4c\x01\x00", 15);
  for (int i = 0; i < frames; ++i) g += i % 2 ? white : black;
  g += ';';
  return g;
}
}  // namespace

TEST(GifManyFrames, EveryFrameIsReadAndClearingFreesThemAll) {
  constexpr int kFrames = 100000;
  const QByteArray file = manyFrameGif(kFrames);
  QBuffer in;
  in.setData(file);
  in.open(QIODevice::ReadOnly);
  TGIFImage gif;
  gif.LoadFromStream(in);
  ASSERT_EQ(gif.Frames().GetCount(), kFrames);
  for (int i : {0, 1, kFrames - 2, kFrames - 1})
    EXPECT_EQ(gif.Frames().GetFrame(i)->PixelData().at(0), i % 2) << i;
  gif.Frames().Clear();
  EXPECT_EQ(gif.Frames().GetCount(), 0);
}
