// Animations built by the recipe and repacked before the write: giflib shows the same pictures
// for the same time as the frames the frame optimisation alone left, and frames that draw few
// colours code with few bits.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <functional>
#include <vector>

#include "codecs/gif/gif_build.h"
#include "codecs/gif/gif_optimize.h"
#include "tests/codecs/banner_frames.h"
#include "tests/codecs/gif_oracle.h"
#include "tests/codecs/gif_test_util.h"

namespace {
// What a viewer shows: each picture and how long, a picture that repeats the one before
// counted as one.
struct TShown {
  QImage picture;
  int delay;
};
std::vector<TShown> Timeline(const QByteArray& bytes) {
  const giforacle::Gif gif = giforacle::Decode(bytes);
  EXPECT_TRUE(gif.ok);
  std::vector<TShown> out;
  const std::vector<QImage> pictures = giforacle::Coalesce(gif);
  for (size_t i = 0; i < pictures.size(); ++i)
    if (!out.empty() && out.back().picture == pictures[i])
      out.back().delay += gif.frames[i].delay;
    else
      out.push_back({pictures[i], gif.frames[i].delay});
  return out;
}

void ExpectSameTimeline(const QByteArray& got, const QByteArray& expected) {
  const std::vector<TShown> a = Timeline(got), b = Timeline(expected);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].delay, b[i].delay) << "picture " << i;
    EXPECT_TRUE(a[i].picture == b[i].picture) << "picture " << i;
  }
}

// The minimum code size of every image in the file and the entries of the table it uses.
struct TCoding {
  int codeSize, tableEntries;
  bool local;
};
std::vector<TCoding> Codings(const QByteArray& b) {
  const auto at = [&](qsizetype i) { return int(std::uint8_t(b[i])); };
  const auto skipBlocks = [&](qsizetype i) {
    while (at(i) != 0) i += at(i) + 1;
    return i + 1;
  };
  const int global = (at(10) & 0x80) ? 2 << (at(10) & 7) : 0;
  qsizetype i = 13 + 3 * global;
  std::vector<TCoding> out;
  while (i < b.size() && b[i] != ';') {
    if (b[i] == '!') {
      i = skipBlocks(i + 2);
      continue;
    }
    const int packed = at(i + 9);
    const int local = (packed & 0x80) ? 2 << (packed & 7) : 0;
    i += 10 + 3 * local;
    out.push_back({at(i), local ? local : global, local > 0});
    i = skipBlocks(i + 1);
  }
  return out;
}

// A flat design: a caption box that slides and changes colour over a plain background.
QImage FlatCaption(int i) {
  QImage img(300, 100, QImage::Format_ARGB32);
  img.fill(QColor(32, 80, 160));
  QPainter p(&img);
  p.fillRect(20 + 12 * i, 30, 90, 40, QColor(255, 200 - 20 * i, 40));
  p.fillRect(24 + 12 * i, 46, 82, 8, Qt::white);
  return img;
}

using TFrames = std::function<void(TGIFBuilder&)>;

// The file as the recipe writes it, and as the frame optimisation (and the shared table)
// alone left it.
QByteArray Written(const TFrames& frames, bool shared) {
  TGIFBuilder b(0);
  frames(b);
  b.Optimize(shared, 7);
  return giftest::Save(b.Image());
}
QByteArray OptimisedOnly(const TFrames& frames, bool shared) {
  TGIFBuilder b(0);
  frames(b);
  b.Image().Compact();
  OptimizeFrames(b.Image(), gifopt::All, 7, 0, 8);
  if (shared) OptimizeColorMaps(b.Image());
  return giftest::Save(b.Image());
}
QByteArray Unoptimised(const TFrames& frames) {
  TGIFBuilder b(0);
  frames(b);
  return giftest::Save(b.Image());
}
}  // namespace

TEST(GifRepack, EveryPictureShowsAsLongAsBefore) {
  const struct {
    const char* name;
    TFrames frames;
  } cases[] = {
      {"gradient banner",
       [](TGIFBuilder& b) {
         for (int i = 0; i < 6; ++i) b.AddFrame(bannerframes::Banner(i), 10 + 7 * i, 1);
       }},
      {"photo with held frames",
       [](TGIFBuilder& b) {
         for (int i = 0; i < 20; ++i) b.AddFrame(bannerframes::PhotoBanner(i), 10, 1);
       }},
      {"see-through corner, every disposal",
       [](TGIFBuilder& b) {
         for (int i = 0; i < 8; ++i)
           b.AddFrame(bannerframes::Banner(i / 2, qRgb(0, 255, 0), i % 3 != 1), 5, i % 4,
                      clr::Lime);
       }},
      {"flat caption",
       [](TGIFBuilder& b) {
         for (int i = 0; i < 8; ++i) b.AddFrame(FlatCaption(i), 8, 1);
         b.AddFrame(FlatCaption(7), 100, 1);
       }},
      {"holds too long for one delay",
       [](TGIFBuilder& b) {
         b.AddFrame(FlatCaption(0), 10, 1);
         b.AddFrame(FlatCaption(1), 40000, 1);
         b.AddFrame(FlatCaption(1), 40000, 1);
         b.AddFrame(FlatCaption(1), 0, 1);
         b.AddFrame(FlatCaption(0), 10, 1);
       }},
  };
  for (const auto& c : cases)
    for (const bool shared : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (shared ? ", one table" : ""));
      const QByteArray written = Written(c.frames, shared);
      ExpectSameTimeline(written, OptimisedOnly(c.frames, shared));
      if (!shared) ExpectSameTimeline(written, Unoptimised(c.frames));
      const giforacle::Gif gif = giforacle::Decode(written),
                           before = giforacle::Decode(Unoptimised(c.frames));
      EXPECT_EQ(gif.loop, before.loop);
      EXPECT_EQ(QSize(gif.width, gif.height), QSize(before.width, before.height));
      if (shared) {
        for (const TCoding& k : Codings(written)) EXPECT_FALSE(k.local);
      }
    }
}

TEST(GifRepack, FramesThatDrawFewColoursCodeWithFewBits) {
  // A ramp of 254 colours, then only the colour of two caption boxes far apart on it changes:
  // the ramp between them is what the screen shows already.
  const TFrames frames = [](TGIFBuilder& b) {
    for (int i = 0; i < 6; ++i) {
      QImage picture(300, 100, QImage::Format_ARGB32);
      for (int x = 0; x < 300; ++x)
        for (int y = 0; y < 100; ++y)
          picture.setPixel(x, y, qRgb(x * 253 / 299, 90, 255 - x * 253 / 299));
      QPainter p(&picture);
      p.fillRect(10, 10, 40, 20, QColor(255, 255 - 40 * i, 0));
      p.fillRect(250, 70, 40, 20, QColor(255, 255 - 40 * i, 0));
      p.fillRect(15, 15, 30, 10, Qt::black);
      p.end();
      b.AddFrame(picture, 10, 1);
    }
  };
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "one table" : "tables of their own");
    const std::vector<TCoding> codings = Codings(Written(frames, shared));
    ASSERT_EQ(codings.size(), 6u);
    EXPECT_EQ(codings[0].codeSize, 8);
    for (size_t i = 1; i < codings.size(); ++i) {
      EXPECT_LE(codings[i].codeSize, 3) << i;
      if (codings[i].local) {
        EXPECT_LE(codings[i].tableEntries, 4) << i;
      }
    }
  }
}
