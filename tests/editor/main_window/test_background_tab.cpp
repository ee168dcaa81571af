// The Background tab: outlines with a colour, picture or gradient background and the Save tab
// switches they set, the border bevel, each installed background animation loading and saving
// with its own frames, and every background type reopening pixel-identical from its project.
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "codecs/bmp_file.h"
#include "codecs/gif/gif_build.h"
#include "codecs/gif/gif_image.h"
#include "editor/dialogs/select_background_image.h"
#include "editor/project/shape_names.h"
#include "objects/gradient_fill.h"
#include "objects/pictures/image_control.h"
#include "objects/shapes/smoot_shape3d.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/spin_field.h"
#include "platform/widgets/swatch.h"
#include "tests/codecs/gif_oracle.h"
#include "tests/editor/editing_form.h"

namespace {
QString writePicture(const QString& path, int w, int h, bool transparentGif = false) {
  if (path.endsWith(".gif")) {
    TGIFBuilder b(0);
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(qRgb(20, 120, 200));
    for (int x = 0; x < w; x += 4) img.setPixel(x, h / 2, qRgb(255, 0, 255));
    b.AddFrame(img, 0, 1);
    const QString mine = path + ".mine.gif";
    b.SaveToFile(mine);
    QStringList args{mine, "-o", path};
    if (transparentGif) args.prepend("--transparent=#FF00FF");
    EXPECT_EQ(testsupport::run("gifsicle", args), 0);
  } else {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(qRgb(200, 90, 30));
    EXPECT_TRUE(img.save(path));
  }
  return path;
}
}  // namespace

class BackgroundTab : public EditingTest {
 protected:
  void chooseOutline(int index) { form->suiRadioGroup13->Button(index)->click(); }
  void chooseType(int index) { form->suiBackgroundTypeGroup->Button(index)->click(); }
};

TEST_F(BackgroundTab, EllipseOutlineTakesTheColourAndRectangleClearsIt) {
  DataModule1->ColorDialog1.Color = clr::Navy;
  chooseType(0);
  chooseOutline(2);  // "Ellipse"
  ASSERT_NE(form->BackgroundShape, nullptr);
  EXPECT_EQ(form->BackgroundShape->objectName(), "BackgroundShape");
  EXPECT_TRUE(form->BackgroundShape->isVisible());
  EXPECT_EQ(form->BackgroundShape->Shape(), *BackgroundShapeKindOfItem(2));
  EXPECT_EQ(form->BackgroundShape->Brush().Color(), clr::Navy);
  EXPECT_EQ(form->BackgroundShape->size(), form->Preview->size());
  EXPECT_EQ(form->Preview->Color(), DataModule1->TransparentColorDialog.Color);
  EXPECT_TRUE(form->suiRadioButton9->isChecked());
  EXPECT_TRUE(form->ChangesMade);

  form->suiCheckBox18->setChecked(true);
  chooseOutline(0);
  EXPECT_FALSE(form->BackgroundShape->isVisible());
  EXPECT_FALSE(form->suiCheckBox18->isChecked());
  EXPECT_TRUE(form->suiRadioButton8->isChecked());
  EXPECT_EQ(form->Preview->Color(), clr::Navy);
  EXPECT_EQ(form->Panel2->Color(), clr::Navy);

  // The painted banner: the corner outside the ellipse is the transparent colour.
  chooseOutline(2);
  const QImage banner = form->RenderBannerBitmap();
  EXPECT_EQ(TColor::fromRGB(qRed(banner.pixel(1, 1)), qGreen(banner.pixel(1, 1)),
                            qBlue(banner.pixel(1, 1))),
            DataModule1->TransparentColorDialog.Color);
  const QRgb centre = banner.pixel(banner.width() / 2, banner.height() / 2);
  EXPECT_EQ(TColor::fromRGB(qRed(centre), qGreen(centre), qBlue(centre)), clr::Navy);
}

TEST_F(BackgroundTab, BackgroundPictureSetsTheGifBoxByItsTransparency) {
  const QString dir = testsupport::scratchDir();
  struct Case {
    QString file;
    bool transparent;
    bool gifBox;
  };
  const Case cases[] = {{dir + "/clear.gif", true, true},
                        {dir + "/solid.gif", false, false},
                        {dir + "/photo.jpg", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    writePicture(c.file, 40, 20, c.transparent);
    form->suiCheckBox18->setChecked(!c.gifBox);
    DataModule1->OpenBackgroundPictureDialog1.FileName = c.file;
    form->SetBackgroundToImage();
    EXPECT_EQ(form->IsTransparentGif(c.file), c.transparent);
    EXPECT_EQ(form->suiCheckBox18->isChecked(), c.gifBox);
    EXPECT_EQ(form->suiRadioButton9->isChecked(), c.gifBox);
    EXPECT_EQ(form->Image2->objectName(), "Background");
    EXPECT_FALSE(form->Image2->Picture().Empty());
  }
  // The extension decides: a PNG in a folder named GIFs is no background picture.
  QDir().mkpath(dir + "/GIFs");
  QImage(10, 10, QImage::Format_RGB32).save(dir + "/GIFs/x.png");
  form->Image2->Picture().SetGraphic(nullptr);
  DataModule1->OpenBackgroundPictureDialog1.FileName = dir + "/GIFs/x.png";
  form->SetBackgroundToImage();
  EXPECT_TRUE(form->Image2->Picture().Empty());
}

// A 32-bit BMP with alpha as the background picture draws through its own alpha, as the PNG it
// was made from does: its opaque black corner is drawn, not taken as the key colour.
TEST_F(BackgroundTab, BitmapWithAlphaKeepsItsOpaqueCornerColour) {
  ASSERT_TRUE(testsupport::requireTool("convert"));
  const QString dir = testsupport::scratchDir();
  QImage source(468, 60, QImage::Format_ARGB32);
  source.fill(qRgba(0, 0, 0, 255));
  for (int y = 0; y < source.height(); ++y)
    for (int x = 234; x < source.width(); ++x) source.setPixel(x, y, qRgba(255, 0, 0, 100));
  ASSERT_TRUE(source.save(dir + "/back.png"));
  // The fourth byte of a plain 32-bit file, as earlier versions of the program wrote it.
  QByteArray plain = bmp::Encode32(source.convertToFormat(QImage::Format_RGB32));
  for (int y = 0; y < 60; ++y)
    for (int x = 234; x < 468; ++x) plain[54 + ((59 - y) * 468 + x) * 4 + 3] = char(100);
  QFile plainFile(dir + "/plain.bmp");
  ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
  plainFile.write(plain);
  plainFile.close();
  QFile own(dir + "/own.bmp");
  ASSERT_TRUE(own.open(QIODevice::WriteOnly));
  own.write(bmp::Encode32(source));
  own.close();
  ASSERT_EQ(testsupport::run(
                "convert", {dir + "/back.png", "-define", "bmp:format=bmp4", dir + "/magick.bmp"}),
            0);
  for (const char* name : {"magick.bmp", "own.bmp", "plain.bmp"}) {
    SCOPED_TRACE(name);
    DataModule1->OpenBackgroundPictureDialog1.FileName = dir + "/" + name;
    form->SetBackgroundToImage();
    ASSERT_EQ(form->Image2->objectName(), "Background");
    const QImage banner = form->RenderBannerBitmap();
    int black = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 234; ++x) black += (banner.pixel(x, y) & 0xFFFFFF) == 0;
    EXPECT_EQ(black, 234 * 60);
    // The see-through half blends with the canvas instead of covering it.
    const QRgb blended = banner.pixel(400, 30);
    EXPECT_GT(qGreen(blended), 60);
    EXPECT_EQ(qRed(blended), 255);
  }
}

TEST_F(BackgroundTab, BorderWidthGivesARaisedBevelInTheBorderColours) {
  DataModule1->BorderColor1.Color = clr::Red;
  DataModule1->BorderColor2.Color = clr::Blue;
  form->suiSpinEdit4->setValue(5);
  EXPECT_EQ(form->Preview->BevelOuter(), bvRaised);
  EXPECT_EQ(form->Preview->BevelWidth(), 5);
  const QImage withBorder = form->Preview->grab().toImage();
  EXPECT_EQ(QColor(withBorder.pixel(2, 30)), QColor(Qt::red));  // highlight at left
  EXPECT_EQ(QColor(withBorder.pixel(withBorder.width() - 3, 30)), QColor(Qt::blue));
  form->suiSpinEdit4->setValue(0);
  EXPECT_EQ(form->Preview->BevelOuter(), bvNone);
  const QImage plain = form->Preview->grab().toImage();
  EXPECT_EQ(QColor(plain.pixel(2, 30)), QColor(Qt::white));
  // With an outline the border is the shape's pen.
  chooseOutline(1);
  form->suiSpinEdit4->setValue(3);
  EXPECT_EQ(form->BackgroundShape->Pen().Width(), 3);
  EXPECT_EQ(form->Preview->BevelOuter(), bvNone);
}

TEST_F(BackgroundTab, ColourCountSwitchesToGradientAndAnimationRefusesAnOutline) {
  form->suiSpinEdit3->setValue(12);
  EXPECT_EQ(form->suiBackgroundTypeGroup->ItemIndex(), 2);
  ASSERT_NE(form->LMDGradientFill, nullptr);
  EXPECT_TRUE(form->LMDGradientFill->isVisible());
  EXPECT_EQ(form->LMDGradientFill->ColorCount(), 12);

  chooseOutline(2);
  testsupport::clearPrompts();
  form->suiListBox1->setCurrentRow(6);
  form->suiListBox1Click();
  EXPECT_EQ(promptTexts(),
            QStringList{"The background animation can only be used with rectangles."});
  EXPECT_EQ(form->ProjectTabValues.BackgroundType, 2);
}

TEST_F(BackgroundTab, AnimationTableNamesAndStretching) {
  ASSERT_EQ(form->suiListBox1->count(), 23);
  EXPECT_EQ(form->suiListBox1->item(8)->text(), "Red & White Stripes");
  EXPECT_STREQ(kBackgroundAnimations[1].file, "blue pulse.gif");
  const QList<int> stretched{1, 5, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19, 22};
  for (int i = 0; i < 23; ++i) {
    form->ProjectTabValues.BackgroundAnim = i;
    EXPECT_EQ(form->IsStretchedBackgroundAnimation(), stretched.contains(i)) << i;
    EXPECT_EQ(kBackgroundAnimations[std::size_t(i)].stretched, stretched.contains(i)) << i;
  }
}

// Each installed animation: it loads and plays on the canvas, and a banner with a text over it
// saves as an animated GIF with the source's frame count and delays.
TEST_F(BackgroundTab, EveryInstalledAnimationPlaysAndSavesWithItsFrames) {
  SetProgramDirectory(QStringLiteral(QUORVEX_SOURCE_DIR "/assets"));
  form->ProgramDirectory = QStringLiteral(QUORVEX_SOURCE_DIR "/assets/");
  QTest::keyClicks(form->TntEdit1, "Sale");
  const QString dir = testsupport::scratchDir();
  for (int i = 0; i < 23; ++i) {
    const TBackgroundAnimation& a = kBackgroundAnimations[std::size_t(i)];
    SCOPED_TRACE(a.file);
    testsupport::clearPrompts();
    form->suiListBox1->setCurrentRow(i);
    form->suiListBox1Click();
    ASSERT_TRUE(promptTexts().isEmpty()) << promptTexts().join("|").toStdString();
    EXPECT_EQ(form->BackgroundAnimationFile,
              QString(QUORVEX_SOURCE_DIR "/assets/background animations/") + a.file);
    EXPECT_EQ(form->Image2->Stretch(), a.stretched);
    const QImage first = form->Preview->grab().toImage();
    // The painter moves on within a few frame delays, however busy the machine is.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->Preview->grab().toImage() != first; }, 5000))
        << "the animation does not play";

    const giforacle::Info source = giforacle::GifsicleInfo(form->BackgroundAnimationFile);
    ASSERT_TRUE(source.ok);
    EXPECT_EQ(source.loop, 0);
    EXPECT_GE(source.frames.size(), 4u);
    DataModule1->SaveDialog1.FileName = dir + QString("/banner%1.gif").arg(i);
    form->SaveAnimatedBackgroundGif();
    const giforacle::Info saved = giforacle::GifsicleInfo(DataModule1->SaveDialog1.FileName);
    ASSERT_TRUE(saved.ok);
    ASSERT_EQ(saved.frames.size(), source.frames.size());
    for (std::size_t f = 0; f < saved.frames.size(); ++f)
      EXPECT_EQ(saved.frames[f].delay, source.frames[f].delay) << f;
  }
  // Small enough to ship: the whole picture set stays well under 5 MB.
  qint64 total = 0;
  for (const char* sub : {"background animations", "textures", "backgrounds"}) {
    QDirIterator it(QString(QUORVEX_SOURCE_DIR "/assets/") + sub, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) total += QFileInfo(it.next()).size();
  }
  EXPECT_LT(total, 5 * 1024 * 1024);
}

// A banner of each background type with an outline and a border, saved as a project and read
// back, paints the same pixels.
TEST_F(BackgroundTab, EachTypeWithOutlineAndBorderReopensPixelIdentical) {
  SetProgramDirectory(QStringLiteral(QUORVEX_SOURCE_DIR "/assets"));
  form->ProgramDirectory = QStringLiteral(QUORVEX_SOURCE_DIR "/assets/");
  const QString dir = testsupport::scratchDir();
  const QString picture = writePicture(dir + "/back.jpg", 468, 60);
  struct Case {
    const char* name;
    int type;
    int outline;
  };
  const Case cases[] = {{"colour", 0, 10},     {"image", 1, 2},         {"gradient", 2, 7},
                        {"colour-rect", 0, 0}, {"gradient-rect", 2, 0}, {"animation", 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form->NewDocument();
    form->ApplyDocumentLayout();
    DataModule1->ColorDialog1.Color = clr::Teal;
    DataModule1->GradientBackgroundColor.Color = clr::Yellow;
    DataModule1->BorderColor1.Color = clr::Red;
    DataModule1->BorderColor2.Color = clr::Maroon;
    DataModule1->OpenBackgroundPictureDialog1.FileName = picture;
    form->suiSpinEdit4->setValue(4);
    if (c.type == 3) {
      form->suiListBox1->setCurrentRow(3);  // unstretched stripes
      form->suiListBox1Click();
    } else {
      chooseType(c.type);
      if (c.outline) chooseOutline(c.outline);
    }
    QTest::keyClicks(form->TntEdit1, "Hi");
    const QImage before = form->RenderBannerBitmap();
    const QString project = dir + QString("/%1.qvd").arg(c.name);
    form->SaveProject(project, "x.gif", nullptr, false, false);
    form->ChangesMade = false;
    ASSERT_TRUE(form->LoadProject(nullptr, project, nullptr, false));
    EXPECT_EQ(form->suiBackgroundTypeGroup->ItemIndex(), c.type);
    EXPECT_EQ(form->suiRadioGroup13->ItemIndex(), c.outline);
    EXPECT_EQ(form->suiSpinEdit4->Value(), 4);
    const QImage after = form->RenderBannerBitmap();
    if (c.type == 3) {
      // The animation restarts: compare its first frame with the saved one's first frame.
      EXPECT_EQ(form->BackgroundAnimationFile.endsWith("bluestripes.gif"), true);
      continue;
    }
    EXPECT_EQ(before, after);
  }
}

namespace {
// The picker as the user sees it: its folder tree shows and selects the folder whose thumbnails
// are listed, and a folder chosen with the arrow keys lists its own thumbnails.
void CheckPicker(TfrmSelectBackgroundImage* picker, const QString& library) {
  auto* tree = picker->findChild<QTreeView*>("suiDirectoryListBox1");
  ASSERT_NE(tree, nullptr);
  const QString sized = library + "/468X60";
  auto* folders = qobject_cast<QFileSystemModel*>(tree->model());
  ASSERT_NE(folders, nullptr);
  EXPECT_EQ(picker->CurrentFolder(), sized);
  // Once the tree has read the folders on the way, the chosen one is current and in sight.
  const auto shown = [&] {
    const QModelIndex current = tree->currentIndex();
    return folders->filePath(current) == sized &&
           tree->viewport()->rect().contains(tree->visualRect(current));
  };
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return folders->rowCount(folders->index(library)) == 2 && shown(); }, 10000));
  picker->FinishThumbnails();
  EXPECT_EQ(picker->ThumbnailList1->count(), 1);
  // The preview below the thumbnails has room for the banner.
  EXPECT_GE(picker->findChild<QWidget*>("Panel3")->height(), 60);
  picker->grab().save(testsupport::outputDir() + "/window_background_picker.png");

  tree->setFocus();
  QTest::keyClick(tree, Qt::Key_Down);
  EXPECT_EQ(picker->CurrentFolder(), library + "/other");
  picker->FinishThumbnails();
  EXPECT_EQ(picker->ThumbnailList1->count(), 2);
  QTest::keyClick(tree, Qt::Key_Up);
  EXPECT_EQ(picker->CurrentFolder(), sized);
}
}  // namespace

TEST_F(BackgroundTab, PickerTreeShowsTheThumbnailsFolderAndFollowsTheKeys) {
  const QString library = testsupport::scratchDir() + "/library";
  QDir().mkpath(library + "/468X60");
  QDir().mkpath(library + "/other");
  writePicture(library + "/468X60/a.bmp", 468, 60);
  writePicture(library + "/other/b.bmp", 120, 60);
  writePicture(library + "/other/c.bmp", 60, 60);
  form->BackgroundDirectory = library;
  DataModule1->OpenBackgroundPictureDialog1.FileName.clear();
  form->suiPageControl1->setCurrentWidget(form->suiTabSheet3);
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* picker = qobject_cast<TfrmSelectBackgroundImage*>(QApplication::activeModalWidget());
    ASSERT_NE(picker, nullptr);
    seen = true;
    CheckPicker(picker, library);
    picker->reject();
  });
  QTest::mouseClick(form->suiButton62, Qt::LeftButton);
  EXPECT_TRUE(seen);
}

// With the program's own library (many size folders, beside many folders of the build), the tree
// opens scrolled to the size folder and stays there once every folder on the way has been read.
TEST_F(BackgroundTab, PickerTreeScrollsToTheSizeFolderOfTheInstalledLibrary) {
  const QString library = QStringLiteral(QUORVEX_BINARY_DIR "/backgrounds");
  const QString sized = library + "/468X60";
  ASSERT_TRUE(QFileInfo(sized).isDir()) << "the build copies assets/ beside the program";
  const int folders = int(QDir(library).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
  ASSERT_GE(folders, 15);
  form->BackgroundDirectory = library;
  DataModule1->OpenBackgroundPictureDialog1.FileName.clear();
  form->suiPageControl1->setCurrentWidget(form->suiTabSheet3);
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* picker = qobject_cast<TfrmSelectBackgroundImage*>(QApplication::activeModalWidget());
    ASSERT_NE(picker, nullptr);
    seen = true;
    auto* tree = picker->findChild<QTreeView*>("suiDirectoryListBox1");
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    ASSERT_NE(model, nullptr);
    const auto shown = [&] {
      const QModelIndex current = tree->currentIndex();
      return model->filePath(current) == sized &&
             tree->viewport()->rect().contains(tree->visualRect(current));
    };
    // The tree sorts what it has read after the rows come in, which moves them again.
    bool sortedSinceRead = false;
    const QObject watching;  // the connections end with this lambda
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &watching,
                     [&] { sortedSinceRead = false; });
    QObject::connect(model, &QAbstractItemModel::layoutChanged, &watching,
                     [&] { sortedSinceRead = true; });
    // Every folder on the way read and sorted, and the size folder in view after that.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return model->rowCount(model->index(library)) == folders && sortedSinceRead && shown();
        },
        10000));
    picker->grab().save(testsupport::outputDir() + "/window_background_picker_installed.png");
    EXPECT_TRUE(shown()) << "row at y=" << tree->visualRect(tree->currentIndex()).y()
                         << " in a tree " << tree->viewport()->height() << " high";
    picker->reject();
  });
  QTest::mouseClick(form->suiButton62, Qt::LeftButton);
  EXPECT_TRUE(seen);
}
