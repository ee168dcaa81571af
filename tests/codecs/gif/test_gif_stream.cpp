// The GIF reader's byte stream over devices: a file, a buffer and a pipe give the bytes an
// in-memory stream gives, look-backs included, and a long file costs no more memory than its
// picture.
#include <gtest/gtest.h>
#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <random>

#include "bench/long_extension_gif.h"
#include "bench/process_memory.h"
#include "codecs/gif/gif_image.h"
#include "codecs/gif/gif_stream.h"
#include "codecs/image_views/image_view.h"
#include "support/test_support.h"
#include "tests/codecs/gif_oracle.h"

namespace {
// Random reads, skips and seeks, forward and back; what each returns and the position after it,
// one line per step.
QStringList Walk(TGIFReadStream& s, std::uint32_t seed) {
  std::mt19937 rng(seed);
  QStringList log;
  std::vector<char> buf(200000);
  for (int step = 0; step < 3000; ++step) {
    QString r;
    switch (rng() % 8) {
      case 0:
      case 1:
        r = QString::number(s.ReadByte());
        break;
      case 2: {
        const qint64 n = rng() % 3 ? rng() % 300 : rng() % 200000;
        const qint64 got = s.Read(buf.data(), n);
        r = QString::number(got) + " " + QString::number(qHash(QByteArray(buf.data(), got)));
        break;
      }
      case 3:
        r = QString::number(s.Skip(rng() % 2 ? rng() % 256 : rng() % 150000));
        break;
      case 4:
        s.StepBack();
        break;
      case 5:
        s.Seek(s.Position() - qint64(rng() % 14));  // the codec's look-backs
        break;
      case 6:
        if (rng() % 20 == 0) s.Seek(qint64(rng() % 700000));  // far, also past the end
        break;
      case 7:
        try {
          char four[4];
          s.ReadExactly(four, 4);
          r = QByteArray(four, 4).toHex();
        } catch (const GIFException& e) {
          r = e.what();
        }
        break;
    }
    log << r + " @" + QString::number(s.Position());
  }
  return log;
}
}  // namespace

TEST(GifStream, DevicesGiveTheBytesOfMemoryAcrossTheirPieces) {
  std::mt19937 rng(5);
  QByteArray bytes(600000, '\0');
  for (char& c : bytes) c = char(rng());
  const QString path = testsupport::scratchDir() + "/bytes.bin";
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(bytes);
  out.close();
  for (const std::uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    TGIFReadStream memory(reinterpret_cast<const std::uint8_t*>(bytes.constData()), bytes.size());
    const QStringList expected = Walk(memory, seed);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    TGIFReadStream fromFile(file);
    EXPECT_EQ(Walk(fromFile, seed), expected) << "file";

    QBuffer buffer;
    buffer.setData(QByteArray("prefix") + bytes);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(6);
    TGIFReadStream fromBuffer(buffer);
    EXPECT_EQ(Walk(fromBuffer, seed), expected) << "buffer from its position 6";

    QProcess cat;
    cat.start("cat", {path});
    ASSERT_TRUE(cat.waitForStarted());
    {
      TGIFReadStream fromPipe(cat);
      // A pipe's end is known once it has ended: read to there first, as the walk may seek past.
      fromPipe.Skip(bytes.size());
      fromPipe.Seek(0);
      EXPECT_EQ(Walk(fromPipe, seed), expected) << "pipe";
    }
    cat.waitForFinished();
  }
}

TEST(GifStream, LongFilesCostTheirPictureNotTheirLength) {
  ASSERT_TRUE(testsupport::requireTool("convert"));
  const QString dir = testsupport::scratchDir();
  const QString small = dir + "/small.gif";
  ASSERT_EQ(
      testsupport::run("convert", {"-size", "60x30", "gradient:red-blue", "-colors", "16", small}),
      0);
  const QByteArray smallBytes = giforacle::ReadFile(small);
  // Both sparse, 1 GiB each: the small picture with a tail of zeros, and nothing but zeros.
  constexpr qint64 kGiB = qint64(1) << 30;
  const QString tail = dir + "/long_tail.gif", zeros = dir + "/zeros.gif";
  ASSERT_TRUE(QFile::copy(small, tail));
  ASSERT_TRUE(QFile::resize(tail, kGiB));
  QFile z(zeros);
  ASSERT_TRUE(z.open(QIODevice::WriteOnly));
  ASSERT_TRUE(z.resize(kGiB));
  z.close();

  // A GIF header followed by nothing but zeros holds no picture.
  const QString headerZeros = dir + "/header_zeros.gif";
  ASSERT_TRUE(QFile::copy(small, headerZeros));
  const int tableBytes = 3 * (2 << (quint8(smallBytes[10]) & 7));
  ASSERT_TRUE(QFile::resize(headerZeros, 13 + tableBytes));
  ASSERT_TRUE(QFile::resize(headerZeros, kGiB));

  const struct {
    QString path;
    const char* message;  // empty: read
  } cases[] = {
      {tail, ""}, {zeros, "Invalid GIF signature"}, {headerZeros, "The file holds no picture."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    TGIFImage gif;
    benchmemory::ResetPeak();
    const double before = benchmemory::CurrentMB();
    QString message;
    try {
      gif.LoadFromFile(c.path);
    } catch (const GIFException& e) {
      message = e.what();
    }
    EXPECT_LT(benchmemory::PeakMB() - before, 100.0);
    EXPECT_EQ(message, c.message);
    if (message.isEmpty())
      giforacle::ExpectSame(gif, giforacle::Decode(smallBytes), "the picture before the tail");
  }
}

// A valid GIF with one 1 GiB extension block, streamed as it is read (nothing of it on disk):
// the readers keep a bounded part of comment and application data and skip the rest, so each
// costs what its picture costs.
TEST(GifStream, ALongExtensionBlockCostsItsPictureNotItsLength) {
  constexpr qint64 kGiB = qint64(1) << 30;
  for (const auto kind : {longgif::Kind::Application, longgif::Kind::Comment,
                          longgif::Kind::PlainText, longgif::Kind::CommentOnly}) {
    SCOPED_TRACE(longgif::Name(kind));
    const bool picture = kind != longgif::Kind::CommentOnly;
    {
      longgif::TLongExtensionGif device(kind, kGiB);
      ASSERT_TRUE(device.open(QIODevice::ReadOnly));
      TGIFImage gif;
      benchmemory::ResetPeak();
      const double before = benchmemory::CurrentMB();
      try {
        gif.LoadFromStream(device);
        EXPECT_TRUE(picture);
        ASSERT_EQ(gif.Frames().GetCount(), 1);
        EXPECT_EQ(gif.Frames()[0]->PixelData(), longgif::Pixels());
      } catch (const GIFException& e) {
        EXPECT_FALSE(picture) << e.what();
        EXPECT_STREQ(e.what(), "The file holds no picture.");
      }
      EXPECT_LT(benchmemory::PeakMB() - before, 100.0) << "the GIF reader";
    }
    {
      longgif::TLongExtensionGif device(kind, kGiB);
      ASSERT_TRUE(device.open(QIODevice::ReadOnly));
      TIEImage view;
      benchmemory::ResetPeak();
      const double before = benchmemory::CurrentMB();
      EXPECT_EQ(view.LoadFromStream(device, "gif"), picture) << "the compress dialogs' view";
      EXPECT_LT(benchmemory::PeakMB() - before, 100.0) << "the compress dialogs' view";
      if (picture) {
        EXPECT_EQ(view.Bitmap.Width(), longgif::kWidth);
      }
    }
  }
}
