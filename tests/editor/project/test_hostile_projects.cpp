// Project files made to exhaust the editor, opened through the main window: the reader's bounds
// hold on the canvas and the user is told.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "editor/main_window/main_window.h"
#include "editor/project/project_blocks.h"
#include "editor/project/project_text.h"
#include "editor/settings/data_module.h"
#include "objects/art_panel.h"
#include "objects/text/smooth_label.h"
#include "platform/text_file.h"
#include "support/test_support.h"

namespace {

class HostileProject : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::installRecordingPrompt();
    testsupport::clearPrompts();
    if (!DataModule1) DataModule1 = new TDataModule1;
    form_ = std::make_unique<TForm1>();
    dir_ = testsupport::scratchDir() + "/";
    testsupport::clearPrompts();
  }

  int objectsOnCanvas() const {
    int n = 0;
    for (QObject* o : form_->Preview->children())
      n += projectblocks::BlockOf(qobject_cast<QWidget*>(o)).has_value();
    return n;
  }

  bool prompted(const QString& text) const {
    for (const PromptRequest& r : testsupport::prompts())
      if (r.text == text) return true;
    return false;
  }

  std::unique_ptr<TForm1> form_;
  QString dir_;
};

// The objects past the bound are passed over unmade; the link code saved after them is read.
TEST_F(HostileProject, ManyObjectsStopAtTheBoundWithAMessage) {
  QvdProject p;
  for (int i = 0; i < 120000; ++i) {
    QvdShape s;
    s.left = i % 400;
    s.width = s.height = 10;
    p.objects.emplace_back(s);
  }
  p.htmlCode = QvdHtmlCode{};
  p.htmlCode->linkTo = "http://example.com/";
  QvdHtmlCode shown;
  form_->WebCode.SetLinkCodeFields = [&](const QvdHtmlCode& c) { shown = c; };
  // 8-bit text, as older versions wrote it: some 50 MB, inside the reader's file size limit.
  textfile::WriteFileAtomically(dir_ + "many.qvd",
                                textfile::ToWindows1252(qvd::WriteProjectLines(p).join("\r\n")));
  ASSERT_LT(QFileInfo(dir_ + "many.qvd").size(), textfile::kMaxTextFileBytes);
  form_->OpenCommandLineProject(dir_ + "many.qvd");
  EXPECT_EQ(objectsOnCanvas(), qvd::kMaxObjects);
  EXPECT_TRUE(prompted(qvd::TooManyObjectsMessage()));
  EXPECT_TRUE(form_->HtmlCodeLoaded);
  EXPECT_EQ(shown.linkTo, "http://example.com/");
}

TEST_F(HostileProject, HugeBannerIsClampedToTheSizeTabAndStillRenders) {
  QvdProject p;
  p.header.width = 32767;
  p.header.height = 32767;
  textfile::WriteLines(dir_ + "huge.qvd", qvd::WriteProjectLines(p));
  form_->OpenCommandLineProject(dir_ + "huge.qvd");
  EXPECT_EQ(form_->Preview->size(), QSize(qvd::kMaxBannerWidth, qvd::kMaxBannerHeight));
  EXPECT_EQ(form_->Preview->RenderBanner().size(),
            QSize(qvd::kMaxBannerWidth, qvd::kMaxBannerHeight));
  // Past the pixel cap the render gives nothing rather than allocating.
  form_->Preview->resize(32767, 32767);
  EXPECT_TRUE(form_->Preview->RenderBanner().isNull());
}

TEST_F(HostileProject, TextValuesBeyondAnyBannerAreBoundedWithOneMessageAndStillDraw) {
  QvdProject p;
  QvdText t;
  t.text = QStringLiteral("Quorvex");
  t.shadowStyle = QvdShadowStyle::Diffuse;
  for (int i = 0; i < 3; ++i) {
    t.top = -150 * i;
    p.objects.emplace_back(t);
  }
  QStringList lines = qvd::WriteProjectLines(p);
  for (QString& l : lines) {
    if (l.startsWith(QStringLiteral("FontSize="))) l = QStringLiteral("FontSize=1000000000");
    if (l.startsWith(QStringLiteral("BorderHeight="))) l = QStringLiteral("BorderHeight=-99999");
    if (l.startsWith(QStringLiteral("LetterWidth="))) l = QStringLiteral("LetterWidth=70000");
  }
  textfile::WriteLines(dir_ + "hugefont.qvd", lines);
  form_->OpenCommandLineProject(dir_ + "hugefont.qvd");

  int told = 0;
  for (const PromptRequest& r : testsupport::prompts())
    told += r.text == qvd::TextValuesClampedMessage();
  EXPECT_EQ(told, 1) << "the user is told once, not once per text";
  QList<TSmoothLabel3D*> texts = form_->Preview->findChildren<TSmoothLabel3D*>();
  ASSERT_EQ(texts.size(), 3);
  for (const TSmoothLabel3D* text : texts) {
    EXPECT_EQ(text->Font().Size(), qvd::kMaxFontSize);
    EXPECT_EQ(text->Font3D().CharacterMargin(), qvd::kMaxLetterWidth);
  }
  // The banner shows part of the text, in its colour, rather than nothing.
  const QImage banner = form_->Preview->RenderBanner();
  ASSERT_FALSE(banner.isNull());
  banner.save(QStringLiteral(QUORVEX_TEST_OUTPUT "/hostile_text_banner.png"));
  int dark = 0;
  for (int y = 0; y < banner.height(); ++y)
    for (int x = 0; x < banner.width(); ++x) dark += qGray(banner.pixel(x, y)) < 40;
  EXPECT_GT(dark, banner.width() * banner.height() / 20);
}

// A GIF header followed by nothing but zeros (1 GiB, sparse) holds no picture: a project naming
// it says so instead of opening with an empty image object.
TEST_F(HostileProject, AGifOfZerosIsNamedAsHoldingNoPicture) {
  const QString gif = dir_ + "zeros.gif";
  {
    QFile f(gif);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("GIF89a\x04\x00\x04\x00\x80\x00\x00\xff\x00\x00\x00\x00\xff", 19));
    ASSERT_TRUE(f.resize(qint64(1) << 30));
  }
  QvdProject p;
  QvdImage image;
  image.fileName = gif;
  image.width = image.height = 4;
  p.objects.emplace_back(image);
  textfile::WriteLines(dir_ + "zeros.qvd", qvd::WriteProjectLines(p));
  form_->OpenCommandLineProject(dir_ + "zeros.qvd");
  EXPECT_TRUE(prompted(QStringLiteral("The file holds no picture.")));
  EXPECT_EQ(objectsOnCanvas(), 0);
}

}  // namespace
