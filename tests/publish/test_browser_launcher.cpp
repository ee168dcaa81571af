// The browser launcher: the exact address as one argument, refused schemes, no opener.
#include <gtest/gtest.h>
#include <QFile>
#include <QThread>

#include "publish/browser_launcher.h"
#include "support/test_support.h"

namespace {
// The opener runs on its own, so its log is polled: up to 500 tries 10 ms apart, about five
// seconds. Counting line ends keeps a half-written line from being taken. An empty list means that
// time ran out.
QStringList waitForLog(const QString& log, int lines) {
  for (int i = 0; i < 500; ++i) {
    QFile f(log);
    if (f.open(QIODevice::ReadOnly)) {
      const QByteArray text = f.readAll();
      if (text.count('\n') >= lines) return QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts);
    }
    QThread::msleep(10);
  }
  return {};
}

// The initialisers run in this order: log needs bin, and the old PATH is saved before the
// constructor changes it. Objects must be destroyed in reverse order of creation to restore PATH.
struct FakeOpener {
  QString bin = testsupport::scratchDir();
  QString log = bin + "/open.log";
  QByteArray path = qgetenv("PATH");
  explicit FakeOpener(bool present = true) {
    if (present) testsupport::writeRecordingTool(bin, "xdg-open", log);
    // Without the opener PATH holds only bin, so one installed on the machine is not found either.
    qputenv("PATH", present ? bin.toUtf8() + ":" + path : bin.toUtf8());
  }
  ~FakeOpener() { qputenv("PATH", path); }
};
}  // namespace

TEST(BrowserLauncher, TheAddressArrivesAsOneArgument) {
  FakeOpener opener;
  TpvlUrl url;
  EXPECT_EQ(url.UrlShowCommand, TUrlShowCmd::ssShowDefault);
  // Spaces and quotes would be split or removed if the address passed through a shell.
  for (const QString& address : {QString("https://www.quorvex.example/gifcruncher.html"),
                                 QString("http://host/a page.html?q=\"x y\"&r='z'"),
                                 QString("file:///tmp/my banner.html")}) {
    QFile::remove(opener.log);
    url.Url = address;
    EXPECT_NO_THROW(url.OpenUrl());
    EXPECT_EQ(waitForLog(opener.log, 1), QStringList{address});
  }
}

TEST(BrowserLauncher, OtherSchemesAndAMissingOpenerRaise) {
  FakeOpener opener;
  TpvlUrl url;
  for (const QString& address : {QString("javascript:alert(1)"), QString("-oProxyCommand=x"),
                                 QString("ftp://host/"), QString(""), QString("http://")}) {
    url.Url = address;
    try {
      url.OpenUrl();
      ADD_FAILURE() << address.toStdString();
    } catch (const EBrowserLaunchError& e) {
      EXPECT_STREQ(e.what(), "Couldn't launch default browser");
    }
  }
  // Gives an opener started by mistake time to write its log before the log is checked for.
  QThread::msleep(100);
  EXPECT_FALSE(QFile::exists(opener.log));

  FakeOpener none(false);
  url.Url = "https://www.quorvex.example/";
  EXPECT_THROW(url.OpenUrl(), EBrowserLaunchError);
}
