// Copy puts the rendered banner on the real clipboard: run under Xvfb and read back with xclip.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include "editing_form.h"
#include "objects/smooth_label.h"

namespace {
constexpr char kInside[] = "QUORVEX_CLIPBOARD_UNDER_XVFB";
}

TEST(Clipboard, CopyUnderXvfbReturnsTheBannerRender) {
  if (qEnvironmentVariableIsSet(kInside)) GTEST_SKIP() << "the inner run has its own test";
  if (!testsupport::haveTool("xvfb-run") || !testsupport::haveTool("xclip") ||
      !testsupport::haveTool("xauth"))
    GTEST_SKIP() << "xvfb-run, xauth or xclip is missing";
  // A display needs a fresh process: the offscreen platform is fixed once the app exists.
  QProcess inner;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kInside, "1");
  env.insert("QT_QPA_PLATFORM", "xcb");
  inner.setProcessEnvironment(env);
  inner.setProcessChannelMode(QProcess::MergedChannels);
  inner.start("xvfb-run", {"-a", QCoreApplication::applicationFilePath(),
                           "--gtest_filter=ClipboardOnDisplay.*"});
  ASSERT_TRUE(inner.waitForFinished(60000));
  const QByteArray log = inner.readAll();
  EXPECT_EQ(inner.exitCode(), 0) << log.toStdString();
  EXPECT_TRUE(log.contains("[  PASSED  ] 1 test")) << log.toStdString();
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
