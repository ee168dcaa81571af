// The browser launcher: the exact address as one argument, refused schemes, no opener.
#include <gtest/gtest.h>
#include <QFile>

#include "platform/browser_launcher.h"
#include "support/test_support.h"

TEST(BrowserLauncher, TheAddressArrivesAsOneArgument) {
  testsupport::RecordingToolOnPath opener("xdg-open");
  TpvlUrl url;
  EXPECT_EQ(url.UrlShowCommand, TUrlShowCmd::ssShowDefault);
  for (const QString& address : {QString("https://www.quorvex.example/gifcruncher.html"),
                                 QString("http://host/a page.html?q=\"x y\"&r='z'"),
                                 QString("file:///tmp/my banner.html")}) {
    QFile::remove(opener.log());
    url.Url = address;
    EXPECT_NO_THROW(url.OpenUrl());
    EXPECT_EQ(opener.waitForLines(1), QStringList{address});
  }
}

TEST(BrowserLauncher, OtherSchemesAndAMissingOpenerRaise) {
  testsupport::RecordingToolOnPath opener("xdg-open");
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
  ASSERT_TRUE(testsupport::waitForStartedToolsToEnd());
  EXPECT_FALSE(QFile::exists(opener.log()));

  testsupport::RecordingToolOnPath none("xdg-open", false);
  url.Url = "https://www.quorvex.example/";
  EXPECT_THROW(url.OpenUrl(), EBrowserLaunchError);
}
