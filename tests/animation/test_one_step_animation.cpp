// The one-step window driven headless: first selection and defaults, the start picture, own
// animations saved and read back with gifsicle, the animation section of the project file, and
// the save tail of the transition types through a stand-in engine.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QRegularExpression>

#include "animation/one_step_animation.h"
#include "editor/data_module.h"
#include "editor/main_window.h"
#include "editor/project_blocks.h"
#include "objects/art_panel.h"
#include "objects/smooth_label.h"
#include "platform/folders.h"
#include "platform/spin_field.h"
#include "platform/swatch.h"
#include "platform/text_file.h"
#include "support/test_support.h"

namespace {
// Builds a main window and a one-step window for each test and joins them through the OneStep
// hooks. Tests then set the window's fields directly and look at its state, the files in the
// scratch folder and the recorded prompts.
class OneStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::clearPrompts();
    testsupport::queuedAnswers().clear();
    dir = testsupport::scratchDir() + "/";
    SetProgramDirectory(dir);
    DataModule1 = new TDataModule1;
    form = std::make_unique<TForm1>();
    Form1 = form.get();
    form->QvdDirectory = dir + "projects/";
    form->TempDirectory = dir + "temp/";
    QDir().mkpath(form->QvdDirectory);
    QDir().mkpath(form->TempDirectory);
    window = std::make_unique<TfrmOneStepAnimation>();
    frmOneStepAnimation = window.get();
    // These hooks let the main window's project code read and set this window's fields. They look
    // the window up through the fixture at call time, so they may run only while it exists.
    form->OneStep.AnimationFields = [this] { return window->AnimationFields(); };
    form->OneStep.SetAnimationFields = [this](const QvdAnimation& a) {
      window->SetAnimationFields(a);
    };
    form->OneStep.Show = [this] { window->ShowFromMainWindow(); };
    // Cleared a second time so that messages raised during construction don't count; some tests
    // expect exactly one prompt.
    testsupport::clearPrompts();
  }
  // Takes things down in the reverse of SetUp's order, the one-step window before the main window
  // and the data module last. Each global is nulled after its object is gone, so none is left
  // dangling for the next test.
  void TearDown() override {
    window.reset();
    frmOneStepAnimation = nullptr;
    form.reset();
    Form1 = nullptr;
    delete DataModule1;
    DataModule1 = nullptr;
  }
  // Fills the label from a project text block. The name comes from the main window's own
  // numbering, so two calls leave its TextCounter at 2, which the marquee test relies on.
  TSmoothLabel3D* addText(const QString& caption, int left, int top) {
    auto* t = new TSmoothLabel3D(form->Preview);
    QvdText b;
    b.text = caption;
    b.left = left;
    b.top = top;
    b.font = "Liberation Sans";
    projectblocks::ApplyTextBlock(*t, b, {});
    t->setObjectName(form->NextTextName());
    t->show();
    return t;
  }
  // The row number is the animation type. Applying the defaults overwrites the spin fields, so a
  // test must call this before it sets its own speed, step, loop or last delay.
  void select(int type) {
    window->suiListBox1->setCurrentRow(type);
    window->ApplyTypeDefaults();
  }
  static QString info(const QString& path) {
    QByteArray out;
    EXPECT_EQ(testsupport::run("gifsicle", {"--info", path}, &out), 0);
    return QString::fromUtf8(out);
  }
  // Takes the count from text such as " 3 images". The pattern needs the plural, so a file
  // reported with "1 image" yields 0, as does text without a count.
  static int images(const QString& info) {
    const auto m = QRegularExpression(" (\\d+) images").match(info);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
  }

  QString dir;
  std::unique_ptr<TForm1> form;
  std::unique_ptr<TfrmOneStepAnimation> window;
};
}  // namespace

TEST_F(OneStepTest, OpeningWithoutSelectionSelectsBlindsWithItsDefaults) {
  EXPECT_EQ(window->windowTitle(), "One Step Animation");
  // The row is what a project stores as AnimationType, so an entry added or moved in the middle
  // would change the meaning of saved projects. Row 91 ends the transitions and row 92 starts the
  // text animations.
  EXPECT_EQ(window->suiListBox1->count(), 121);
  EXPECT_EQ(window->suiListBox1->item(0)->text(), "Blinds");
  EXPECT_EQ(window->suiListBox1->item(91)->text(), "Square Interlace");
  EXPECT_EQ(window->suiListBox1->item(92)->text(), "Text Animation - Blink");
  // The step is 1 before the window opens and 10 afterwards, so the later check can pass only if
  // opening applied the defaults.
  EXPECT_EQ(window->SuiSpinEdit2->Value(), 1);
  form->OneStep.Show();
  EXPECT_EQ(window->suiListBox1->currentRow(), 0);
  EXPECT_EQ(window->AnimationKind, 1);
  EXPECT_EQ(window->SuiSpinEdit1->Value(), 10);
  EXPECT_EQ(window->SuiSpinEdit2->Value(), 10);
  EXPECT_EQ(window->SuiSpinEdit4->Value(), 150);
  EXPECT_TRUE(QFileInfo::exists(form->TempDirectory + "temp001.bmp"));
  window->hide();
}

TEST_F(OneStepTest, StartPictureIsTheSavedBannerOnlyForTheUnchangedDesign) {
  form->Preview->SetColor(clr::White);
  // A red file against a white canvas: the colour of one pixel tells whether the start picture was
  // loaded from the saved banner or rendered from the design.
  QImage saved(form->Preview->size(), QImage::Format_RGB32);
  saved.fill(Qt::red);
  ASSERT_TRUE(saved.save(dir + "banner.bmp"));
  struct Case {
    QString savedName;
    bool changed;
    QRgb expected;
  } cases[] = {{dir + "banner.bmp", false, qRgb(255, 0, 0)},     // saved and unchanged
               {dir + "banner.bmp", true, qRgb(255, 255, 255)},  // edited since
               {QString(), false, qRgb(255, 255, 255)}};         // new design
  for (const Case& c : cases) {
    DataModule1->SaveDialog1.FileName = c.savedName;
    form->ChangesMade = c.changed;
    const QImage start = window->MakeStartPicture();
    ASSERT_EQ(start.size(), form->Preview->size());
    EXPECT_EQ(start.pixel(3, 3), c.expected) << c.savedName.toStdString() << c.changed;
    // The returned picture and the temp001.bmp written along with it must come from the same
    // source.
    EXPECT_EQ(QImage(form->TempDirectory + "temp001.bmp").pixel(3, 3), c.expected);
  }
}

TEST_F(OneStepTest, OwnAnimationsSaveTheirFrameCountsAndLoopForever) {
  addText("Lower", 10, 20);
  // Type 93 makes 21 frames at step 1 and 6 at step 4, which fits 20 / step + 1, and a step as
  // large as 1000 still gives 2. Type 95 goes there and back, so it makes twice as many: 42 and
  // 12. Type 92 makes 2 frames at step 3.
  struct Case {
    int type, step, frames;
    int written;  // the optimiser merges the two equal frames where Fade In & Out turns
  } cases[] = {{93, 1, 21, 21}, {95, 1, 42, 41},  {93, 4, 6, 6}, {95, 4, 12, 11},
               {92, 3, 2, 2},   {93, 1000, 2, 2}, {116, 4, 6, 6}};
  for (const Case& c : cases) {
    select(c.type);
    window->SuiSpinEdit2->setValue(c.step);
    // A loop count of 5 is set on purpose: these types must ignore it, loop forever and put the
    // field back to 0.
    window->SuiSpinEdit3->setValue(5);
    const QString path = dir + QString("own%1.gif").arg(c.type);
    ASSERT_TRUE(window->SaveToFile(path)) << c.type;
    const QString text = info(path);
    // FramesUsed counts the frames made, while the label further down shows the images in the
    // file. For type 95 at step 1 these are 42 and 41.
    EXPECT_EQ(window->FramesUsed, c.frames) << c.type << " step " << c.step;
    EXPECT_EQ(images(text), c.written) << c.type << " step " << c.step << text.toStdString();
    EXPECT_TRUE(text.contains("loop forever")) << c.type;
    EXPECT_EQ(window->SuiSpinEdit3->Value(), 0);
    EXPECT_FALSE(window->Saving);
    EXPECT_EQ(window->Label3->text(), "Number of frames used: " + QString::number(images(text)));
    // The last frame lingers.
    EXPECT_TRUE(text.trimmed().endsWith(
        QString("delay %1s").arg(window->SuiSpinEdit4->Value() / 100.0, 0, 'f', 2)))
        << text.toStdString();
    // The project of the design beside the projects, with the one-step settings.
    const QStringList project =
        textfile::ReadLines(form->QvdDirectory + QString("own%1.QVD").arg(c.type));
    EXPECT_TRUE(project.contains("AnimationType=" + QString::number(c.type))) << c.type;
  }
}

TEST_F(OneStepTest, MarqueeMovesOnlyTheLowerTextAndLeavesTheMainCanvasAlone) {
  // Lower sits at top 20 and Upper at top 5, so Lower is the text that the marquee has to pick.
  TSmoothLabel3D* lower = addText("Lower", 10, 20);
  TSmoothLabel3D* upper = addText("Upper", 200, 5);
  select(110);  // Text Animation - Marquee Left: the last frame puts the text at -w
  window->SuiSpinEdit2->setValue(4);
  window->RenderOwnAnimation(110);
  // The animation runs on copies inside the one-step window's own Preview, which is why the labels
  // on the main canvas can be compared with them afterwards.
  QList<TSmoothLabel3D*> rebuilt = window->Preview->findChildren<TSmoothLabel3D*>();
  ASSERT_EQ(rebuilt.size(), 2);
  // The animated one is brought to the front, so it is the last child.
  EXPECT_EQ(rebuilt.last()->x(), -rebuilt.last()->width());
  // The animated copy must end with the same alpha as the original.
  EXPECT_EQ(rebuilt.last()->Font3D().Alpha(), lower->Font3D().Alpha());
  EXPECT_EQ(rebuilt.first()->pos(), upper->pos());
  EXPECT_EQ(lower->pos(), QPoint(10, 20));
  EXPECT_EQ(form->TextCounter, 2);  // the rebuilds name their objects with their own counters
  EXPECT_TRUE(QFileInfo::exists(form->TempDirectory + "temponestep.gif"));
  // Step 4 gives 6 frames here, as it does for types 93 and 116 when they are saved.
  EXPECT_EQ(window->Label3->text(), "Number of frames used: 6");
}

TEST_F(OneStepTest, AnimationSectionIsWrittenAndStoredValuesWinOverTypeDefaults) {
  select(100);
  // These values are set after select(100), so they replace the defaults of that type and are what
  // the project has to keep.
  window->SuiSpinEdit1->SetText("33");
  window->SuiSpinEdit2->SetText("7");
  window->SuiSpinEdit3->SetText("5");
  window->SuiSpinEdit4->SetText("77");
  window->suiCheckBox1->setChecked(true);
  DataModule1->OneStepAnimColorDialog.Color = TColor(0x00123456);
  form->SaveProject(dir + "anim.qvd", {}, nullptr, false, true);
  const QStringList lines = textfile::ReadLines(dir + "anim.qvd");
  const int at = int(lines.indexOf("<ANIMATION>"));
  ASSERT_GE(at, 0);
  // Nine lines: the two tags and the seven settings between them, in a fixed order. The colour is
  // written as eight hex digits after a dollar sign, so 0x00123456 becomes $00123456.
  EXPECT_EQ(lines.mid(at, 9),
            QStringList({"<ANIMATION>", "AnimationType=100", "AnimationSpeed=33", "AnimationStep=7",
                         "AnimationLoop=5", "AnimationLastFrame=77", "AnimationReverse=TRUE",
                         "AnimationBackColor=$00123456", "</ANIMATION>"}));
  // Without the option no section is written.
  form->SaveProject(dir + "plain.qvd", {}, nullptr, false, false);
  EXPECT_FALSE(textfile::ReadLines(dir + "plain.qvd").contains("<ANIMATION>"));

  // Moves the window away from the saved state, with another type and its defaults, the box
  // unchecked and a white colour, so that the values checked below can come only from the loaded
  // file.
  select(3);
  window->suiCheckBox1->setChecked(false);
  DataModule1->OneStepAnimColorDialog.Color = clr::White;
  ASSERT_TRUE(form->LoadProject(form.get(), dir + "anim.qvd", nullptr, false));
  EXPECT_EQ(window->suiListBox1->currentRow(), 100);
  // Type 100 belongs to kind 2, whereas Blinds, type 0, is kind 1; loading must switch the kind
  // along with the row. The stored speed, step, loop and last delay have to survive that switch.
  EXPECT_EQ(window->AnimationKind, 2);
  EXPECT_EQ(window->SuiSpinEdit1->Text(), "33");
  EXPECT_EQ(window->SuiSpinEdit2->Text(), "7");
  EXPECT_EQ(window->SuiSpinEdit3->Text(), "5");
  EXPECT_EQ(window->SuiSpinEdit4->Text(), "77");
  EXPECT_TRUE(window->suiCheckBox1->isChecked());
  EXPECT_EQ(DataModule1->OneStepAnimColorDialog.Color, TColor(0x00123456));
  // The swatch must follow the colour held by the dialog, or the window would show a different
  // colour from the one it uses.
  EXPECT_EQ(window->pnlBackColor->Color(), TColor(0x00123456));
}

TEST_F(OneStepTest, TransitionSaveEndsInTheTailWithLoopLastDelayAndSmallerFile) {
  select(0);
  // Without the transition engines a save says so and writes nothing.
  EXPECT_FALSE(window->SaveToFile(dir + "none.gif"));
  EXPECT_FALSE(QFileInfo::exists(dir + "none.gif"));
  ASSERT_EQ(testsupport::prompts().size(), 1u);

  // The engine only adds its frames to the GIF it is given and returns their number. Loop, last
  // delay, colour table and project are left to the window's save, which is what this test checks.
  window->Transitions.Save = [](int, const QImage&, TAnimatedGifSave& gif) {
    for (int k = 0; k < 3; ++k) {
      QImage f(40, 20, QImage::Format_RGB32);
      // Each frame has 800 differently coloured pixels, too many for one 256-colour table. Red can
      // pass 255, as in 39 * 6 + 100 = 334, and qRgb keeps the low byte, 78.
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) f.setPixel(x, y, qRgb(x * 6 + k * 50, y * 12, (x * y) & 255));
      gif.AddGifFrame(f, 0, 10);
    }
    return 3;
  };
  window->SuiSpinEdit3->SetText("5");
  // This button chooses the smaller file, so the result must have no local colour table.
  window->suiRadioButton2->setChecked(true);
  ASSERT_TRUE(window->SaveToFile(dir + "blinds"));  // typed without extension
  const QString text = info(dir + "blinds.gif");
  EXPECT_EQ(images(text), 3);
  EXPECT_TRUE(text.contains("loop count 4")) << text.toStdString();
  EXPECT_FALSE(text.contains("local color table")) << text.toStdString();
  // No last delay is set in this test: 1.50s is the default of 150 that select(0) applied.
  EXPECT_TRUE(text.trimmed().endsWith("delay 1.50s")) << text.toStdString();
  EXPECT_EQ(window->Label3->text(), "Number of frames used: 3");
  EXPECT_FALSE(window->Saving);
  EXPECT_TRUE(QFileInfo::exists(form->QvdDirectory + "blinds.QVD"));

  // One play needs no loop block, so gifsicle must not mention a loop at all.
  window->SuiSpinEdit3->SetText("1");
  ASSERT_TRUE(window->SaveToFile(dir + "once.gif"));
  EXPECT_FALSE(info(dir + "once.gif").contains("loop"));
}

TEST_F(OneStepTest, PreviewWithoutASavedFileAsksToSaveFirst) {
  // The preview goes by this dialog's file name, so clearing it puts the window in the state
  // before a first save. The click handler is called directly and must answer with one message.
  DataModule1->SaveDialog2.FileName.clear();
  window->LMDShapeButton2Click();
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_EQ(testsupport::prompts()[0].text, "Please save the image before previewing.");
  EXPECT_EQ(testsupport::prompts()[0].caption, "One Step Animation");
}
