// The shared animated GIF save tail: loop blocks, last delay, the shared colour table, the
// write that keeps the old file, the project beside the projects and the cruncher offer.
// Files are read back with gifsicle, which we did not write.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <csignal>

#include "animation/gif_save_tail.h"
#include "support/test_support.h"

namespace {
// A frame that differs from its neighbours everywhere, with more than 256 colours.
QImage frameImage(int k) {
  QImage image(60, 20, QImage::Format_RGB32);
  // Red steps by 4 over 60 columns and green by 12 over 20 rows, so no two of the 1200 pixels
  // share a colour. The mask wraps each sum into a byte: moving from k to k + 1 shifts red by 70
  // and green by 40 at every pixel.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y,
                     qRgb((x * 4 + k * 70) & 255, (y * 12 + k * 40) & 255, (x * y + k) & 255));
  return image;
}

QString info(const QString& path) {
  QByteArray out;
  // An EXPECT, since ASSERT needs a void function. If gifsicle fails, the failure is recorded and
  // the caller still gets whatever text was captured.
  EXPECT_EQ(testsupport::run("gifsicle", {"--info", path}, &out), 0);
  return QString::fromUtf8(out);
}

// The tail is taken by value, so setting the output path leaves the caller's copy alone. Every
// frame goes in with delay 10, which gifsicle shows as 0.10s, so any other delay in the result
// came from Finish.
QString saveFrames(TAnimatedGifSave& save, const QString& name, int frames,
                   TAnimatedGifSave::TTail tail = {}) {
  for (int k = 0; k < frames; ++k) save.AddGifFrame(frameImage(k), 0, 10);
  tail.outputPath = QDir(testsupport::scratchDir()).filePath(name);
  save.Finish(tail);
  return tail.outputPath;
}
}  // namespace

TEST(GifSaveTail, LoopSpinGivesLoopBlock) {
  struct Case {
    QString text;
    QString expected;  // in gifsicle's info; empty: no loop block at all
  } cases[] = {{"0", "loop forever"}, {"1", ""}, {"5", "loop count 4"}, {"abc", "loop forever"}};
  // The setting counts plays while gifsicle shows the repeats after the first: 5 becomes "loop
  // count 4", and 1 needs no block. Text that is no number behaves like 0.
  for (const Case& c : cases) {
    TAnimatedGifSave save(gifsave::LoopSetting(c.text));
    const QString text = info(saveFrames(save, "loop.gif", 3));
    // The empty case needs its own branch, because contains() with an empty string is true for any
    // text.
    if (c.expected.isEmpty())
      EXPECT_FALSE(text.contains("loop forever") || text.contains("loop count"))
          << c.text.toStdString() << text.toStdString();
    else
      EXPECT_TRUE(text.contains(c.expected)) << c.text.toStdString() << text.toStdString();
    EXPECT_TRUE(text.contains("3 images")) << text.toStdString();
  }
}

TEST(GifSaveTail, DisposalChoicesAndLastFrameDelay) {
  // Choices 0 to 2 map to the choice plus one; a choice outside the list, such as 7, gives 0.
  EXPECT_EQ(gifsave::DisposalOfChoice(0), 1);
  EXPECT_EQ(gifsave::DisposalOfChoice(1), 2);
  EXPECT_EQ(gifsave::DisposalOfChoice(2), 3);
  EXPECT_EQ(gifsave::DisposalOfChoice(7), 0);
  TAnimatedGifSave save(0);
  TAnimatedGifSave::TTail tail;
  tail.lastFrameDelay = 150;
  const QString text = info(saveFrames(save, "delay.gif", 3, tail));
  // Three frames went in at 10 and the tail replaced just the last one's delay with 150, hence two
  // at 0.10s and one at 1.50s. The order check below shows that the slow one comes last.
  EXPECT_EQ(text.count("delay 0.10s"), 2) << text.toStdString();
  EXPECT_EQ(text.count("delay 1.50s"), 1) << text.toStdString();
  EXPECT_LT(text.indexOf("delay 0.10s"), text.indexOf("delay 1.50s"));

  TAnimatedGifSave empty(0);
  empty.SetLastFrameDelay(150);  // no frame: nothing to set, no crash
  EXPECT_EQ(empty.FrameCount(), 0);
}

TEST(GifSaveTail, SmallerFileGivesOneGlobalTable) {
  TAnimatedGifSave better(0);
  const QString plain = info(saveFrames(better, "better.gif", 3));
  // The same frames without the option do carry local tables, so their absence below is the work
  // of smallerFile.
  EXPECT_TRUE(plain.contains("local color table")) << plain.toStdString();

  TAnimatedGifSave smaller(0);
  TAnimatedGifSave::TTail tail;
  tail.smallerFile = true;
  const QString merged = info(saveFrames(smaller, "smaller.gif", 3, tail));
  EXPECT_TRUE(merged.contains("global color table")) << merged.toStdString();
  EXPECT_FALSE(merged.contains("local color table")) << merged.toStdString();
}

TEST(GifSaveTail, FailedWriteKeepsTheOldFile) {
  const QString path = QDir(testsupport::scratchDir()).filePath("old.gif");
  {
    // The enclosing block closes the file, so its content is on disk before any Write is tried.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("OLD CONTENT");
  }
  // No frame: refused before the file is touched.
  TAnimatedGifSave empty(0);
  EXPECT_THROW(empty.Write(path), std::exception);

  // A write that fails part-way (the file size limit stands in for a full disk).
  TAnimatedGifSave save(0);
  for (int k = 0; k < 3; ++k) save.AddGifFrame(frameImage(k), 0, 10);
  // By default this signal ends the process when a write passes the size limit. Ignored, it lets
  // the write fail with an error that Write can turn into an exception.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // Lowering just the soft limit leaves the hard one in place, so the old value can be set again
  // without special rights.
  small.rlim_cur = 64;
  setrlimit(RLIMIT_FSIZE, &small);
  // The outcome is kept in a flag and checked after the limit is restored; until then everything
  // this process writes to a file is held to 64 bytes as well.
  bool threw = false;
  try {
    save.Write(path);
  } catch (const std::exception&) {
    threw = true;
  }
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_TRUE(threw) << QFileInfo(path).size();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("OLD CONTENT"));
  // The listing also shows that the failed attempt left no partly written file beside the old one.
  EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{"old.gif"});
}

TEST(GifSaveTail, ProjectGoesIntoTheProjectFolder) {
  const QString projects = testsupport::scratchDir();
  QString projectPath, imagePath;
  TAnimatedGifSave save(0);
  TAnimatedGifSave::TTail tail;
  tail.projectDirectory = projects;
  // The callback runs inside saveFrames, while the strings it captures by reference are alive. It
  // receives the GIF's own file name, extension included, placed in the project folder.
  tail.writeProject = [&](const QString& p, const QString& i, TFolderSyncs&) {
    projectPath = p;
    imagePath = i;
  };
  const QString gif = saveFrames(save, "My Banner.gif", 2, tail);
  EXPECT_EQ(projectPath, QDir(projects).filePath("My Banner.gif"));
  EXPECT_EQ(imagePath, gif);
}

TEST(GifSaveTail, CruncherOfferAboveTheSizeInKB) {
  // 102400 bytes is exactly 100 KB and not above the limit; one byte more is, though it still
  // rounds to 100KB in the question. With the second argument false, no size leads to an offer.
  EXPECT_FALSE(gifsave::OffersCruncher(102400, true, 100));
  EXPECT_TRUE(gifsave::OffersCruncher(102401, true, 100));
  EXPECT_FALSE(gifsave::OffersCruncher(500000, false, 100));
  EXPECT_EQ(gifsave::CruncherQuestion(102401),
            "The file size is 100KB. Would you like to run the online GIF cruncher?");
  // Halves go to the even neighbour: 1.5 KB -> 2, 2.5 KB -> 2, 3.5 KB -> 4.
  EXPECT_EQ(gifsave::SizeInKB(1536), 2);
  EXPECT_EQ(gifsave::SizeInKB(2560), 2);
  EXPECT_EQ(gifsave::SizeInKB(3584), 4);

  testsupport::clearPrompts();
  int opened = 0;
  // One queued Yes is enough for the two calls below: the second is at the limit and asks nothing,
  // so one prompt and one opening account for both.
  testsupport::queuedAnswers().push_back({mrYes, {}});
  OfferCruncher(102401, true, 100, [&] { ++opened; });
  OfferCruncher(102400, true, 100, [&] { ++opened; });
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_EQ(testsupport::prompts()[0].text,
            "The file size is 100KB. Would you like to run the online GIF cruncher?");
  EXPECT_EQ(opened, 1);
  testsupport::queuedAnswers().push_back({mrNo, {}});
  OfferCruncher(102401, true, 100, [&] { ++opened; });
  EXPECT_EQ(opened, 1);
}
