// Saving the banner as still GIF, PNG and JPEG through the compress dialogs, with the files read
// back by ImageMagick, giftext and libpng.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <memory>

#include "editor/compress/gif_compress_dialog.h"
#include "editor/compress/jpeg_compress_dialog.h"
#include "editor/compress/png_compress_dialog.h"
#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "objects/art_panel.h"
#include "objects/pictures/image_control.h"
#include "platform/folders.h"
#include "support/test_support.h"
#include "tests/codecs/png_oracle.h"

namespace {

// The colour of band i of the test banner.
QRgb band(int i) { return qRgb(10 + i * 4, 200 - i * 3, (i * 37) & 255); }

// Runs ImageMagick's identify and returns its trimmed output. The exit status is not looked at, so
// callers compare the text itself.
QString identify(const QStringList& args) {
  QByteArray out;
  testsupport::run("identify", args, &out);
  return QString::fromLatin1(out).trimmed();
}

// The "[0]" suffix picks the first frame. The result is raw RGBA, four bytes a pixel, row by row
// from the top left, so the alpha of pixel x in the top row is byte x * 4 + 3.
QByteArray rgba(const QString& path) {
  QByteArray out;
  testsupport::run("convert", {path + "[0]", "-depth", "8", "rgba:-"}, &out);
  return out;
}

// Gives an empty array both for a file that cannot be opened and for an empty one.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Work to do inside the next modal dialog, once its loop runs.
void whenShown(QDialog& dialog, std::function<void()> work) {
  // The zero timer fires only once an event loop runs, so this must be called before the save or
  // command that opens the dialog and blocks in its loop. With the dialog as context object, the
  // work is dropped if the dialog is destroyed first.
  QTimer::singleShot(0, &dialog, std::move(work));
}

// Drives the main window's save methods directly, with the global compress dialogs pointing at the
// fixture's own. A test paints a banner, names the target, queues the clicks with whenShown and
// then saves; the save returns once those clicks have closed the dialog.
class SaveFormats : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::installRecordingPrompt();
    // An existing data module is reused, so its file name and transparent colour can carry over
    // from an earlier test in the same process. Tests set the ones they depend on before saving.
    if (!DataModule1) DataModule1 = new TDataModule1;
    form_ = std::make_unique<TForm1>();
    gif_ = std::make_unique<TfrmGifCompress>();
    jpeg_ = std::make_unique<TfrmJpegCompress>();
    png_ = std::make_unique<TfrmpngCompress>();
    frmGifCompress = gif_.get();
    frmJpegCompress = jpeg_.get();
    frmpngCompress = png_.get();
    testsupport::clearPrompts();
    dir_ = testsupport::scratchDir();
  }
  void TearDown() override {
    // The dialogs are destroyed with the fixture, after TearDown, so the globals are cleared first
    // rather than left dangling.
    frmGifCompress = nullptr;
    frmJpegCompress = nullptr;
    frmpngCompress = nullptr;
  }

  // A banner of `colours` vertical bands, as a picture on the canvas.
  void paintBanner(int colours) {
    TArtPanel* canvas = form_->Preview;
    const int w = canvas->width(), h = canvas->height();
    QImage picture(w, h, QImage::Format_RGB32);
    // Integer division cuts the width into bands 0 to colours - 1. With w = 400 and 8 colours, x =
    // 49 gives 392 / 400 = 0, x = 50 gives 1 and x = 399 gives 3192 / 400 = 7. The first column is
    // thus band 0 and the last column the last band, provided the canvas has at least as many
    // columns as colours.
    for (int x = 0; x < w; ++x)
      for (int y = 0; y < h; ++y) picture.setPixel(x, y, band(x * colours / w));
    auto* image = new TImage(canvas);
    auto graphic = std::make_unique<TBitmapGraphic>();
    graphic->AssignImage(picture);
    image->Picture().SetGraphic(std::move(graphic));
    image->setGeometry(0, 0, w, h);
    image->PictureChanged();
    image->show();
    width_ = w;
  }

  // Sets the name the save methods write to; no file dialog is shown on this route.
  QString target(const QString& name) {
    const QString path = dir_ + "/" + name;
    DataModule1->SaveDialog1.FileName = path;
    return path;
  }

  std::unique_ptr<TForm1> form_;
  std::unique_ptr<TfrmGifCompress> gif_;
  std::unique_ptr<TfrmJpegCompress> jpeg_;
  std::unique_ptr<TfrmpngCompress> png_;
  QString dir_;
  int width_ = 0;
};

TEST_F(SaveFormats, StillGifProposesThreeQuartersAndKeepsWhatTheUserChose) {
  // Red rises by 4 a band, from 10 to 234 for band 56, so all 57 bands differ and none overflows a
  // channel.
  paintBanner(57);
  const QString path = target("banner.gif");
  whenShown(*gif_, [this] { gif_->suiButton2->click(); });
  form_->SaveGifBanner();
  EXPECT_EQ(gif_->suiEdit1->text(), "57");
  // Three quarters of 57 is 42.75, cut to 42.
  EXPECT_EQ(gif_->SuiSpinEdit1->value(), 42);
  EXPECT_EQ(gif_->OpenDialog1.FileName, path);
  EXPECT_EQ(identify({"-format", "%k", path}), "57");  // "Use Original"

  whenShown(*gif_, [this] { gif_->suiButton1->click(); });
  form_->SaveGifBanner();
  // "%k" counts the distinct colours. The reduction may end with fewer than the 42 asked for,
  // hence an upper bound.
  EXPECT_LE(identify({"-format", "%k", path}).toInt(), 42);
  EXPECT_FALSE(gif_->KeepTransparency);
}

TEST_F(SaveFormats, StillGifGoesToTheAnimationListOnceItsDialogClosed) {
  paintBanner(8);
  const QString path = target("listed.gif");
  QStringList added;
  form_->AddSavedBannerToAnimationList = [&](const QString& file) {
    // Runs inside the callback, so it proves the order: the dialog is gone before the file is
    // added.
    EXPECT_FALSE(gif_->isVisible());
    added << file;
  };
  whenShown(*gif_, [this] { gif_->suiButton1->click(); });
  form_->SaveGifBanner();
  EXPECT_TRUE(added.isEmpty());
  form_->suiCheckBox19->setChecked(true);
  whenShown(*gif_, [this] { gif_->suiButton1->click(); });
  form_->SaveGifBanner();
  EXPECT_EQ(added, QStringList{path});
}

TEST_F(SaveFormats, TransparentGifKeepsTheTransparentColourThroughTheReduction) {
  paintBanner(30);
  const QString path = target("transparent.gif");
  form_->suiCheckBox18->setChecked(true);
  // Must match a painted colour exactly; band 0 is the left edge, which the pixel checks below
  // rely on.
  DataModule1->TransparentColorDialog.Color = fromQRgb(band(0));
  whenShown(*gif_, [this] { gif_->suiButton1->click(); });
  form_->SaveGifBanner();
  EXPECT_TRUE(gif_->KeepTransparency);
  QByteArray text;
  testsupport::run("giftext", {path}, &text);
  EXPECT_TRUE(text.contains("Transparency on: yes")) << text.toStdString();
  const QByteArray pixels = rgba(path);
  // Stops the test here if the read failed, so the indexing below stays within the array.
  ASSERT_EQ(pixels.size(), width_ * form_->Preview->height() * 4);
  EXPECT_EQ(pixels[3], char(0));                       // band 0
  EXPECT_EQ(pixels[(width_ - 1) * 4 + 3], char(255));  // the last band
}

TEST_F(SaveFormats, PngTransparencyOptions) {
  paintBanner(8);
  for (const auto& [percent, alpha] :
       std::vector<std::pair<int, int>>{{0, 255}, {50, 128}, {100, 0}}) {
    // The percentage is transparency, not opacity: 50 leaves 127.5 of 255, rounded up to 128.
    EXPECT_EQ(TForm1::EntireImageAlpha(percent), alpha);
    const QString path = target(QStringLiteral("alpha%1.png").arg(percent));
    form_->suiRadioButton10->setChecked(true);
    form_->suiSpinEdit15->setValue(percent);
    whenShown(*png_, [this] { png_->suiButton2->click(); });
    form_->SavePngBanner();
    const QByteArray pixels = rgba(path);
    ASSERT_FALSE(pixels.isEmpty());
    EXPECT_EQ(quint8(pixels[3]), alpha) << percent;
    // The last byte is the alpha of the bottom right pixel; with the top left one above, it shows
    // both ends of the picture got the same value.
    EXPECT_EQ(quint8(pixels[pixels.size() - 1]), alpha) << percent;
    EXPECT_EQ(png_->OpenDialog1.FileName, path);
  }

  // One colour transparent; kept by "Save Compressed" at the dialog's level.
  const QString path = target("single.png");
  form_->suiRadioButton9->setChecked(true);
  DataModule1->TransparentColorDialog.Color = fromQRgb(band(0));
  whenShown(*png_, [this] {
    png_->SuiSpinEdit1->setValue(9);
    png_->suiButton1->click();
  });
  form_->SavePngBanner();
  EXPECT_TRUE(png_->KeepTransparency);
  const QImage read = pngoracle::simpleRead(readFile(path));
  ASSERT_FALSE(read.isNull());
  EXPECT_EQ(qAlpha(read.pixel(0, 0)), 0);
  // qRgb gives alpha 255, so this also checks that the other colours stayed opaque.
  EXPECT_EQ(read.pixel(width_ - 1, 0), band(7));
  QByteArray report;
  testsupport::run("pngcheck", {"-vv", path}, &report);
  // PNG allows no tRNS chunk beside a full alpha channel, so its presence shows the transparency
  // is stored as a colour key or palette entry.
  EXPECT_TRUE(report.contains("tRNS")) << report.toStdString();
  EXPECT_TRUE(report.contains("maximum compression")) << report.toStdString();
}

TEST_F(SaveFormats, JpegHasTheSettingsOfTheLastPreview) {
  paintBanner(20);
  const QString path = target("banner.jpg");
  whenShown(*jpeg_, [this] {
    jpeg_->suiTrackBar1->setValue(40);
    jpeg_->suiCheckBox1->setChecked(true);
    // The preview fixes quality 40 and progressive; the later move to 95 must not reach the saved
    // file.
    jpeg_->suiButton3->click();
    jpeg_->suiTrackBar1->setValue(95);  // not previewed
    jpeg_->suiButton1->click();
  });
  form_->SaveJpegBanner();
  // "%Q" is the estimated quality; the interlace value is "JPEG" for a progressive file and "None"
  // for a baseline one.
  EXPECT_EQ(identify({"-format", "%Q %[interlace]", path}), "40 JPEG");

  // "Use Original" keeps the first file at quality 100.
  whenShown(*jpeg_, [this] { jpeg_->suiButton2->click(); });
  // The click above is only queued, so this still runs before the dialog opens.
  jpeg_->suiCheckBox1->setChecked(false);
  form_->SaveJpegBanner();
  EXPECT_EQ(identify({"-format", "%Q %[interlace]", path}), "100 None");
}

TEST_F(SaveFormats, CompressCommandsOpenTheirDialogs) {
  const std::vector<std::pair<QString, TCompressDialog*>> commands{
      {"GIF Compress", gif_.get()}, {"JPEG Compress", jpeg_.get()}, {"PNG Compress", png_.get()}};
  for (const auto& [text, dialog] : commands) {
    QAction* action = nullptr;
    for (QAction* a : form_->mnuCompress->actions())
      if (a->text() == text) action = a;
    ASSERT_NE(action, nullptr) << text.toStdString();
    bool shown = false;
    TCompressDialog* const d = dialog;  // a structured binding is not captured by every compiler
    // Clicking "Use Original" ends the modal loop; without it trigger() would not return.
    whenShown(*d, [&shown, d] {
      shown = d->isVisible();
      d->suiButton2->click();
    });
    action->trigger();
    EXPECT_TRUE(shown) << text.toStdString();
  }
  EXPECT_EQ(form_->suiButton60->text(), "Gif Compress");
  EXPECT_EQ(form_->suiButton59->text(), "Jpeg Compress");
}

}  // namespace
