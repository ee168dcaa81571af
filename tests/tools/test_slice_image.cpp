// Slicing: the pieces tile the picture and reassemble with ImageMagick to the original, the
// numbering runs down each column, the overwrite question can halt, and refused slicings
// write nothing.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "codecs/gif/gif_image.h"
#include "codecs/picture.h"
#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "platform/widgets/fold_panel.h"
#include "platform/widgets/spin_field.h"
#include "support/test_support.h"
#include "tools/frm_slice_image.h"
#include "tools/slice_image.h"
#include "tools/tool_commands.h"

namespace {
// At most 200 colours, so a GIF holds them exactly; neighbours differ.
QImage pattern(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The index alone fixes the colour, so 200 values mean at most 200 colours, below the GIF
      // limit of 256. A step right changes it by 1 and a step down by 13, both modulo 200: pixel
      // (0, 1) has index 13 and colour (13, 225, 242).
      const int i = (x + 13 * y) % 200;
      img.setPixel(x, y, qRgb(i, (i * 37) % 256, 255 - i));
    }
  return img;
}

// The file as RGBA bytes read by ImageMagick.
QByteArray magickPixels(const QStringList& input) {
  // The pixels come raw through standard output and carry no width or height, so a comparison of
  // two results covers the bytes and their number but not the shape.
  QByteArray out;
  testsupport::run("convert", input + QStringList{"-depth", "8", "rgba:-"}, &out);
  return out;
}

void saveGif(const QImage& image, const QString& path) {
  TGIFImage gif;
  gif.Add(image);
  gif.SaveToFile(path);
}

// Columns get the whole-number share and the last one the remainder: 468 / 5 is 93, and 468 - 4 *
// 93 = 96. Rows follow the same rule, so 51 splits into 25 and 26. The list runs down a column
// before it moves right.
TEST(SliceGeometry, PiecesTileThePictureColumnByColumn) {
  const auto five = slicing::PieceRects(468, 60, 5, 1);
  ASSERT_EQ(five.size(), 5u);
  const int lefts[] = {0, 93, 186, 279, 372};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(five[size_t(i)].left(), lefts[i]);
  EXPECT_EQ(five[0].size(), QSize(93, 60));
  EXPECT_EQ(five[4].size(), QSize(96, 60)) << "the last column takes the rest";
  const auto grid = slicing::PieceRects(101, 51, 2, 2);
  const std::vector<QRect> expected = {QRect(0, 0, 50, 25), QRect(0, 25, 50, 26),
                                       QRect(50, 0, 51, 25), QRect(50, 25, 51, 26)};
  EXPECT_EQ(grid, expected);
}

// The number goes before the extension, whose case is kept. Percent signs in a name must survive,
// so the name cannot serve as a format string. A dot in a folder name does not start an extension.
TEST(SliceGeometry, NamesAppendTheNumberLiterally) {
  EXPECT_EQ(slicing::PieceFileName("/a/banner.gif", 3), "/a/banner3.gif");
  EXPECT_EQ(slicing::PieceFileName("/a/Banner.JPEG", 12), "/a/Banner12.JPEG");
  EXPECT_EQ(slicing::PieceFileName("/a/100%d %s.png", 1), "/a/100%d %s1.png");
  EXPECT_EQ(slicing::PieceFileName("/a.b/noext", 2), "/a.b/noext2");
}

TEST(SlicePicture, GifBannerReassemblesExactly) {
  ASSERT_TRUE(testsupport::requireTool("convert"));
  const QString dir = testsupport::scratchDir();
  const QString banner = dir + "/banner.gif";
  saveGif(pattern(468, 60), banner);
  TPicture picture;
  // The picture is read back from the file, so the slices are cut from what the GIF really holds.
  picture.LoadFromFile(banner);
  ASSERT_EQ(slicing::SlicePicture(picture.Graphic()->ToImage(), banner, 5, 1, {}),
            slicing::TSliceOutcome::Done);
  QStringList pieces;
  for (int n = 1; n <= 5; ++n) pieces << dir + QStringLiteral("/banner%1.gif").arg(n);
  for (const QString& p : pieces) ASSERT_TRUE(QFile::exists(p)) << p.toStdString();
  EXPECT_FALSE(QFile::exists(dir + "/banner6.gif"));
  const QByteArray original = magickPixels({banner});
  // Without this check two failed conversions would both give empty bytes and compare as equal.
  ASSERT_EQ(original.size(), 468 * 60 * 4);
  EXPECT_TRUE(magickPixels(pieces + QStringList{"+append"}) == original);
}

TEST(SlicePicture, EveryWriterReassemblesAndGifTransparencyIsKept) {
  ASSERT_TRUE(testsupport::requireTool("convert"));
  const QString dir = testsupport::scratchDir();
  QImage image = pattern(60, 40);
  // The top ten rows are fully transparent. With 2x2 pieces of 30x20 they fall into pieces 1 and
  // 3, while 2 and 4 stay opaque.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 60; ++x) image.setPixel(x, y, qRgba(0, 0, 0, 0));
  for (const char* ext : {"png", "bmp", "gif"}) {
    const QString source = dir + "/pic." + ext;
    // Qt reads GIF files but does not write them, so that source goes through TGIFImage.
    if (QByteArray(ext) == "gif")
      saveGif(image, source);
    else
      ASSERT_TRUE(image.save(source)) << ext;
    TPicture picture;
    picture.LoadFromFile(source);
    ASSERT_EQ(slicing::SlicePicture(picture.Graphic()->ToImage(), source, 2, 2, {}),
              slicing::TSliceOutcome::Done);
    auto piece = [&](int n) { return dir + QStringLiteral("/pic%1.").arg(n) + ext; };
    // Down the first column first: 1 above 2, then 3 above 4.
    testsupport::run("convert", {piece(1), piece(2), "-append", dir + "/left.png"});
    // -append stacks the pieces of one column and +append then sets the two columns side by side.
    // Numbering by rows would scramble the picture and fail the comparison.
    testsupport::run("convert", {piece(3), piece(4), "-append", dir + "/right.png"});
    EXPECT_TRUE(magickPixels({dir + "/left.png", dir + "/right.png", "+append"}) ==
                magickPixels({source}))
        << ext;
  }
  TGIFImage gif;
  // Piece 1 is the top-left one, so its first pixel lies in the transparent rows.
  gif.LoadFromFile(dir + "/pic1.gif");
  EXPECT_TRUE(gif.GetIsTransparent());
  EXPECT_EQ(qAlpha(gif.ToImage().pixel(0, 0)), 0);
  // JPEG pieces are lossy: only their sizes are compared.
  const QString jpeg = dir + "/photo.jpg";
  ASSERT_TRUE(pattern(50, 30).save(jpeg));
  // 50 / 3 is 16, so the third piece takes 50 - 32 = 18 columns.
  ASSERT_EQ(slicing::SlicePicture(pattern(50, 30), jpeg, 3, 1, {}), slicing::TSliceOutcome::Done);
  EXPECT_EQ(QImage(dir + "/photo3.jpg").size(), QSize(18, 30));
}

// The three reasons are a format that slices cannot be written in, pieces too narrow (19 / 10 is 1
// pixel) and pieces too low (59 / 30 is 1 pixel). The empty folder at the end shows that the
// checks come before the first write.
TEST(SlicePicture, RefusedBeforeWritingAnything) {
  const QString dir = testsupport::scratchDir();
  EXPECT_THROW(slicing::SlicePicture(pattern(40, 40), dir + "/icon.ico", 2, 1, {}),
               slicing::ESliceError);
  EXPECT_THROW(slicing::SlicePicture(pattern(19, 40), dir + "/thin.png", 10, 1, {}),
               slicing::ESliceError);
  EXPECT_THROW(slicing::SlicePicture(pattern(40, 59), dir + "/low.png", 1, 30, {}),
               slicing::ESliceError);
  EXPECT_TRUE(QDir(dir).entryList(QDir::Files).isEmpty());
}

class SliceWindow : public ::testing::Test {
 protected:
  // DataModule1 is a global shared by the tests, so it is made once and kept. Prompts and the
  // folder are fresh for each test.
  void SetUp() override {
    testsupport::clearPrompts();
    if (!DataModule1) DataModule1 = new TDataModule1;
    window = std::make_unique<TfrmSliceImage>();
    dir = testsupport::scratchDir();
  }
  QStringList texts() const { return testsupport::promptTexts(); }
  std::unique_ptr<TfrmSliceImage> window;
  QString dir;
};

TEST_F(SliceWindow, DecliningTheThirdOverwriteHalts) {
  const QString source = dir + "/banner.png";
  ASSERT_TRUE(pattern(100, 40).save(source));
  // Opening for writing creates an empty file, so a size of 0 later proves that a piece was not
  // written.
  for (int n = 1; n <= 4; ++n)
    QFile(dir + QStringLiteral("/banner%1.png").arg(n)).open(QIODevice::WriteOnly);
  window->SourceFile = source;
  window->LoadPicture();
  window->suiSpinEdit1->SetText("4");
  // Four files exist but three answers are queued: the refusal of the third ends the run, so the
  // fourth is not asked about.
  testsupport::queuedAnswers() = {{mrYes, {}}, {mrYes, {}}, {mrNo, {}}};
  window->suiuploadbutton->click();
  const QString third = dir + "/banner3.png";
  EXPECT_EQ(texts(), QStringList({"The file " + dir + "/banner1.png already exists. Overwrite?",
                                  "The file " + dir + "/banner2.png already exists. Overwrite?",
                                  "The file " + third + " already exists. Overwrite?",
                                  "Operation halted."}));
  // Pieces agreed to before the halt stay written: 100 / 4 makes them 25 wide. The halt still
  // closes the window as accepted.
  EXPECT_EQ(QImage(dir + "/banner2.png").size(), QSize(25, 40));
  EXPECT_EQ(QFile(third).size(), 0) << "declined: left as it was";
  EXPECT_EQ(window->result(), QDialog::Accepted);
}

TEST_F(SliceWindow, MessagesForNoPictureSuccessAndRefusal) {
  // The five prompts come in order: no picture yet, the failed load, still no picture after that
  // failure, the success, and the refusal. The load error is recognised by its caption.
  window->suiuploadbutton->click();
  window->SourceFile = dir + "/missing.gif";
  window->LoadPicture();
  window->suiuploadbutton->click();
  const QString source = dir + "/b.bmp";
  ASSERT_TRUE(pattern(30, 20).save(source));
  window->SourceFile = source;
  window->LoadPicture();
  window->suiSpinEdit1->SetText("3");
  window->suiuploadbutton->click();
  // 20 pixels of height cannot be shared by 30 rows, so the slicing is refused after one that
  // worked with the same picture.
  window->suiSpinEdit2->SetText("30");
  window->suiuploadbutton->click();
  const QStringList t = texts();
  ASSERT_EQ(t.size(), 5) << t.join("|").toStdString();
  EXPECT_EQ(t[0], "Choose an image");
  EXPECT_EQ(testsupport::prompts()[1].caption, "Error loading image.");
  EXPECT_EQ(t[2], "Choose an image");
  EXPECT_EQ(t[3],
            "Image sliced successfully. The images are labeled \"filenamex.jpg\" in the same "
            "directory.");
  EXPECT_TRUE(t[4].contains("too small")) << t[4].toStdString();
  EXPECT_TRUE(QFile::exists(dir + "/b3.bmp"));
}

TEST_F(SliceWindow, MenuCommandFillsTheWindowWithTheSavedBanner) {
  const QString banner = dir + "/saved.gif";
  saveGif(pattern(468, 60), banner);
  TForm1 form;
  // The command takes the banner from the save dialog's file name, and the form's save folder
  // becomes the folder where the picture dialog opens.
  DataModule1->SaveDialog1.FileName = banner;
  form.SaveDirectory = dir;
  frmSliceImage = window.get();
  InstallToolCommands(form);
  // Queued before the trigger because the command blocks while the window is open; reject() at the
  // end releases it.
  QTimer::singleShot(0, window.get(), [&] {
    EXPECT_TRUE(window->isModal());
    EXPECT_EQ(window->SourceFile, banner);
    EXPECT_EQ(window->lblFileName->text(), banner);
    EXPECT_EQ(window->OpenPictureDialog1.InitialDir, dir);
    EXPECT_EQ(window->Picture().size(), QSize(468, 60));
    EXPECT_TRUE(window->suiPanel1->Folded());
    EXPECT_EQ(window->suiPanel1->UnfoldedHeight(), 401);
    window->reject();
  });
  form.SliceImage1->trigger();
  // The fixture destroys the window after the test, so the global must not keep pointing to it.
  frmSliceImage = nullptr;
}
}  // namespace
