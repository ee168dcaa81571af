// The slide show's frames: each row's own GIF frame as a viewer shows it, the rows' transitions
// with their delays and disposal, the last row back to the first, and the saved GIF decoded
// by ImageMagick.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <stdexcept>

#include "animation/slide_show/slide_show.h"
#include "animation/transitions/transition_test_util.h"
#include "codecs/gif/gif_build.h"
#include "codecs/gif/gif_image.h"
#include "support/test_support.h"

using namespace transitiontest;
using qva::SlideRow;

namespace {
// All three are fully opaque. Blue and yellow are opposites in every channel, so a partial blend
// of the two equals neither, which the count in the blend check needs.
constexpr QRgb kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00, kRed = 0xFFFF0000;

// Returns the path so that the call can stand inside a row's construction. A second call with the
// same name writes to the same path, as the last test does on each pass.
QString WriteGif(const QString& dir, const QString& name, const QImage& picture) {
  const QString path = dir + "/" + name;
  TGIFBuilder gif(1);
  gif.AddFrame(picture, 0, 0);
  gif.SaveToFile(path);
  return path;
}

// The time is text in hundredths of a second: "200" comes back as a delay of 200. The frame counts
// from 0 and matters for a GIF of several frames.
SlideRow Row(const QString& name, const QString& time, const QString& transition, int frame = 0) {
  SlideRow row;
  row.name = name;
  row.displayTime = time;
  row.transition = transition;
  row.frame = frame;
  return row;
}

// One callback appends to both vectors, so index k in each describes the same output frame.
struct Captured {
  std::vector<QImage> frames;
  std::vector<int> delays;
};

// The lambda captures nothing, so it can be passed to the renderer or the saver without any
// lifetime to watch.
slideshow::TPictureOf FromFiles() {
  return [](const SlideRow& row) { return slideshow::SlidePicture(row.name, row.frame); };
}
}  // namespace

TEST(SlideShowPicture, EveryFrameOfTheSuiteMatchesImageMagickCoalesce) {
  SKIP_WITHOUT_TESTDATA();
  ASSERT_TRUE(testsupport::requireTools({"convert", "gifsicle"}));
  const QDir suite(testsupport::testdataDir() + "/gif-suite");
  int checked = 0;
  for (const QString& name : suite.entryList({"*.gif"})) {
    SCOPED_TRACE(name.toStdString());
    // The c*.png listing below takes whatever this directory holds, so frames left there by
    // another file would be compared as this one's.
    const QString dir = testsupport::scratchDir();
    // Written by gifsicle, as files from outside are (ImageMagick refuses one of the originals).
    const QString file = dir + "/in.gif";
    ASSERT_EQ(testsupport::run("gifsicle", {suite.filePath(name), "-o", file}), 0);
    // Laid on white, as the slide is.
    ASSERT_EQ(testsupport::run("convert", {file, "-coalesce", "-background", "white", "-alpha",
                                           "remove", dir + "/c%02d.png"}),
              0);
    // Sorting by name gives frame order because %02d pads the numbers: c02 comes before c10, where
    // an unpadded c10 would come before c2.
    const QStringList expected = QDir(dir).entryList({"c*.png"}, QDir::Files, QDir::Name);
    // Without this, a conversion that wrote no frames would skip the loop and pass.
    ASSERT_FALSE(expected.isEmpty());
    for (int k = 0; k < expected.size(); ++k) {
      const QImage theirs = Opaque(QImage(dir + "/" + expected[k]));
      EXPECT_EQ(Diff(slideshow::SlidePicture(file, k), theirs), "") << "frame " << k;
      ++checked;
    }
    // An index that names no frame takes the first.
    EXPECT_EQ(Diff(slideshow::SlidePicture(file, 99), slideshow::SlidePicture(file, 0)), "");
  }
  // Fails the test when the suite directory is missing or nearly empty, since the loops above
  // would then compare little or nothing.
  EXPECT_GT(checked, 40);
}

TEST(SlideShowPicture, UnreadablePictureRaisesTheReadersError) {
  const QString dir = testsupport::scratchDir();
  QFile broken(dir + "/broken.gif");
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  // The signature is right but the data ends inside the screen descriptor, so the reader fails on
  // the content and not on the file type.
  broken.write("GIF89a\x10\x00");
  // Closing flushes the bytes to disk before the reader opens the file by its name.
  broken.close();
  EXPECT_ANY_THROW(slideshow::SlidePicture(broken.fileName(), 0));
  EXPECT_ANY_THROW(slideshow::SlidePicture(dir + "/missing.gif", 0));
}

TEST(SlideShowFrames, RowsPassIntoTheNextAndTheLastBackToTheFirst) {
  const QString dir = testsupport::scratchDir();
  const QImage a = Flat(80, 60, kBlue), b = Flat(80, 60, kYellow), c = Flat(80, 60, kRed);
  // A row's transition leads out of its own picture into the next row's: Alpha Blend takes A to B,
  // and Push Left on the last row takes C back to A.
  const QList<SlideRow> rows = {Row(WriteGif(dir, "a.gif", a), "200", "Alpha Blend"),
                                Row(WriteGif(dir, "b.gif", b), "100", "No Animation"),
                                Row(WriteGif(dir, "c.gif", c), "150", "Push Left")};
  Captured got;
  int troubles = 0;
  TSlideShowEffects effects;
  slideshow::RenderSlideShow(
      rows, {80, 60}, effects, FromFiles(),
      [&](const QImage& frame, int delay) {
        got.frames.push_back(Opaque(frame));
        got.delays.push_back(delay);
      },
      [&] { ++troubles; });
  EXPECT_EQ(troubles, 0);
  // Alpha Blend: 256 levels, frames 1, 50, ..., 250; No Animation: one frame; Push Left at 80
  // wide: 80 steps, frames 1, 20, 40, 60, 80.
  EXPECT_EQ(got.delays, (std::vector<int>{200, 10, 10, 10, 10, 10, 100, 150, 10, 10, 10, 10}));
  // Stops here on a wrong count, because the checks below index up to 11. The rows start at 0, 0 +
  // 6 = 6 and 6 + 1 = 7.
  ASSERT_EQ(got.frames.size(), 12u);
  EXPECT_EQ(Diff(got.frames[0], a), "");
  EXPECT_EQ(Diff(got.frames[6], b), "");
  EXPECT_EQ(Diff(got.frames[7], c), "");
  // Between A and B a blend of both, never either.
  EXPECT_EQ(CountColour(got.frames[3], kBlue) + CountColour(got.frames[3], kYellow), 0);
  // C's last frame is almost all A pushing in: the show loops back to the first picture.
  EXPECT_GT(CountColour(got.frames[11], kBlue), 78 * 60);
  EXPECT_GT(CountColour(got.frames[11], kRed), 0);
}

TEST(SlideShowFrames, EachRowShowsItsOwnFrameOfAnAnimatedGif) {
  SKIP_WITHOUT_TESTDATA();
  const QString gif = testsupport::testdataDir() + "/gif-suite/animated_loop.gif";
  // Frames 2 and then 1, so that a show taking the first frame, or the frame at the row's own
  // position, would fail.
  const QList<SlideRow> rows = {Row(gif, "100", "No Animation", 2),
                                Row(gif, "50", "No Animation", 1)};
  Captured got;
  TSlideShowEffects effects;
  // The slide takes the picture's own size, so that the frames can be compared pixel for pixel
  // with the stored PNGs.
  const QSize size = slideshow::SlidePicture(gif, 0).size();
  slideshow::RenderSlideShow(rows, size, effects, FromFiles(),
                             [&](const QImage& frame, int delay) {
                               got.frames.push_back(Opaque(frame));
                               got.delays.push_back(delay);
                             },
                             {});
  ASSERT_EQ(got.frames.size(), 2u);
  const QString expected = testsupport::testdataDir() + "/gif-suite/frames/animated_loop-%1.png";
  EXPECT_EQ(Diff(got.frames[0], Opaque(QImage(expected.arg(2)))), "");
  EXPECT_EQ(Diff(got.frames[1], Opaque(QImage(expected.arg(1)))), "");
  EXPECT_EQ(got.delays, (std::vector<int>{100, 50}));
}

TEST(SlideShowFrames, RowThatCannotRenderIsReportedAndTheOthersStillRender) {
  // The middle picture is empty: its own row and the row passing into it cannot render.
  const QList<SlideRow> rows = {Row("a", "10", "No Animation"), Row("empty", "20", "No Animation"),
                                Row("c", "30", "No Animation"), Row("d", "40", "No Animation")};
  std::vector<int> delays;
  int troubles = 0, loads = 0;
  TSlideShowEffects effects;
  slideshow::RenderSlideShow(
      rows, {20, 10}, effects,
      [&](const SlideRow& row) {
        ++loads;
        return row.name == "empty" ? QImage() : Flat(20, 10, kRed);
      },
      [&](const QImage&, int delay) { delays.push_back(delay); }, [&] { ++troubles; });
  // "a" fails because it passes into the empty picture, and "empty" fails itself. "c" passes into
  // "d", and "d" back to "a", whose picture is good, so the delays 30 and 40 remain.
  EXPECT_EQ(troubles, 2);
  EXPECT_EQ(delays, (std::vector<int>{30, 40}));
  // A picture is needed for its own row and again as the target of the row before it, and the
  // first one again at the end, yet none is loaded twice.
  EXPECT_EQ(loads, 4);  // each picture once

  // A picture reader's error ends the show.
  EXPECT_THROW(slideshow::RenderSlideShow(
                   rows, {20, 10}, effects,
                   [](const SlideRow&) -> QImage { throw std::runtime_error("bad picture"); },
                   [](const QImage&, int) {}, {}),
               std::runtime_error);
}

TEST(SlideShowSave, ThreePicturesDecodeToTheirFramesDelaysAndDisposal) {
  ASSERT_TRUE(testsupport::requireTools({"convert", "identify", "gifsicle"}));
  const QString dir = testsupport::scratchDir();
  const QImage a = Flat(80, 60, kBlue), b = Flat(80, 60, kYellow), c = Flat(80, 60, kRed);
  slideshow::TSaveRequest request;
  request.rows = {Row(WriteGif(dir, "a.gif", a), "200", "Alpha Blend"),
                  Row(WriteGif(dir, "b.gif", b), "100", "No Animation"),
                  Row(WriteGif(dir, "c.gif", c), "150", "Push Left")};
  request.slideSize = {80, 60};
  // Zero means endless repetition, which gifsicle reports as "loop forever" in the last check.
  request.loop = "0";
  request.outputPath = dir + "/show.gif";
  TSlideShowEffects effects;
  const std::int64_t size = slideshow::SaveSlideShow(request, effects, FromFiles(), {});
  // The saver's return value is the size of the written file in bytes.
  EXPECT_EQ(size, QFileInfo(request.outputPath).size());

  QByteArray out;
  // The doubled backslash passes \n through to identify, which turns it into a line break after
  // each frame.
  ASSERT_EQ(testsupport::run("identify", {"-format", "%T %D %wx%h\\n", request.outputPath}, &out),
            0);
  QStringList delays, disposals;
  // Trimming drops the final line break. Otherwise the split would end in an empty line with no
  // second field for f[1].
  for (const QByteArray& line : out.trimmed().split('\n')) {
    const QList<QByteArray> f = line.split(' ');
    delays << QString::fromLatin1(f[0]);
    disposals << QString::fromLatin1(f[1]);
  }
  EXPECT_EQ(delays.join(','), "200,10,10,10,10,10,100,150,10,10,10,10");
  EXPECT_EQ(disposals.join(','), QStringList(12, "None").join(','));  // disposal 1, left in place
  ASSERT_EQ(testsupport::run("convert", {request.outputPath, "-coalesce", dir + "/f%02d.png"}), 0);
  const QStringList frames = QDir(dir).entryList({"f*.png"}, QDir::Files, QDir::Name);
  // The frame lambda below indexes this list up to 11.
  ASSERT_EQ(frames.size(), 12);
  auto frame = [&](int k) { return Opaque(QImage(dir + "/" + frames[k])); };
  EXPECT_EQ(Diff(frame(0), a), "");
  EXPECT_EQ(Diff(frame(6), b), "");
  EXPECT_EQ(Diff(frame(7), c), "");
  EXPECT_GT(CountColour(frame(11), kBlue), 78 * 60);
  QByteArray info;
  testsupport::run("gifsicle", {"--info", request.outputPath}, &info);
  EXPECT_TRUE(info.contains("loop forever")) << info.constData();
}

TEST(SlideShowSave, FewerThanTwoRowsAreRefusedAndNothingIsWritten) {
  const QString dir = testsupport::scratchDir();
  slideshow::TSaveRequest request;
  request.slideSize = {20, 10};
  request.outputPath = dir + "/show.gif";
  TSlideShowEffects effects;
  // The row is appended after the attempt, so the passes try 0 rows and then 1. The second row
  // added at the end is never saved.
  for (int n = 0; n < 2; ++n) {
    try {
      slideshow::SaveSlideShow(request, effects, FromFiles(), {});
      // Reached only if the save returns, so a missing refusal is reported along with its row
      // count.
      ADD_FAILURE() << n << " rows saved";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(QString::fromStdString(e.what()), slideshow::kTooFewImages);
    }
    request.rows.append(Row(WriteGif(dir, "a.gif", Flat(20, 10, kRed)), "10", "No Animation"));
  }
  EXPECT_FALSE(QFileInfo::exists(request.outputPath));
}
