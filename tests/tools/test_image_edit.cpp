// Image edit: the picture operations pixel for pixel against ImageMagick, the crop rectangle's
// geometry, and the window's rotate slider, crop and file round trip.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "codecs/picture.h"
#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "objects/art_panel.h"
#include "objects/pictures/name_image.h"
#include "platform/folders.h"
#include "support/test_support.h"
#include "tools/frm_image_edit.h"
#include "tools/image_edit.h"
#include "tools/image_edit_view.h"
#include "tools/tool_commands.h"

namespace {
// A picture whose every pixel differs from its neighbours, so any misplaced pixel shows.
QImage pattern(int w, int h) {
  // Red moves by 7 per column and green by 11 per row, both modulo 256, so pixel (1, 0) is (7, 0,
  // 0) and (0, 1) is (0, 11, 0). qRgb sets alpha to 255, so formats without alpha keep the picture
  // intact.
  QImage img(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 7 % 256, y * 11 % 256, (x * y) % 256));
  return img;
}

QByteArray rgba(const QImage& image) {
  // A fixed byte order makes pictures of different formats comparable. Rows are copied one at a
  // time at width * 4 bytes, so a 10x7 picture gives 280 bytes whatever the length of its scan
  // lines.
  const QImage img = image.convertToFormat(QImage::Format_RGBA8888);
  QByteArray out;
  for (int y = 0; y < img.height(); ++y)
    out.append(reinterpret_cast<const char*>(img.constScanLine(y)), img.width() * 4);
  return out;
}

// ImageMagick's result of `operations` on the picture, as RGBA bytes, with its size.
QByteArray magick(const QImage& picture, const QStringList& operations, QSize* size) {
  // PNG is lossless in both directions, so a difference can come just from the operation. The size
  // is returned separately because the bytes alone cannot tell 10x7 from 7x10.
  const QString dir = testsupport::scratchDir();
  const QString in = dir + "/in.png";
  picture.save(in);
  testsupport::run("convert",
                   QStringList{in} + operations + QStringList{"-depth", "8", dir + "/out.png"});
  const QImage result(dir + "/out.png");
  *size = result.size();
  return rgba(result);
}

TEST(ImageEditOperations, MatchImageMagickPixelForPixel) {
  ASSERT_TRUE(testsupport::requireTool("convert"));
  // The sides are odd and unequal, so a quarter turn changes the size and an error of one pixel
  // cannot hide in symmetry. For the crop past the edge, 20x20 at (30, 15) leaves 7x8 pixels, and
  // +repage drops the canvas offset that ImageMagick would otherwise keep.
  const QImage picture = pattern(37, 23);
  const struct {
    const char* name;
    QStringList operations;
    QImage ours;
  } cases[] = {
      {"flip", {"-flip"}, imageedit::Flip(picture)},
      {"mirror", {"-flop"}, imageedit::Mirror(picture)},
      {"rotate 90", {"-rotate", "90"}, imageedit::Rotate(picture, 90)},
      {"rotate -90", {"-rotate", "-90"}, imageedit::Rotate(picture, -90)},
      {"crop", {"-crop", "10x7+5+3", "+repage"}, imageedit::Crop(picture, QRect(5, 3, 10, 7))},
      {"crop past the edge",
       {"-crop", "20x20+30+15", "+repage"},
       imageedit::Crop(picture, QRect(30, 15, 20, 20))},
  };
  for (const auto& c : cases) {
    QSize theirSize;
    const QByteArray theirs = magick(picture, c.operations, &theirSize);
    EXPECT_EQ(c.ours.size(), theirSize) << c.name;
    EXPECT_TRUE(rgba(c.ours) == theirs) << c.name;
  }
}

// The contrast is position * 255 / 100. Position 10 gives 25.5 and goes to the even 26, 30 gives
// 76.5 and goes to the even 76, and 50 gives 127.5 and becomes 128. Negative positions mirror
// this, and 1 gives 2.55, so 3.
TEST(ImageEditOperations, ContrastSliderRoundsHalvesToEvenInIntegers) {
  const struct {
    int position, contrast;
  } cases[] = {{0, 0}, {10, 26}, {30, 76}, {-10, -26}, {50, 128}, {100, 255}, {-100, -255}, {1, 3}};
  for (const auto& c : cases)
    EXPECT_EQ(imageedit::ContrastFromSlider(c.position), c.contrast) << c.position;
}

TEST(ImageEditOperations, BrightnessAndContrastKeepAlphaAndLimits) {
  // The two pixels cover both ends of the range, the middle value 128 and a partly transparent
  // alpha of 77, which each adjustment must leave alone.
  QImage grey(2, 1, QImage::Format_ARGB32);
  grey.setPixel(0, 0, qRgba(100, 128, 200, 77));
  grey.setPixel(1, 0, qRgba(0, 255, 128, 255));
  EXPECT_EQ(imageedit::Adjust(grey, 0, 0), grey);
  // Each channel gains 26, so 100, 128, 200 become 126, 154, 226. In the second pixel 255 stays at
  // the limit instead of wrapping round.
  const QImage brighter = imageedit::Adjust(grey, 10, 0);  // +25.5 -> +26
  EXPECT_EQ(brighter.pixel(0, 0), qRgba(126, 154, 226, 77));
  EXPECT_EQ(brighter.pixel(1, 0), qRgba(26, 255, 154, 255));
  EXPECT_EQ(imageedit::Adjust(grey, -100, 0).pixel(1, 0), qRgba(0, 0, 0, 255));
  // Contrast spreads values around 128. At -255 every channel collapses to 128; at 255 values
  // below it go to 0, values above it go to 255 and 128 itself stays.
  const QImage flat = imageedit::Adjust(grey, 0, -255);
  EXPECT_EQ(flat.pixel(0, 0), qRgba(128, 128, 128, 77));
  const QImage hard = imageedit::Adjust(grey, 0, 255);
  EXPECT_EQ(hard.pixel(1, 0), qRgba(0, 255, 128, 255));
  EXPECT_EQ(hard.pixel(0, 0), qRgba(0, 128, 255, 77));
}

TEST(ImageEditCrop, SelectionMapsThroughCentringOrScrollingAndIsClamped) {
  using imageedit::TCropInput;
  // A region is mapped by subtracting the centring offset or adding the scroll position, then cut
  // to the picture. Scrolled: 10 + 40 = 50 and 5 + 12 = 17. Clamped: 180 - 100 = 80 and 110 - 75 =
  // 35, which leaves 20x15 of the 60x60. A hidden region, or one that misses the picture, yields
  // the whole picture with SizeChanged false.
  const QSize picture(100, 50);
  const struct {
    const char* name;
    TCropInput in;
    QRect rect;
    bool sized;
  } cases[] = {
      {"hidden", {false, QRect(10, 10, 20, 20), {300, 200}, picture, 0, 0}, {0, 0, 100, 50}, false},
      // Offsets h = 100, v = 75.
      {"centred", {true, QRect(120, 80, 30, 20), {300, 200}, picture, 0, 0}, {20, 5, 30, 20}, true},
      {"scrolled",
       {true, QRect(10, 5, 30, 20), {100, 50}, picture, 40, 12},
       {50, 17, 30, 20},
       true},
      {"clamped",
       {true, QRect(180, 110, 60, 60), {300, 200}, picture, 0, 0},
       {80, 35, 20, 15},
       true},
      {"off the picture",
       {true, QRect(0, 0, 20, 20), {300, 200}, picture, 0, 0},
       {0, 0, 100, 50},
       false},
  };
  for (const auto& c : cases) {
    const imageedit::TCropRect r = imageedit::CropRectangle(c.in);
    EXPECT_EQ(r.Rect, c.rect) << c.name;
    EXPECT_EQ(r.SizeChanged, c.sized) << c.name;
  }
}

class ImageEditWindow : public ::testing::Test {
 protected:
  // Prompts are kept outside the fixture, so they are cleared for each test. The window is not
  // shown here; a test that depends on its layout shows it first.
  void SetUp() override {
    testsupport::clearPrompts();
    edit = std::make_unique<TfrmImageEdit>();
    edit->SetPicture(pattern(40, 30));
  }
  std::unique_ptr<TfrmImageEdit> edit;
};

TEST_F(ImageEditWindow, EachRotateChangeTurnsOnceWhateverTheJump) {
  const QImage start = edit->Picture();
  // The direction of a change counts, not its distance: 0 to 2 is one quarter turn, 2 to 4 a
  // second, and 4 to 1 one turn back, which leaves 90 degrees.
  edit->suiTrackBar1->setValue(2);
  EXPECT_EQ(edit->Picture(), imageedit::Rotate(start, 90));
  edit->suiTrackBar1->setValue(4);
  EXPECT_EQ(edit->Picture(), imageedit::Rotate(imageedit::Rotate(start, 90), 90));
  edit->suiTrackBar1->setValue(1);
  EXPECT_EQ(edit->Picture(), imageedit::Rotate(start, 90)) << "down: a quarter turn back";
  // Brightness starts from the turned picture, the start of the sliders.
  edit->suiTrackBar2->setValue(20);
  EXPECT_EQ(edit->Picture(), imageedit::Adjust(imageedit::Rotate(start, 90), 20, 0));
  // The expected brightness is 0 again: contrast is worked out from the turned picture, not from
  // the brightened one, so the sliders do not add up. Slider position 10 is a contrast of 26.
  edit->suiTrackBar3->setValue(10);
  EXPECT_EQ(edit->Picture(), imageedit::Adjust(imageedit::Rotate(start, 90), 0, 26));
}

TEST_F(ImageEditWindow, ApplyWithoutSelectionChangesNothingAndASelectionCrops) {
  // The 40x30 picture has to be smaller than its control for the centring to matter, and the
  // events must run so that the layout has settled before positions are read.
  edit->resize(600, 400);
  edit->show();
  QApplication::processEvents();
  // Numbers that match neither the picture nor the later crop, so any write by the first click
  // would show.
  edit->ResultWidth = 77;
  edit->ResultHeight = 33;
  const QImage start = edit->Picture();
  edit->suiButton5->click();
  EXPECT_EQ(edit->Picture(), start);
  EXPECT_EQ(edit->ResultWidth, 77);
  EXPECT_EQ(edit->ResultHeight, 33);

  edit->suiCheckBox1->setChecked(true);
  ASSERT_TRUE(edit->mcmRegion1->isVisible());
  EXPECT_EQ(edit->mcmRegion1->pos(), QPoint(edit->mcmImageCtrl1->width() / 2 - 30, 25));
  // Over the picture's top-left part: the picture lies centred in the control.
  const QPoint offset = edit->mcmImageCtrl1->PictureOffset();
  // Moving the region by the picture's offset makes (5, 4) a position in picture pixels. The 12x9
  // region lies wholly inside, so the crop needs no clamping.
  edit->mcmRegion1->setGeometry(offset.x() + 5, offset.y() + 4, 12, 9);
  edit->suiButton5->click();
  EXPECT_EQ(edit->Picture(), imageedit::Crop(start, QRect(5, 4, 12, 9)));
  EXPECT_EQ(edit->ResultWidth, 12);
  EXPECT_EQ(edit->ResultHeight, 9);
  EXPECT_FALSE(edit->suiCheckBox1->isChecked());
  EXPECT_FALSE(edit->mcmRegion1->isVisible());
  // The crop is the sliders' start from now on.
  edit->suiTrackBar2->setValue(-10);
  // The size tells which picture the slider started from: had the window kept the one before the
  // crop, this would be 40x30.
  EXPECT_EQ(edit->Picture().size(), QSize(12, 9));
}

TEST_F(ImageEditWindow, EditedPictureGoesBackIntoItsFile) {
  const QString file = testsupport::scratchDir() + "/picture.png";
  ASSERT_TRUE(pattern(40, 30).save(file));
  // EditPictureFile blocks until the window closes, so the clicks are queued beforehand and run
  // inside its event loop.
  QTimer::singleShot(0, edit.get(), [this] {
    EXPECT_EQ(edit->ResultWidth, 80) << "the object's size until the edit ends";
    edit->suiTrackBar1->setValue(1);
    edit->suiButton2->click();
  });
  const auto result = edit->EditPictureFile(file, 80, 60);
  ASSERT_TRUE(result.has_value());
  // The result is the size of the turned picture, 40x30 become 30x40, and not the 80x60 passed in.
  EXPECT_EQ(result->Width, 30);
  EXPECT_EQ(result->Height, 40);
  // QImage comparison also looks at the format, and a loaded PNG may come in another one, so both
  // sides are brought to ARGB32.
  EXPECT_EQ(QImage(file).convertToFormat(QImage::Format_ARGB32),
            imageedit::Rotate(pattern(40, 30), 90));

  QTimer::singleShot(0, edit.get(), [this] {
    edit->suiButton1->click();
    edit->suiButton3->click();
  });
  EXPECT_FALSE(edit->EditPictureFile(file, 30, 40).has_value());
  EXPECT_EQ(QImage(file).convertToFormat(QImage::Format_ARGB32),
            imageedit::Rotate(pattern(40, 30), 90))
      << "Cancel leaves the file";
  // No click is queued here, so the call must return without waiting in the window. The single
  // prompt also shows that the two edits before it reported nothing.
  EXPECT_FALSE(edit->EditPictureFile(file + ".missing.png", 1, 1).has_value());
  EXPECT_EQ(testsupport::prompts().size(), 1u);
}
}  // namespace

namespace {
// "Edit Image" on the Images tab opens the real window; Cancel leaves no file in the project
// folder or the temporary folder, OK writes exactly one edited picture into the project folder.
TEST(ImageEditCommand, CancelWritesNothingAndOkWritesOneCopyIntoTheProjectFolder) {
  // The program folder is a fresh scratch folder and is set before the form is built, so the form
  // does not work in a real installation.
  const QString program = testsupport::scratchDir();
  QDir().mkpath(program + "/textures");
  QDir().mkpath(program + "/backgrounds");
  SetProgramDirectory(program);
  if (!DataModule1) DataModule1 = new TDataModule1;
  TForm1 form;
  testsupport::clearPrompts();
  TfrmImageEdit window;
  frmImageEdit = &window;
  InstallToolCommands(form);
  const QString dir = testsupport::scratchDir();
  form.QvdDirectory = dir + "/projects";
  QDir().mkpath(form.QvdDirectory);
  const QString source = dir + "/photo.png";
  ASSERT_TRUE(pattern(40, 30).convertToFormat(QImage::Format_RGB32).save(source));
  DataModule1->OpenPictureDialog1.FileName = source;
  form.AddImageObject(false);
  TNameTransImage* image = form.CurrentTransImage;
  ASSERT_NE(image, nullptr);
  form.show();
  // The button is pressed with a mouse click, so its tab has to be the current one and laid out
  // first.
  form.suiPageControl1->setCurrentWidget(form.suiTabSheet6);  // "Images"
  QApplication::processEvents();
  auto files = [](const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
  };
  // The temporary folder may already hold files of the form, so its listing is compared with this
  // one instead of with an empty list.
  const QStringList temp = files(form.TempDirectory);
  ASSERT_TRUE(files(form.QvdDirectory).isEmpty());
  auto editWith = [&](QPushButton* closer) {
    bool shown = false;
    // The lambda refers to local variables by reference. That works because the click on "Edit
    // Image" returns after the window has closed, when the lambda has finished.
    QTimer::singleShot(0, &window, [&] {
      shown = window.isVisible();
      QTest::mouseClick(window.suiButton4, Qt::LeftButton);  // "Mirror"
      if (closer == window.suiButton2)
        window.grab().save(testsupport::outputDir() + "/image_edit_from_the_images_tab.png");
      QTest::mouseClick(closer, Qt::LeftButton);
    });
    QTest::mouseClick(form.suiButton9, Qt::LeftButton);  // "Edit Image"
    EXPECT_TRUE(shown);
  };

  editWith(window.suiButton3);  // Cancel
  EXPECT_TRUE(files(form.QvdDirectory).isEmpty());
  EXPECT_EQ(files(form.TempDirectory), temp);
  EXPECT_EQ(image->FileName, source);

  editWith(window.suiButton2);  // OK
  const QStringList kept = files(form.QvdDirectory);
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(files(form.TempDirectory), temp);
  EXPECT_EQ(image->FileName, QDir(form.QvdDirectory).filePath(kept[0]));
  // A single mirroring is expected although both runs clicked Mirror. Had the cancelled one been
  // kept, the second would have turned the picture back to the original.
  EXPECT_EQ(QImage(image->FileName).convertToFormat(QImage::Format_ARGB32),
            pattern(40, 30).mirrored(true, false));
  EXPECT_TRUE(testsupport::prompts().empty());
  // The window is a local variable, so the global must let go of it before the test ends.
  frmImageEdit = nullptr;
}
}  // namespace
