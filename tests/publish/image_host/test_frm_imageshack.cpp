// The image-host window against a fake host: what its labels and link code show, that only web
// addresses become links, and that a failed upload never shows the links of the one before.
#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "editor/settings/data_module.h"
#include "editor/settings/settings.h"
#include "platform/widgets/fold_panel.h"
#include "publish/ftp/ftp_servers.h"
#include "publish/image_host/frm_imageshack.h"
#include "publish/image_host/image_host_server.h"
#include "publish/program_publish_windows.h"
#include "support/loopback_http.h"
#include "support/test_support.h"
#include "support/work_window_watch.h"

namespace {
class ImageShackWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::clearPrompts();
    if (!DataModule1) DataModule1 = new TDataModule1;
    ASSERT_TRUE(host.running());
    DataModule1->ImageHostAddress = host.host();
    window = std::make_unique<TfrmImageShack>();
    frmImageShack = window.get();
    file = testsupport::scratchDir() + "/banner.gif";
    ftptest::writeFile(file, "GIF89a");
  }
  void TearDown() override { frmImageShack = nullptr; }
  imagehosttest::FakeImageHost host;
  std::unique_ptr<TfrmImageShack> window;
  QString file;
};
}  // namespace

TEST_F(ImageShackWindow, AnUploadFillsTheLabelsAndTheLinkCode) {
  EXPECT_TRUE(window->suiURLLabelImageLink->text().isEmpty());
  host.answer(imagehosttest::fullAnswer("a&amp;b'c"));
  TProgramPublishWindows windows;
  windows.ShowImageShack(file, "/saves");
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isModal());
  EXPECT_EQ(window->lblFileName->text(), file);
  EXPECT_EQ(window->OpenPictureDialog1.InitialDir, "/saves");
  windows.UploadToImageShack();
  EXPECT_TRUE(testsupport::prompts().empty());
  EXPECT_FALSE(window->lblWait->isVisible());

  EXPECT_EQ(window->suiURLLabelImageLink->text(), "http://img1.host.example/img1/a&b'c/banner.gif");
  EXPECT_EQ(window->suiURLLabelImageLink->URL(), window->suiURLLabelImageLink->text());
  EXPECT_EQ(window->suiURLLabelDonePage->text(),
            "https://img1.host.example/content.php?page=done&l=a&b'c");
  // Storage locations are no web addresses: not shown as links.
  EXPECT_EQ(window->suiURLLabelImageLocation->text(), "");
  EXPECT_EQ(window->lblImageName->text(), "banner_a&b'c.gif");
  EXPECT_EQ(window->lblFileSize->text(), "4096");
  EXPECT_EQ(window->lblNumRaters->text(), "12");
  EXPECT_EQ(window->lblResolution->text(), "468x60");
  EXPECT_EQ(window->suiEdit4->text(),
            "<A HREF=\"" + kDefaultWebSite +
                "\"><IMG SRC=\"http://img1.host.example/img1/a&amp;b&#39;c/banner.gif\" "
                "border=0></a>");
  window->suiButton2->click();
  EXPECT_EQ(QApplication::clipboard()->text(), window->suiEdit4->text());
  EXPECT_EQ(windows.ImageShackResult().DonePage, window->suiURLLabelDonePage->URL());
  window->hide();
}

TEST_F(ImageShackWindow, TheSecondUploadFailingShowsNoStaleLink) {
  host.answer(imagehosttest::fullAnswer("first"));
  window->SetUploadFile(file);
  window->suiuploadbuttonClick();
  ASSERT_FALSE(window->suiURLLabelAdLink->text().isEmpty());

  host.answer(imagehosttest::fullAnswer("second"), 500);
  window->suiuploadbuttonClick();
  ASSERT_EQ(testsupport::prompts().size(), 2u);
  EXPECT_TRUE(testsupport::prompts()[0].text.startsWith("The upload to ImageShack failed"));
  EXPECT_TRUE(testsupport::prompts()[0].text.contains("500"));
  EXPECT_EQ(testsupport::prompts()[1].caption, "Quorvex");
  EXPECT_TRUE(testsupport::prompts()[1].text.startsWith("The picture was not uploaded."));
  for (QLabel* l : {static_cast<QLabel*>(window->suiURLLabelAdLink),
                    static_cast<QLabel*>(window->suiURLLabelImageLink), window->lblImageName})
    EXPECT_TRUE(l->text().isEmpty()) << l->objectName().toStdString();
  EXPECT_TRUE(window->suiEdit4->text().isEmpty());
  EXPECT_EQ(window->ShownResult(), TImageShackResult{});
}

TEST_F(ImageShackWindow, AnswersWithoutAnAdLinkOrWithHostileLinks) {
  window->SetUploadFile(file);
  host.answer("<links><image_link>http://a.example/i.gif</image_link></links>");
  window->suiuploadbuttonClick();
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_TRUE(testsupport::prompts()[0].text.startsWith("The picture was not uploaded."));
  EXPECT_TRUE(window->suiURLLabelImageLink->text().isEmpty());

  testsupport::clearPrompts();
  host.answer(
      "<links><ad_link>http://a.example/ad</ad_link><image_link>javascript:alert(1)</image_link>"
      "<done_page>file:///etc/passwd</done_page></links>");
  window->suiuploadbuttonClick();
  EXPECT_TRUE(testsupport::prompts().empty());
  EXPECT_EQ(window->suiURLLabelAdLink->text(), "http://a.example/ad");
  EXPECT_TRUE(window->suiURLLabelImageLink->text().isEmpty());
  EXPECT_TRUE(window->suiURLLabelDonePage->URL().isEmpty());
  EXPECT_TRUE(window->suiEdit4->text().isEmpty());

  // A non-numeric size: the failure, then what this upload's answer gave before it.
  testsupport::clearPrompts();
  host.answer("<links><ad_link>http://a.example/ad2</ad_link><filesize>big</filesize></links>");
  window->suiuploadbuttonClick();
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_TRUE(testsupport::prompts()[0].text.contains("'big' is not a valid size"));
  EXPECT_EQ(window->suiURLLabelAdLink->text(), "http://a.example/ad2");
}

// An answer that declares entities (here growing a name into the image link) is refused in our
// words: the picture counts as not uploaded and no link is shown or written.
TEST_F(ImageShackWindow, AnAnswerThatDeclaresEntitiesGivesNoLink) {
  window->SetUploadFile(file);
  host.answer(
      "<?xml version=\"1.0\"?><!DOCTYPE links [<!ENTITY lol \"lol\"><!ENTITY lol9 "
      "\"&lol;&lol;\">]><links><ad_link>http://x/ad</ad_link>"
      "<image_link>http://x/&lol9;.png</image_link></links>");
  window->suiuploadbuttonClick();
  ASSERT_EQ(testsupport::prompts().size(), 2u);
  EXPECT_TRUE(testsupport::prompts()[0].text.contains("declares a document type or uses entities"))
      << testsupport::prompts()[0].text.toStdString();
  EXPECT_TRUE(testsupport::prompts()[1].text.startsWith("The picture was not uploaded."));
  EXPECT_TRUE(window->suiURLLabelImageLink->text().isEmpty());
  EXPECT_TRUE(window->suiURLLabelAdLink->text().isEmpty());
  EXPECT_TRUE(window->suiEdit4->text().isEmpty());
  EXPECT_EQ(window->ShownResult(), TImageShackResult{});
}

TEST_F(ImageShackWindow, NoFileToUpload) {
  window->SetUploadFile("");
  window->suiuploadbuttonClick();
  window->SetUploadFile(testsupport::scratchDir() + "/gone.gif");
  window->suiuploadbuttonClick();
  ASSERT_EQ(testsupport::prompts().size(), 2u);
  for (const PromptRequest& p : testsupport::prompts()) {
    EXPECT_EQ(p.text, "Please select a file to upload.");
    EXPECT_EQ(p.caption, "Quorvex");
  }
  EXPECT_TRUE(host.lastRequest().isEmpty());
}

// The window as the user sees it after an upload: every label inside the window, none on top of
// another.
TEST_F(ImageShackWindow, LaidOutWithoutOverlaps) {
  host.answer(imagehosttest::fullAnswer("look"));
  window->SetUploadFile(file);
  window->show();
  window->suiuploadbuttonClick();
  QApplication::processEvents();
  window->grab().save(testsupport::outputDir() + "/imageshack_window.png");
  std::vector<QWidget*> shown;
  for (QWidget* w : window->findChildren<QWidget*>())
    if (w->isVisible() && w->parentWidget() == window.get() && !qobject_cast<TFoldPanel*>(w))
      shown.push_back(w);
  for (QWidget* w : shown) {
    EXPECT_TRUE(window->rect().contains(w->geometry())) << w->objectName().toStdString();
    for (QWidget* other : shown) {
      if (other == w) continue;
      EXPECT_FALSE(w->geometry().intersects(other->geometry()))
          << w->objectName().toStdString() << " / " << other->objectName().toStdString();
    }
  }
  window->hide();
}

// A host that takes the whole picture and then never answers: the window keeps painting, the
// work window counts the bytes sent, and Cancel ends the upload at once without a message.
TEST_F(ImageShackWindow, ASilentHostNeitherFreezesTheWindowNorOutlastsCancel) {
  testsupport::SilentHttpServer silent;
  ASSERT_TRUE(silent.running());
  DataModule1->ImageHostAddress = QStringLiteral("127.0.0.1:%1").arg(silent.port());
  // Bounded, so that a window thread blocked on the upload fails the test instead of hanging it.
  window->UploadFileToImageShack1.TimeoutMs = 20000;
  const QString big = testsupport::scratchDir() + "/big.gif";
  ASSERT_TRUE(ftptest::writeFile(big, QByteArray(300 * 1024, 'g')));
  window->SetUploadFile(big);
  window->show();

  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  window->installEventFilter(&counter);
  // The body is the picture and a little of the form around it.
  static const QRegularExpression allSent("^Sent (30[0-9]) KB of \\1 KB$");
  int paintsBefore = -1;
  bool shot = false;
  testsupport::WorkWindowWatch watch([&](TWorkDialog& work) {
    // Cancel once everything is sent and the window has painted while the host keeps silent.
    if (!allSent.match(work.lblStatus->text()).hasMatch()) return false;
    if (paintsBefore < 0) {
      paintsBefore = counter.paints;
      window->update();
      return false;
    }
    if (counter.paints == paintsBefore) return false;
    if (!shot) {
      work.grab().save(testsupport::outputDir() + "/imageshack_work_window.png");
      shot = true;
    }
    return true;
  });
  QTest::mouseClick(window->suiuploadbutton, Qt::LeftButton);
  const qint64 ended = watch.clock.elapsed();
  window->removeEventFilter(&counter);

  ASSERT_GE(watch.cancelledAtMs, 0) << "no work window while the host was silent";
  EXPECT_FALSE(watch.failSafeFired) << watch.statuses.join(" | ").toStdString();
  EXPECT_GT(counter.paints, paintsBefore);
  EXPECT_FALSE(watch.statuses.filter(allSent).isEmpty())
      << watch.statuses.join(" | ").toStdString();
  // Generous: the upload stops within a tenth of a second of the click.
  EXPECT_LT(ended - watch.cancelledAtMs, 3000);
  EXPECT_TRUE(testsupport::prompts().empty()) << testsupport::prompts()[0].text.toStdString();
  EXPECT_FALSE(window->lblWait->isVisible());
  EXPECT_TRUE(window->suiURLLabelAdLink->text().isEmpty());
  window->hide();
}
