// Data module services: mail through xdg-email, the update check against a loopback server,
// version order, dialog filters and the FTP status line.
#include <gtest/gtest.h>
#include <QFile>

#include "editor/settings/data_module.h"
#include "support/loopback_http.h"
#include "support/test_support.h"
#include "support/work_window_watch.h"

namespace {
// Replaces the whole file, and the data is flushed when `f` is destroyed, so it is complete once
// this returns. A failed ASSERT leaves only this helper; the calling test goes on.
void writeText(const QString& path, const QByteArray& text) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
}
}  // namespace

TEST(DataModuleMail, TheExactArgumentsReachTheComposer) {
  testsupport::RecordingToolOnPath mailer("xdg-email");
  TDataModule1 dm;
  // Spaces, both kinds of quotes and an apostrophe would be split or altered if the arguments
  // passed through a shell unquoted.
  const QString attachment = "/tmp/my \"best\" banner's copy.gif";
  const QString body =
      "\r\n\r\n___________________________________________\r\nBanner made with Quorvex \r\n";
  EXPECT_EQ(dm.SendMailMAPI("Quorvex - banner.gif", "line", attachment, "", "", "", ""), 0);
  // The log is read as one line per argument: three options with their values make six.
  EXPECT_EQ(mailer.waitForLines(6), (QStringList{"--subject", "Quorvex - banner.gif", "--body",
                                                 "line", "--attach", attachment}));

  // Without this the six lines of the first call would already satisfy the wait for three.
  QFile::remove(mailer.log());
  // An empty subject and body drop their options altogether. Of the four name and address
  // arguments only the last, the recipient's address, reaches the tool, as a bare final argument.
  EXPECT_EQ(dm.SendMailMAPI("", "", attachment, "Me", "me@x.org", "You", "you@y.org"), 0);
  EXPECT_EQ(mailer.waitForLines(3), (QStringList{"--attach", attachment, "you@y.org"}));
  // A body with line breaks would spread over several log lines, so the argument list is checked
  // directly: index 3 follows "--subject", "s" and "--body".
  EXPECT_EQ(shell::MailArguments("s", body, "", "").at(3), body);

  testsupport::RecordingToolOnPath none("xdg-email", false);
  EXPECT_EQ(dm.SendMailMAPI("s", "b", attachment, "", "", "", ""), -1);
}

TEST(DataModuleUpdate, VersionsCompareAsNumbers) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  // The part after the first dot compares like a decimal fraction, not a whole number: "9.1" is
  // above "9.02" because .1 is more than .02, and "9.020" equals "9.02". The twenty-digit version
  // does not fit a 64-bit integer, so converting the parts to integers would break that row.
  for (const Case& c :
       {Case{"9.02", "10.00", -1}, Case{"9.02", "9.02", 0}, Case{"9.02", "9.020", 0},
        Case{"9.1", "9.02", 1}, Case{"9.02", "9.10", -1}, Case{"9.02", "9", 1},
        Case{"9.02", "9.02.1", -1}, Case{"99999999999999999999.0", "1.0", 1}}) {
    EXPECT_EQ(TDataModule1::CompareVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
    // Swapping the sides must flip the sign, and equal versions must stay 0.
    EXPECT_EQ(TDataModule1::CompareVersions(c.b, c.a), -c.order) << c.b << " vs " << c.a;
  }
  EXPECT_EQ(TDataModule1::VersionFromPage("<html><p>Version 10.00</p>"), "10.00");
  EXPECT_EQ(TDataModule1::VersionFromPage("no version"), "");
}

TEST(DataModuleUpdate, TheThreeReportsAgainstALoopbackServer) {
  const QString folder = testsupport::scratchDir();
  testsupport::LoopbackHttpServer server(folder);
  ASSERT_TRUE(server.running());
  TDataModule1 dm;
  dm.PublisherWebSite = "https://www.quorvex.example/";
  dm.VersionPageUrl = server.url("/version.html");
  // The pages sit above, at and below the running version 9.02, one for each message. The second
  // wraps the number in tags, which must not reach the text.
  const struct {
    QByteArray page;
    QString text;
  } cases[] = {
      {"10.00\n",
       "This version is 9.02 and the most current version is 10.00.\r\n\r\nYou can download the "
       "newest "
       "update from our website - https://www.quorvex.example/."},
      {"<b>9.02</b>", "This is the most recent version of Quorvex - 9.02"},
      {"9.01", "This version of Quorvex is newer than the current version - 9.01"},
  };
  for (const auto& c : cases) {
    writeText(folder + "/version.html", c.page);
    // Prompts accumulate, so each pass clears them before it counts exactly one.
    testsupport::clearPrompts();
    dm.CheckForNewVersion();
    ASSERT_EQ(testsupport::prompts().size(), 1u);
    EXPECT_EQ(testsupport::prompts()[0].caption, "Check for Update");
    EXPECT_EQ(testsupport::prompts()[0].text, c.text);
    EXPECT_EQ(testsupport::prompts()[0].buttons, unsigned(mbOK));
  }

  testsupport::clearPrompts();
  // An HTTP error is reported in a prompt too, with its status code, instead of being taken for a
  // page without a version.
  dm.VersionPageUrl = server.url("/missing.html");
  dm.CheckForNewVersion();
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_TRUE(testsupport::prompts()[0].text.contains("404"));
}

TEST(DataModuleUpdate, ASilentServerTimesOutWithAMessage) {
  testsupport::SilentListener silent(true);
  ASSERT_GT(silent.port(), 0);
  TDataModule1 dm;
  dm.VersionPageUrl = silent.url("/version.html");
  // Shortened so that the test waits about a third of a second for the silent server.
  dm.UpdateTimeoutMs = 300;
  testsupport::clearPrompts();
  dm.CheckForNewVersion();
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_EQ(testsupport::prompts()[0].caption, "Check for Update");
  EXPECT_TRUE(testsupport::prompts()[0].text.contains("timed out"))
      << testsupport::prompts()[0].text.toStdString();
}

TEST(DataModuleUpdate, TheWindowStaysFreeWhileTheSiteIsSilentAndCancelEndsTheCheck) {
  testsupport::SilentListener silent(true);
  ASSERT_GT(silent.port(), 0);
  TDataModule1 dm;
  dm.VersionPageUrl = silent.url("/version.html");
  testsupport::clearPrompts();
  // Cancel once the work window has shown what it waits for.
  testsupport::WorkWindowWatch watch(
      [](TWorkDialog& work) { return work.lblStatus->text().contains("127.0.0.1"); });
  // Returns only when the check has ended, so the watch that cancels it has to be set up before
  // this call.
  dm.CheckForNewVersion();
  EXPECT_GT(watch.ticksWhileBusy, 0) << "the window's own loop ran during the check";
  // Shows that the cancel ended the check, not the watch's own emergency stop.
  EXPECT_FALSE(watch.failSafeFired);
  EXPECT_GE(watch.cancelledAtMs, 0);
  EXPECT_TRUE(testsupport::prompts().empty()) << "a cancelled check reports nothing";
}

TEST(DataModule, InitialColoursAndDialogSettings) {
  TDataModule1 dm;
  EXPECT_EQ(dm.ColorDialog1.Color, clr::White);
  EXPECT_EQ(dm.TransparentColorDialog.Color, clr::Lime);
  EXPECT_EQ(dm.PreviewSaveColorDialog.Color, TColor(0xFFFFD7));
  EXPECT_EQ(dm.EdgeHilightColorDialog.Color, clr::Navy);
  EXPECT_EQ(dm.TextShadowColorDialog.Color, TColor::fromRGB(128, 128, 128));

  EXPECT_EQ(dm.SaveDialog1.Title, "Save Banner As");
  // The index counts from one: 5 is the row saveKinds[4] below, "*.gif".
  EXPECT_EQ(dm.SaveDialog1.FilterIndex, 5);
  // Row i is compared with Patterns(i + 1), so the empty last row expects no patterns for index 8.
  const std::vector<QStringList> saveKinds = {{"*.bmp", "*.jpeg", "*.jpg", "*.gif", "*.png"},
                                              {"*.bmp"},
                                              {"*.jpeg"},
                                              {"*.jpg"},
                                              {"*.gif"},
                                              {"*.png"},
                                              {"*.qvd"},
                                              {}};
  for (int i = 0; i < int(saveKinds.size()); ++i)
    EXPECT_EQ(dm.SaveDialog1.Patterns(i + 1), saveKinds[i]) << i;
  // The caption keeps its own bracketed list, and the patterns follow in a second pair of
  // brackets, separated by spaces, the form in which Qt reads them.
  EXPECT_EQ(dm.OpenPictureDialog1.NameFilters().at(0),
            "All (*.gif;*.jpg;*.jpeg;*.bmp, *.png) (*.gif *.jpg *.jpeg *.bmp *.png)");
  EXPECT_EQ(dm.dlgAddGIFtoAnimate.Title, "Add GIF to Animate List");
  EXPECT_TRUE(dm.dlgAddGIFtoAnimate.Options & ofFileMustExist);
  EXPECT_EQ(dm.SaveDialog2.DefaultExt, "jpg");
  EXPECT_EQ(dm.FontDialog1.Height, -16);
  EXPECT_TRUE(dm.pvlUrl1.Url.endsWith("/gifcruncher.html"));
}
