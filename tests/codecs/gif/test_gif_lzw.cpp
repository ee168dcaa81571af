// Both encoders at every minimum code size, held against giflib and gifsicle, and the
// decoder's handling of what the encoders must never write.
#include <gtest/gtest.h>

#include <algorithm>

#include "codecs/gif/gif_image.h"
#include "codecs/gif/gif_lzw.h"
#include "support/test_support.h"
#include "tests/codecs/gif_oracle.h"
#include "tests/codecs/gif_test_util.h"

using namespace giftest;

namespace {
// Frames that reach every interlace pass layout, table resets and long runs.
void BuildAnimation(TGIFImage& gif, int colors) {
  FillTable(gif.GetGlobalColorMap(), colors);
  bool first = true;
  for (int h = 1; h <= 9; ++h) {
    auto& f = AddFrame(gif, h, 2 * h, 7, h, Pattern(7, h, colors, unsigned(h)));
    f.SetInterlaced(true);
    AddControl(f, 3 * h, h % 4, h % 3 == 0 ? h % colors : -1);
    if (first) {
      AddLoop(f, 0);
      AddComment(f, {"frames of every interlaced height"});
      first = false;
    }
  }
  // Noise at the full colour count forces the code table to fill and clear.
  std::vector<std::uint8_t> noise(160 * 120);
  unsigned s = 7;
  for (auto& p : noise) p = std::uint8_t(((s = s * 1664525u + 1013904223u) >> 20) % colors);
  AddControl(AddFrame(gif, 0, 0, 160, 120, noise), 10, 2);
  // A run of 1,000 pixels of one colour between short runs.
  std::vector<std::uint8_t> run(40 * 30, std::uint8_t(colors - 1));
  for (int i = 0; i < 100; ++i) run[size_t(i)] = std::uint8_t(i % colors);
  for (int i = 1100; i < 1200; ++i) run[size_t(i)] = std::uint8_t((i / 3) % colors);
  AddControl(AddFrame(gif, 5, 5, 40, 30, run, colors), 0, 1);
  AddControl(AddFrame(gif, 0, 0, 160, 120, Pattern(160, 120, colors, 3)), 65535, 3);
  // Runs of growing length in two colours: the run codes of one colour are reused until
  // the code budget runs out.
  std::vector<std::uint8_t> runs;
  for (int len = 1; runs.size() < 300 * 200; len += 7)
    runs.insert(runs.end(), size_t(len), std::uint8_t((len / 7) % 2 ? colors - 1 : 0));
  runs.resize(300 * 200);
  AddFrame(gif, 0, 0, 300, 200, runs);
}

// The minimum code size of every image, the fewest bits (at least 2) that hold the largest
// index its pixels use, and the clear code after it.
void ExpectDataStartsWithClear(const QByteArray& bytes) {
  TGIFImage gif;
  Load(gif, bytes);
  qsizetype at = 0;
  int checked = 0;
  for (const auto* f : giforacle::ImageFrames(gif)) {
    // Find the descriptor by its position and size, then skip its local table.
    QByteArray desc(",", 1);
    for (int v : {f->Left(), f->Top(), f->Width(), f->Height()}) {
      desc += char(v & 0xFF);
      desc += char(v >> 8);
    }
    at = bytes.indexOf(desc, at);
    ASSERT_GE(at, 0);
    const int packed = std::uint8_t(bytes[at + 9]);
    qsizetype data = at + 10 + ((packed & 0x80) ? 3 * (2 << (packed & 7)) : 0);
    const int largest = *std::max_element(f->PixelData().begin(), f->PixelData().end());
    int codeSize = 2;
    while ((1 << codeSize) <= largest) ++codeSize;
    ASSERT_EQ(int(bytes[data]), codeSize);
    const int first = (std::uint8_t(bytes[data + 2]) | std::uint8_t(bytes[data + 3]) << 8) &
                      ((1 << (codeSize + 1)) - 1);
    EXPECT_EQ(first, 1 << codeSize);
    at = data;
    ++checked;
  }
  EXPECT_GT(checked, 0);
}
}  // namespace

TEST(GifEncode, EveryCodeSizeAndBothEncodersDecodeInGiflibToOurModel) {
  for (int bits = 1; bits <= 8; ++bits) {
    for (int method : {0, 1}) {
      const QString what = QString("bits %1 method %2").arg(bits).arg(method);
      SCOPED_TRACE(what.toStdString());
      TGIFImage gif;
      gif.CompressionMethod = method;
      BuildAnimation(gif, 1 << bits);
      const QByteArray bytes = Save(gif);
      giforacle::ExpectSame(gif, giforacle::Decode(bytes), what);
      ExpectDataStartsWithClear(bytes);
      const QString path = testsupport::scratchDir() + "/written.gif";
      QFile out(path);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(bytes);
      out.close();
      giforacle::ExpectSameAsGifsicle(gif, path);
      // And our own reader gives back the same model.
      TGIFImage back;
      Load(back, bytes);
      ASSERT_EQ(back.Frames().GetCount(), gif.Frames().GetCount());
      for (int i = 0; i < gif.Frames().GetCount(); ++i)
        EXPECT_EQ(back.Frames()[i]->PixelData(), gif.Frames()[i]->PixelData()) << i;
    }
  }
}

TEST(GifEncode, RunLengthCodesAreFewForLongRuns) {
  TGIFImage lzw, rle;
  rle.CompressionMethod = 1;
  for (TGIFImage* g : {&lzw, &rle}) {
    FillTable(g->GetGlobalColorMap(), 256);
    AddFrame(*g, 0, 0, 1000, 1, std::vector<std::uint8_t>(1000, 77));
  }
  const QByteArray bytes = Save(rle);
  giforacle::ExpectSame(rle, giforacle::Decode(bytes), "run of 1000");
  // Runs of 1, 2, ... 44 pixels: about 45 codes of 9 bits instead of 1000.
  EXPECT_LT(bytes.size(), 13 + 768 + 10 + 80);

  // A short run builds run codes; a much longer run of the same colour would need more
  // repetitions of them than the code table has room for.
  std::vector<std::uint8_t> px(250, 5);
  px.push_back(6);
  px.insert(px.end(), 100000, 5);
  px.resize(400 * 251, 7);
  AddFrame(rle, 0, 0, 400, 251, px);
  giforacle::ExpectSame(rle, giforacle::Decode(Save(rle)), "long run after short");
}

TEST(GifEncode, IndexOutsideTheTableIsRefused) {
  for (int method : {0, 1}) {
    TGIFImage gif;
    gif.CompressionMethod = method;
    std::vector<std::uint8_t> px(64, 5);
    px[40] = 200;
    AddFrame(gif, 0, 0, 8, 8, px, 128);
    try {
      Save(gif);
      ADD_FAILURE() << "written";
    } catch (const GIFException& e) {
      EXPECT_STREQ(e.what(), "Color not in color table");
    }
  }
}

TEST(GifEncode, CodingWithChoicesTakesOneOfEachPairAndCodesWhatItTook) {
  // Kept pixels may be their own colour (noise in runs) or see-through (5); changed ones
  // have one value.
  const int w = 120, h = 40;
  const std::vector<std::uint8_t> own = Pattern(w, h, 5, 3);
  std::vector<std::uint8_t> data = own, seeThrough = own;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x / 10 + y / 8) % 3 != 0) seeThrough[size_t(y * w + x)] = 5;
  const struct {
    const char* name;
    const std::vector<std::uint8_t>& data;
    const std::vector<std::uint8_t>& alternatives;
  } cases[] = {{"own first", data, seeThrough},
               {"see-through first", seeThrough, data},
               {"no choice", data, data}};
  TFrameDataCoder coder, plain;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> chosen(data.size());
    ASSERT_TRUE(
        coder.CodeChoosing(3, 6, c.data.data(), c.alternatives.data(), chosen.data(), w, h));
    for (size_t i = 0; i < chosen.size(); ++i)
      ASSERT_TRUE(chosen[i] == c.data[i] || chosen[i] == c.alternatives[i]) << i;
    if (&c.data == &c.alternatives) {
      EXPECT_EQ(chosen, c.data);
    }
    ASSERT_TRUE(plain.Code(nullptr, 3, 6, chosen.data(), w, h));
    EXPECT_EQ(coder.Data(), plain.Data());
    EXPECT_EQ(coder.Codes(), plain.Codes());
    const qint64 size = coder.Data().size();
    EXPECT_FALSE(coder.CodeChoosing(3, 6, c.data.data(), c.alternatives.data(), chosen.data(), w, h,
                                    size / 2));
  }
  // An alternative outside the table is refused like a pixel.
  std::vector<std::uint8_t> outside = seeThrough, chosen(data.size());
  outside[77] = 6;
  EXPECT_THROW(coder.CodeChoosing(3, 6, data.data(), outside.data(), chosen.data(), w, h),
               GIFException);
}

TEST(GifEncode, HashTableFindsEveryKeyItHolds) {
  THashTable t;
  t.Clear();
  // Keys of one prefix collide in few slots; the probe must still reach free ones.
  for (int code = 0; code < 4094; ++code) t.Insert(std::uint32_t(code % 16) << 8 | code / 16, code);
  for (int code = 0; code < 4094; ++code)
    ASSERT_EQ(t.Lookup(std::uint32_t(code % 16) << 8 | code / 16), code);
  EXPECT_EQ(t.Lookup(0xFFFFE), THashTable::NotFound);
}

TEST(GifEncode, DataCodedAheadIsWhatTheWriterWritesAndStopsWhenItCannotWin) {
  // Noise (table resets, many codes) and a long run (few codes), with both encoders.
  for (int method : {0, 1}) {
    for (const bool noise : {true, false}) {
      SCOPED_TRACE(QString("method %1 %2").arg(method).arg(noise ? "noise" : "run").toStdString());
      TGIFImage gif;
      gif.CompressionMethod = method;
      FillTable(gif.GetGlobalColorMap(), 256);
      auto& f = AddFrame(gif, 0, 0, 160, 120,
                         noise ? Pattern(160, 120, 256, 9) : std::vector<std::uint8_t>(19200, 3));
      TGIFOutStream written;
      CompressFrameData(f, written);
      // The run uses the first four entries: two-bit codes.
      const auto [bits, colors] = FrameCodingTable(f);
      EXPECT_EQ(bits, noise ? 8 : 2);
      QByteArray coded;
      ASSERT_TRUE(CodeFrameData(&gif, bits, colors, f.PixelData().data(), 160, 120, coded));
      EXPECT_EQ(coded, written.Data());
      const qint64 size = coded.size();
      for (const qint64 stopAt : {qint64(1), qint64(2), size / 2, size - 1, size, size + 1}) {
        SCOPED_TRACE(stopAt);
        QByteArray part;
        if (CodeFrameData(&gif, bits, colors, f.PixelData().data(), 160, 120, part, stopAt)) {
          EXPECT_EQ(part, written.Data());
        } else {
          // Stopping claims the whole is at least that long; only the LZW coder stops.
          EXPECT_EQ(method, 0);
          EXPECT_GE(size, stopAt);
          EXPECT_GE(part.size(), stopAt);
        }
      }
      // Far below the size, the LZW coder gives up early.
      QByteArray part;
      if (method == 0 && noise) {
        EXPECT_FALSE(
            CodeFrameData(&gif, bits, colors, f.PixelData().data(), 160, 120, part, size / 4));
        EXPECT_LT(part.size(), size / 4 + 300);
      }
    }
  }
}
