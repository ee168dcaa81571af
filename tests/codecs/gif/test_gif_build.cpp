// The animation recipe with frames like the editor renders: reduced, optimised, and read back
// by giflib, gifsicle and ImageMagick.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "codecs/gif/gif_build.h"
#include "support/test_support.h"
#include "tests/codecs/banner_frames.h"
#include "tests/codecs/gif_oracle.h"

namespace {
// ImageMagick's coalesced frames of a file, as ARGB32.
std::vector<QImage> Coalesce(const QString& gif) {
  std::vector<QImage> frames;
  const QString dir = testsupport::scratchDir();
  if (testsupport::run("convert", {gif, "-coalesce", dir + "/f%03d.png"}) != 0) return frames;
  for (int i = 0;; ++i) {
    const QString f = dir + QString::asprintf("/f%03d.png", i);
    if (!QFile::exists(f)) break;
    frames.push_back(QImage(f).convertToFormat(QImage::Format_ARGB32));
  }
  return frames;
}
}  // namespace

TEST(GifBuild, RealBannerFramesAreReducedOptimisedAndReadBack) {
  ASSERT_TRUE(testsupport::requireTools({"convert", "gifsicle"}));
  TGIFBuilder builder(0);
  std::vector<QImage> sources;
  const int delays[] = {10, 20, 5, 50, 15};
  for (int i = 0; i < 5; ++i) {
    sources.push_back(bannerframes::Banner(i));
    builder.AddFrame(sources.back(), delays[i], 1);
  }
  const QString path = testsupport::scratchDir() + "/banner.gif";
  builder.SaveToFile(path);

  const auto ref = giforacle::Decode(giforacle::ReadFile(path));
  giforacle::ExpectSame(builder.Image(), ref, "built");
  const giforacle::Info info = giforacle::GifsicleInfo(path);
  ASSERT_TRUE(info.ok);
  EXPECT_EQ(info.loop, 0);
  ASSERT_EQ(info.frames.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(info.frames[size_t(i)].delay, delays[i]);
    EXPECT_EQ(info.frames[size_t(i)].disposal, "asis");
  }
  // Optimisation cut the later frames down to what changed; the picture is still the banner.
  const auto shown = Coalesce(path);
  ASSERT_EQ(shown.size(), 5u);
  for (int i = 0; i < 5; ++i)
    EXPECT_LT(bannerframes::MeanError(shown[size_t(i)], sources[size_t(i)]), 3.0) << i;
  shown[4].save(testsupport::outputDir() + "/gif_build_banner_frame4.png");
}

TEST(GifBuild, TransparentColourGetsAValidIndexOrNone) {
  const QRgb key = qRgb(0, 255, 0);
  TGIFBuilder builder(1);
  for (int i = 0; i < 4; ++i)
    builder.AddFrame(bannerframes::Banner(i, key, i != 2), 10, 1, clr::Lime);
  TGIFImage& gif = builder.Image();
  for (int i = 0; i < 4; ++i) {
    TGIFSubImage& f = *gif.Frames()[i];
    SCOPED_TRACE(i);
    if (i == 2) {
      // No pixel of that colour: the frame stays opaque.
      EXPECT_FALSE(f.HasTransparency());
      continue;
    }
    ASSERT_TRUE(f.HasTransparency());
    const int t = f.TransparentIndex();
    ASSERT_GE(t, 0);
    ASSERT_LT(t, f.GetActiveColorMap().Count());
    EXPECT_EQ(f.GetActiveColorMap().GetColor(t), clr::Lime);
    EXPECT_EQ(f.PixelData()[size_t(5) * f.Width() + 450], t);
  }
  const QString path = testsupport::scratchDir() + "/key.gif";
  builder.SaveToFile(path);
  const auto ref = giforacle::Decode(giforacle::ReadFile(path));
  ASSERT_TRUE(ref.ok);
  ASSERT_EQ(ref.frames.size(), 4u);
  for (const auto& f : ref.frames) {
    if (f.transparent >= 0) {
      EXPECT_LT(size_t(f.transparent), f.palette.size());
    }
  }
}

// The frame optimiser shrinks each local table to the colours its frame still uses, so one
// shared table is not always smaller; it must hold every frame's colours exactly.
TEST(GifBuild, SharedColourTableKeepsEveryFramesPixels) {
  ASSERT_TRUE(testsupport::requireTool("gifsicle"));
  // Two flat halves and a bar that moves and changes colour: each frame has its own small
  // table, all of them fit one table together.
  std::vector<QImage> sources;
  for (int k = 0; k < 8; ++k) {
    QImage f(120, 30, QImage::Format_RGB32);
    f.fill(qRgb(20, 40, 160));
    for (int y = 0; y < 30; ++y)
      for (int x = 60; x < 120; ++x) f.setPixel(x, y, qRgb(250, 220, 40));
    for (int y = 8; y < 22; ++y)
      for (int x = k * 12; x < k * 12 + 20; ++x) f.setPixel(x, y, qRgb(30 * k, 255 - 20 * k, 90));
    sources.push_back(f);
  }
  const QString dir = testsupport::scratchDir();
  const QString better = dir + "/better.gif", smaller = dir + "/smaller.gif";
  for (const bool shared : {false, true}) {
    TGIFBuilder builder(0);
    for (const QImage& f : sources) builder.AddFrame(f, 10, 1);
    builder.SaveToFile(shared ? smaller : better, shared);
  }
  QByteArray info;
  ASSERT_EQ(testsupport::run("gifsicle", {"--info", smaller}, &info), 0);
  EXPECT_FALSE(info.contains("local color table")) << info.toStdString();
  info.clear();
  ASSERT_EQ(testsupport::run("gifsicle", {"--info", better}, &info), 0);
  EXPECT_TRUE(info.contains("local color table")) << info.toStdString();

  for (const QString& path : {better, smaller}) {
    SCOPED_TRACE(path.toStdString());
    const auto gif = giforacle::Decode(giforacle::ReadFile(path));
    ASSERT_TRUE(gif.ok);
    const auto shown = giforacle::Coalesce(gif);
    ASSERT_EQ(shown.size(), sources.size());
    for (size_t i = 0; i < shown.size(); ++i)
      EXPECT_TRUE(shown[i] == sources[i].convertToFormat(QImage::Format_ARGB32)) << "frame " << i;
  }
}

TEST(GifBuild, QueuedFramesGiveTheSameFileAsFramesAddedInTurn) {
  // More frames than go at once, a palette bitmap and a transparent frame between them: the
  // queue keeps the order, the loop block and every frame's reduction.
  const auto build = [](bool queue) {
    TGIFBuilder builder(3);
    for (int i = 0; i < 9; ++i) {
      QImage frame = bannerframes::Banner(i % 5);
      if (i == 4) frame = frame.convertToFormat(QImage::Format_Indexed8);
      if (i == 6) {
        builder.AddFrame(frame, 7, 2, TColor::fromRGB(255, 255, 255));
      } else if (queue) {
        builder.QueueFrame(frame, 10 + i, 1);
        EXPECT_EQ(builder.FrameCount(), i + 1);
      } else {
        builder.AddFrame(frame, 10 + i, 1);
      }
    }
    const QString path = testsupport::scratchDir() + (queue ? "/queued.gif" : "/added.gif");
    builder.SaveToFile(path);
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  const QByteArray added = build(false);
  ASSERT_FALSE(added.isEmpty());
  EXPECT_EQ(build(true), added);

  // A reduction that fails says so when the frames go in.
  TGIFBuilder failing(0);
  failing.Image().ColorReductionMode = 10;
  failing.QueueFrame(bannerframes::Banner(0), 10, 1);
  EXPECT_THROW(failing.Image(), GIFException);
}
