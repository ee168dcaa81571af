// Reading the image data: sound data inflated in one go (libdeflate), and large files and any
// data the one-shot inflate refuses by zlib in pieces. Split and damaged IDAT chunks give the
// same pixels every way, from memory and from disk, and each fault the message of the first
// place the data is read wrong.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <random>
#include <thread>

#include "codecs/png/png_object.h"
#include "support/test_support.h"
#include "tests/codecs/png_level.h"
#include "tests/codecs/png_oracle.h"

namespace {
using pngoracle::Chunk;

bool sameImage(const QImage& a, const QImage& b) {
  return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

// A noisy RGB picture, so its data does not shrink to a few bytes, in one IDAT chunk for the
// tests to cut as they need.
QByteArray pictureFile(int width, int height) {
  QImage img(width, height, QImage::Format_RGB32);
  std::mt19937 rng(3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      img.setPixel(x, y, qRgb(x * 3, y * 2, int(rng() % 64) + (x / 8) * 16));
  TPNGObject png;
  png.AssignImage(img);
  png.SetMaxIdatSize(1 << 30);
  return pngoracle::save(png);
}

// The file with its data cut into `parts` chunks (the last takes the rest).
std::vector<Chunk> split(const QByteArray& file, int parts) {
  std::vector<Chunk> out;
  for (const Chunk& c : pngoracle::parseChunks(file)) {
    if (c.type != "IDAT") {
      out.push_back(c);
      continue;
    }
    const qsizetype step = std::max<qsizetype>(1, c.data.size() / parts);
    for (int i = 0; i < parts; ++i)
      out.push_back({"IDAT", i + 1 < parts ? c.data.mid(i * step, step) : c.data.mid(i * step)});
  }
  return out;
}

std::size_t firstIdat(const std::vector<Chunk>& chunks) {
  for (std::size_t i = 0; i < chunks.size(); ++i)
    if (chunks[i].type == "IDAT") return i;
  return chunks.size();
}

// A chunk list with the CRC of chunk `bad` spoilt.
QByteArray withBadCrc(const std::vector<Chunk>& chunks, std::size_t bad) {
  QByteArray f = pngoracle::signature();
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    QByteArray c = pngoracle::chunkBytes(chunks[i].type, chunks[i].data);
    if (i == bad) c[c.size() - 1] = char(c[c.size() - 1] ^ 1);
    f += c;
  }
  return f;
}

enum class Outcome { Read, Crc, Zlib, Missing, End };

Outcome outcomeOf(const std::function<void(TPNGObject&)>& load) {
  TPNGObject png;
  try {
    load(png);
  } catch (const EPngInvalidCRC&) {
    return Outcome::Crc;
  } catch (const EPNGZLIBError&) {
    return Outcome::Zlib;
  } catch (const EPNGMissingMultipleIDAT&) {
    return Outcome::Missing;
  } catch (const EPngUnexpectedEnd&) {
    return Outcome::End;
  }
  return Outcome::Read;
}

// A file read from memory, where its data is inflated in place, and from disk, where it is read
// chunk by chunk: either way it meets the same fault.
Outcome outcome(const QByteArray& file) {
  const Outcome inMemory = outcomeOf([&](TPNGObject& png) { pngoracle::load(png, file); });
  QTemporaryDir dir;
  const QString path = dir.filePath("file.png");
  QFile out(path);
  EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
  out.close();
  EXPECT_EQ(outcomeOf([&](TPNGObject& png) { png.LoadFromFile(path); }), inMemory);
  return inMemory;
}

class IdatRead : public ::testing::TestWithParam<QSize> {
 protected:
  QByteArray file = pictureFile(GetParam().width(), GetParam().height());
};

TEST_P(IdatRead, ManySmallAndEmptyChunksReadAsOne) {
  TPNGObject whole, parts;
  pngoracle::load(whole, file);
  auto chunks = split(file, 40);
  chunks.insert(chunks.begin() + std::ptrdiff_t(firstIdat(chunks)) + 1, Chunk{"IDAT", {}});
  pngoracle::load(parts, pngoracle::assemble(chunks));
  EXPECT_TRUE(sameImage(whole.ToImage(), parts.ToImage()));
  EXPECT_TRUE(sameImage(whole.ToImage(), pngoracle::simpleRead(file)));
  // Through a file rather than memory.
  QTemporaryDir dir;
  const QString path = dir.filePath("parts.png");
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(pngoracle::assemble(chunks));
  out.close();
  TPNGObject fromFile;
  fromFile.LoadFromFile(path);
  EXPECT_TRUE(sameImage(whole.ToImage(), fromFile.ToImage()));
}

TEST_P(IdatRead, FaultsInTheOrderTheyAreMet) {
  const auto chunks = split(file, 3);
  const std::size_t first = firstIdat(chunks);
  // A bad checksum on any part of the data.
  for (std::size_t i = first; i < first + 3; ++i)
    EXPECT_EQ(outcome(withBadCrc(chunks, i)), Outcome::Crc) << i;
  // A damaged stream header is met before the checksum of a later part.
  auto damaged = chunks;
  damaged[first].data[0] = char(0x79);
  EXPECT_EQ(outcome(pngoracle::assemble(damaged)), Outcome::Zlib);
  EXPECT_EQ(outcome(withBadCrc(damaged, first + 2)), Outcome::Zlib);
  // A bad check value at the stream's end.
  auto badCheck = chunks;
  QByteArray& last = badCheck[first + 2].data;
  last[last.size() - 1] = char(last[last.size() - 1] ^ 1);
  EXPECT_EQ(outcome(pngoracle::assemble(badCheck)), Outcome::Zlib);
  // Data cut short, before the end chunk or before the file's end.
  auto cut = chunks;
  cut.erase(cut.begin() + std::ptrdiff_t(first) + 2);
  EXPECT_EQ(outcome(pngoracle::assemble(cut)), Outcome::Missing);
  const QByteArray noEnd = pngoracle::assemble(cut);
  EXPECT_EQ(outcome(noEnd.left(noEnd.size() - 12)), Outcome::End);
  EXPECT_EQ(outcome(withBadCrc(cut, first + 1)), Outcome::Crc);
  // A part past the stream's end is never read, whatever it holds.
  auto extra = chunks;
  extra.insert(extra.begin() + std::ptrdiff_t(first) + 3, Chunk{"IDAT", QByteArray("junk")});
  EXPECT_EQ(outcome(withBadCrc(extra, first + 3)), Outcome::Read);
}

// The zlib data of a file with its IDAT chunks' data replaced by `z`, cut into the pieces given.
QByteArray withData(const QByteArray& file, const QByteArray& z, std::vector<qsizetype> cuts) {
  std::vector<Chunk> out;
  for (const Chunk& c : pngoracle::parseChunks(file)) {
    if (c.type != "IDAT") {
      out.push_back(c);
    } else if (out.back().type != "IDAT") {
      qsizetype from = 0;
      cuts.push_back(z.size());
      for (qsizetype to : cuts) {
        out.push_back({"IDAT", z.mid(from, to - from)});
        from = to;
      }
    }
  }
  return pngoracle::assemble(out);
}

QByteArray zlibOf(const QByteArray& rows, int level = Z_DEFAULT_COMPRESSION) {
  QByteArray z(qsizetype(compressBound(uLong(rows.size()))), 0);
  uLongf n = uLongf(z.size());
  compress2(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(rows.data()),
            uLong(rows.size()), level);
  z.resize(qsizetype(n));
  return z;
}

QByteArray rowsOf(const QByteArray& file) {
  QByteArray z;
  for (const Chunk& c : pngoracle::parseChunks(file))
    if (c.type == "IDAT") z += c.data;
  QByteArray rows(1 << 22, 0);
  uLongf n = uLongf(rows.size());
  uncompress(reinterpret_cast<Bytef*>(rows.data()), &n, reinterpret_cast<const Bytef*>(z.data()),
             uLong(z.size()));
  rows.resize(qsizetype(n));
  return rows;
}

// Streams the image's rows do not end exactly: what lies past the last row is never looked at,
// as a streaming inflate that stops when the rows are full never gets to it.
TEST_P(IdatRead, WhatFollowsTheLastRowIsNotChecked) {
  TPNGObject expected;
  pngoracle::load(expected, file);
  const QByteArray rows = rowsOf(file);
  ASSERT_GT(rows.size(), 1000);
  // More data than the rows hold.
  const QByteArray longer = zlibOf(rows + QByteArray(5000, '\7'));
  TPNGObject png;
  pngoracle::load(png, withData(file, longer, {}));
  EXPECT_TRUE(sameImage(png.ToImage(), expected.ToImage()));
  // The check value alone in a last part, wrong or under a wrong CRC.
  QByteArray z = zlibOf(rows);
  const qsizetype checkAt = z.size() - 4;
  EXPECT_EQ(outcome(withData(file, z, {checkAt})), Outcome::Read);
  auto split = pngoracle::parseChunks(withData(file, z, {checkAt}));
  EXPECT_EQ(outcome(withBadCrc(split, firstIdat(split) + 1)), Outcome::Read);
  z[z.size() - 1] = char(z[z.size() - 1] ^ 1);
  EXPECT_EQ(outcome(withData(file, z, {checkAt})), Outcome::Read);
  // The same wrong check value inside the last row's part is met.
  EXPECT_EQ(outcome(withData(file, z, {})), Outcome::Zlib);
}

// 80x40 is within zlib's one-call limit of the streaming reader, 300x120 beyond it; the parts of
// 800x640's data are put together in a block mapped apart from the heap.
INSTANTIATE_TEST_SUITE_P(Sizes, IdatRead,
                         ::testing::Values(QSize(80, 40), QSize(300, 120), QSize(800, 640)));

// A file too large to read ahead goes through zlib's streaming inflate, with the same pixels.
TEST(IdatReadLargeFile, StreamedLikeInMemory) {
  QImage img(2700, 2100, QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) row[x] = qRgb(x & 255, y & 255, (x ^ y) & 255);
  }
  TPNGObject png;
  png.AssignImage(img);
  png.CompressionLevel = 0;  // stored, so the file is larger than the limit
  const QByteArray file = pngoracle::save(png);
  ASSERT_GT(file.size(), 16 << 20);
  QTemporaryDir dir;
  const QString path = dir.filePath("large.png");
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(file);
  out.close();
  TPNGObject fromFile, fromMemory;
  fromFile.LoadFromFile(path);
  pngoracle::load(fromMemory, file);
  EXPECT_TRUE(fromFile.Header().Pixels() == fromMemory.Header().Pixels());
  EXPECT_TRUE(sameImage(fromMemory.ToImage(), img));
}
// Damage in a later part of the data (the lengths of the last stored block disagree) is met
// there: after the parts before it were checked, before the parts after it.
TEST_P(IdatRead, DamageInALaterPartIsMetThere) {
  QByteArray z = zlibOf(rowsOf(file), 0);
  qsizetype block = 2;  // stored blocks: a header byte, LEN and NLEN, LEN bytes
  for (;;) {
    const qsizetype next = block + 5 + (quint8(z[block + 1]) | quint8(z[block + 2]) << 8);
    if (next >= z.size() - 4) break;
    block = next;
  }
  z[block + 3] = char(z[block + 3] ^ 1);
  const auto chunks = pngoracle::parseChunks(withData(file, z, {block, block + 5}));
  const std::size_t first = firstIdat(chunks);
  EXPECT_EQ(outcome(pngoracle::assemble(chunks)), Outcome::Zlib);
  EXPECT_EQ(outcome(withBadCrc(chunks, first)), Outcome::Crc);
  EXPECT_EQ(outcome(withBadCrc(chunks, first + 2)), Outcome::Zlib);
}

// Each reading thread keeps its own decompressor across pictures: threads reading at once, and
// a refused picture between two good ones, leave every result as one picture alone gives.
TEST(IdatReadThreads, ReadingAtOnceAndAfterARefusalGivesTheSamePixels) {
  const QByteArray one = pictureFile(300, 120), other = pictureFile(97, 61);
  auto chunks = split(one, 5);
  chunks[firstIdat(chunks) + 2].data[7] ^= 0x5A;  // damaged inside the stream, CRC made anew
  const QByteArray damaged = pngoracle::assemble(chunks);
  ASSERT_EQ(outcome(damaged), Outcome::Zlib);
  TPNGObject a, b;
  pngoracle::load(a, one);
  pngoracle::load(b, other);
  const TPlaneBytes wantA = a.Header().Pixels(), wantB = b.Header().Pixels();
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 30; ++i) {
        TPNGObject x, y;
        pngoracle::load(x, one);
        if (outcomeOf([&](TPNGObject& z) { pngoracle::load(z, damaged); }) != Outcome::Zlib)
          ++wrong[std::size_t(t)];
        pngoracle::load(y, other);
        wrong[std::size_t(t)] += x.Header().Pixels() != wantA;
        wrong[std::size_t(t)] += y.Header().Pixels() != wantB;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// Each filter of libpng's on samples from a few values, so that neighbours tie and sums wrap
// often, for every pixel size the unfiltering has a path of its own: rows unfiltered on their
// way from the inflated data to the plane, and, interlaced, where they were read. The widths
// end rows inside and at the edge of each step several pixels wide.
TEST(IdatReadFilters, EveryFilterUndoesLikeLibpngWhereNeighboursTie) {
  // Runs of small steps at both ends, so that b = 3c - 2a and the like come up.
  const int values[] = {0, 1, 2, 3, 4, 5, 6, 7, 248, 249, 250, 251, 252, 253, 254, 255};
  for (const int interlace : {PNG_INTERLACE_NONE, PNG_INTERLACE_ADAM7})
    for (const int type : {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                           PNG_COLOR_TYPE_RGB_ALPHA})
      for (const int filter : {PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH})
        for (const int width : {1, 5, 10, 11, 16, 37}) {
          pngoracle::WriteSpec spec;
          spec.width = width;
          spec.height = 23;
          spec.colorType = type;
          spec.filters = filter;
          spec.interlace = interlace;
          std::mt19937 rng(unsigned(type * 16 + filter));
          std::vector<int> samples(std::size_t(spec.width * spec.height * 4));
          for (int& v : samples) v = values[rng() % 16];
          spec.sample = [&](int x, int y, int c) {
            return samples[std::size_t((y * spec.width + x) * 4 + c)];
          };
          const QByteArray file = pngoracle::libpngWrite(spec);
          TPNGObject png;
          pngoracle::load(png, file);
          EXPECT_TRUE(sameImage(png.ToImage(), pngoracle::simpleRead(file)))
              << "colour type " << type << ", filter " << filter << ", interlace " << interlace
              << ", width " << width;
        }
}
}  // namespace
