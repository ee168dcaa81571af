// The main window's publishing commands: which file FTP offers, the e-mail through the desktop's
// composer (the exact argument list), and the image-host upload after a save.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>

#include "editor/hooks/publish_windows.h"
#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "platform/registry.h"
#include "support/test_support.h"

namespace {
// Checks which files and folders the publishing commands hand over, with a recorder taking the
// place of the windows they would open. The fixture builds a new data module and then a form,
// gives the form ownership of the recorder and keeps a plain pointer for reading it. A test puts
// file names into the data module's save dialogs, or saves through the form, then runs a command
// and reads the result from the recorder, the prompt list or the log of a recording command-line
// tool.
struct FakePublishWindows : TPublishWindows {
  QStringList calls;
  QString ftpFile;
  QStringList ftpHosts;
  void ShowImageShack(const QString& file, const QString& folder) override {
    calls << "show " + file + " in " + folder;
  }
  void UploadToImageShack() override { calls << "upload"; }
  TImageShackResult ImageShackResult() const override { return {}; }
  void ShowFtpUpload(const QString& file, TFTPSites& sites) override {
    calls << "ftp";
    ftpFile = file;
    // Unused slots are skipped, so the size of ftpHosts counts just the sites that carry a host.
    for (const FTPRec& r : sites)
      if (!r.Host.isEmpty()) ftpHosts << r.Host;
  }
  bool EditFtpSites(TFTPSites&) override { return false; }
  void UploadToFacebook(TForm1Settings&, const QString& banner, const QString& folder) override {
    calls << "facebook " + banner + " in " + folder;
  }
  void UploadFacebookBanner(TForm1Settings&, const QString& banner,
                            const QString& folder) override {
    calls << "facebook banner " + banner + " in " + folder;
  }
};

// The asserts leave this helper, not the calling test, though the failure is still recorded.
void touch(const QString& path, const QDateTime& when) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("GIF89a");
  f.close();
  // The time is set on a second open because the first close flushes the bytes, and a write after
  // setting the time would move it to now. ReadWrite keeps the content, where WriteOnly would
  // truncate it.
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

class PublishCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::clearPrompts();
    // The file names live in the global data module, so a new one keeps a saved banner from one
    // test out of the next. The previous fixture has already destroyed its form by this point.
    delete DataModule1;
    DataModule1 = new TDataModule1;
    QFile::remove(TRegistry::DefaultFile());
    dir = testsupport::scratchDir() + "/";
    form = std::make_unique<TForm1>();
    form->QvdDirectory = dir;
    auto fake = std::make_unique<FakePublishWindows>();
    windows = fake.get();
    form->PublishWindows = std::move(fake);
    // Building the form can raise prompts of its own; clearing again lets the tests count from
    // zero.
    testsupport::clearPrompts();
  }
  QString dir;
  std::unique_ptr<TForm1> form;
  // Not owned: valid while the form holds the recorder in PublishWindows.
  FakePublishWindows* windows = nullptr;
};
}  // namespace

TEST_F(PublishCommands, FtpOffersTheNewerOfTheBannerAndTheLastOneStepGif) {
  // Starting 100 seconds back keeps the later times, 10 and 20 seconds on, in the past.
  const QDateTime t0 = QDateTime::currentDateTime().addSecs(-100);
  const QString banner = dir + "banner.gif", anim = dir + "anim.gif";
  touch(banner, t0);
  touch(anim, t0.addSecs(10));
  DataModule1->SaveDialog1.FileName = banner;
  DataModule1->SaveDialog2.FileName = anim;
  form->LMDShapeButton47Click();
  EXPECT_EQ(windows->ftpFile, anim);

  touch(banner, t0.addSecs(20));  // a new banner save
  form->LMDShapeButton47Click();
  EXPECT_EQ(windows->ftpFile, banner);

  // A file that is missing or has no name loses to the other one, whatever the times; with
  // neither, nothing is offered.
  const std::tuple<QString, QString, QString> cases[] = {
      {banner, "", banner},
      {banner, dir + "gone.gif", banner},
      {dir + "gone.gif", anim, anim},
      {"", anim, anim},
      {"", "", ""},
  };
  for (const auto& [saved, image, offered] : cases)
    EXPECT_EQ(TForm1::FtpOfferedFile(saved, image), offered) << saved.toStdString();
}

TEST_F(PublishCommands, FtpReadsTheSiteListBeforeAndWritesItAfter) {
  for (int i = 0; i < 5; ++i) form->FTPSites[size_t(i)].Host = QString("site%1.example").arg(i);
  // The comma checks that the password survives the trip through the site file unsplit.
  form->FTPSites[1].Password = "pw,Secret9";
  form->SaveFtpSites();
  // With the list emptied in memory, the five hosts the recorder sees must have been read from the
  // file before the window was shown.
  form->FTPSites = {};
  form->LMDShapeButton47Click();
  EXPECT_EQ(windows->ftpHosts.size(), 5);
  EXPECT_EQ(form->FTPSites[1].Password, "pw,Secret9");
  QFile f(FtpSitesFile());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_FALSE(f.readAll().contains("Secret9"));
}

TEST_F(PublishCommands, EmailHandsTheComposerTheExactArgumentList) {
  testsupport::RecordingToolOnPath mail("xdg-email");
  // The space in the name shows that the path reaches the tool as one argument.
  const QString banner = dir + "my banner.gif";
  touch(banner, QDateTime::currentDateTime());
  DataModule1->SaveDialog1.FileName = banner;
  form->LMDShapeButton48Click();
  const QString body = "\r\n\r\n" + QString(43, '_') + "\r\nBanner made with Quorvex \r\n" +
                       DataModule1->PublisherWebSite + "\r\n";
  // The recording tool writes one argument a line; the body's lines arrive as more lines.
  const QStringList expected = (QStringList{"--subject", "Quorvex - my banner.gif", "--body"} +
                                body.split('\n') + QStringList{"--attach", banner});
  // The composer runs as a separate process, so the log is awaited. With a one-line web site the
  // count is 3 lines up to --body, 6 of body (the last one empty, after the final line break) and
  // 2 for the attachment, 11 in all.
  QStringList logged = mail.waitForLines(int(expected.size()));
  for (QString& l : logged) l.remove('\r');
  QStringList want = expected;
  for (QString& l : want) l.remove('\r');
  EXPECT_EQ(logged, want);
  EXPECT_TRUE(testsupport::prompts().empty());
}

TEST_F(PublishCommands, EmailWithoutABannerOrAComposerSaysSo) {
  testsupport::RecordingToolOnPath mail("xdg-email");
  form->LMDShapeButton48Click();
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_EQ(testsupport::prompts()[0].text, "Please save the image before emailing.");
  // A tool started by mistake could still be about to write its log, so the check for no log waits
  // first.
  ASSERT_TRUE(testsupport::waitForStartedToolsToEnd());
  EXPECT_FALSE(QFile::exists(mail.log()));

  testsupport::RecordingToolOnPath none("xdg-email", false);
  const QString banner = dir + "b.gif";
  touch(banner, QDateTime::currentDateTime());
  DataModule1->SaveDialog1.FileName = banner;
  EXPECT_FALSE(form->IsMapiAvailable());
  // The prompt from the first half is still listed and would spoil the count.
  testsupport::clearPrompts();
  form->LMDShapeButton48Click();
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_TRUE(
      testsupport::prompts()[0].text.startsWith("Could not connect to the email software."));
}

TEST_F(PublishCommands, ASaveUploadsToTheImageHostOnlyWhenTicked) {
  const auto saveAs = [this](const QString& file) {
    // Button1Click blocks in the modal file dialog, so the answer is queued beforehand and runs
    // inside the dialog's own event loop.
    QTimer::singleShot(0, [file] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      testsupport::acceptFileDialog(dialog, file);
    });
    form->Button1Click();
  };
  form->SaveDirectory = dir;
  form->suiCheckBox5->setChecked(false);
  saveAs(dir + "plain.bmp");
  EXPECT_TRUE(windows->calls.isEmpty());

  form->suiCheckBox5->setChecked(true);
  EXPECT_TRUE(form->ImageShackAfterSave);
  saveAs(dir + "up.bmp");
  // The window is shown first and the upload started after it; the folder passed along is the save
  // directory.
  EXPECT_EQ(windows->calls, QStringList({"show " + dir + "up.bmp in " + dir, "upload"}));

  // The menu command shows the window for the saved banner without uploading.
  windows->calls.clear();
  form->Uploadtoimageshack1->trigger();
  EXPECT_EQ(windows->calls, QStringList({"show " + dir + "up.bmp in " + dir}));
}

TEST_F(PublishCommands, SocialNetworkButtonsHandTheSavedBannerToTheirWindows) {
  // The test never writes this file: the buttons pass on the remembered name without needing it on
  // disk.
  DataModule1->SaveDialog1.FileName = dir + "banner.gif";
  form->SaveDirectory = dir;
  form->suiButton28->click();
  form->suiButton31->click();
  EXPECT_EQ(windows->calls, (QStringList{"facebook " + dir + "banner.gif in " + dir,
                                         "facebook banner " + dir + "banner.gif in " + dir}));
}
