// The main window's project commands driven headless: undo and redo over real snapshots, New,
// Open and the command line, reading refused files, and Save by extension.
#include <gtest/gtest.h>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>

#include "editor/compress/jpeg_compress_dialog.h"
#include "editor/main_window/main_window.h"
#include "editor/project/project_blocks.h"
#include "editor/project/project_text.h"
#include "editor/settings/data_module.h"
#include "objects/art_panel.h"
#include "objects/gradient_fill.h"
#include "objects/pictures/image_control.h"
#include "objects/shapes/smoot_shape3d.h"
#include "objects/text/smooth_label.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "platform/text_file.h"
#include "platform/widgets/radio_group.h"
#include "support/test_support.h"

namespace {
const QString kRefused =
    QStringLiteral("Error loading QVD file.  Make sure it's a valid QVD file.");
const QString kChangesPrompt =
    QStringLiteral("Changes have not been saved. Do you want to save your changes?");

class ProjectWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::clearPrompts();
    testsupport::queuedAnswers().clear();
    // Fresh dialogs and colours for every test: the data module is made before the window.
    delete DataModule1;
    DataModule1 = new TDataModule1;
    QFile::remove(TRegistry::DefaultFile());  // no recent files from an earlier test
    dir = testsupport::scratchDir() + "/";
    form = std::make_unique<TForm1>();
    form->QvdDirectory = dir + "projects/";
    QDir().mkpath(form->QvdDirectory);
    testsupport::clearPrompts();
  }
  TSmoothLabel3D* addText(const QString& caption, int left) {
    auto* t = new TSmoothLabel3D(form->Preview);
    QvdText b;
    b.text = caption;
    b.left = left;
    b.font = "Liberation Sans";
    projectblocks::ApplyTextBlock(*t, b, {});
    t->setObjectName(form->NextTextName());
    t->show();
    form->ChangesMade = true;
    form->TakeSnapshot();
    return t;
  }

  std::vector<QvdObject> blocks() {
    std::vector<QvdObject> out;
    for (QObject* o : form->Preview->children())
      if (auto b = projectblocks::BlockOf(qobject_cast<QWidget*>(o))) out.push_back(*b);
    return out;
  }

  QStringList texts() {
    QStringList out;
    for (const QvdObject& b : blocks())
      if (const auto* t = std::get_if<QvdText>(&b)) out << t->text;
    return out;
  }

  bool prompted(const QString& text) {
    for (const PromptRequest& r : testsupport::prompts())
      if (r.text == text) return true;
    return false;
  }

  // Answers the next file dialog with `file`, or cancels it when `file` is empty.
  static void answerFileDialog(const QString& file) {
    QTimer::singleShot(0, [file] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      if (file.isEmpty()) {
        dialog->reject();
        return;
      }
      testsupport::acceptFileDialog(dialog, file);
    });
  }

  QString dir;
  std::unique_ptr<TForm1> form;
};

// Answers the file dialogs that open while it lives, in turn: each with its file, or cancels it
// for an empty one.
class FileDialogAnswers {
 public:
  explicit FileDialogAnswers(const QStringList& files) : left_(files) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog || left_.isEmpty() || dialog->property("answered").toBool()) return;
      dialog->setProperty("answered", true);
      const QString file = left_.takeFirst();
      if (file.isEmpty())
        dialog->reject();
      else
        testsupport::acceptFileDialog(dialog, file);
    });
    timer_.start(10);
  }
  bool allAnswered() const { return left_.isEmpty(); }

 private:
  QStringList left_;
  QTimer timer_;
};
}  // namespace

TEST_F(ProjectWindowTest, UndoAfterTheResetIsANoOpAndChangesWalkBackAndForth) {
  EXPECT_TRUE(form->UndoButton->isEnabled());
  form->UndoButtonClick();
  EXPECT_FALSE(form->UndoButton->isEnabled());
  EXPECT_EQ(form->Preview->children().size(), 2);  // background picture and gradient fill

  addText("one", 5);
  addText("two", 50);
  form->UndoButtonClick();
  EXPECT_EQ(texts(), QStringList({"one"}));
  EXPECT_TRUE(form->RedoButton->isEnabled());
  form->UndoButtonClick();
  EXPECT_TRUE(texts().isEmpty());
  EXPECT_FALSE(form->UndoButton->isEnabled());
  form->RedoButtonClick();
  form->RedoButtonClick();
  EXPECT_EQ(texts(), QStringList({"one", "two"}));
  EXPECT_FALSE(form->RedoButton->isEnabled());
  // Restored objects get fresh names; the canvas keeps its two base children.
  EXPECT_EQ(form->Preview->children().size(), 4);
  EXPECT_TRUE(testsupport::prompts().empty());
}

TEST_F(ProjectWindowTest, SnapshotsSkipWhileLoadingAndKeepTheSavedBannerName) {
  addText("kept", 5);
  DataModule1->SaveDialog1.FileName = dir + "banner.gif";
  const int before = form->UndoRedo->Count();
  form->Loading = true;
  form->TakeSnapshot();
  form->Loading = false;
  EXPECT_EQ(form->UndoRedo->Count(), before);
  form->UndoButtonClick();
  EXPECT_EQ(DataModule1->SaveDialog1.FileName, dir + "banner.gif");
}

TEST_F(ProjectWindowTest, FileRoundTripThroughTheWindow) {
  addText("Hello\r\nWorld", 7);
  auto* shape = new TSmootShape3D(form->Preview);
  QvdShape s;
  s.left = 30;
  s.top = 4;
  s.width = 60;
  s.height = 20;
  s.shape = "Star";
  s.fill = QvdFill::Gradient;
  projectblocks::ApplyShapeBlock(*shape, s);
  auto* deleted = addText("gone", 9);
  MarkDeleted(deleted);
  form->ProjectTabValues.BorderWidth = 3;
  DataModule1->BorderColor1.Color = clr::Red;
  form->suiRadioButton10->setChecked(true);
  // The percentages the file stores round a shadow alpha of 100 to 99; start from there.
  std::vector<QvdObject> written = blocks();
  ASSERT_EQ(written.size(), 2u);
  std::get<QvdText>(written[0]).shadowAlpha = 99;

  form->SaveProject(dir + "design.gif", dir + "design.gif", nullptr, false, false);
  const QString path = dir + "design.QVD";
  ASSERT_TRUE(QFile::exists(path));
  EXPECT_EQ(form->File1, path);
  form->ChangesMade = false;
  form->Button17Click();
  EXPECT_TRUE(blocks().empty());
  form->ProjectTabValues.BorderWidth = 0;
  form->suiRadioButton8->setChecked(true);

  form->openfilefrommenuclick(nullptr, form->File1);
  EXPECT_EQ(blocks(), written);
  EXPECT_EQ(form->ProjectTabValues.BorderWidth, 3);
  EXPECT_EQ(DataModule1->BorderColor1.Color, clr::Red);
  EXPECT_TRUE(form->suiRadioButton10->isChecked());
  EXPECT_EQ(DataModule1->SaveDialog1.FileName, dir + "design.gif");
  EXPECT_FALSE(form->ChangesMade);
  // The reset and the opened file are one snapshot each: Undo goes back to the empty document.
  EXPECT_EQ(form->UndoRedo->Count(), 2);
  form->UndoButtonClick();
  EXPECT_TRUE(blocks().empty());
  EXPECT_EQ(form->File2, "");  // opening does not add to the recent files
}

TEST_F(ProjectWindowTest, RefusedFileLeavesTheDocumentAsItWas) {
  addText("mine", 5);
  const QString bad = dir + "bad.qvd";
  textfile::WriteLines(bad, {"QVD Version 9.00", "Height=60"});
  const int snapshots = form->UndoRedo->Count();
  EXPECT_FALSE(form->LoadProject(form.get(), bad, nullptr, false));
  EXPECT_TRUE(prompted(kRefused));
  EXPECT_EQ(texts(), QStringList({"mine"}));
  EXPECT_TRUE(form->ChangesMade);
  EXPECT_EQ(form->UndoRedo->Count(), snapshots);
  EXPECT_FALSE(form->Loading);

  // A missing file gets the file system's message and changes nothing either.
  testsupport::clearPrompts();
  form->openfilefrommenuclick(nullptr, dir + "missing.QVD");
  EXPECT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_EQ(texts(), QStringList({"mine"}));
}

TEST_F(ProjectWindowTest, NewAsksAboutUnsavedChanges) {
  addText("draft", 5);
  testsupport::queuedAnswers().push_back({mrCancel, {}});
  form->Button17Click();
  EXPECT_EQ(texts(), QStringList({"draft"}));
  EXPECT_TRUE(form->ChangesMade);
  testsupport::queuedAnswers().push_back({mrNo, {}});
  form->Button17Click();
  EXPECT_TRUE(texts().isEmpty());
  EXPECT_FALSE(form->ChangesMade);
  EXPECT_EQ(form->UndoRedo->Count(), 1);

  // Opening with unsaved changes and cancelling reads nothing.
  addText("again", 5);
  form->SaveProject(dir + "other.qvd", {}, nullptr, false, false);
  testsupport::queuedAnswers().push_back({mrCancel, {}});
  EXPECT_FALSE(form->LoadProject(form.get(), dir + "other.qvd", nullptr, false));
  EXPECT_TRUE(form->ChangesMade);
}

// "Yes" to the save prompt and then no save: the Save dialog cancelled, or a save whose project
// file cannot be written (a folder holds its name). New, Open, a recent file and closing then end
// as "Cancel" does, and the design stays with its changes. A save that happens lets them go on.
TEST_F(ProjectWindowTest, YesWithoutASaveKeepsTheDesign) {
  const QString other = dir + "other.qvd";
  form->SaveProject(other, {}, nullptr, false, false);  // an empty design, now a recent file
  ASSERT_EQ(form->File1, other);
  QDir().mkpath(form->QvdDirectory + "refused.QVD");
  form->show();  // the first showing clears the changes flag: before the design is drawn
  const auto drawDraft = [&] {
    form->ChangesMade = false;
    form->Button17Click();  // nothing unsaved: no question
    addText("draft", 5);
  };
  const struct {
    const char* name;
    std::function<void()> run;
    QStringList dialogsFirst;
  } commands[] = {
      {"New", [&] { form->suiButton2->click(); }, {}},
      {"Open", [&] { form->suiButton3->click(); }, {other}},
      {"recent file", [&] { form->menufile[0]->trigger(); }, {}},
      {"close", [&] { form->close(); }, {}},
  };
  for (const auto& command : commands)
    for (const QString& saveAs : {QString(), dir + "refused.tiff"}) {
      SCOPED_TRACE(std::string(command.name) +
                   (saveAs.isEmpty() ? ", dialog cancelled" : ", save failing"));
      drawDraft();
      testsupport::clearPrompts();
      testsupport::queuedAnswers().push_back({mrYes, {}});
      const FileDialogAnswers answers(command.dialogsFirst + QStringList{saveAs});
      command.run();
      EXPECT_TRUE(answers.allAnswered());
      EXPECT_EQ(texts(), QStringList({"draft"}));
      EXPECT_TRUE(form->ChangesMade);
      EXPECT_TRUE(form->isVisible());
      const QStringList asked = testsupport::promptTexts();
      EXPECT_EQ(asked.value(0), kChangesPrompt);
      // A failed save says so; a cancelled dialog was the user's own doing.
      EXPECT_EQ(asked.size(), saveAs.isEmpty() ? 1 : 2) << asked.join('\n').toStdString();
    }

  drawDraft();
  testsupport::clearPrompts();
  testsupport::queuedAnswers().push_back({mrYes, {}});
  const FileDialogAnswers answers({other, dir + "kept.qvd"});
  form->suiButton3->click();
  EXPECT_TRUE(answers.allAnswered());
  EXPECT_TRUE(texts().isEmpty());
  EXPECT_FALSE(form->ChangesMade);
  ASSERT_TRUE(QFile::exists(dir + "kept.qvd"));
  EXPECT_TRUE(textfile::ReadLines(dir + "kept.qvd").join('\n').contains("draft"));
  form->hide();
}

TEST_F(ProjectWindowTest, CommandLineProjectThenOneUndoGivesTheEmptyDocument) {
  addText("from file", 5);
  form->SaveProject(dir + "start.qvd", {}, nullptr, false, false);
  auto fresh = std::make_unique<TForm1>();
  form.reset();
  fresh->OpenCommandLineProject(dir + "start.qvd");
  auto count = [&] {
    int n = 0;
    for (QObject* o : fresh->Preview->children())
      n += projectblocks::BlockOf(qobject_cast<QWidget*>(o)).has_value();
    return n;
  };
  EXPECT_EQ(count(), 1);
  fresh->UndoButtonClick();
  EXPECT_EQ(count(), 0);
  fresh->RedoButtonClick();
  EXPECT_EQ(count(), 1);
}

TEST_F(ProjectWindowTest, SaveWritesTheImageThenTheProjectUnderItsName) {
  addText("Sale 50%", 5);
  form->TntEdit1->setText("Big Sale 50%");
  form->Preview->resize(120, 40);
  answerFileDialog(dir + "banner.BMP");
  form->Button1Click();
  ASSERT_TRUE(QFile::exists(dir + "banner.BMP"));
  EXPECT_EQ(QImage(dir + "banner.BMP").size(), QSize(120, 40));
  QFile bmp(dir + "banner.BMP");
  ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
  EXPECT_EQ(bmp.read(30).at(28), 32);
  const QString project = form->QvdDirectory + "banner.QVD";
  ASSERT_TRUE(QFile::exists(project));
  EXPECT_EQ(textfile::ReadLines(project).at(2), "FileName=" + dir + "banner.BMP");
  EXPECT_EQ(form->File1, project);
  EXPECT_FALSE(form->ChangesMade);
  EXPECT_TRUE(form->Send2->isEnabled());
  // The filter chosen in the dialog: the GIF filter it opened with (FileFormat 2), the name typed
  // with its own extension.
  EXPECT_EQ(form->SaveFilterIndex, 5);
  ASSERT_TRUE(testsupport::requireTool("identify"));
  QByteArray out;
  testsupport::run("identify", {"-format", "%[channels] %z", dir + "banner.BMP"}, &out);
  EXPECT_EQ(out.trimmed(), "srgba 8");

  // A later save proposes the previous name; ".jpg" writes a JPEG at quality 100.
  form->ChangesMade = true;
  answerFileDialog(dir + "banner.jpg");
  // The JPEG goes through its compress dialog; closing it keeps the file as first written.
  TfrmJpegCompress jpegDialog;
  frmJpegCompress = &jpegDialog;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (jpegDialog.isVisible()) jpegDialog.reject();
  });
  closer.start(10);
  form->Button1Click();
  frmJpegCompress = nullptr;
  EXPECT_EQ(QImage(dir + "banner.jpg").size(), QSize(120, 40));
  EXPECT_TRUE(QFile::exists(form->QvdDirectory + "banner.QVD"));
  testsupport::run("identify", {"-format", "%Q", dir + "banner.jpg"}, &out);
  EXPECT_EQ(out.trimmed(), "100");
}

TEST_F(ProjectWindowTest, SaveUnderQvdOrAnUnknownExtensionWritesOnlyTheProject) {
  addText("x", 5);
  answerFileDialog(dir + "only.qvd");
  form->Button1Click();
  EXPECT_TRUE(QFile::exists(dir + "only.qvd"));
  EXPECT_FALSE(QFile::exists(form->QvdDirectory + "only.QVD"));
  EXPECT_FALSE(form->ChangesMade);

  // No writer knows ".tiff": no image, the project under the name in the project folder.
  form->ChangesMade = true;
  testsupport::clearPrompts();
  answerFileDialog(dir + "pic.tiff");
  form->Button1Click();
  EXPECT_TRUE(testsupport::prompts().empty());
  EXPECT_FALSE(form->ChangesMade);
  EXPECT_FALSE(QFile::exists(dir + "pic.tiff"));
  EXPECT_TRUE(QFile::exists(form->QvdDirectory + "pic.QVD"));
  EXPECT_EQ(textfile::ReadLines(form->QvdDirectory + "pic.QVD").at(2),
            "FileName=" + dir + "pic.tiff");
  form->ChangesMade = true;

  // A cancelled dialog changes nothing.
  answerFileDialog({});
  form->Button1Click();
  EXPECT_TRUE(form->ChangesMade);
}

// The settings written after a save (the recent files) fail to be stored: that is said, and the
// save itself stands.
TEST_F(ProjectWindowTest, ASettingsWriteThatFailsIsToldAndTheSaveStands) {
  addText("x", 5);
  // A folder takes the file's place.
  QFile::remove(TRegistry::DefaultFile());
  ASSERT_TRUE(QDir().mkpath(TRegistry::DefaultFile()));
  answerFileDialog(dir + "only.qvd");
  form->Button1Click();
  QDir(TRegistry::DefaultFile()).removeRecursively();
  EXPECT_TRUE(QFile::exists(dir + "only.qvd"));
  EXPECT_FALSE(form->ChangesMade);
  EXPECT_EQ(form->File1, dir + "only.qvd");
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_TRUE(testsupport::prompts()[0].text.startsWith("The settings could not be saved in"))
      << testsupport::prompts()[0].text.toStdString();
}

TEST_F(ProjectWindowTest, ProjectWriteFailureKeepsTheOldFileAndTheRecentList) {
  form->SaveProject(dir + "keep.qvd", {}, nullptr, false, false);
  const QByteArray before = [&] {
    QFile f(dir + "keep.qvd");
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  QDir().mkpath(dir + "blocked.QVD");
  addText("new", 5);
  EXPECT_THROW(form->SaveProject(dir + "blocked.gif", {}, nullptr, false, false), ETextFileError);
  EXPECT_EQ(form->File2, "");
  QFile f(dir + "keep.qvd");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
}

TEST_F(ProjectWindowTest, FrameModeBuildsOnTheCallersCanvasThroughTheHook) {
  addText("frame text", 5);
  QBuffer design;
  design.open(QIODevice::ReadWrite);
  form->SaveProject({}, {}, &design, true, false);
  design.seek(0);

  TArtPanel canvas;
  TForm1::TFrameParams params;
  params.Canvas = &canvas;
  params.AnimationType = 100;
  int adjusted = 0;
  params.AdjustFrameObject = [&](QWidget* object, TForm1::TFrameParams& p) {
    ++adjusted;
    EXPECT_FALSE(object->isVisible());  // before it is shown
    p.LastObject = object;
  };
  const QStringList before = texts();
  ASSERT_TRUE(form->LoadProject(nullptr, {}, &design, true, &params));
  EXPECT_EQ(adjusted, 1);
  EXPECT_EQ(params.LastObject->parent(), &canvas);
  EXPECT_EQ(texts(), before);  // the main canvas is untouched
  EXPECT_FALSE(form->Loading);
}

TEST_F(ProjectWindowTest, MissingBackgroundPictureAnsweredNoGivesAColourBackground) {
  QStringList lines = qvd::WriteProjectLines(QvdProject{});
  lines[6] = "BackgroundImage=" + dir + "gone.jpg";
  textfile::WriteLines(dir + "bg.qvd", lines);
  testsupport::queuedAnswers().push_back({mrNo, {}});
  ASSERT_TRUE(form->LoadProject(form.get(), dir + "bg.qvd", nullptr, false));
  EXPECT_TRUE(
      prompted("The file " + dir + "gone.jpg does not exist. Would you like to look for it?"));
  EXPECT_EQ(form->ProjectTabValues.BackgroundType, 0);
}

TEST_F(ProjectWindowTest, BackgroundGradientAndOutlineWithPictureReopen) {
  form->ProjectTabValues.BackgroundType = 2;
  form->ProjectTabValues.GradientStart = clr::Navy;
  form->ProjectTabValues.GradientColorCount = 16;
  form->ProjectTabValues.GradientStyle = 4;
  DataModule1->GradientBackgroundColor.Color = clr::Yellow;
  form->SaveProject(dir + "gradient.qvd", {}, nullptr, false, false);
  form->Button17Click();
  ASSERT_TRUE(form->LoadProject(form.get(), dir + "gradient.qvd", nullptr, false));
  EXPECT_EQ(form->ProjectTabValues.BackgroundType, 2);
  EXPECT_EQ(form->LMDGradientFill->StartColor(), clr::Navy);
  EXPECT_EQ(form->LMDGradientFill->EndColor(), clr::Yellow);
  EXPECT_EQ(form->LMDGradientFill->ColorCount(), 16);
  EXPECT_EQ(form->LMDGradientFill->GradientStyle(), gstSquare);
  EXPECT_FALSE(form->LMDGradientFill->isHidden());

  // An outline shape over a picture background.
  QImage sky(20, 10, QImage::Format_RGB32);
  sky.fill(Qt::cyan);
  ASSERT_TRUE(sky.save(dir + "sky.bmp"));
  form->Button17Click();
  form->BackgroundShape = new TSmootShape3D(form->Preview);
  form->BackgroundShape->setObjectName(kBackgroundShapeName);
  form->BackgroundShape->SetFileName(dir + "sky.bmp");
  form->ProjectTabValues.OutlineChoice = 3;
  form->ProjectTabValues.BackgroundType = 1;
  DataModule1->OpenBackgroundPictureDialog1.FileName = dir + "sky.bmp";
  form->SaveProject(dir + "outline.qvd", {}, nullptr, false, false);
  form->Button17Click();
  EXPECT_EQ(form->BackgroundShape, nullptr);
  ASSERT_TRUE(form->LoadProject(form.get(), dir + "outline.qvd", nullptr, false));
  ASSERT_NE(form->BackgroundShape, nullptr);
  EXPECT_EQ(form->BackgroundShape->FileName(), dir + "sky.bmp");
  EXPECT_EQ(form->ProjectTabValues.OutlineChoice, 3);
  EXPECT_EQ(form->ProjectTabValues.BackgroundType, 1);
  // The outline carries the picture; the plain background picture is emptied.
  EXPECT_EQ(form->BackgroundShape->Brush().Style(), brsImageFillStretch);
  EXPECT_TRUE(form->Image2->Picture().Empty());
  // The outline shape is not an object of the document.
  EXPECT_TRUE(blocks().empty());
}

// Undo and Redo over the outline choice, clicked as a user clicks: Gradient, then the Ellipse
// outline, then Undo back to the start leaves no outline on the canvas or in a saved project.
TEST_F(ProjectWindowTest, UndoAndRedoRestoreTheOutlineChoice) {
  form->show();
  QApplication::setActiveWindow(form.get());
  form->suiPageControl1->setCurrentWidget(form->suiTabSheet3);  // "Background"
  QApplication::processEvents();
  auto click = [](QAbstractButton* b) {
    ASSERT_TRUE(b->isVisible());
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    QApplication::processEvents();
  };
  auto savedText = [this] {
    form->SaveProject(dir + "now.qvd", {}, nullptr, false, false);
    return textfile::ReadLines(dir + "now.qvd");
  };
  const TColor startColour = form->Preview->Color();
  click(form->suiBackgroundTypeGroup->Button(2));  // "Gradient"
  ASSERT_EQ(form->ProjectTabValues.BackgroundType, 2);
  click(form->suiRadioGroup13->Button(2));  // "Ellipse"
  ASSERT_NE(form->BackgroundShape, nullptr);
  ASSERT_TRUE(form->BackgroundShape->isVisible());
  ASSERT_TRUE(savedText().contains("<BACKGROUNDSHAPE>"));

  click(form->UndoButton);  // back to the gradient without an outline
  EXPECT_EQ(form->suiRadioGroup13->ItemIndex(), 0);
  EXPECT_EQ(form->ProjectTabValues.OutlineChoice, 0);
  EXPECT_TRUE(!form->BackgroundShape || form->BackgroundShape->isHidden());
  EXPECT_FALSE(form->LMDGradientFill->isHidden());
  click(form->UndoButton);  // the start
  EXPECT_EQ(form->suiRadioGroup13->ItemIndex(), 0);
  EXPECT_EQ(form->ProjectTabValues.OutlineChoice, 0);
  EXPECT_TRUE(!form->BackgroundShape || form->BackgroundShape->isHidden());
  EXPECT_EQ(form->Preview->Color(), startColour);
  EXPECT_TRUE(form->suiRadioButton8->isChecked());  // "No Transparency"
  EXPECT_FALSE(savedText().contains("<BACKGROUNDSHAPE>"));
  form->suiPageControl1->setCurrentWidget(form->suiTabSheet3);
  QApplication::processEvents();
  const QImage shown = form->grab().toImage();
  ASSERT_TRUE(shown.save(testsupport::outputDir() + "/undo-outline.png"));

  click(form->RedoButton);
  click(form->RedoButton);  // the Ellipse comes back
  EXPECT_EQ(form->suiRadioGroup13->ItemIndex(), 2);
  EXPECT_EQ(form->ProjectTabValues.OutlineChoice, 2);
  ASSERT_NE(form->BackgroundShape, nullptr);
  EXPECT_TRUE(form->BackgroundShape->isVisible());
  EXPECT_TRUE(savedText().contains("<BACKGROUNDSHAPE>"));
}

// A file cut off inside a block or between two blocks opens with what it holds and says it is
// incomplete; the whole file, and undo and redo over the snapshots of the cut one, say nothing.
TEST_F(ProjectWindowTest, AFileCutOffInsideABlockOpensWhatItHoldsAndSaysSo) {
  addText("first", 5);
  addText("second", 40);
  form->SaveProject(dir + "whole.qvd", {}, nullptr, false, false);
  const QStringList whole = textfile::ReadLines(dir + "whole.qvd");
  const qsizetype secondText = whole.lastIndexOf("<SMOOTHTEXT>");
  ASSERT_GT(secondText, 0);
  const QString cut = dir + "cut.qvd";
  textfile::WriteLines(cut, whole.mid(0, secondText + 6));
  form->ChangesMade = false;
  const QString incomplete = "The file \"" + cut +
                             "\" is incomplete: it ends inside the design. What could be read "
                             "of it has been opened; the rest is missing.";

  // Opened as a user opens it: the Home tab's "Open" button and the file dialog.
  form->show();
  form->suiPageControl1->setCurrentWidget(form->suiTabSheet1);
  testsupport::clearPrompts();
  answerFileDialog(cut);
  QTest::mouseClick(form->suiButton3, Qt::LeftButton);
  EXPECT_EQ(texts(), QStringList({"first", "second"}));
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_EQ(testsupport::prompts()[0].text, incomplete);

  testsupport::clearPrompts();
  form->TakeSnapshot();
  form->UndoButtonClick();
  form->RedoButtonClick();
  EXPECT_TRUE(testsupport::prompts().empty());

  form->ChangesMade = false;
  answerFileDialog(dir + "whole.qvd");
  QTest::mouseClick(form->suiButton3, Qt::LeftButton);
  EXPECT_EQ(texts(), QStringList({"first", "second"}));
  EXPECT_TRUE(testsupport::prompts().empty());

  // Cut inside the header, and just before the end tag: its blocks all open, and it is said to
  // be incomplete, as a file that lost blocks there looks the same.
  textfile::WriteLines(cut, whole.mid(0, 9));
  form->ChangesMade = false;
  answerFileDialog(cut);
  QTest::mouseClick(form->suiButton3, Qt::LeftButton);
  EXPECT_TRUE(prompted(incomplete));
  testsupport::clearPrompts();
  QStringList noEnd = whole;
  noEnd.removeLast();
  textfile::WriteLines(cut, noEnd);
  form->ChangesMade = false;
  answerFileDialog(cut);
  QTest::mouseClick(form->suiButton3, Qt::LeftButton);
  EXPECT_EQ(texts(), QStringList({"first", "second"}));
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_EQ(testsupport::prompts()[0].text, incomplete);
}
