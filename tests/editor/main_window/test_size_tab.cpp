// The Size tab: presets and the preset the typed size selects, the one validation of typed
// sizes, the rulers following the canvas, the outline re-fit, and the background picker's
// folder and its Stretch / Resize / Cancel answers.
#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include "editor/dialogs/select_background_image.h"
#include "objects/pictures/image_control.h"
#include "objects/shapes/smoot_shape3d.h"
#include "platform/folders.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/spin_field.h"
#include "tests/editor/editing_form.h"

namespace {
// The picker answered from the test: a file and its size, or Cancel.
class PickingForm : public EditingForm {
 public:
  // An empty optional stands for Cancel. A set value stays set, so each later call of the picker
  // gets the same answer until a test changes it.
  std::optional<std::tuple<QString, int, int>> pick;
  bool ExecuteBackgroundPicker(QString& file, int& width, int& height) override {
    if (!pick) return false;
    std::tie(file, width, height) = *pick;
    return true;
  }
};
}  // namespace

class SizeTab : public EditingTest {
 protected:
  // SetText puts the whole number in at once, so the canvas sees no partial values on the way;
  // tests that need those send single keys instead.
  void type(TSpinField* field, const QString& text) {
    field->Edit()->setFocus();
    field->SetText(text);
    QTest::keyClick(field->Edit(), Qt::Key_Return);  // leaving the box
  }
};

TEST_F(SizeTab, APresetSizesTheCanvasWithoutAWidthSnapshot) {
  form->suiRadioGroup1->Button(1)->click();  // Leaderboard
  EXPECT_EQ(form->Preview->size(), QSize(728, 90));
  EXPECT_EQ(form->suiRadioGroup1->ItemIndex(), 1);
  EXPECT_TRUE(form->ChangesMade);
  EXPECT_EQ(form->snapshots, 1);  // the height's change only
  EXPECT_EQ(form->suiSpinEdit1->Text(), "728");
  // Centred in the work area.
  EXPECT_EQ(form->Preview->x(), (form->Panel1->width() - 728) / 2);
}

TEST_F(SizeTab, TypedSizesSelectTheirPreset) {
  struct Case {
    const char* width;
    const char* height;
    int item;
  };
  // The cases share one form, so each starts from the size the last one left: after 468 x 61,
  // typing 485 gives 485 x 61 until the height follows. The preset is therefore checked only after
  // both fields. 468 x 61 has to select item 20, not item 0, which is 468 x 60, so one pixel
  // decides.
  const Case cases[] = {
      {"468", "61", 20}, {"485", "68", 18}, {"850", "315", 19}, {"88", "31", 6}, {"125", "125", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    type(form->suiSpinEdit1, c.width);
    type(form->suiSpinEdit2, c.height);
    EXPECT_EQ(form->suiRadioGroup1->ItemIndex(), c.item);
    EXPECT_EQ(form->Preview->size(), QSize(QString(c.width).toInt(), QString(c.height).toInt()));
  }
}

TEST_F(SizeTab, SizesOutsideTenToTheLimitNeverReachTheCanvas) {
  // The limits are read from the form because the width's depends on the screen: 1920 pixels wide
  // gives 2020, so the refused case types 2021.
  const int widthLimit = form->MaxBannerWidth(), heightLimit = form->MaxBannerHeight();
  EXPECT_EQ(widthLimit, QGuiApplication::primaryScreen()->size().width() + 100);
  struct Case {
    bool width;
    QString text;
    bool accepted;
  };
  // Order matters here: the accepted width of 10 is the last width typed, and the check after the
  // loop relies on the canvas still having it.
  const Case cases[] = {{true, "9", false},  {true, QString::number(widthLimit + 1), false},
                        {true, "0", false},  {true, "10", true},
                        {false, "9", false}, {false, QString::number(heightLimit + 1), false},
                        {false, "10", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    testsupport::clearPrompts();
    // Taken anew for each case, since an accepted size changes what the next refusal has to
    // preserve.
    const QSize before = form->Preview->size();
    type(c.width ? form->suiSpinEdit1 : form->suiSpinEdit2, c.text);
    if (c.accepted) {
      EXPECT_EQ(c.width ? form->Preview->width() : form->Preview->height(), 10);
      EXPECT_TRUE(promptTexts().isEmpty());
    } else {
      EXPECT_EQ(form->Preview->size(), before);
      // An assertion that stops the test, because the next check reads the first prompt and there
      // must be one.
      ASSERT_EQ(promptTexts().size(), 1);
      EXPECT_EQ(promptTexts()[0],
                c.width ? "The Width must be between 10 and " + QString::number(widthLimit)
                        : "The Height must be between 10 and " + QString::number(heightLimit));
    }
    EXPECT_GE(form->Preview->width(), 10);
    EXPECT_GE(form->Preview->height(), 10);
  }
  // While typing, the passing values below 10 never resize the canvas either.
  form->suiSpinEdit1->SetText("0");
  EXPECT_EQ(form->Preview->width(), 10);
}

// Typed with real keys: sizes follow the keystrokes while they are in range, and a size refused
// on leaving the field leaves the banner and the window as they were before the typing began.
TEST_F(SizeTab, ARefusedTypedSizeLeavesTheBannerAsBeforeTheTyping) {
  // The fields must be on the visible page: a hidden widget cannot hold the keyboard focus, which
  // is checked below.
  form->suiPageControl1->setCurrentWidget(form->suiTabSheet2);
  QApplication::processEvents();
  // Ctrl+A selects the old number so that the first digit replaces it. Return is left out, so the
  // caller can look at the canvas between the last key and the moment the field is left.
  auto typeKeys = [](TSpinField* field, const char* keys) {
    QLineEdit* edit = field->Edit();
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, keys);
  };
  struct Case {
    bool width;
    const char* keys;
    int passing;  // a side the keystrokes reached on the way
  };
  // "50000" passes 5, 50, 500 and 5000. The passing value is only a lower bound, as the limit
  // depends on the screen and a larger step such as 999 may or may not be shown.
  const Case cases[] = {{true, "99999", 99}, {false, "99999", 99}, {true, "50000", 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    TSpinField* field = c.width ? form->suiSpinEdit1 : form->suiSpinEdit2;
    // Brings every case back to the same start, because the one before ends with a side of 120.
    form->suiRadioGroup1->Button(0)->click();  // 468 x 60
    QApplication::processEvents();
    const QSize canvas = form->Preview->size(), window = form->size();
    testsupport::clearPrompts();
    typeKeys(field, c.keys);
    // On the way the canvas followed the passing values.
    EXPECT_GE(c.width ? form->Preview->width() : form->Preview->height(), c.passing);
    QTest::keyClick(field->Edit(), Qt::Key_Return);
    // The prompts were cleared before the first key, so a single one also shows that no keystroke
    // on the way, neither the 9 below the range nor the numbers above it, asked anything.
    ASSERT_EQ(promptTexts().size(), 1);
    EXPECT_TRUE(promptTexts()[0].startsWith(c.width ? "The Width must be between 10 and "
                                                    : "The Height must be between 10 and "));
    EXPECT_EQ(form->Preview->size(), canvas);
    EXPECT_EQ(form->size(), window);
    EXPECT_EQ(form->Preview->x(), (form->Panel1->width() - canvas.width()) / 2);
    // After a refusal the field and the canvas disagree: the field keeps the refused number and
    // the focus for correction, while the canvas is back at its old size.
    EXPECT_EQ(field->Text(), c.keys);  // the text stays as typed
    EXPECT_TRUE(field->Edit()->hasFocus());
    if (!c.width) form->grab().save(testsupport::outputDir() + "/size-height-refused.png");
    // Leaving the field again changes nothing more; a good size then applies as usual.
    QTest::keyClick(field->Edit(), Qt::Key_Return);
    EXPECT_EQ(form->Preview->size(), canvas);
    typeKeys(field, "120");
    QTest::keyClick(field->Edit(), Qt::Key_Return);
    EXPECT_EQ(c.width ? form->Preview->width() : form->Preview->height(), 120);
  }
  const QImage shown = form->grab().toImage();
  ASSERT_TRUE(shown.save(testsupport::outputDir() + "/size-refused.png"));
}

// Undo over the window's real snapshots: a typed size that is refused leaves no step behind,
// one that is accepted is one step, whatever sizes the canvas showed while it was typed.
TEST(SizeUndo, ARefusedTypedSizeLeavesNoStepAndAnAcceptedOneIsOne) {
  const QString program = testsupport::scratchDir();
  QDir().mkpath(program + "/textures");
  QDir().mkpath(program + "/backgrounds");
  SetProgramDirectory(program);
  // The form's handlers use this global, so it is created before the form and deleted only after
  // the form is gone.
  DataModule1 = new TDataModule1;
  auto form = std::make_unique<TForm1>();
  form->show();
  QApplication::setActiveWindow(form.get());
  form->suiPageControl1->setCurrentWidget(form->suiTabSheet2);
  QApplication::processEvents();
  testsupport::clearPrompts();
  // Unlike the helper in the test above, this one ends with Return, so each call is one complete
  // edit, accepted or refused.
  const auto typeKeys = [](TSpinField* field, const char* keys) {
    QLineEdit* edit = field->Edit();
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, keys);
    QTest::keyClick(edit, Qt::Key_Return);
  };
  const auto undo = [&] { QTest::mouseClick(form->UndoButton, Qt::LeftButton); };
  const auto redo = [&] { QTest::mouseClick(form->RedoButton, Qt::LeftButton); };
  const int startHeight = form->height();
  ASSERT_EQ(form->Preview->size(), QSize(468, 60));
  typeKeys(form->suiSpinEdit1, "300");  // passes 3 and 30 on the way
  typeKeys(form->suiSpinEdit1, "99999");
  typeKeys(form->suiSpinEdit2, "50000");
  ASSERT_EQ(testsupport::prompts().size(), 2u);
  ASSERT_EQ(form->Preview->size(), QSize(300, 60));
  // One undo has to go from 300 straight to 468 and leave the button disabled. A step kept for the
  // passing 30, or for either refused number, would show up as another size or as a button still
  // enabled.
  undo();
  EXPECT_EQ(form->Preview->size(), QSize(468, 60));
  // The field still held the refused 99999, so undo has to rewrite its text as well as the canvas
  // size.
  EXPECT_EQ(form->suiSpinEdit1->Text(), "468");
  EXPECT_EQ(form->height(), startHeight);
  EXPECT_FALSE(form->UndoButton->isEnabled());
  redo();
  EXPECT_EQ(form->Preview->size(), QSize(300, 60));
  EXPECT_FALSE(form->RedoButton->isEnabled());
  // A height typed and accepted is one step too.
  typeKeys(form->suiSpinEdit2, "125");
  ASSERT_EQ(form->Preview->size(), QSize(300, 125));
  undo();
  EXPECT_EQ(form->Preview->size(), QSize(300, 60));
  undo();
  EXPECT_EQ(form->Preview->size(), QSize(468, 60));
  form->grab().save(testsupport::outputDir() + "/size-undo.png");
  form.reset();
  delete DataModule1;
  DataModule1 = nullptr;
}

TEST_F(SizeTab, RulersFollowTheCanvas) {
  EXPECT_FALSE(form->HeightRuler->isVisible());
  loadInstalledRulers();
  form->HeightRuler1->trigger();
  EXPECT_TRUE(form->HeightRuler1->isChecked());
  ASSERT_TRUE(form->HeightRuler->isVisible());
  form->suiRadioGroup1->Button(7)->click();  // 300 x 250
  // Lets pending layout work finish before the positions are read.
  QApplication::processEvents();
  const QRect canvas = form->Preview->geometry();
  // QRect's right() is the last column inside the rectangle, so adding 1 gives the first column
  // after it: the ruler touches the canvas with no gap. The same holds for bottom() below.
  EXPECT_EQ(form->HeightRuler->geometry().right() + 1, canvas.left());
  EXPECT_EQ(form->HeightRuler->y(), canvas.top());
  EXPECT_EQ(form->HeightRuler->height(), 250);
  EXPECT_EQ(form->WidthRuler->geometry().bottom() + 1, canvas.top());
  EXPECT_EQ(form->WidthRuler->x(), canvas.left());
  EXPECT_EQ(form->WidthRuler->width(), 300);
  // What the user sees: the work area shows the ruler's ticks just left of and above the canvas.
  const QImage area = form->Panel1->grab().toImage();
  const QImage height = form->HeightRuler->grab().toImage();
  const QImage width = form->WidthRuler->grab().toImage();
  const QRgb empty = area.pixel(1, 1);
  // Guards the comparison that follows: if the sampled ruler pixel had the panel's own colour, the
  // next check would pass even with no ruler drawn.
  EXPECT_NE(height.pixel(height.width() - 3, 2), empty);
  // The ruler ends where the canvas begins, so its third column from the right lies at
  // canvas.left() - 3 in the panel.
  EXPECT_EQ(area.pixel(canvas.left() - 3, canvas.top() + 2), height.pixel(height.width() - 3, 2));
  EXPECT_EQ(area.pixel(canvas.left() + 2, canvas.top() - 3), width.pixel(2, width.height() - 3));
  form->HeightRuler1->trigger();
  EXPECT_FALSE(form->HeightRuler->isVisible());
}

TEST_F(SizeTab, AnOutlineIsRefittedAfterAResize) {
  // The outline is chosen before the resize, so it first belongs to the old canvas. The pointer is
  // read only afterwards, and the test holds whether the shape was kept or replaced.
  form->suiRadioGroup13->Button(2)->click();
  form->suiRadioGroup1->Button(4)->click();  // 125 x 125
  ASSERT_NE(form->BackgroundShape, nullptr);
  EXPECT_EQ(form->BackgroundShape->geometry(), QRect(0, 0, 125, 125));
}

TEST(BackgroundPicker, OpensInTheSizeSubfolderOrOnTheCurrentPicture) {
  const QString library = testsupport::scratchDir();
  QDir().mkpath(library + "/468X60");
  // Half as wide as the 468 asked for, so the chosen width of 234 can only come from the picture
  // itself.
  QImage img(234, 60, QImage::Format_RGB32);
  img.fill(Qt::green);
  ASSERT_TRUE(img.save(library + "/468X60/half.bmp"));
  {
    TfrmSelectBackgroundImage picker(nullptr, 468, 60, QString(), library);
    EXPECT_EQ(picker.CurrentFolder(), library + "/468X60");
    picker.FinishThumbnails();
    ASSERT_EQ(picker.ThumbnailList1->count(), 1);
    picker.ThumbnailList1Click(picker.ThumbnailList1->item(0));
    EXPECT_EQ(picker.ChosenFile, library + "/468X60/half.bmp");
    EXPECT_EQ(picker.ChosenWidth, 234);
    EXPECT_EQ(picker.ChosenHeight, 60);
  }
  {
    // The library has no folder for 728 x 90, so the picker falls back to the library's root.
    TfrmSelectBackgroundImage picker(nullptr, 728, 90, QString(), library);
    EXPECT_EQ(picker.CurrentFolder(), library);
  }
  {
    // With a current picture given, it is already the chosen file before anything is clicked.
    TfrmSelectBackgroundImage picker(nullptr, 728, 90, library + "/468X60/half.bmp", library);
    EXPECT_EQ(picker.ChosenFile, library + "/468X60/half.bmp");
  }
}

class PickerCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramDirectory(testsupport::scratchDir());
    DataModule1 = new TDataModule1;
    form = std::make_unique<PickingForm>();
    form->show();
    testsupport::clearPrompts();
    picture = testsupport::scratchDir() + "/half.bmp";
    QImage img(234, 60, QImage::Format_RGB32);
    img.fill(Qt::green);
    ASSERT_TRUE(img.save(picture));
  }
  void TearDown() override {
    // The form goes first because it uses the data module.
    form.reset();
    delete DataModule1;
    DataModule1 = nullptr;
  }
  std::unique_ptr<PickingForm> form;
  QString picture;
};

TEST_F(PickerCommand, ResizeStretchAndCancel) {
  // Cancel: nothing changes.
  form->suiButton62Click();
  EXPECT_EQ(form->suiBackgroundTypeGroup->ItemIndex(), 0);
  EXPECT_TRUE(form->Image2->Picture().Empty());

  form->pick = std::make_tuple(picture, 234, 60);
  // The answer is queued before the click, because the question is put and answered while the
  // click handler runs. mrYes stands for the first button and mrNo for the second.
  testsupport::queuedAnswers().push_back({mrYes, {}});  // "Stretch"
  form->suiButton62Click();
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_EQ(testsupport::prompts()[0].caption, "Resize Image");
  EXPECT_EQ(testsupport::prompts()[0].buttonCaptions, (QStringList{"Stretch", "Resize"}));
  EXPECT_EQ(form->Preview->size(), QSize(468, 60));
  EXPECT_EQ(form->suiBackgroundTypeGroup->ItemIndex(), 1);
  EXPECT_FALSE(form->Image2->Picture().Empty());

  testsupport::queuedAnswers().push_back({mrNo, {}});  // "Resize"
  // Stretch left the canvas at 468 x 60, so the same 234 x 60 picture still does not fit and the
  // question comes again; this time the canvas takes the picture's size.
  form->suiButton62Click();
  EXPECT_EQ(form->Preview->size(), QSize(234, 60));

  // 10 x 10 differs from the canvas too, yet the missing file is the only prompt, so its existence
  // is tested before the size question.
  form->pick = std::make_tuple(picture + ".gone", 10, 10);
  testsupport::clearPrompts();
  form->suiButton62Click();
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_EQ(testsupport::prompts()[0].text, "The file does not exist.");
}
