// The real clipboard under Xvfb: Copy puts the rendered banner there (read back with xclip), and
// Ctrl+V pastes a picture another program (xclip) holds, large ones included.
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QTest>

#include "objects/pictures/name_image.h"
#include "objects/text/smooth_label.h"
#include "tests/editor/editing_form.h"

namespace {
constexpr char kInside[] = "QUORVEX_CLIPBOARD_UNDER_XVFB";
}

TEST(Clipboard, CopyUnderXvfbReturnsTheBannerRender) {
  if (qEnvironmentVariableIsSet(kInside)) GTEST_SKIP() << "the inner run has its own test";
  ASSERT_TRUE(testsupport::requireTool("xclip"));
  // The inner run pastes an 8000 x 6000 picture: give a loaded machine time.
  EXPECT_TRUE(testsupport::passesUnderXvfb(
      "ClipboardOnDisplay.*",
      {.env = {QString(kInside) + "=1"}, .passed = 2, .timeoutMs = 300000}));
}

class ClipboardOnDisplay : public EditingTest {};

TEST_F(ClipboardOnDisplay, XclipReadsThePngOfTheRenderedBanner) {
  if (!qEnvironmentVariableIsSet(kInside)) GTEST_SKIP() << "runs only under Xvfb";
  QTest::keyClicks(form->TntEdit1, "Copy me");
  const QImage expected = form->Preview->RenderBanner().convertToFormat(QImage::Format_ARGB32);
  form->Copy1Click();

  // xclip asks this process for the data, so the event loop must run while it waits.
  QProcess xclip;
  xclip.start("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"});
  QElapsedTimer clock;
  clock.start();
  while (xclip.state() != QProcess::NotRunning && clock.elapsed() < 20000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    xclip.waitForFinished(20);
  }
  ASSERT_EQ(xclip.state(), QProcess::NotRunning);
  ASSERT_EQ(xclip.exitCode(), 0) << xclip.readAllStandardError().toStdString();
  const QByteArray png = xclip.readAllStandardOutput();
  ASSERT_TRUE(png.startsWith("\x89PNG"));
  const QImage got = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_EQ(got, expected);
}

// xclip owns the clipboard with a PNG, so the picture comes in through the platform's clipboard
// decoding: under the pixel limit it is pasted whatever its byte size, above it the user is told.
TEST_F(ClipboardOnDisplay, CtrlVPastesLargePicturesFromAnotherProgram) {
  if (!qEnvironmentVariableIsSet(kInside)) GTEST_SKIP() << "runs only under Xvfb";
  form->QvdDirectory = testsupport::scratchDir();
  struct Case {
    QSize size;
    bool pasted;
  };
  const Case cases[] = {{{8000, 6000}, true}, {{9000, 8000}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size.width());
    const QString file = testsupport::scratchDir() + "/big.png";
    {
      QImage picture(c.size, QImage::Format_RGB32);
      picture.fill(qRgb(40, 90, 200));
      for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 80; ++x) picture.setPixel(x, y, qRgb(250, 200, 10));
      ASSERT_TRUE(picture.save(file, "PNG"));
    }
    QProcess xclip;  // -quiet keeps it in the foreground, serving the selection until killed
    xclip.start("xclip", {"-quiet", "-selection", "clipboard", "-t", "image/png", "-i", file});
    ASSERT_TRUE(xclip.waitForStarted());
    // Owned by xclip once the clipboard offers its picture.
    QElapsedTimer clock;
    clock.start();
    while (!QGuiApplication::clipboard()->mimeData()->formats().contains("image/png") &&
           clock.elapsed() < 20000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->formats().contains("image/png"));

    testsupport::clearPrompts();
    testsupport::queuedAnswers().push_back({mrNo, {}});  // keep the pasted size
    TNameTransImage* before = form->CurrentTransImage;
    form->activateWindow();
    QApplication::setActiveWindow(form.get());
    QTest::keyClick(form.get(), Qt::Key_V, Qt::ControlModifier);
    xclip.kill();
    xclip.waitForFinished();
    if (c.pasted) {
      ASSERT_NE(form->CurrentTransImage, before)
          << (testsupport::prompts().empty() ? std::string()
                                             : testsupport::prompts()[0].text.toStdString());
      form->grab().save(testsupport::outputDir() + "/pasted_8000x6000.png");
      const QImage shown = form->CurrentTransImage->Picture().Graphic()->ToImage();
      EXPECT_EQ(shown.size(), c.size);
      EXPECT_EQ(QColor(shown.pixel(10, 10)), QColor(250, 200, 10));
      EXPECT_EQ(QColor(shown.pixel(c.size.width() - 1, c.size.height() - 1)), QColor(40, 90, 200));
      ASSERT_EQ(testsupport::prompts().size(), 1u);  // only the offer to fit it to the banner
      EXPECT_EQ(testsupport::prompts()[0].caption, "Resize Image");
    } else {
      EXPECT_EQ(form->CurrentTransImage, before);
      ASSERT_EQ(testsupport::prompts().size(), 1u);
      EXPECT_EQ(testsupport::prompts()[0].text,
                "The picture on the clipboard is too large to paste (9000 x 8000 pixels). A "
                "picture can have at most 67,108,864 pixels and at most 32767 pixels on a side.");
    }
  }
}
