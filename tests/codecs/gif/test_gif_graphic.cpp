// TGIFImage as a picture: frame placement, tiling, the fixed frame, transparency against
// ImageMagick's composite, the palette, and the "GIF Image" clipboard format.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>

#include "codecs/gif/gif_clipboard.h"
#include "codecs/gif/gif_image.h"
#include "codecs/gif/gif_settings.h"
#include "support/test_support.h"
#include "tests/codecs/gif_test_util.h"

using namespace giftest;

namespace {
// Set to 1 only for the inner process that CopyAndPasteUnderXvfbIsByteIdentical starts. The tests
// look at whether it is set, not at its value.
constexpr char kInside[] = "QUORVEX_GIF_CLIPBOARD_UNDER_XVFB";

// The fill is needed because a new QImage holds undefined pixels. Opaque white gives the drawing
// tests a known ground on which missing or stray pixels show.
QImage Canvas(int w, int h) {
  QImage c(w, h, QImage::Format_ARGB32_Premultiplied);
  c.fill(qRgb(255, 255, 255));
  return c;
}

// A file that can't be opened gives an empty array, so the failure shows later, in whatever reads
// the bytes.
QByteArray FileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

TEST(GifGraphic, ScaleRectAndTilePositions) {
  TGIFImage gif;
  gif.Header().SetWidth(20);
  gif.Header().SetHeight(20);
  FillTable(gif.GetGlobalColorMap(), 2);
  auto& f = AddFrame(gif, 5, 5, 10, 10, std::vector<std::uint8_t>(100, 1));
  // The 20x20 screen is stretched to 40x40, a factor of 2, so the frame at 5,5 of size 10x10 lands
  // at 10,10 with size 20x20. The next check has factor 1 and only shifts by the target's corner:
  // 3+5 and 4+5 give 8,9.
  EXPECT_EQ(f.ScaleRect(QRect(0, 0, 40, 40)), QRect(10, 10, 20, 20));
  EXPECT_EQ(f.ScaleRect(QRect(3, 4, 20, 20)), QRect(8, 9, 10, 10));
  EXPECT_EQ(MulDiv(5, 3, 2), 8);  // 7.5 rounds away from zero
  EXPECT_EQ(MulDiv(-5, 3, 2), -8);

  // A full 20x20 frame tiled into a 50x30 rectangle: copies at x 0, 20, 40 and y 0, 20.
  TGIFImage tile;
  FillTable(tile.GetGlobalColorMap(), 2);
  std::vector<std::uint8_t> px(400, 0);
  px[0] = 1;  // a marker in each copy's top-left corner
  AddFrame(tile, 0, 0, 20, 20, px);
  QImage c = Canvas(80, 60);
  {
    // The painter has a block of its own so that it has finished with the canvas before pixels are
    // read back.
    QPainter p(&c);
    tile.Frames()[0]->Draw(p, QRect(0, 0, 50, 30), true, false);
  }
  // Taken from the table rather than written as a literal, so the test holds whatever colours
  // FillTable chooses.
  const QRgb marker = tile.GetGlobalColorMap().CreateLogicalPalette()[1];
  for (int x : {0, 20, 40})
    for (int y : {0, 20}) EXPECT_EQ(c.pixel(x, y), marker) << x << "," << y;
  // A further column would start at x 40+20 = 60 and a further row at y 20+20 = 40. The canvas is
  // 80x60, larger than the target, so that both pixels exist and can be checked.
  EXPECT_NE(c.pixel(60, 0), marker);
  EXPECT_NE(c.pixel(0, 40), marker);
}

TEST(GifGraphic, StillDrawingUsesTheFixedFrame) {
  TGIFImage gif;
  FillTable(gif.GetGlobalColorMap(), 4);
  AddFrame(gif, 0, 0, 2, 2, std::vector<std::uint8_t>(4, 1));
  AddFrame(gif, 0, 0, 2, 2, std::vector<std::uint8_t>(4, 2));
  // With the Animate bit cleared, Draw shows a single still frame, the one FixedFrameIndex picks.
  // The cast is there because ~ widens its operand to int.
  gif.PaintOptions &= std::uint16_t(~gifpaint::Animate);
  const QVector<QRgb> pal = gif.GetPalette();
  // Each pair is a fixed index and the palette entry expected. Frame 0 is filled with 1 and frame
  // 1 with 2, so -1 and 7, both outside the two frames, must fall back to the first frame.
  for (auto [fixed, colour] : {std::pair{-1, 1}, {1, 2}, {7, 1}}) {
    gif.FixedFrameIndex = fixed;
    QImage c = Canvas(2, 2);
    {
      QPainter p(&c);
      gif.Draw(p, QRect(0, 0, 2, 2));
    }
    EXPECT_EQ(c.pixel(1, 1), pal[colour]) << fixed;
  }
  EXPECT_FALSE(gif.NeedsDithering());  // default options on a true-colour display

  TGIFImage bare;
  // The frame gets no local table and the image has no global one, so GetPalette has nothing to
  // take colours from and must throw.
  AddFrame(bare, 0, 0, 1, 1, {0});
  try {
    bare.GetPalette();
    ADD_FAILURE();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "No global or local color table defined");
  }
}

TEST(GifGraphic, TransparentFrameOverABackgroundEqualsImageMagickComposite) {
  SKIP_WITHOUT_TESTDATA();
  ASSERT_TRUE(testsupport::requireTool("convert"));
  const QString gifPath = testsupport::testdataDir() + "/gif-suite/static_transparent.gif";
  const QString dir = testsupport::scratchDir();
  QImage bg(100, 100, QImage::Format_RGB32);
  // Red follows x and green follows y, so no two pixels share a colour and a picture shifted by
  // even one pixel would be noticed.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) bg.setPixel(x, y, qRgb(x * 2, y * 2, (x + y) % 256));
  ASSERT_TRUE(bg.save(dir + "/bg.png"));
  ASSERT_EQ(testsupport::run("convert", {dir + "/bg.png", gifPath, "-composite", dir + "/im.png"}),
            0);
  TGIFImage gif;
  Load(gif, FileBytes(gifPath));
  QImage ours = bg.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  {
    QPainter p(&ours);
    gif.Frames()[0]->Draw(p, QRect(0, 0, 100, 100), false, true);
  }
  const QImage theirs = QImage(dir + "/im.png").convertToFormat(QImage::Format_RGB32);
  // Both sides go to RGB32 so that alpha is the same everywhere and the comparison is of colours
  // alone.
  const QImage mine = ours.convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(mine.size(), theirs.size());
  int diff = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      if (mine.pixel(x, y) != theirs.pixel(x, y) && diff++ == 0)
        ADD_FAILURE() << x << "," << y << " " << std::hex << mine.pixel(x, y) << " "
                      << theirs.pixel(x, y);
  EXPECT_EQ(diff, 0);
  EXPECT_NE(ours.convertToFormat(QImage::Format_RGB32), bg);  // the frame did draw something
}

TEST(GifGraphic, ClipboardDataRoundTripsAndDamagedDataIsRefused) {
  SKIP_WITHOUT_TESTDATA();
  const QByteArray file =
      FileBytes(testsupport::testdataDir() + "/gif-suite/animated_transparent_loop.gif");
  TGIFImage gif;
  Load(gif, file);
  QMimeData data;
  SaveToClipboardFormat(gif, data);
  ASSERT_TRUE(data.hasFormat("GIF Image"));
  TGIFImage pasted;
  LoadFromClipboardFormat(pasted, data);
  // Comparing the saved bytes covers tables, frames and extensions in one check.
  EXPECT_EQ(Save(pasted), Save(gif));

  QMimeData damaged;
  QByteArray bytes = Save(gif);
  // Ten bytes hold the 6-byte signature but only 4 of the 7 bytes of the screen descriptor, so
  // reading stops inside the header.
  damaged.setData("GIF Image", bytes.left(10));
  try {
    LoadFromClipboardFormat(pasted, damaged);
    ADD_FAILURE();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Premature end of data");
  }
  EXPECT_EQ(Save(pasted), Save(gif)) << "a refused paste keeps the image";

  QMimeData bitmap;
  QImage img(3, 2, QImage::Format_RGB32);
  img.fill(qRgb(10, 20, 30));
  bitmap.setImageData(img);
  // With no "GIF Image" data on offer, a plain bitmap is accepted and replaces the earlier
  // animation with a single frame.
  LoadFromClipboardFormat(pasted, bitmap);
  EXPECT_EQ(pasted.Frames().GetCount(), 1);
  EXPECT_EQ(pasted.GetWidth(), 3);

  QMimeData text;
  text.setText("hello");
  try {
    LoadFromClipboardFormat(pasted, text);
    ADD_FAILURE();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Unsupported clipboard format");
  }
  QMimeData none;
  // An image without frames puts no format at all on the clipboard data, rather than an empty
  // entry.
  SaveToClipboardFormat(TGIFImage(), none);
  EXPECT_TRUE(none.formats().isEmpty());
}

TEST(GifGraphic, CopyAndPasteUnderXvfbIsByteIdentical) {
  SKIP_WITHOUT_TESTDATA();
  // Keeps the inner process from starting another one, should this test ever be part of its run.
  if (qEnvironmentVariableIsSet(kInside)) GTEST_SKIP() << "the inner run has its own test";
  ASSERT_TRUE(testsupport::requireTool("xclip"));
  EXPECT_TRUE(testsupport::passesUnderXvfb("GifClipboardOnDisplay.*",
                                           {.env = {QString(kInside) + "=1"}, .timeoutMs = 60000}));
}

TEST(GifClipboardOnDisplay, SystemClipboardKeepsTheBytes) {
  if (!qEnvironmentVariableIsSet(kInside)) GTEST_SKIP() << "runs only under Xvfb";
  SKIP_WITHOUT_TESTDATA();
  TGIFImage gif;
  Load(gif, FileBytes(testsupport::testdataDir() + "/gif-suite/animated_loop.gif"));
  CopyGIFToClipboard(gif);
  QCoreApplication::processEvents();
  TGIFImage pasted;
  PasteGIFFromClipboard(pasted);
  EXPECT_EQ(Save(pasted), Save(gif));
  ASSERT_TRUE(testsupport::requireTool("xclip"));
  // Another program reads the same bytes through the X selection; this process must serve it.
  QProcess xclip;
  xclip.start("xclip", {"-selection", "clipboard", "-t", "GIF Image", "-o"});
  QElapsedTimer clock;
  clock.start();
  // Under X11 the owner of a selection hands over the data when asked, so events must be handled
  // while xclip waits. One long waitForFinished would block this process and leave xclip without
  // an answer; the loop alternates short turns of both, for at most 20 seconds.
  while (xclip.state() != QProcess::NotRunning && clock.elapsed() < 20000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    xclip.waitForFinished(20);
  }
  ASSERT_EQ(xclip.exitCode(), 0) << xclip.readAllStandardError().toStdString();
  EXPECT_EQ(xclip.readAllStandardOutput(), Save(gif));
}

TEST(GifGraphic, RenderFramesOnLoadRendersEveryFrameAsItIsRead) {
  SKIP_WITHOUT_TESTDATA();
  const QByteArray file =
      FileBytes(testsupport::testdataDir() + "/gif-suite/animated_transparent_loop.gif");
  for (bool render : {false, true}) {
    SCOPED_TRACE(render);
    // The setting is shared by the whole program. It is put back right after the load, before any
    // ASSERT can leave the test early and pass it on to later tests.
    GIFUnitSettings().RenderFramesOnLoad = render;
    TGIFImage gif;
    std::vector<bool> redraws;
    gif.OnProgress = [&](TGIFPersistent*, TProgressStage stage, int, bool redraw,
                         const QString& what) {
      // Only the Running reports are collected; those at the start and end of the load are left
      // out.
      if (stage == TProgressStage::Running && what == "Loading...") redraws.push_back(redraw);
    };
    Load(gif, file);
    GIFUnitSettings().RenderFramesOnLoad = false;
    ASSERT_EQ(gif.Frames().GetCount(), 4);
    for (const auto& f : gif.Frames()) EXPECT_EQ(f->HasBitmap(), render);
    // Without this check an empty list would let the loop below pass without testing anything.
    ASSERT_FALSE(redraws.empty());
    for (bool r : redraws) EXPECT_EQ(r, render);
  }
}
