// The GIF, JPEG and PNG compress dialogs driven through their handlers, with the files they
// write read back by ImageMagick, giftext, pngcheck and libpng.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include "codecs/png/png_object.h"
#include "editor/compress/gif_compress_dialog.h"
#include "editor/compress/jpeg_compress_dialog.h"
#include "editor/compress/png_compress_dialog.h"
#include "platform/folders.h"
#include "tests/codecs/ie_test_util.h"
#include "tests/codecs/png_oracle.h"

namespace {

// A banner-sized picture of `n` distinct colours in vertical bands (n up to 60).
TIEBitmap bands(int n, int w = 468, int h = 60) {
  // Integer division cuts the width into n bands: with n = 57 and w = 468, x = 8 gives 456 / 468 =
  // 0 and x = 9 gives 513 / 468 = 1. Red rises by 4 from band to band, so no two bands share a
  // colour; at n = 60 the last band has red 246 and green 23, still within a byte.
  return ietest::makeRgb(w, h, [=](int x, int) {
    const int i = x * n / w;
    return TIERGB::FromRGB(10 + i * 4, 200 - i * 3, (i * 37) & 255);
  });
}

// Saves into the scratch folder and returns the path. The check inside is non-fatal, so the path
// comes back even when the save failed and the calling test goes on.
QString writeGif(const TIEBitmap& bitmap, const QString& name) {
  TIEImage image;
  image.Bitmap = bitmap;
  const QString path = testsupport::scratchDir() + "/" + name;
  EXPECT_TRUE(image.SaveToFile(path));
  return path;
}

// Puts a hook in place of the file dialog, so that suiButton4Click runs without a window waiting
// for the user. Returning true stands for a confirmed choice. The path is captured by value
// because the hook is called after this function has returned.
void chooseFile(TCompressDialog& dialog, const QString& path) {
  dialog.OpenDialog1.Choose = [path](QWidget*, const QString&, QString& file) {
    file = path;
    return true;
  };
}

// ImageMagick's %k is the number of unique colours. toInt gives 0 for output that is not a number,
// so an upper bound alone would accept a failed reading; the test of the proposal also asks for at
// least 2.
int colours(const QString& path) { return ietest::magick({"-format", "%k", path}).toInt(); }

QString giftext(const QString& path) {
  QByteArray out;
  testsupport::run("giftext", {path}, &out);
  return QString::fromLatin1(out);
}

class CompressDialogs : public ::testing::Test {
 protected:
  // Prompts are recorded instead of shown, and the record is emptied before each test, so a check
  // for exactly one prompt counts none from an earlier test.
  void SetUp() override {
    testsupport::installRecordingPrompt();
    testsupport::clearPrompts();
  }
};

TEST_F(CompressDialogs, FileSizeRoundsUpToWholeKilobytes) {
  const QString dir = testsupport::scratchDir();
  // The pairs sit on both sides of the 1024-byte steps: 1024 bytes are still 1 KB, 1025 already 2,
  // and an empty file is 0 rather than 1.
  for (const auto& [bytes, kb] : std::vector<std::pair<int, int>>{
           {0, 0}, {1, 1}, {1023, 1}, {1024, 1}, {1025, 2}, {2048, 2}}) {
    const QString path = dir + QStringLiteral("/f%1").arg(bytes);
    ietest::writeAll(path, QByteArray(bytes, 'x'));
    EXPECT_EQ(TCompressDialog::FileSizeKB(path), kb) << bytes;
  }
  // A missing file must throw, since 0 is the valid answer for an empty one.
  EXPECT_THROW(TCompressDialog::FileSizeKB(dir + "/missing"), EInOutError);
}

TEST_F(CompressDialogs, ProposesThreeQuartersOfTheColoursAndAtLeastTwo) {
  // The fraction is dropped before the lower limit applies: 57 * 3 / 4 = 42.75 gives 42 and 255
  // gives 191. For 2 and 1 the result would be 1 and 0, which the limit raises to 2.
  for (const auto& [count, proposed] :
       std::vector<std::pair<int, int>>{{57, 42}, {255, 191}, {4, 3}, {3, 2}, {2, 2}, {1, 2}})
    EXPECT_EQ(TfrmGifCompress::ProposedColors(count), proposed) << count;
}

TEST_F(CompressDialogs, OpenGifReducesToTheProposalAndSaveCompressedReplacesTheFile) {
  const QString path = writeGif(bands(57), "banner.gif");
  TfrmGifCompress dialog;
  chooseFile(dialog, path);
  dialog.suiButton4Click();

  // Opening alone has to count the colours, set the spin edit's range and proposal, and write a
  // first preview; no other button has been clicked yet.
  EXPECT_EQ(dialog.suiEdit1->text(), "57");
  EXPECT_EQ(dialog.SuiSpinEdit1->maximum(), 57);
  EXPECT_EQ(dialog.SuiSpinEdit1->value(), 42);
  EXPECT_FALSE(dialog.KeepTransparency);
  const QString preview = dialog.CompressedFileName;
  EXPECT_EQ(preview, TempDirectory() + "gifcompress_banner.gif");
  const int reduced = colours(preview);
  EXPECT_GE(reduced, 2);
  EXPECT_LE(reduced, 42);
  EXPECT_EQ(dialog.CompressedSize, TCompressDialog::FileSizeKB(preview));
  EXPECT_EQ(dialog.Label5->text(),
            QStringLiteral("Compressed Size: %1 KB   Width = 468   Height = 60")
                .arg(dialog.CompressedSize));
  EXPECT_EQ(dialog.Label4->text(),
            QStringLiteral("Original Size: %1 KB   Width = 468   Height = 60")
                .arg(TCompressDialog::FileSizeKB(path)));

  // The second reduction must write to the same preview file, as the path taken before it is the
  // one read again here.
  dialog.SuiSpinEdit1->setValue(12);
  dialog.suiButton3Click();
  EXPECT_LE(colours(preview), 12);

  // Saving puts the reduced picture in the original's place and removes the preview from the
  // temporary folder.
  dialog.suiButton1Click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_LE(colours(path), 12);
  EXPECT_FALSE(QFile::exists(preview));
}

// Below 128 colours the boxes' entries are means of the 8-bit colours: a white area stays
// white, a black one black.
TEST_F(CompressDialogs, GifReductionKeepsWhiteWhite) {
  const TIEBitmap banded = bands(57);
  // The top 20 rows are half white and half black, the rest keeps the 57 bands. That makes 59
  // colours, so both counts tried below really reduce the picture.
  const TIEBitmap picture = ietest::makeRgb(468, 60, [&](int x, int y) {
    if (y >= 20) return banded.PixelRGB(x, y);
    return x < 234 ? TIERGB::FromRGB(255, 255, 255) : TIERGB::FromRGB(0, 0, 0);
  });
  const QString path = writeGif(picture, "white.gif");
  TfrmGifCompress dialog;
  chooseFile(dialog, path);
  dialog.suiButton4Click();
  for (const int count : {42, 12}) {
    dialog.SuiSpinEdit1->setValue(count);
    dialog.suiButton3Click();
    const QString preview = dialog.CompressedFileName;
    EXPECT_LE(colours(preview), count);
    // The two points lie in the top rows on either side of x = 234, one in the white half and one
    // in the black.
    EXPECT_EQ(ietest::magick({"-format", "%[pixel:p{10,10}] %[pixel:p{400,10}]", preview}),
              QStringLiteral("srgb(255,255,255) srgb(0,0,0)"))
        << count;
  }
}

TEST_F(CompressDialogs, CountNotBelowTheOriginalReducesNothing) {
  const QString path = writeGif(bands(57), "same.gif");
  const QByteArray before = ietest::readAll(path);
  TfrmGifCompress dialog;
  chooseFile(dialog, path);
  dialog.suiButton4Click();
  // 57 equals the picture's own count, so no preview is made and the compressed name becomes the
  // original's path.
  dialog.SuiSpinEdit1->setValue(57);
  dialog.suiButton3Click();
  EXPECT_EQ(dialog.CompressedFileName, path);
  // Skips "Original Size: " (15 characters) and "Compressed Size: " (17), leaving the size, width
  // and height to compare.
  EXPECT_EQ(dialog.Label4->text().mid(15), dialog.Label5->text().mid(17));
  // Here the compressed file is the original itself. Saving must still accept, but must not remove
  // the file as it does a preview.
  dialog.suiButton1Click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(ietest::readAll(path), before);

  // One colour: the spin edit cannot go below its minimum 1, which is not below the count.
  const QString plain = writeGif(bands(1), "plain.gif");
  chooseFile(dialog, plain);
  dialog.suiButton4Click();
  // ProposedColors(1) is 2, yet the spin edit ends at 1, the picture's whole count, so the
  // original again stands in for a preview.
  EXPECT_EQ(dialog.SuiSpinEdit1->value(), 1);
  EXPECT_EQ(dialog.CompressedFileName, plain);
}

TEST_F(CompressDialogs, TransparentGifKeepsItsTransparencyThroughTheReduction) {
  TIEBitmap b = bands(40);
  b.AddAlpha();
  // Clears the alpha in the top left 100 x 20 pixels. The checks below take (5, 5) inside that
  // area and (300, 40) outside it, where the alpha must have stayed 255.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 100; ++x) b.AlphaScanline(y)[x] = 0;
  const QString path = writeGif(b, "transparent.gif");
  TfrmGifCompress dialog;
  chooseFile(dialog, path);
  dialog.suiButton4Click();
  EXPECT_TRUE(dialog.KeepTransparency);
  EXPECT_TRUE(dialog.ImageView1->EnableAlphaChannel());
  EXPECT_TRUE(dialog.ImageView2->EnableAlphaChannel());

  dialog.SuiSpinEdit1->setValue(10);
  dialog.suiButton3Click();
  EXPECT_TRUE(dialog.KeepTransparency);
  const TIEBitmap& shown = dialog.ImageView2->IO().Bitmap;
  ASSERT_TRUE(shown.HasAlpha());
  EXPECT_EQ(shown.AlphaScanline(5)[5], 0);
  EXPECT_EQ(shown.AlphaScanline(40)[300], 255);

  dialog.suiButton1Click();
  const QString text = giftext(path);
  EXPECT_TRUE(text.contains("Transparency on: yes")) << text.toStdString();
  // The reduced colours plus the transparent entry.
  EXPECT_LE(colours(path), 11);
  // Four bytes a pixel with alpha last, so pixel (x, y) has its alpha at (y * 468 + x) * 4 + 3;
  // for (5, 5) that is byte 9383. The size is asserted first because the indexing relies on it.
  // The casts to char are needed where char is signed: there the byte 255 reads as -1.
  const QByteArray rgba = ietest::magickRgba(path);
  ASSERT_EQ(rgba.size(), 468 * 60 * 4);
  EXPECT_EQ(rgba[(5 * 468 + 5) * 4 + 3], char(0));
  EXPECT_EQ(rgba[(40 * 468 + 300) * 4 + 3], char(255));
}

TEST_F(CompressDialogs, AnimatedGifIsReportedAndTinyImagesAreLeftAlone) {
  SKIP_WITHOUT_TESTDATA();
  TfrmGifCompress dialog;
  chooseFile(dialog, testsupport::testdataDir() + "/gif-suite/animated_loop.gif");
  dialog.suiButton4Click();
  EXPECT_TRUE(dialog.IsAnimated);
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_EQ(testsupport::prompts()[0].caption, "Animated Gif");
  EXPECT_EQ(testsupport::prompts()[0].text,
            TfrmGifCompress::AnimatedGifText(dialog.GifCruncherUrl));
  EXPECT_TRUE(testsupport::prompts()[0].text.endsWith("gifcruncher.html."));

  const QString tiny = writeGif(bands(1, 1, 1), "tiny.gif");
  TfrmGifCompress second;
  chooseFile(second, tiny);
  // The picture and its name are set directly, not through suiButton4Click, so the reduction
  // handler is the one step under test. For a 1 x 1 picture it must leave the compressed name
  // empty.
  second.ImageView1->LoadFromFile(tiny);
  second.OpenDialog1.FileName = tiny;
  second.suiButton3Click();
  EXPECT_TRUE(second.CompressedFileName.isEmpty());
}

TEST_F(CompressDialogs, FailedReplaceKeepsTheOriginalAndSaysSo) {
  const QString dir = testsupport::scratchDir() + "/locked";
  QDir().mkpath(dir);
  const QString path = dir + "/banner.gif";
  QFile::copy(writeGif(bands(57), "locked.gif"), path);
  const QByteArray before = ietest::readAll(path);
  TfrmGifCompress dialog;
  chooseFile(dialog, path);
  dialog.suiButton4Click();
  // Without a separate preview, saving would have nothing to copy over the original and the
  // failure could not arise.
  ASSERT_NE(dialog.CompressedFileName, path);

  // Root may write into a read-only folder, so there the file size limit stands in for a full
  // disk.
  const bool root = geteuid() == 0;
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  if (root) {
    // The default action of SIGXFSZ ends the process. Ignored, it lets the write past the limit
    // fail with an error the dialog can report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    // Lowers the soft limit and leaves the hard one, so the saved value can be set again
    // afterwards. 16 bytes are too few for the GIF.
    tiny.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &tiny);
  } else {
    // Without write permission on the folder no file can be created, renamed or removed in it,
    // while the original stays readable.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner);
  }
  dialog.suiButton1Click();
  // Restored before the checks: the size limit holds for the whole process and would also hit
  // files written later, and a locked folder could not be cleaned up.
  if (root)
    setrlimit(RLIMIT_FSIZE, &saved);
  else
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  EXPECT_EQ(ietest::readAll(path), before);
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_TRUE(testsupport::prompts()[0].text.contains("The original file was kept."));
  // A failed save keeps the preview, unlike a successful one, and the folder listing shows that no
  // partial file was left beside the original.
  EXPECT_TRUE(QFile::exists(dialog.CompressedFileName));
  EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"banner.gif"});
}

TEST_F(CompressDialogs, JpegSaveCompressedUsesTheLastPreview) {
  const QString path = testsupport::scratchDir() + "/banner.jpg";
  TIEImage source;
  source.Bitmap = ietest::makeRgb(468, 60, ietest::photoish);
  // Quality 100 makes the source large, so that the preview at 30 is smaller even in whole
  // kilobytes.
  source.Params.JPEG_Quality = 100;
  ASSERT_TRUE(source.SaveToFile(path));

  TfrmJpegCompress dialog;
  ASSERT_TRUE(dialog.ImageView1->LoadFromFile(path));
  dialog.OpenDialog1.FileName = path;
  dialog.ApplyCompression();
  EXPECT_EQ(dialog.CompressedFileName, TempDirectory() + "jpegcompress_banner.jpg");
  // The dialog's starting settings: quality 80, not progressive.
  EXPECT_EQ(ietest::magick({"-format", "%Q %[interlace]", dialog.CompressedFileName}), "80 None");

  // Slider and spin edit follow each other: here the slider moves the spin edit, and further down
  // the spin edit moves the slider.
  dialog.suiTrackBar1->setValue(30);
  EXPECT_EQ(dialog.SuiSpinEdit1->value(), 30);
  dialog.suiCheckBox1->setChecked(true);
  dialog.suiButton3Click();
  EXPECT_LT(TCompressDialog::FileSizeKB(dialog.CompressedFileName),
            TCompressDialog::FileSizeKB(path));
  // Moved after the preview: not what gets written.
  dialog.SuiSpinEdit1->setValue(90);
  EXPECT_EQ(dialog.suiTrackBar1->value(), 90);
  dialog.suiCheckBox1->setChecked(false);
  dialog.suiButton1Click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // The file has the 30 and the progressive form of the last preview, not the 90 and the cleared
  // box set after it. ImageMagick reports a progressive JPEG's interlace as "JPEG".
  EXPECT_EQ(ietest::magick({"-format", "%Q %[interlace]", path}), "30 JPEG");
}

TEST_F(CompressDialogs, PngSingleColourTransparencyIsShownAndKept) {
  QImage picture(120, 40, QImage::Format_RGB32);
  picture.fill(qRgb(0, 255, 0));
  // The background is pure lime, the colour declared transparent below. The rectangle has red 200
  // throughout, so none of its pixels can turn transparent by matching it.
  for (int y = 10; y < 30; ++y)
    for (int x = 20; x < 100; ++x) picture.setPixel(x, y, qRgb(200, 30, (x * 3) & 255));
  TPNGObject png;
  png.AssignHandle(picture, true, clr::Lime);
  const QString path = testsupport::scratchDir() + "/banner.png";
  png.SaveToFile(path);

  TfrmpngCompress dialog;
  chooseFile(dialog, path);
  dialog.suiButton4Click();
  EXPECT_TRUE(dialog.KeepTransparency);
  EXPECT_EQ(dialog.TransparentColor, clr::Lime);
  EXPECT_EQ(dialog.CompressedFileName, TempDirectory() + "pngcompress_banner.png");
  const TIEBitmap& shown = dialog.ImageView2->IO().Bitmap;
  ASSERT_TRUE(shown.HasAlpha());
  EXPECT_EQ(shown.AlphaScanline(0)[0], 0);
  EXPECT_EQ(shown.AlphaScanline(20)[50], 255);

  // Both rounds save from the same dialog over the same file, so the second also shows that a save
  // leaves the dialog usable and that interlacing can be switched off again. The wording expected
  // from pngcheck reflects the level noted in the zlib header.
  for (const auto& [level, interlaced, zlib] : std::vector<std::tuple<int, bool, QString>>{
           {9, true, "maximum compression"}, {1, false, "superfast compression"}}) {
    dialog.suiTrackBar1->setValue(level);
    EXPECT_EQ(dialog.SuiSpinEdit1->value(), level);
    dialog.suiCheckBox1->setChecked(interlaced);
    dialog.suiButton1Click();
    QByteArray out;
    testsupport::run("pngcheck", {"-vv", path}, &out);
    const QString report = QString::fromLatin1(out);
    EXPECT_TRUE(report.contains("tRNS")) << report.toStdString();
    EXPECT_TRUE(report.contains(zlib)) << report.toStdString();
    EXPECT_EQ(report.contains("non-interlaced"), !interlaced) << report.toStdString();
    const QImage read = pngoracle::simpleRead(ietest::readAll(path));
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(qAlpha(read.pixel(0, 0)), 0);
    // Blue at x = 50 is 150. qRgb sets alpha to 255, so the comparison also proves the pixel
    // opaque.
    EXPECT_EQ(read.pixel(50, 20), qRgb(200, 30, 150));
  }
}

TEST_F(CompressDialogs, PngAlphaValuesSurviveSaveCompressed) {
  QImage picture(64, 16, QImage::Format_ARGB32);
  picture.fill(qRgba(10, 90, 200, 128));
  TPNGObject png;
  // The conversion drops the picture's own alpha; the 128 in the file comes from the alpha lines
  // filled below.
  png.AssignImage(picture.convertToFormat(QImage::Format_RGB32));
  png.AddAlphaChannel();
  for (int y = 0; y < 16; ++y) std::fill_n(png.GetAlphaLine(y), 64, 128);
  const QString path = testsupport::scratchDir() + "/alpha.png";
  png.SaveToFile(path);

  TfrmpngCompress dialog;
  chooseFile(dialog, path);
  dialog.suiButton4Click();
  // KeepTransparency stands for a single transparent colour, as in the test before. A full alpha
  // channel leaves it false, and its values must survive the save all the same.
  EXPECT_FALSE(dialog.KeepTransparency);
  dialog.SuiSpinEdit1->setValue(3);
  dialog.suiButton1Click();
  const QImage read = pngoracle::simpleRead(ietest::readAll(path));
  ASSERT_FALSE(read.isNull());
  EXPECT_EQ(qAlpha(read.pixel(10, 10)), 128);
}

TEST_F(CompressDialogs, OrientationZoomAndScrollingFollowTheControls) {
  TfrmGifCompress dialog;
  dialog.resize(800, 600);
  dialog.show();
  const QString path = writeGif(bands(20, 900, 500), "big.gif");
  chooseFile(dialog, path);
  dialog.suiButton4Click();
  // The expected positions are worked out from the panel's actual size, as the layout decides it
  // once the dialog is shown.
  const int w = dialog.suiImagePanel2->width(), h = dialog.suiImagePanel2->height();

  dialog.suiRadioButton3->click();
  // Side by side, the first panel is 9 pixels narrower than half, in whole numbers: a width of 781
  // would give 390 - 9 = 381. One above the other, it takes exactly half the height.
  EXPECT_EQ(dialog.suiImagePanel3->geometry(), QRect(0, 0, w / 2 - 9, h));
  EXPECT_EQ(dialog.Splitter1->x(), w / 2 - 9);
  dialog.suiRadioButton4->click();
  EXPECT_EQ(dialog.suiImagePanel3->geometry(), QRect(0, 0, w, h / 2));
  EXPECT_EQ(dialog.Splitter1->y(), h / 2);

  dialog.suiComboBox1->setCurrentIndex(3);
  EXPECT_EQ(dialog.ImageView1->Zoom(), 50);
  EXPECT_EQ(dialog.ImageView2->Zoom(), 50);
  dialog.suiComboBox1->setCurrentIndex(10);
  EXPECT_EQ(dialog.ImageView2->Zoom(), 1000);
  // At 1000 percent the 900 x 500 picture is 9000 x 5000 pixels, so this offset is well within it.
  // Scrolling the first view must carry the second along.
  dialog.ImageView1->SetViewXY(300, 120);
  EXPECT_EQ(dialog.ImageView2->ViewX(), 300);
  EXPECT_EQ(dialog.ImageView2->ViewY(), 120);
  EXPECT_FALSE(dialog.Label13->isVisible());  // folded when shown
}

TEST_F(CompressDialogs, ScreenshotsOfTheThreeDialogs) {
  const QString gif = writeGif(bands(57), "shot.gif");
  TIEImage jpegSource;
  jpegSource.Bitmap = ietest::makeRgb(468, 60, ietest::photoish);
  const QString jpeg = testsupport::scratchDir() + "/shot.jpg";
  ASSERT_TRUE(jpegSource.SaveToFile(jpeg));
  const QString png = testsupport::scratchDir() + "/shot.png";
  ASSERT_TRUE(jpegSource.SaveToFile(png));

  TfrmGifCompress g;
  TfrmJpegCompress j;
  TfrmpngCompress p;
  // The list holds plain pointers to the three dialogs above, which stay alive until the end of
  // the test; one loop can then drive them through their common base.
  const std::vector<std::tuple<TCompressDialog*, QString, QString>> dialogs{
      {&g, gif, "gif_compress_dialog.png"},
      {&j, jpeg, "jpeg_compress_dialog.png"},
      {&p, png, "png_compress_dialog.png"}};
  for (const auto& [dialog, file, shot] : dialogs) {
    dialog->show();
    chooseFile(*dialog, file);
    dialog->suiButton4Click();
    const QString out = testsupport::outputDir() + "/" + shot;
    ASSERT_TRUE(dialog->grab().save(out));
    // A size above 1000 bytes is a rough sign that the grab holds a drawn dialog; what it looks
    // like is not compared.
    EXPECT_GT(QFileInfo(out).size(), 1000) << shot.toStdString();
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_WState_Visible));
  }
  EXPECT_EQ(g.windowTitle(), "Gif Compress");
  EXPECT_EQ(j.windowTitle(), "Jpeg Compress");
  EXPECT_EQ(p.windowTitle(), "PNG Compress");
}

}  // namespace
