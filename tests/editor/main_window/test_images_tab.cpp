// The Images tab and the picture objects: adding from files (still, transparent, animated
// GIFs made by ImageMagick and gifsicle), fitting to the banner, the tab's handlers, and
// pictures surviving a project saved and reopened elsewhere.
#include <optional>

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "codecs/gif/gif_image.h"
#include "editor/dialogs/dlg_add_image.h"
#include "editor/document/image_files.h"
#include "editor/project/project_text.h"
#include "objects/pictures/name_image.h"
#include "objects/shapes/smoot_shape3d.h"
#include "platform/text_file.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/spin_field.h"
#include "support/test_support.h"
#include "tests/editor/editing_form.h"

namespace {

// Answers the frame question from a queue, so no dialog has to be driven. An empty queue or a
// value below 1 returns false, which means nothing was chosen; an answer of 2 sets frame to 2 and
// returns true. framesOffered keeps the count last passed in, which lets a test check how many
// frames the form found in the file.
class ImagesForm : public EditingForm {
 public:
  std::deque<int> frameAnswers;  // 1-based frames chosen; 0 is Cancel
  int framesOffered = 0;
  bool AskGifFrame(int frameCount, int& frame) override {
    framesOffered = frameCount;
    if (frameAnswers.empty()) return false;
    frame = frameAnswers.front();
    frameAnswers.pop_front();
    return frame >= 1;
  }
};

// Runs ImageMagick's convert; the file it made.
QString magick(const QString& folder, const QString& name, const QStringList& args) {
  // The output path goes last on the command line, and its extension picks the format. A failed
  // run is recorded as a test failure, but the path is still returned, so a caller can be left
  // holding the name of a file that was not made.
  const QString out = QDir(folder).filePath(name);
  EXPECT_EQ(testsupport::run("convert", QStringList(args) << out), 0) << name.toStdString();
  return out;
}

QString writePng(const QString& folder, const QString& name, const QImage& image) {
  const QString out = QDir(folder).filePath(name);
  EXPECT_TRUE(image.save(out, "PNG"));
  return out;
}

// Red rises with x and green with y, so a wrong scale, offset or crop changes pixel values. In a
// picture 80 wide, column 40 has red 40 * 255 / 80 = 127. RGB32 has no alpha channel, which is why
// pictures made here arrive as CurrentTransImage and not as CurrentImage.
QImage gradientPicture(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 90));
  return img;
}

class ImagesTest : public ::testing::Test {
 protected:
  // Gives each test its own program, project and picture folders. The program directory and
  // DataModule1 are global, so both are set before the form is built.
  void SetUp() override {
    const QString program = testsupport::scratchDir();
    QDir().mkpath(program + "/textures");
    QDir().mkpath(program + "/backgrounds");
    SetProgramDirectory(program);
    DataModule1 = new TDataModule1;
    form = std::make_unique<ImagesForm>();
    form->show();
    QApplication::processEvents();
    form->QvdDirectory = testsupport::scratchDir();
    pictures = testsupport::scratchDir();
    testsupport::clearPrompts();
    // The flag and the counter are reset after the form has been shown and its events have run, so
    // a test counts only what its own actions cause.
    form->ChangesMade = false;
    form->snapshots = 0;
  }
  // The form goes first and DataModule1 after it, the reverse of SetUp, so the form never outlives
  // the global it was built with. The pointer is then cleared so that it does not dangle between
  // tests.
  void TearDown() override {
    form.reset();
    delete DataModule1;
    DataModule1 = nullptr;
  }
  // The file name has to be queued before the handler runs, because the handler asks for it during
  // the call.
  void add(const QString& file) {
    form->fileAnswers.push_back(file);
    form->Button8Click();
  }
  QStringList promptTexts() const { return testsupport::promptTexts(); }
  std::unique_ptr<ImagesForm> form;
  QString pictures;
};

TEST(ImageFiles, AnimatedMeansMoreThanOneFrameForGifsFromImageMagickAndGifsicle) {
  const QString dir = testsupport::scratchDir();
  const QString one = magick(dir, "one.gif", {"-size", "8x8", "xc:red"});
  const QString two = magick(dir, "two.gif", {"-size", "8x8", "xc:red", "xc:blue"});
  const QString three =
      magick(dir, "three.gif", {"-size", "8x8", "xc:red", "xc:lime", "xc:blue", "-loop", "0"});
  const QString twoNoLoop = QDir(dir).filePath("two_noloop.gif");
  const QString threeLoop = QDir(dir).filePath("three_loop.gif");
  const QString oneLoop = QDir(dir).filePath("one_loop.gif");
  ASSERT_EQ(testsupport::run("gifsicle", {"--no-loopcount", two, "-o", twoNoLoop}), 0);
  ASSERT_EQ(testsupport::run("gifsicle", {"--loopcount=forever", three, "-o", threeLoop}), 0);
  ASSERT_EQ(testsupport::run("gifsicle", {"--loopcount=forever", one, "-o", oneLoop}), 0);
  QFile::copy(three, QDir(dir).filePath("upper.GIF"));
  QFile::copy(three, QDir(dir).filePath("notgif.png"));
  // The frame count decides, not the loop setting: one_loop.gif loops but has a single frame, and
  // two_noloop.gif has two frames without a loop count. upper.GIF and notgif.png hold the same
  // bytes as three.gif, so they show that the extension matters while its case does not. A missing
  // file counts as not animated.
  const struct {
    QString file;
    bool animated;
  } cases[] = {{one, false},
               {oneLoop, false},
               {two, true},
               {twoNoLoop, true},
               {three, true},
               {threeLoop, true},
               {QDir(dir).filePath("upper.GIF"), true},
               {QDir(dir).filePath("notgif.png"), false},
               {QDir(dir).filePath("missing.gif"), false}};
  for (const auto& c : cases)
    EXPECT_EQ(imagefiles::IsAnimatedGif(c.file), c.animated) << c.file.toStdString();
}

// The third argument is width divided by height, here 600 / 120 = 5. A banner height of 1000 in
// the first call keeps the height limit out of play, so the rounding of the width step can be seen
// alone.
TEST(ImageFiles, FitToBannerGoesWidthFirstThenHeightRoundingHalfToEven) {
  // 600x120 on 468x60: 468 x 93.6 -> 94 first, then still too high: 60 x 5 = 300.
  EXPECT_EQ(imagefiles::FitToBanner({600, 120}, {468, 1000}, 5.0), QSize(468, 94));
  EXPECT_EQ(imagefiles::FitToBanner({600, 120}, {468, 60}, 5.0), QSize(300, 60));
  // 2.5 rounds to 2, 3.5 to 4.
  EXPECT_EQ(imagefiles::FitToBanner({10, 2}, {5, 100}, 2.0), QSize(5, 2));
  // The height comes from the ratio passed in, not from the picture's own 14 / 2: 7 / 2.0 = 3.5,
  // which goes to 4. The two cases are needed together, since rounding half up would give 3 in the
  // one above and cutting off would give 3 here.
  EXPECT_EQ(imagefiles::FitToBanner({14, 2}, {7, 100}, 2.0), QSize(7, 4));
}

TEST(ImageFiles, RandomNamesAreEightCharactersAndNeverTaken) {
  const QString dir = testsupport::scratchDir();
  imagefiles::TRandomFileNames names;
  QStringList seen;
  for (int i = 0; i < 50; ++i) {
    const QString n = names.Pick(dir, ".bmp");
    // Eight characters plus the four of ".bmp" make 12.
    ASSERT_EQ(n.size(), 12);
    EXPECT_FALSE(n.contains('Z'));
    EXPECT_FALSE(seen.contains(n));
    seen << n;
    // Creating the file makes the name taken on disk as well, so every later pick has one more
    // name to avoid.
    QFile f(QDir(dir).filePath(n));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
}

TEST_F(ImagesTest, FrameDialogRefusesNumbersAboveTheTotalAndBelowOne) {
  TdlgAddImage dialog;
  dialog.SetFrameCount(12);
  EXPECT_EQ(dialog.Label1->text(), "Total Number of Frames: 12");
  EXPECT_EQ(dialog.FrameNumber(), 1);
  // The valid range runs from 1 up to and including the total. With 12 frames, 13 and 0 are
  // reported as problems, while 12 passes further down.
  for (int n : {13, 0}) {
    dialog.suiEdit6->setValue(n);
    EXPECT_FALSE(dialog.FrameNumberProblem().isEmpty()) << n;
  }
  dialog.suiEdit6->setValue(13);
  EXPECT_EQ(dialog.FrameNumberProblem(),
            "The frame number must be less than the total number of frames.");
  dialog.suiEdit6->setValue(12);
  EXPECT_TRUE(dialog.FrameNumberProblem().isEmpty());
}

TEST_F(ImagesTest, LargePictureResizedToTheBannerOnYes) {
  form->Preview->resize(468, 60);
  // Answers are queued ahead of the action, since the question about resizing comes up inside add.
  // Yes leads to the same two steps as FitToBanner, ending at 300 x 60; No, further down, leaves
  // the picture at 600 x 120.
  testsupport::queuedAnswers().push_back({mrYes, {}});
  add(writePng(pictures, "wide.png", gradientPicture(600, 120)));
  ASSERT_NE(form->CurrentTransImage, nullptr);
  EXPECT_EQ(form->CurrentTransImage->size(), QSize(300, 60));
  // suiSpinEdit5 holds the height and suiSpinEdit6 the width, and both must follow the resized
  // picture.
  EXPECT_EQ(form->suiSpinEdit5->Value(), 60);
  EXPECT_EQ(form->suiSpinEdit6->Value(), 300);
  EXPECT_EQ(form->snapshots, 1);
  EXPECT_TRUE(form->ChangesMade);

  testsupport::queuedAnswers().push_back({mrNo, {}});
  add(writePng(pictures, "wide2.png", gradientPicture(600, 120)));
  EXPECT_EQ(form->CurrentTransImage->size(), QSize(600, 120));
  EXPECT_EQ(form->CurrentTransImage->objectName(), QString("iii%1").arg(form->ImageCounter));
}

TEST_F(ImagesTest, AnimatedGifOffersItsFramesAndKeepsTheChosenOne) {
  form->Preview->resize(468, 60);
  const QString gif = magick(pictures, "anim.gif",
                             {"-size", "20x10", "xc:red", "xc:lime", "xc:blue", "-loop", "0"});
  form->frameAnswers = {2};
  add(gif);
  EXPECT_EQ(form->framesOffered, 3);
  ASSERT_NE(form->CurrentTransImage, nullptr);
  // The user's choice counts from 1 and GIFNumber from 0, so answer 2 is stored as 1.
  EXPECT_EQ(form->CurrentTransImage->GIFNumber, 1);
  EXPECT_EQ(form->CurrentTransImage->FileName, gif);
  const QImage shown = form->CurrentTransImage->Picture().Graphic()->ToImage();
  // ImageMagick's lime is pure green, 0,255,0, and only the second frame has it, so this pixel
  // shows that the chosen frame was decoded and not the first.
  EXPECT_EQ(QColor(shown.pixel(5, 5)), QColor(0, 255, 0));

  // Cancel adds nothing.
  const int count = form->ImageCounter;
  form->frameAnswers = {0};
  add(gif);
  EXPECT_EQ(form->ImageCounter, count);
}

TEST_F(ImagesTest, PictureWithTransparencyBecomesAPlainImageAfterTheMessage) {
  QImage alpha(10, 10, QImage::Format_ARGB32);
  alpha.fill(qRgba(255, 0, 0, 128));
  add(writePng(pictures, "alpha.png", alpha));
  EXPECT_EQ(promptTexts(), QStringList({"This image already contains a transparent area. "
                                        "Additional transparency cannot be added."}));
  // A file with its own alpha takes the other object type: CurrentImage is set and
  // CurrentTransImage stays null. GIFNumber then holds the marker for a picture that is not a GIF
  // frame.
  ASSERT_NE(form->CurrentImage, nullptr);
  EXPECT_EQ(form->CurrentTransImage, nullptr);
  EXPECT_EQ(form->CurrentImage->GIFNumber, kNoGifFrame);

  testsupport::clearPrompts();
  add(pictures + "/nothing.png");
  EXPECT_EQ(promptTexts(), QStringList({"The file does not exist."}));
}

// A picture whose file carries its own transparency draws through it, whatever colour its
// bottom-left corner has: opaque black stays black, the see-through part shows the banner, the
// half-transparent part is blended with it. Pictures made by ImageMagick, added with Add Image.
TEST_F(ImagesTest, APictureWithItsOwnTransparencyDrawsThroughItWhateverItsCorner) {
  form->Preview->resize(100, 40);
  form->Preview->SetColor(TColor(0x00336699));
  // Rendered before any picture is added, this is the reference for each place where the banner
  // should show through.
  const QImage below = form->Preview->RenderBanner();
  const QRgb canvas = below.pixel(50, 30);
  // Blends one channel at alpha 128 of 255; adding 127 rounds the division to the nearest value.
  // Full red over a channel of 153 gives (255 * 128 + 153 * 127 + 127) / 255 = 204, and 0 over 102
  // gives 51.
  const auto half = [](int red, int other) { return (red * 128 + other * 127 + 127) / 255; };
  const QRgb black = qRgb(0, 0, 0), red = qRgb(255, 0, 0);
  // 30 x 20 pictures in three bands of ten columns; an empty band is see-through.
  struct Case {
    const char* file;
    QStringList args;  // the last one is ImageMagick's output prefix
    std::optional<QRgb> bands[3];
  };
  const QStringList blackMiddle = {
      "-size", "30x20", "xc:none", "-fill", "black", "-draw", "rectangle 10,0 19,19"};
  const Case cases[] = {
      {"own_alpha.png",
       blackMiddle +
           QStringList{"-fill", "rgba(255,0,0,0.5)", "-draw", "rectangle 20,0 29,19", "PNG32:"},
       {std::nullopt, black,
        qRgb(half(255, qRed(canvas)), half(0, qGreen(canvas)), half(0, qBlue(canvas)))}},
      // An alpha channel with every pixel opaque: nothing is see-through, black included.
      {"opaque_alpha.png",
       {"-size", "30x20", "xc:black", "-fill", "red", "-draw", "rectangle 20,0 29,19", "PNG32:"},
       {black, black, red}},
      // A colour key, as before.
      {"keyed.gif",
       blackMiddle + QStringList{"-fill", "red", "-draw", "rectangle 20,0 29,19", ""},
       {std::nullopt, black, red}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const QString file = QDir(pictures).filePath(c.file);
    QStringList args = c.args;
    // Joins the prefix and the path into one argument. "PNG32:" makes convert write an alpha
    // channel even when every pixel is opaque, which the second case depends on; the empty prefix
    // leaves the format to the .gif extension.
    args << args.takeLast() + file;
    ASSERT_EQ(testsupport::run("convert", args), 0);
    add(file);
    TNameImage* image = form->CurrentImage;
    ASSERT_NE(image, nullptr);
    // At this position the 30 x 20 picture covers columns 40 to 69 and rows 10 to 29, exactly the
    // area the loops below visit.
    image->move(40, 10);
    const QImage shown = form->Preview->RenderBanner();
    form->Preview->grab().save(testsupport::outputDir() + "/own_transparency_" + c.file + ".png");
    int wrong = 0;
    QString first;
    for (int y = 10; y < 30; ++y) {
      for (int x = 40; x < 70; ++x) {
        // Column 57 gives (57 - 40) / 10 = 1, the middle band. A band without a colour expects the
        // banner's own pixel from the same place.
        const QRgb want = c.bands[(x - 40) / 10].value_or(below.pixel(x, y));
        const QRgb got = shown.pixel(x, y);
        // The three channel differences may add up to 3, which leaves room for rounding in the
        // blend but not for a wrong colour.
        if (std::abs(qRed(got) - qRed(want)) + std::abs(qGreen(got) - qGreen(want)) +
                std::abs(qBlue(got) - qBlue(want)) <=
            3)
          continue;
        // Only the first mismatch is described, while the count goes on, so a failure tells a
        // stray pixel from a whole wrong band.
        if (wrong++ == 0)
          first = QStringLiteral("%1,%2: %3 for %4")
                      .arg(x)
                      .arg(y)
                      .arg(QColor(got).name(), QColor(want).name());
      }
    }
    EXPECT_EQ(wrong, 0) << "first at " << first.toStdString();
    // The next case is compared with the bare banner, so this picture must no longer be drawn by
    // then.
    MarkDeleted(image);
  }
}

TEST_F(ImagesTest, TransparencyHandlersChangeTakeSnapshotsAndRefuseWideBevels) {
  add(writePng(pictures, "p.png", gradientPicture(80, 50)));
  TNameTransImage* image = form->CurrentTransImage;
  ASSERT_NE(image, nullptr);
  form->snapshots = 0;
  form->ChangesMade = false;
  // On the 80 x 50 picture a frame of 30 is not taken while 20 is; two frames of 30 would need 60
  // of the 50 rows. The refused value still takes a snapshot.
  form->suiSpinEdit9->SetText("30");
  EXPECT_NE(image->FrameWidth(), 30);
  EXPECT_EQ(form->snapshots, 1);
  form->suiSpinEdit9->SetText("20");
  EXPECT_EQ(image->FrameWidth(), 20);
  form->suiSpinEdit7->SetText("40");
  EXPECT_EQ(image->TransPercent(), 40);
  form->suiSpinEdit8->SetText("70");
  EXPECT_EQ(image->TransBiasPercent(), 70);
  form->suiRadioGroup12->Button(9)->click();
  EXPECT_EQ(image->TransFade(), tfLeftDown);
  // The entries 30, 20, 40 and 70 plus the radio button click make five, one snapshot for each
  // change made through the tab.
  EXPECT_EQ(form->snapshots, 5);
  EXPECT_TRUE(form->ChangesMade);

  // Keep Aspect Ratio: a height change sets the width once, with one snapshot.
  form->snapshots = 0;
  // The picture is 80 x 50, so a height of 25 gives a width of 25 * 80 / 50 = 40. The handler also
  // updates the width field, and that must not count as a second edit.
  form->suiSpinEdit5->SetText("25");
  EXPECT_EQ(image->size(), QSize(40, 25));
  EXPECT_EQ(form->suiSpinEdit6->Value(), 40);
  EXPECT_EQ(form->snapshots, 1);
}

TEST_F(ImagesTest, BannerWithPicturesReopensPixelIdenticalFromAnotherFolder) {
  form->Preview->resize(200, 60);
  form->Preview->SetColor(clr::Yellow);
  // A GIF with a transparent colour: a plain picture drawn through its colour key.
  const QString keyed = magick(pictures, "keyed.gif",
                               {"-size", "30x20", "xc:blue", "-fill", "white", "-draw",
                                "rectangle 5,5 15,15", "-transparent", "white"});
  add(keyed);
  ASSERT_NE(form->CurrentImage, nullptr);
  form->CurrentImage->move(150, 30);
  // A transparent picture with a fade.
  add(writePng(pictures, "photo.png", gradientPicture(60, 40)));
  form->CurrentTransImage->move(10, 10);
  form->suiSpinEdit7->SetText("30");
  form->suiRadioGroup12->Button(5)->click();  // Left
  // One frame of an animated GIF.
  const QString anim = magick(pictures, "anim.gif",
                              {"-size", "30x30", "xc:red", "xc:green", "xc:navy", "-loop", "0"});
  // Picks the last of three frames. Navy occurs in no other frame, so falling back to another
  // frame after the reload would change the banner.
  form->frameAnswers = {3};
  add(anim);
  form->CurrentTransImage->move(90, 5);
  const QImage before = form->Preview->RenderBanner();
  before.save(testsupport::outputDir() + "/images_before.png");

  // The project goes to a folder other than the one holding the pictures, so the save has to bring
  // the transparent pictures along.
  const QString projectFolder = testsupport::scratchDir();
  form->QvdDirectory = projectFolder;
  const QString project = projectFolder + "/banner.qvd";
  form->SaveProject(project, QString(), nullptr, false, false);
  // The transparent pictures were copied beside the project; the originals stay untouched.
  EXPECT_TRUE(QFile::exists(projectFolder + "/photo.png"));
  EXPECT_TRUE(QFile::exists(projectFolder + "/anim.gif"));
  // The source GIF still has all three frames, although the project uses just one of them.
  EXPECT_EQ(imagefiles::GifFrameCount(anim), 3);

  form->ChangesMade = false;
  testsupport::clearPrompts();
  ASSERT_TRUE(form->LoadProject(nullptr, project, nullptr, false));
  // An empty prompt list means that each picture file was found without asking.
  EXPECT_EQ(promptTexts(), QStringList());
  const QImage after = form->Preview->RenderBanner();
  int pictureObjects = 0;
  // Each child adds 1 if it is either kind of picture. If loading put new objects on top of the
  // old ones, the rendered banner might look the same, but the count would exceed 3.
  for (QObject* o : form->Preview->children())
    pictureObjects += qobject_cast<TNameImage*>(o) || qobject_cast<TNameTransImage*>(o);
  EXPECT_EQ(pictureObjects, 3);
  ASSERT_EQ(after.size(), before.size());
  after.save(testsupport::outputDir() + "/images_reopened.png");
  EXPECT_EQ(after, before);
}

// Saved through the Save command: a transparent picture as its file holds it is copied into the
// project folder byte for byte, also from a copy read back from an earlier project, so a JPEG
// does not lose a little more at every save; a picture that differs from its file is written
// from what the object shows.
TEST_F(ImagesTest, UneditedPictureIsCopiedIntoTheProjectFolderByteForByte) {
  auto bytes = [](const QString& file) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    return f.readAll();
  };
  // Saves through the real button and file dialog. The click does not return until the dialog
  // closes, so the timer that answers it must be running beforehand; it checks every 5 ms and
  // stops at the first dialog it finds.
  auto saveAs = [this](const QString& file) {
    // Answers the save dialog once it is up.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&answer, file] {
      if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        answer.stop();
        testsupport::acceptFileDialog(dialog, file);
      }
    });
    answer.start(5);
    // Set by hand so that finding it cleared after the click shows that the save went through.
    form->ChangesMade = true;
    // A mouse click needs a visible button, so its tab is brought to the front and the events are
    // processed first.
    form->suiPageControl1->setCurrentWidget(form->suiTabSheet10);  // "Save"
    QApplication::processEvents();
    ASSERT_TRUE(form->suiButton1->isVisible());
    QTest::mouseClick(form->suiButton1, Qt::LeftButton);
    EXPECT_FALSE(form->ChangesMade) << file.toStdString();
  };
  const QString photo = magick(
      pictures, "photo.jpg", {"-size", "60x40", "plasma:fractal", "-seed", "7", "-quality", "80"});
  add(photo);
  ASSERT_NE(form->CurrentTransImage, nullptr);
  // Kept as the reference for the later saves: each copy must still decode to these pixels.
  const QImage shown = form->CurrentTransImage->Picture().Graphic()->ToImage();
  const QString first = testsupport::scratchDir();
  form->QvdDirectory = first;
  saveAs(first + "/one.qvd");
  // Encoding the JPEG again would change its bytes, so equality here means that the file itself
  // was copied.
  EXPECT_EQ(bytes(first + "/photo.jpg"), bytes(photo));

  // Read back from that project and saved into another project folder, twice.
  ASSERT_TRUE(form->LoadProject(nullptr, first + "/one.qvd", nullptr, false));
  ASSERT_NE(form->CurrentTransImage, nullptr);
  EXPECT_EQ(form->CurrentTransImage->FileName, first + "/photo.jpg");
  // The form is not reloaded between the passes, so the second one saves whatever state the first
  // left in memory.
  for (const char* name : {"/two.qvd", "/three.qvd"}) {
    const QString folder = testsupport::scratchDir();
    form->QvdDirectory = folder;
    saveAs(folder + name);
    EXPECT_EQ(bytes(folder + "/photo.jpg"), bytes(photo)) << name;
    // QImage comparison also takes the format into account, so both sides are brought to RGB32 and
    // only the pixels decide.
    EXPECT_EQ(QImage(folder + "/photo.jpg").convertToFormat(QImage::Format_RGB32),
              shown.convertToFormat(QImage::Format_RGB32));
  }

  // The file changed under the object: the copy is what the object shows.
  const QString changed = writePng(pictures, "changed.png", gradientPicture(20, 10));
  add(changed);
  const QImage changedShown = form->CurrentTransImage->Picture().Graphic()->ToImage();
  // Rewrites the source file after the object has read it. A plain file copy would now carry other
  // pixels than the object shows, so the save has to write the object's own picture.
  ASSERT_TRUE(QImage(20, 10, QImage::Format_RGB32).save(changed));
  const QString last = testsupport::scratchDir();
  form->QvdDirectory = last;
  saveAs(last + "/four.qvd");
  EXPECT_EQ(QImage(last + "/changed.png").convertToFormat(QImage::Format_RGB32),
            changedShown.convertToFormat(QImage::Format_RGB32));
  EXPECT_TRUE(promptTexts().isEmpty());
}

TEST_F(ImagesTest, MissingPictureAskedAndDeclinedLoadsTheRest) {
  QvdProject p;
  QvdImage image;
  image.fileName = pictures + "/gone.png";
  image.width = image.height = 10;
  // The missing picture stands before the shape, so finding the shape afterwards shows that
  // loading went on past the declined file.
  p.objects.emplace_back(image);
  QvdShape shape;
  shape.width = shape.height = 20;
  p.objects.emplace_back(shape);
  const QString file = testsupport::scratchDir() + "/missing.qvd";
  textfile::WriteLines(file, qvd::WriteProjectLines(p));
  const int images = form->ImageCounter;
  // The No has to be waiting before LoadProject starts, as the question is asked during the load.
  testsupport::queuedAnswers().push_back({mrNo, {}});
  ASSERT_TRUE(form->LoadProject(nullptr, file, nullptr, false));
  EXPECT_EQ(promptTexts(), QStringList({"The file " + image.fileName +
                                        " does not exist. Would you like to look for it?"}));
  // A declined picture must not use up a number from the image counter.
  EXPECT_EQ(form->ImageCounter, images);
  int shapes = 0, pictureObjects = 0;
  for (QObject* o : form->Preview->children()) {
    shapes += qobject_cast<TSmootShape3D*>(o) != nullptr;
    pictureObjects += qobject_cast<TNameImage*>(o) != nullptr;
  }
  EXPECT_EQ(shapes, 1);
  EXPECT_EQ(pictureObjects, 0);
}

TEST_F(ImagesTest, GifFrameSurvivesUndoSnapshots) {
  const QString gif = magick(pictures, "anim.gif",
                             {"-size", "20x10", "xc:red", "xc:lime", "xc:blue", "-loop", "0"});
  form->frameAnswers = {3};
  add(gif);
  QBuffer snapshot;
  snapshot.open(QIODevice::ReadWrite);
  // Without a file name the project goes into the buffer, the way an undo snapshot is held.
  form->SaveProject(QString(), QString(), &snapshot, true, false);
  // Writing leaves the position at the end of the buffer, so it has to go back to the start before
  // reading.
  snapshot.seek(0);
  ASSERT_TRUE(form->LoadProject(nullptr, QString(), &snapshot, true));
  ASSERT_NE(form->CurrentTransImage, nullptr);
  EXPECT_EQ(form->CurrentTransImage->GIFNumber, 2);
  // A snapshot keeps the name of the original file, whereas a project saved to disk comes back
  // with the name of the copy beside it.
  EXPECT_EQ(form->CurrentTransImage->FileName, gif);
  const QImage shown = form->CurrentTransImage->Picture().Graphic()->ToImage();
  // Blue is the third frame. The picture restored from the snapshot must show that frame and not
  // the first.
  EXPECT_EQ(QColor(shown.pixel(5, 5)), QColor(0, 0, 255));
  EXPECT_TRUE(promptTexts().isEmpty());
}

}  // namespace

namespace {

TEST_F(ImagesTest, EditImageWorksOnATemporaryCopyAndWritesTheProjectFolderOnlyOnOk) {
  add(writePng(pictures, "edit.png", gradientPicture(40, 20)));
  ASSERT_NE(form->CurrentTransImage, nullptr);
  auto listing = [](const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
  };
  // Both folders are listed before editing, so any file left behind or written too early shows as
  // a difference.
  const QStringList project = listing(form->QvdDirectory), temp = listing(form->TempDirectory);
  QString edited;
  bool ok = false;
  // Stands in for the image editor: it overwrites the given file with a red 30 x 30 picture and
  // reports that size. ok is captured by reference, so one handler plays Cancel first and OK
  // later.
  form->ToolCommands.EditImage = [&](const QString& file, QSize& size) {
    edited = file;
    EXPECT_TRUE(QFileInfo::exists(file));
    QImage red(30, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    EXPECT_TRUE(red.save(file, "PNG"));
    size = QSize(30, 30);
    return ok;
  };
  form->snapshots = 0;
  // The editor has already overwritten its file when Cancel is returned. The picture keeps its 40
  // x 20 size, and the temporary folder is back to its earlier listing.
  form->suiButton9Click();  // Cancel
  EXPECT_EQ(QFileInfo(edited).absolutePath(), QDir(form->TempDirectory).absolutePath());
  EXPECT_EQ(listing(form->QvdDirectory), project);
  EXPECT_EQ(listing(form->TempDirectory), temp);
  EXPECT_EQ(form->CurrentTransImage->size(), QSize(40, 20));
  EXPECT_EQ(form->snapshots, 0);

  ok = true;
  form->suiButton9Click();
  EXPECT_EQ(QFileInfo(edited).absolutePath(), QDir(form->TempDirectory).absolutePath());
  EXPECT_EQ(listing(form->TempDirectory), temp);
  const QStringList after = listing(form->QvdDirectory);
  // OK adds exactly one file to the project folder, and the object's FileName must now point to
  // it.
  ASSERT_EQ(after.size(), project.size() + 1);
  const QString kept = form->CurrentTransImage->FileName;
  EXPECT_EQ(QFileInfo(kept).absolutePath(), QDir(form->QvdDirectory).absolutePath());
  EXPECT_TRUE(after.contains(QFileInfo(kept).fileName()));
  EXPECT_EQ(QColor(QImage(kept).pixel(3, 3)), QColor(Qt::red));
  EXPECT_EQ(form->CurrentTransImage->size(), QSize(30, 30));
  EXPECT_FALSE(form->suiCheckBox7->isChecked());
  EXPECT_EQ(form->snapshots, 1);

  // A plain picture cannot be edited.
  form->CurrentTransImage = nullptr;
  QImage alpha(4, 4, QImage::Format_ARGB32);
  alpha.fill(qRgba(0, 0, 255, 100));
  add(writePng(pictures, "alpha.png", alpha));
  // Adding the picture with alpha raises a message of its own, which is cleared so that only the
  // one from the edit button is compared.
  testsupport::clearPrompts();
  form->CurrentTransImage = nullptr;
  form->suiButton9Click();
  EXPECT_EQ(promptTexts(), QStringList({"Transparent gifs and pngs cannot be edited."}));
}

}  // namespace
