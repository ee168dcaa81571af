// The main window's start-up, first showing, closing prompt and document model.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "editor/dialogs/about_box.h"
#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "objects/art_panel.h"
#include "objects/gradient_fill.h"
#include "objects/pictures/image_control.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "platform/widgets/fold_panel.h"
#include "support/test_support.h"

namespace {
const QString kTexturesMessage = QStringLiteral(
    "The textures directory could not be found.  Please choose a new directory by selecting "
    "Options | Directories on the Home Page");
const QString kSavePrompt =
    QStringLiteral("Changes have not been saved. Do you want to save your changes?");

// A program folder with (or without) the installation folders the start-up looks for.
QString programFolder(bool withFolders) {
  const QString dir = testsupport::scratchDir();
  if (withFolders) {
    QDir().mkpath(dir + "/textures");
    QDir().mkpath(dir + "/backgrounds");
    for (const char* ruler : {"shortheightruler.png", "widthruler.png"})
      QFile::copy(QStringLiteral(QUORVEX_SOURCE_DIR "/assets/") + ruler, dir + "/" + ruler);
  }
  SetProgramDirectory(dir);
  return IncludeTrailingPathDelimiter(dir);
}

// The Save command counted instead of run; a save clears the flag as the real one does.
class CountingForm : public TForm1 {
 public:
  int saves = 0;
  bool Button1Click() override {
    ++saves;
    ChangesMade = false;
    return true;
  }
};

int countPrompts(const QString& text) {
  int n = 0;
  for (const PromptRequest& r : testsupport::prompts()) n += r.text == text;
  return n;
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::clearPrompts();
    QFile::remove(TRegistry::DefaultFile());  // every test starts as a first run
    // The program block makes the data module before the main window; so do the tests.
    if (!DataModule1) DataModule1 = new TDataModule1;
  }
};
}  // namespace

TEST_F(MainWindowTest, StartsWithFoldersTabsAndAnEmptyDocument) {
  const QString program = programFolder(true);
  TForm1 form;
  EXPECT_EQ(Form1, &form);
  EXPECT_TRUE(testsupport::prompts().empty());
  EXPECT_TRUE(form.TempDirectory.endsWith('/'));
  EXPECT_TRUE(QFileInfo(form.TempDirectory).isDir());
  EXPECT_EQ(form.ProgramDirectory, program);
  EXPECT_EQ(form.TextureDirectory, program + "textures/");
  EXPECT_EQ(form.BackgroundDirectory, program + "backgrounds/");
  EXPECT_EQ(form.windowTitle(), "Quorvex");

  QStringList tabs;
  for (int i = 0; i < form.suiPageControl1->count(); ++i) tabs << form.suiPageControl1->tabText(i);
  EXPECT_EQ(tabs, QStringList({"Home", "Size", "Background", "Shapes", "Images", "Text", "Text+",
                               "Save", "Animation"}));
  EXPECT_EQ(form.suiPageControl1->currentWidget(), form.suiTabSheet1);
  EXPECT_EQ(form.suiPanel11->Caption(), "Tool Menu");

  ASSERT_NE(form.Preview, nullptr);
  EXPECT_EQ(form.Preview->parentWidget(), form.Panel1);
  EXPECT_EQ(form.Preview->size(), QSize(468, 60));
  EXPECT_EQ(form.Preview->Color(), clr::White);
  EXPECT_EQ(form.Preview->BevelOuter(), bvNone);
  const auto children = form.Preview->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(children.size(), 2);
  EXPECT_EQ(children[0], form.Image2);
  EXPECT_EQ(children[1], form.LMDGradientFill);
  EXPECT_EQ(children[1]->objectName(), "gradient");
  EXPECT_TRUE(children[1]->isHidden());
  EXPECT_EQ(form.LMDGradientFill->FillStyle(), gfsGradient);
  EXPECT_EQ(form.LMDGradientFill->GradientStyle(), gstVertical);
  EXPECT_TRUE(form.Image2->Stretch());
  EXPECT_TRUE(form.Image2->Transparent());
  EXPECT_EQ(form.TextCounter + form.ImageCounter + form.ShapeCounter, 0);
  EXPECT_FALSE(form.ChangesMade);
  EXPECT_TRUE(form.FirstShow);
  EXPECT_EQ(form.SaveFilterIndex, -99);
  EXPECT_EQ(form.FormHeightOverCanvas, form.height() - form.Panel1->height() - 20);
  // Centred in the work area by integer halves.
  EXPECT_GT(form.Panel1->width(), 468);
  EXPECT_EQ(form.Preview->x(), (form.Panel1->width() - 468) / 2);
  EXPECT_EQ(form.Preview->y(), (form.Panel1->height() - 60) / 2);
  // The empty canvas renders as plain white.
  const QImage banner = form.Preview->RenderBanner();
  EXPECT_EQ(banner.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(banner.pixel(467, 59), qRgb(255, 255, 255));

  form.Button15Click();
  EXPECT_EQ(form.suiPageControl1->currentWidget(), form.suiTabSheet2);
}

TEST_F(MainWindowTest, MissingFoldersAreReportedOnce) {
  const QString program = programFolder(false);
  TForm1 form;
  EXPECT_EQ(countPrompts(kTexturesMessage), 1);
  EXPECT_EQ(countPrompts(QStringLiteral("The backgrounds directory '") + program +
                         QStringLiteral("backgrounds/' could not be found.  Please choose a new "
                                        "directory by selecting Options | Directories on the "
                                        "Home Page")),
            1);
  // The rulers are missing too: their loader's message, and start-up goes on.
  EXPECT_EQ(testsupport::prompts().size(), 4u);
  EXPECT_NE(form.Preview, nullptr);
}

TEST_F(MainWindowTest, FirstShowingClearsChangesOnlyOnce) {
  programFolder(true);
  TForm1 form;
  form.ChangesMade = true;
  form.show();
  EXPECT_FALSE(form.ChangesMade);
  EXPECT_FALSE(form.FirstShow);
  EXPECT_TRUE(form.suiPanel6->Folded());
  EXPECT_TRUE(form.suiPanel9->Folded());
  form.ChangesMade = true;
  form.hide();
  form.show();
  EXPECT_TRUE(form.ChangesMade);
  form.ChangesMade = false;
}

TEST_F(MainWindowTest, ClosingWithChangesAsksAndFollowsTheAnswer) {
  programFolder(true);
  struct Case {
    TModalResult answer;
    bool closes;
    int saves;
  };
  for (const Case c : {Case{mrYes, false, 1}, Case{mrNo, true, 0}, Case{mrCancel, false, 0}}) {
    testsupport::clearPrompts();
    CountingForm form;
    form.show();
    form.ChangesMade = true;
    testsupport::queuedAnswers().push_back({c.answer, {}});
    EXPECT_EQ(form.close(), c.closes) << c.answer;
    EXPECT_EQ(form.saves, c.saves) << c.answer;
    ASSERT_EQ(testsupport::prompts().size(), 1u);
    const PromptRequest& asked = testsupport::prompts()[0];
    EXPECT_EQ(asked.caption, "Quorvex");
    EXPECT_EQ(asked.text, kSavePrompt);
    EXPECT_EQ(asked.buttons, unsigned(mbYesNoCancel));
    if (c.answer == mrYes) {
      // Saved: the next close goes through at once.
      EXPECT_TRUE(form.close());
      EXPECT_EQ(testsupport::prompts().size(), 1u);
    }
  }
}

TEST_F(MainWindowTest, ExitAsksTheSameQuestionAndCancelKeepsTheWindow) {
  programFolder(true);
  CountingForm form;
  form.show();
  form.Exit1Click();  // nothing unsaved: no question
  EXPECT_TRUE(testsupport::prompts().empty());
  form.ChangesMade = true;
  testsupport::queuedAnswers().push_back({mrCancel, {}});
  form.Exit1Click();
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_EQ(testsupport::prompts()[0].text, kSavePrompt);
  EXPECT_TRUE(form.isVisible());
  form.ChangesMade = false;
}

TEST_F(MainWindowTest, NamesCountOnAcrossNewDocumentsAndNewDropsTheOldCanvas) {
  programFolder(true);
  TForm1 form;
  EXPECT_EQ(form.NextTextName(), "s1");
  EXPECT_EQ(form.NextTextName(), "s2");
  EXPECT_EQ(form.NextImageName(), "iii1");
  QPointer<TArtPanel> old = form.Preview;
  auto* legacy = new QLabel(form.Preview);
  form.CurrentSmallText = legacy;
  form.SelectedName = "s2";
  form.ChangesMade = true;

  form.NewDocument();
  EXPECT_TRUE(old.isNull());
  EXPECT_EQ(form.CurrentSmallText, nullptr);
  EXPECT_TRUE(form.SelectedName.isEmpty());
  EXPECT_FALSE(form.ChangesMade);
  EXPECT_EQ(form.Preview->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 2);
  EXPECT_EQ(form.NextTextName(), "s3");
  EXPECT_EQ(form.NextShapeName(), "sss1");
  EXPECT_EQ(form.NextImageName(), "iii2");
}

TEST_F(MainWindowTest, CleanPreviewLeavesExactlyTheTwoBaseChildren) {
  programFolder(true);
  TForm1 form;
  TArtPanel* canvas = form.Preview;
  auto* legacy = new QLabel(canvas);
  form.CurrentSmallText = legacy;
  auto* object = new QWidget(canvas);
  object->setObjectName(form.NextTextName());
  auto* deleted = new QWidget(canvas);
  MarkDeleted(deleted);
  delete form.LMDGradientFill;  // the restore makes it again when it is missing
  form.LMDGradientFill = nullptr;
  form.TntEdit1->setText("old text");
  canvas->SetColor(clr::Red);

  EXPECT_EQ(FindCanvasObject(canvas, "s1"), object);
  form.CleanPreview();
  EXPECT_EQ(form.Preview, canvas);
  const auto children = canvas->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(children.size(), 2);
  EXPECT_EQ(children[0], form.Image2);
  EXPECT_EQ(children[1], form.LMDGradientFill);
  EXPECT_EQ(form.LMDGradientFill->objectName(), "gradient");
  EXPECT_EQ(FindCanvasObject(canvas, "s1"), nullptr);
  EXPECT_EQ(form.CurrentSmallText, nullptr);
  EXPECT_EQ(canvas->Color(), clr::White);
  EXPECT_TRUE(form.TntEdit1->text().isEmpty());
}

namespace {
// Sends the work area a press, F1 and Alt+Left the first time it is hidden while `armed`: when
// the window is freed, events still reach its children after the window's own members are gone.
class TeardownEvents : public QObject {
 public:
  bool armed = false;
  int sent = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!armed || event->type() != QEvent::Hide) return false;
    armed = false;
    auto* area = static_cast<QWidget*>(watched);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), area->mapToGlobal(QPointF(3, 3)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &press);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(area, &f1);
    QKeyEvent nudge(QEvent::KeyPress, Qt::Key_Left, Qt::AltModifier);
    QApplication::sendEvent(area, &nudge);
    ++sent;
    return false;
  }
};
}  // namespace

// Freed while shown, docked or floating: the filters that watch the work area, the canvas and
// every key read the window's members, so they must be gone before the window stops being one
// (the sanitizers report any read of it then). Had F1 still reached the window's help, the
// program folder without help pages would have made it ask.
TEST_F(MainWindowTest, FreedShownOrFloatingNoFilterActsOnTheDyingWindow) {
  programFolder(true);
  for (const bool floating : {false, true}) {
    SCOPED_TRACE(floating ? "floating" : "docked");
    testsupport::clearPrompts();
    auto form = std::make_unique<TForm1>();
    form->show();
    if (floating) form->UndockWorkArea();
    QApplication::processEvents();
    QPointer<QWidget> area = form->Panel1;
    QPointer<QWidget> floatingWindow = form->PreviewDockForm.data();
    ASSERT_EQ(floatingWindow.isNull(), !floating);
    TeardownEvents events;
    area->installEventFilter(&events);
    events.armed = true;
    form.reset();
    EXPECT_EQ(events.sent, 1);
    EXPECT_TRUE(area.isNull());
    EXPECT_TRUE(floatingWindow.isNull());
    EXPECT_EQ(Form1, nullptr);
    EXPECT_TRUE(testsupport::prompts().empty())
        << testsupport::prompts().front().text.toStdString();
  }
}

TEST(AboutBox, CaptionAndVersion) {
  TfrmAboutBox box;
  EXPECT_EQ(box.windowTitle(), "About Quorvex");
  EXPECT_EQ(box.Label1->text(), "Version: 9.0.2");
  EXPECT_EQ(box.palette().color(QPalette::Window), QColor(0xEC, 0xF5, 0xFF));
}
