// GIF reading and writing held against giflib and gifsicle: the GIF suite, files written by
// ImageMagick and gifsicle at test time, our own files, and broken or hostile input.
#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "codecs/gif/gif_image.h"
#include "codecs/picture.h"
#include "support/test_support.h"
#include "tests/codecs/gif_oracle.h"
#include "tests/codecs/gif_test_util.h"

using namespace giftest;

namespace {
// Full paths in name order. A missing directory gives an empty list, which the caller has to check
// for.
QStringList SuiteFiles() {
  QDir dir(testsupport::testdataDir() + "/gif-suite");
  QStringList files;
  for (const QString& f : dir.entryList({"*.gif"}, QDir::Files, QDir::Name))
    files << dir.filePath(f);
  return files;
}

// Returns the path once the file is closed: the QFile goes out of scope here, so its buffer is
// flushed before another program opens the path.
QString WriteTemp(const QString& name, const QByteArray& bytes) {
  const QString path = testsupport::scratchDir() + "/" + name;
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  return path;
}

// Loads, compares with giflib and gifsicle, writes back and compares the copy with giflib.
void CheckFile(const QString& path) {
  // The trace names the file in each failure. A failed ASSERT leaves only this function, so a
  // caller's loop goes on with the next file.
  SCOPED_TRACE(path.toStdString());
  const QByteArray bytes = giforacle::ReadFile(path);
  ASSERT_FALSE(bytes.isEmpty());
  TGIFImage gif;
  Load(gif, bytes);
  giforacle::ExpectSame(gif, giforacle::Decode(bytes), "read " + path);
  giforacle::ExpectSameAsGifsicle(gif, path);
  const QByteArray copy = Save(gif);
  giforacle::ExpectSame(gif, giforacle::Decode(copy), "written from " + path);
  // gifsicle is given a path, not bytes, so the written copy goes to the scratch directory under
  // the original's file name.
  giforacle::ExpectSameAsGifsicle(gif, WriteTemp(QFileInfo(path).fileName(), copy));
}
// Where each image descriptor of a well-formed GIF starts.
std::vector<qsizetype> DescriptorsOf(const QByteArray& b) {
  // char may be signed, so a length or flag byte of 0x80 or more would come out negative without
  // the cast.
  auto u = [&](qsizetype i) { return int(quint8(b[i])); };
  auto table = [&](qsizetype packed) {
    // The top bit says whether a table follows and the low three bits give its size. With low bits
    // 3 the table has 2 << 3 = 16 entries, 48 bytes; without the top bit it takes no room.
    return (u(packed) & 0x80) ? 3 * (2 << (u(packed) & 7)) : 0;
  };
  auto subBlocks = [&](qsizetype i) {
    while (u(i) != 0) i += u(i) + 1;
    // The walk starts on a length byte and hops length + 1 each time until it meets the zero. For
    // 02 'h' 'i' 00 it moves 3 bytes on, and the result is 4 past the start, just after the
    // terminator.
    return i + 1;
  };
  std::vector<qsizetype> out;
  // The signature and the screen descriptor take 6 + 7 = 13 bytes; the byte at 10 describes the
  // global table that may follow them.
  qsizetype i = 13 + table(10);
  while (i < b.size() && b[i] != ';') {
    if (b[i] == '!') {
      // Skips the '!' and the label byte; what follows is read as a chain of sub-blocks, whatever
      // the label.
      i = subBlocks(i + 2);
    } else {
      out.push_back(i);
      // A descriptor is 10 bytes with its ',', and its last byte describes the local table. After
      // that table comes one byte of LZW code size, then the sub-blocks with the codes.
      i = subBlocks(i + 10 + table(i + 9) + 1);
    }
  }
  return out;
}
}  // namespace

TEST(GifRead, SuiteFilesAgreeWithGiflibAndGifsicle) {
  SKIP_WITHOUT_TESTDATA();
  const QStringList files = SuiteFiles();
  // A lower limit on the number of files, so that an empty or incomplete directory can't pass as a
  // success.
  ASSERT_GE(files.size(), 13);
  for (const QString& f : files) CheckFile(f);
}

TEST(GifRead, FilesWrittenByOtherToolsAgreeWithGiflib) {
  ASSERT_TRUE(testsupport::requireTools({"convert", "gifsicle"}));
  const QString dir = testsupport::scratchDir();
  struct Case {
    const char* name;
    QString program;
    QStringList args;
  };
  const QString a = dir + "/im_interlaced.gif", b = dir + "/im_animated.gif",
                c = dir + "/gs_loop.gif", d = dir + "/gs_transparent.gif";
  // The order matters: the third case reads b, which the second writes, and the fourth reads a,
  // which the first writes. Each argument list must end with the output path, because the loop
  // below takes it from there.
  const std::vector<Case> cases = {
      {"ImageMagick interlaced with comment",
       "convert",
       {"-size", "37x23", "plasma:fractal", "-comment", "made for a test", "-interlace", "GIF", a}},
      {"ImageMagick local tables and transparency",
       "convert",
       {"-delay", "7",     "-dispose", "Background",     "-size", "16x16", "xc:red",    "(",
        "-size",  "8x8",   "xc:none",  "-fill",          "blue",  "-draw", "point 3,3", ")",
        "(",      "-size", "12x12",    "plasma:fractal", ")",     "-loop", "3",         b}},
      {"gifsicle interlaced, looping, commented",
       "gifsicle",
       {"--interlace", "--loopcount=5", "--comment", "first", "-d", "12", b, "-o", c}},
      {"gifsicle transparent index",
       "gifsicle",
       {"--transparent", "3", "--comment", "x", "--interlace", a, "-o", d}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QByteArray err;
    ASSERT_EQ(testsupport::run(k.program, k.args, nullptr, &err), 0) << err.toStdString();
    CheckFile(k.args.last());
  }
}

TEST(GifRead, SampleFilesOfOtherDecodersAgreeWithGiflib) {
  // Shipped with golang-1.19-src: interlaced, 5-bit and grey pictures.
  const QDir dir("/usr/share/go-1.19/src/image/testdata");
  // Checking for one known file tells a missing package apart from an empty listing, with which
  // the loop would check nothing.
  ASSERT_TRUE(testsupport::requireFile(dir.filePath("video-001.gif"), "golang-1.19-src"));
  const QStringList files = dir.entryList({"*.gif"}, QDir::Files);
  for (const QString& f : files) CheckFile(dir.filePath(f));
}

TEST(GifRead, ProgressIsReportedAlsoWhenReadingFails) {
  TGIFImage gif;
  FillTable(gif.GetGlobalColorMap(), 2);
  AddFrame(gif, 0, 0, 2, 1, {1, 0});
  AddFrame(gif, 0, 0, 2, 1, {0, 1});
  const QByteArray bytes = Save(gif);
  QStringList seen;
  TGIFImage r;
  r.OnProgress = [&](TGIFPersistent*, TProgressStage stage, int percent, bool, const QString& m) {
    seen << QString("%1 %2 %3").arg(m).arg(int(stage)).arg(percent);
  };
  Load(r, bytes);
  EXPECT_EQ(seen.first(), "Loading... 0 0");
  EXPECT_EQ(seen.last(), "Loading... 2 100");
  // One report at the start, one for each of the two frames and one at the end make four.
  EXPECT_EQ(seen.size(), 4) << "a running report per frame";
  seen.clear();
  // The header and the two-colour table take 13 + 6 = 19 bytes, so 20 bytes end just after the
  // first descriptor's ','. The closing report must come even so, at 0 percent because no frame
  // was finished.
  EXPECT_THROW(Load(r, bytes.left(20)), GIFException);
  EXPECT_EQ(seen.last(), "Loading... 2 0");
  seen.clear();
  Save(gif);
  EXPECT_EQ(seen, QStringList());  // the handler belongs to the other image
  // The same handler now serves the writing image. With two frames the running reports come at 50
  // and 100 percent, before the closing one.
  gif.OnProgress = r.OnProgress;
  Save(gif);
  EXPECT_EQ(seen,
            QStringList({"Saving... 0 0", "Saving... 1 50", "Saving... 1 100", "Saving... 2 100"}));
}

TEST(GifRead, CommentsAndTextLinesAreKept) {
  TGIFImage gif;
  auto& f = AddFrame(gif, 0, 0, 2, 2, {0, 1, 1, 0}, 2);
  AddComment(f, {QByteArray(300, 'x'), "", "short"});
  const QByteArray bytes = Save(gif);
  // 300 characters become a 255-byte and a 45-byte sub-block; the empty line writes nothing.
  const QByteArray expected = QByteArray("\x21\xFE\xFF", 3) + QByteArray(255, 'x') + char(45) +
                              QByteArray(45, 'x') + char(5) + "short" + char(0);
  EXPECT_TRUE(bytes.contains(expected));
  TGIFImage back;
  Load(back, bytes);
  auto* c = dynamic_cast<TGIFCommentExtension*>(back.Frames()[0]->ExtensionList()[0]);
  ASSERT_NE(c, nullptr);
  // Each sub-block comes back as a line of its own, so the 300-character line returns as two and
  // the empty one is gone. Line ends survive only for lines of 1 to 255 characters.
  EXPECT_EQ(c->CommentLines, QByteArrayList({QByteArray(255, 'x'), QByteArray(45, 'x'), "short"}));
}

TEST(GifWrite, HeaderTablesVersionAndLoopBlockAreAsSpecified) {
  TGIFImage gif;
  // EXPECT_THROW checks the type only, so the inner handler compares the message and throws the
  // exception on. The image has no frames at this point, and saving it must fail.
  EXPECT_THROW(
      {
        try {
          Save(gif);
        } catch (const GIFException& e) {
          EXPECT_STREQ(e.what(), "Unsupported GIF version");
          throw;
        }
      },
      GIFException);

  FillTable(gif.GetGlobalColorMap(), 5);
  AddFrame(gif, 0, 0, 3, 1, {0, 4, 2});
  QByteArray bytes = Save(gif);
  // No frame holds an extension yet, so the older version is enough; the loop block added further
  // down raises it to 89a.
  EXPECT_EQ(bytes.left(6), "GIF87a");
  // Global table of 5 written as 8 entries: size bits 2, three black triples after the colours.
  EXPECT_EQ(std::uint8_t(bytes[10]) & 0x87, 0x82);
  // Five colours fill 15 bytes and the table of 8 takes 24, so 9 bytes of padding follow the
  // colours and the first descriptor stands at 13 + 24.
  EXPECT_EQ(bytes.mid(13 + 15, 9), QByteArray(9, '\0'));
  EXPECT_EQ(bytes.at(13 + 24), ',');

  AddLoop(*gif.Frames()[0], 0);
  bytes = Save(gif);
  EXPECT_EQ(bytes.left(6), "GIF89a");
  // The length is given because the bytes contain zeros, at which a plain string would end. It is
  // 3 bytes of introducer, label and size, 11 of identifier and 5 for the sub-block with loop
  // count 0 and its terminator.
  EXPECT_TRUE(bytes.contains(QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19)));
  giforacle::ExpectSame(gif, giforacle::Decode(bytes), "loop");
}

TEST(GifWrite, LocalTableFramesAreWrittenNonInterlacedOthersKeepTheFlag) {
  TGIFImage gif;
  FillTable(gif.GetGlobalColorMap(), 4);
  auto& plain = AddFrame(gif, 0, 0, 4, 5, Pattern(4, 5, 4));
  auto& local = AddFrame(gif, 0, 0, 4, 5, Pattern(4, 5, 4, 2), 4);
  // Both frames ask for interlacing, so the difference after reading back can only come from the
  // local table. Five rows are enough for the order in the file to differ: interlaced rows are
  // stored as 0, 4, 2, 1, 3.
  plain.SetInterlaced(true);
  local.SetInterlaced(true);
  const QByteArray bytes = Save(gif);
  TGIFImage back;
  Load(back, bytes);
  EXPECT_TRUE(back.Frames()[0]->GetInterlaced());
  EXPECT_FALSE(back.Frames()[1]->GetInterlaced());
  giforacle::ExpectSame(back, giforacle::Decode(bytes), "interlace flags");
}

TEST(GifRead, TolerantRules) {
  TGIFImage gif;
  FillTable(gif.GetGlobalColorMap(), 2);
  AddFrame(gif, 0, 0, 2, 1, {1, 0});
  const QByteArray good = Save(gif);

  struct Case {
    const char* name;
    QByteArray bytes;
    QStringList warnings;
    int frames;
  };
  QByteArray noTrailer = good.left(good.size() - 1);
  QByteArray badTrailer = noTrailer + 'x';
  // Extensions after the last image and before the trailer.
  QByteArray trailingExt = noTrailer + QByteArray("\x21\xFE\x02hi\x00;", 7);
  // A descriptor of size 0 x 0 takes the screen's size.
  QByteArray zeroSize = good;
  // Takes the first 0x2C byte as the descriptor, so the header and colour table before it must not
  // contain one. Bytes 5 to 8 from there are the width and height, two bytes each.
  const qsizetype desc = good.indexOf(',');
  for (int i = 5; i < 9; ++i) zeroSize[desc + i] = 0;
  // The warnings are compared as a whole list, so an unexpected extra one fails the case as much
  // as a missing one.
  const std::vector<Case> cases = {
      {"4-byte prefix", QByteArray("abcd") + good, {}, 1},
      {"no trailer", noTrailer, {}, 1},
      {"other trailer", badTrailer, {"Unknown GIF block type", "Invalid Image trailer"}, 1},
      {"extensions after the last image", trailingExt, {}, 2},
      {"zero-size descriptor", zeroSize, {"Image exceeds Logical Screen size"}, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TGIFImage r;
    Warnings w;
    w.Attach(r);
    Load(r, k.bytes);
    EXPECT_EQ(w.messages, k.warnings);
    ASSERT_EQ(r.Frames().GetCount(), k.frames);
    EXPECT_EQ(r.Frames()[0]->PixelData(), std::vector<std::uint8_t>({1, 0}));
  }
  TGIFImage r;
  Load(r, trailingExt);
  // An extension belongs to a frame, so those found after the last image get a frame without a
  // picture to hold them. This is why that case counts 2 frames.
  EXPECT_TRUE(r.Frames()[1]->GetEmpty());
  // Written as 89a now that a frame holds an extension; everything else as it was read.
  EXPECT_EQ(Save(r).mid(6), trailingExt.mid(6));
}

TEST(GifRead, ApplicationBlocksOfOddSizesAndUnknownIdentifiers) {
  TGIFImage gif;
  FillTable(gif.GetGlobalColorMap(), 2);
  AddFrame(gif, 0, 0, 1, 1, {1});
  const QByteArray good = Save(gif);
  const qsizetype at = good.indexOf(',');
  // Puts a block right before the image descriptor, where it becomes an extension of the first
  // frame.
  auto with = [&](const QByteArray& ext) { return good.left(at) + ext + good.mid(at); };

  TGIFImage r;
  // The identifier is 10 bytes long instead of the usual 11. The block is still accepted and kept
  // as an unknown application extension.
  Load(r, with(QByteArray("\x21\xFF\x0A"
                          "ABCDEFGHIJ\x02xy\x00",
                          17)));
  EXPECT_STREQ(r.Frames()[0]->ExtensionList()[0]->ClassName(), "TGIFUnknownAppExtension");

  const QByteArray unknown(
      "\x21\xFF\x0B"
      "XMP DataXMP\x03"
      "abc\x00",
      19);
  Load(r, with(unknown));
  auto* u = dynamic_cast<TGIFUnknownAppExtension*>(r.Frames()[0]->ExtensionList()[0]);
  ASSERT_NE(u, nullptr);
  ASSERT_EQ(u->Blocks.size(), 1u);
  EXPECT_EQ(u->Blocks[0].data, "abc");
  // The data of an unknown application must be written back byte for byte. The first six bytes are
  // left out because the source was written as 87a, while a frame with an extension makes the copy
  // 89a.
  EXPECT_EQ(Save(r).mid(6), with(unknown).mid(6));

  // ANIMEXTS1.0 is read as a loop block just like NETSCAPE2.0. The count is stored low byte first,
  // so 07 00 means 7.
  Load(r, with(QByteArray("\x21\xFF\x0B"
                          "ANIMEXTS1.0\x03\x01\x07\x00\x00",
                          19)));
  EXPECT_EQ(giforacle::LoopCount(r), 7);
}

TEST(GifRead, BrokenAndHostileInputIsRefusedWithTheMessage) {
  // Builds the start of a file, 19 bytes long: sizes go in low byte first, and the flag byte 0x80
  // announces a table of two entries, black and white.
  auto header = [](int w, int h) {
    QByteArray b("GIF89a");
    b += char(w & 0xFF);
    b += char(w >> 8);
    b += char(h & 0xFF);
    b += char(h >> 8);
    b += QByteArray("\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF", 9);
    return b;
  };
  // The descriptor stands at 0,0 with no local table and no interlacing. The length 5 is passed
  // because the position bytes are zeros, which would otherwise end the string at the comma.
  auto frame = [](int w, int h, const QByteArray& data) {
    QByteArray b(",\0\0\0\0", 5);
    b += char(w & 0xFF);
    b += char(w >> 8);
    b += char(h & 0xFF);
    b += char(h >> 8);
    b += char(0);
    return b + data;
  };
  const QByteArray data("\x02\x02\x4C\x01\x00", 5);  // clear, 0, end at code size 2
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* message;
  };
  const QByteArray huge = header(65535, 65535) + frame(65535, 65535, data) + ";";
  // In the case of the undefined code, 0x3C read in 3-bit codes from the low end is 4, the clear
  // code, then 7. At code size 2 only 0 to 3 are colours and 5 is the end, so 7 means nothing
  // right after a clear. The two short inputs are both 7 bytes long and show that a wrong
  // signature is reported ahead of the missing data.
  const std::vector<Case> cases = {
      {"huge screen", huge, "Invalid image dimensions"},
      {"huge frame", header(10, 10) + frame(65535, 65535, data) + ";", "Invalid image dimensions"},
      {"frame over the pixel limit", header(10, 10) + frame(20000, 20000, data) + ";",
       "Invalid image dimensions"},
      {"no signature", QByteArray("GIX89a") + header(1, 1).mid(6), "Invalid GIF signature"},
      {"short header", QByteArray("GIF89a\x01"), "Premature end of data"},
      {"short non-GIF", QByteArray("PNG\r\n\x1a\x0a", 7), "Invalid GIF signature"},
      {"code size 12", header(2, 1) + frame(2, 1, QByteArray("\x0C\x01\x00\x00", 4)) + ";",
       "Invalid LZW code size"},
      {"undefined code after clear",
       header(2, 1) + frame(2, 1, QByteArray("\x02\x01\x3C\x00", 4)) + ";", "Invalid GIF data"},
      {"short loop block",
       header(1, 1) + QByteArray("\x21\xFF\x0BNETSCAPE2.0\x02\x01\x00\x00", 18) + ";",
       "Invalid GIF data"},
      {"small application block",
       header(1, 1) +
           QByteArray("\x21\xFF\x05"
                      "ABCDE\x00",
                      10) +
           ";",
       "Unsupported Application Extension block size"},
  };
  // The file is 19 + 15 + 1 = 35 bytes long yet claims over four thousand million pixels, so the
  // sizes themselves have to be the reason for refusing it.
  EXPECT_LE(huge.size(), 40);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TGIFImage gif;
    QBuffer buf;
    // Two foreign bytes stand in front and reading starts at 2, so that going back to the start of
    // the read can be told apart from going back to 0.
    buf.setData(QByteArray("xy") + k.bytes);
    buf.open(QIODevice::ReadOnly);
    buf.seek(2);
    try {
      gif.LoadFromStream(buf);
      ADD_FAILURE() << "accepted";
    } catch (const GIFException& e) {
      EXPECT_STREQ(e.what(), k.message);
    }
    EXPECT_EQ(buf.pos(), 2) << "the stream goes back where the read started";
    EXPECT_TRUE(gif.GetEmpty());
  }
}

TEST(GifRead, ClearThenEndGivesNoPixel) {
  // 2x2 frame, transparent index 3 as fill; codes: clear (4), end (5) at 3 bits = 0x2C.
  TGIFImage gif;
  FillTable(gif.GetGlobalColorMap(), 4);
  auto& f = AddFrame(gif, 0, 0, 2, 2, {0, 0, 0, 0});
  AddControl(f, 0, 0, 3);
  QByteArray bytes = Save(gif);
  // The descriptor is 10 bytes and the frame has no local table, so this is the position of the
  // code size byte. Everything from there on is replaced by new image data and a trailer.
  const qsizetype at = bytes.indexOf(',') + 10;
  bytes = bytes.left(at) + QByteArray("\x02\x01\x2C\x00;", 5);
  TGIFImage back;
  Load(back, bytes);
  // The source frame was all 0, so the 3s can only be the fill: pixels for which no code came take
  // the transparent index.
  EXPECT_EQ(back.Frames()[0]->PixelData(), std::vector<std::uint8_t>(4, 3));
}

TEST(GifRead, CutFramesAreLeftOutAndLaterFramesReadAfterExtraCodes) {
  TGIFImage gif;
  FillTable(gif.GetGlobalColorMap(), 16);
  const auto pixels = Pattern(40, 30, 16);
  auto& f = AddFrame(gif, 0, 0, 40, 30, pixels);
  AddControl(f, 5, 1, 9);
  const auto second = Pattern(30, 20, 15);
  AddFrame(gif, 0, 0, 30, 20, second);
  AddFrame(gif, 0, 0, 2, 1, {1, 2});
  const QByteArray bytes = Save(gif);
  // The descriptors are found by walking the blocks, because compressed data can hold a 0x2C byte
  // that a plain search would take for one.
  const std::vector<qsizetype> descriptors = DescriptorsOf(bytes);
  ASSERT_EQ(descriptors.size(), 3u);
  const qsizetype data = descriptors[0] + 10;
  // Cut inside the first frame's first sub-block: no whole picture, refused.
  TGIFImage cut;
  try {
    // Keeps the code size byte, the first length byte and 98 bytes of codes of the first frame.
    Load(cut, bytes.left(data + 100));
    ADD_FAILURE() << "accepted";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(),
                 "The file was cut short: it ends inside its first picture, so it "
                 "holds no whole picture.");
  }
  EXPECT_TRUE(cut.GetEmpty());
  // Cut inside the second frame's data, its descriptor or between two of its sub-blocks: the
  // first frame stays, whole.
  const qsizetype secondData = descriptors[1] + 10;
  // The three ends keep 59 bytes after the second frame's code size byte, the first 6 of its
  // descriptor's 10 bytes, and nothing after its code size byte.
  for (const qsizetype end : {secondData + 60, secondData - 4, secondData + 1}) {
    SCOPED_TRACE(end);
    Warnings w;
    w.Attach(cut);
    Load(cut, bytes.left(end));
    EXPECT_TRUE(cut.CutShort());
    ASSERT_EQ(cut.Frames().GetCount(), 1);
    EXPECT_EQ(cut.Frames()[0]->PixelData(), pixels);
  }
  // Cut after the last frame's codes ended: nothing is missing.
  Load(cut, bytes.left(bytes.size() - 2));
  // The two bytes dropped are the zero that ends the last frame's sub-blocks and the trailer,
  // neither of which carries any pixels.
  EXPECT_FALSE(cut.CutShort());
  EXPECT_EQ(cut.Frames().GetCount(), 3);

  // A frame one row shorter than its codes: the spare codes are skipped, the next frame read.
  QByteArray shorter = bytes;
  // Three bytes before the image data is the low byte of the height, which drops from 30 to 29.
  // The frame then needs 40 x 29 = 1160 pixels while its codes give 1200. The reader has to pass
  // over the remaining 40 and the rest of the sub-blocks to find the next descriptor.
  shorter[data - 3] = char(29);
  TGIFImage r;
  Load(r, shorter);
  ASSERT_EQ(r.Frames().GetCount(), 3);
  EXPECT_EQ(r.Frames()[1]->PixelData(), second);
  EXPECT_EQ(r.Frames()[2]->PixelData(), std::vector<std::uint8_t>({1, 2}));
}

TEST(GifRead, EveryTruncationOfAnAnimationIsReadOrRefusedCleanly) {
  SKIP_WITHOUT_TESTDATA();
  const QByteArray bytes = giforacle::ReadFile(
      testsupport::testdataDir() + "/gif-suite/animated_transparent_restoreprev_loop.gif");
  ASSERT_GT(bytes.size(), 100);
  // The upper limit is included, so the first run gets no bytes and the last one the complete
  // file.
  for (qsizetype n = 0; n <= bytes.size(); ++n) {
    TGIFImage gif;
    gif.OnWarningMessage = [](TGIFPersistent*, int, const QString&) {};
    // Whatever loads must also go through Save. Only GIFException is accepted, from either call;
    // another exception type or a crash fails the test.
    try {
      Load(gif, bytes.left(n));
      if (!gif.GetEmpty()) Save(gif);
    } catch (const GIFException&) {
    }
  }
}

TEST(GifRead, SequentialSourceIsReadToItsEnd) {
  SKIP_WITHOUT_TESTDATA();
  const QString path = testsupport::testdataDir() + "/gif-suite/animated_loop.gif";
  QProcess cat;
  cat.start("cat", {path});
  ASSERT_TRUE(cat.waitForStarted());
  TGIFImage gif;
  // A process is a sequential device without seeking or a known size, so the reader has to take
  // the bytes as they come and wait for more.
  gif.LoadFromStream(cat);
  cat.waitForFinished();
  giforacle::ExpectSame(gif, giforacle::Decode(giforacle::ReadFile(path)), "through a pipe");
}

TEST(GifPicture, RegisteredForGifFiles) {
  SKIP_WITHOUT_TESTDATA();
  // The capital extension shows that the class is chosen without regard to case.
  auto g = CreateGraphicForFile("banner.GIF");
  ASSERT_NE(dynamic_cast<TGIFImage*>(g.get()), nullptr);
  g->LoadFromFile(testsupport::testdataDir() + "/gif-suite/static_transparent.gif");
  const QImage img = g->ToImage();
  EXPECT_EQ(img.size(), QSize(g->Width(), g->Height()));
  EXPECT_TRUE(g->Transparent());
  // Through the picture interface and back.
  const QString path = testsupport::scratchDir() + "/copy.gif";
  g->SaveToFile(path);
  auto again = CreateGraphicForFile(path);
  again->LoadFromFile(path);
  // Equal images here mean that size, colours and transparency came through saving and loading
  // unchanged.
  EXPECT_EQ(again->ToImage(), img);
}
