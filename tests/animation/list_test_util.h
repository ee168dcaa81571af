// Fixtures for the animation list tests: GIFs assembled by gifsicle from ImageMagick pictures,
// and ImageMagick's own coalesced frames to hold ours against.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QString>
#include <vector>

#include "support/test_support.h"

namespace listtest {

// A 40x30 animation of five frames at offsets, disposals 0, 1, 2, 3, 1, see-through pixels in
// frames 1 and 3, delays 10-50 and loop count 2.
inline QString MakeDisposalGif(const QString& dir) {
  const auto convert = [&](const QStringList& args) {
    EXPECT_EQ(testsupport::run("convert", args), 0) << args.join(' ').toStdString();
  };
  convert({"-size", "40x30", "xc:red", dir + "/f0.gif"});
  convert({"-size", "16x12", "xc:none", "-fill", "blue", "-draw", "rectangle 0,0 15,5",
           dir + "/f1.gif"});
  convert({"-size", "12x12", "xc:yellow", dir + "/f2.gif"});
  convert({"-size", "14x10", "xc:none", "-fill", "lime", "-draw", "rectangle 0,0 6,9",
           dir + "/f3.gif"});
  convert({"-size", "10x8", "xc:purple", dir + "/f4.gif"});
  const QString out = dir + "/disposals.gif";
  EXPECT_EQ(testsupport::run("gifsicle", {"-m",
                                          "--loopcount=2",
                                          "-d10",
                                          "--disposal=none",
                                          dir + "/f0.gif",
                                          "-d20",
                                          "--disposal=asis",
                                          "-p",
                                          "5,5",
                                          dir + "/f1.gif",
                                          "-d30",
                                          "--disposal=background",
                                          "-p",
                                          "20,10",
                                          dir + "/f2.gif",
                                          "-d40",
                                          "--disposal=previous",
                                          "-p",
                                          "10,2",
                                          dir + "/f3.gif",
                                          "-d50",
                                          "--disposal=asis",
                                          "-p",
                                          "2,15",
                                          dir + "/f4.gif",
                                          "-o",
                                          out}),
            0);
  return out;
}

// A still 3-colour picture.
inline QString MakeStillGif(const QString& dir, const QString& name, const QString& color) {
  const QString out = dir + "/" + name;
  EXPECT_EQ(testsupport::run("convert", {"-size", "30x20", "xc:" + color, out}), 0);
  return out;
}

// ImageMagick's coalesced frames, ARGB32.
inline std::vector<QImage> Coalesce(const QString& gif) {
  std::vector<QImage> frames;
  const QString dir = testsupport::scratchDir();
  if (testsupport::run("convert", {gif, "-coalesce", dir + "/c%03d.png"}) != 0) return frames;
  for (int i = 0;; ++i) {
    const QString f = dir + QString::asprintf("/c%03d.png", i);
    if (!QFile::exists(f)) break;
    frames.push_back(QImage(f).convertToFormat(QImage::Format_ARGB32));
  }
  return frames;
}

// A GIF that claims a large logical screen but holds only `frames` one-pixel frames: a few dozen
// bytes that a reader must not take at their word.
inline QString MakeSparseGif(const QString& dir, const QString& name, int width, int height,
                             int frames) {
  QByteArray gif("GIF89a");
  auto word = [&](int v) { gif.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
  word(width);
  word(height);
  gif.append("\x80\x00\x00", 3);  // a global table of two colours
  gif.append("\x00\x00\x00\xff\xff\xff", 6);
  for (int k = 0; k < frames; ++k) {
    gif.append(char(0x2C));
    word(k % width);
    word(0);
    word(1);
    word(1);
    gif.append(char(0));
    // Minimum code size 2; clear, pixel 0, end at three bits each.
    gif.append("\x02\x02\x44\x01\x00", 5);
  }
  gif.append(char(0x3B));
  const QString path = dir + "/" + name;
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(gif);
  return path;
}

// Pixels that differ; fully see-through pixels are equal whatever colour they carry.
inline int Differences(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  int diff = 0;
  for (int r = 0; r < x.height(); ++r)
    for (int c = 0; c < x.width(); ++c) {
      const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
      if (qAlpha(p) == 0 && qAlpha(q) == 0) continue;
      diff += p != q;
    }
  return diff;
}

}  // namespace listtest
