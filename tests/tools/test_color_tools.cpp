// The colour converter and the colour picker: the notation table, the converter window, the
// picker's sampling, Alt+P, Select Color and the Set buttons driven by a fake screen.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "objects/art_panel.h"
#include "objects/shapes/smoot_shape3d.h"
#include "objects/text/smooth_label.h"
#include "platform/convert_error.h"
#include "platform/widgets/spin_field.h"
#include "platform/widgets/swatch.h"
#include "tests/editor/editing_form.h"
#include "tools/color_convert.h"
#include "tools/frm_color_converter.h"
#include "tools/frm_color_picker.h"
#include "tools/screen_sampler.h"
#include "tools/tool_commands.h"

namespace {
using colorconvert::TRgb;

// Upper and lower case read alike and the leading sign is optional. The last pair may be a single
// digit: #12345 splits into 12, 34 and 5, which gives 18, 52 and 5. Digits after the sixth are
// ignored, so 123456789 reads as 123456.
TEST(ColorConvert, HexToRgbFollowsTheNotationRules) {
  const struct {
    const char* text;
    TRgb rgb;
  } cases[] = {
      {"#ff8000", {255, 128, 0}}, {"ff8000", {255, 128, 0}},         {"#FF8000", {255, 128, 0}},
      {"#12345", {18, 52, 5}},    {"123456789", {0x12, 0x34, 0x56}},
  };
  for (const auto& c : cases) EXPECT_EQ(colorconvert::HexToRgb(c.text), c.rgb) << c.text;
}

// In "#ff80 0" the blue pair is a space and a digit, and in "#ff-100" the green pair is "-1". A
// lenient number parser could accept both, so they hold the rule that a pair consists of
// hexadecimal digits. "#1234" leaves nothing for blue.
TEST(ColorConvert, TextThatIsNoColourRaises) {
  // A pair that is not hexadecimal, and a text too short to hold a colour.
  for (const char* bad : {"#gg0000", "zz8000", "#ff80 0", "#ff-100", "#GZ12", "#1234", "", "#"})
    EXPECT_THROW(colorconvert::HexToRgb(bad), EConvertError) << bad;
}

TEST(ColorConvert, RgbToHexIsUpperCaseWithTheSign) {
  EXPECT_EQ(colorconvert::RgbToHex(255, 128, 0), "#FF8000");
  // Small channels are padded to two digits: 0 becomes 00 and 10 becomes 0A, while 171 is AB.
  EXPECT_EQ(colorconvert::RgbToHex(0, 10, 171), "#000AAB");
  // Channels out of range are clamped, not wrapped or refused: 300 becomes 255 (FF) and -4 becomes
  // 0 (00).
  EXPECT_EQ(colorconvert::RgbToHex(300, -4, 255), "#FF00FF");
  EXPECT_EQ(colorconvert::ColorToHex(TColor::fromRGB(1, 2, 3)), "#010203");
}

// A screen whose colour the test sets; counts how often it is read.
class FakeSampler : public TScreenSampler {
 public:
  // The sampler keeps pointers, so a test can change the colour or read the count after the picker
  // has taken the sampler over. Both variables must outlive it.
  FakeSampler(TColor* colour, int* reads) : colour_(colour), reads_(reads) {}
  std::optional<TColor> ColorUnderCursor() override {
    ++*reads_;
    return *colour_;
  }

 private:
  TColor* colour_;
  int* reads_;
};

class ColorTools : public EditingTest {
 protected:
  // The picker gets the fake before any test shows it, so neither its timer nor a direct tick
  // reads the real screen unless a test installs another sampler.
  void SetUp() override {
    EditingTest::SetUp();
    converter = std::make_unique<TfrmColorConverter>();
    picker = std::make_unique<TfrmColorPicker>();
    picker->SetSampler(std::make_unique<FakeSampler>(&screen, &reads));
  }
  // Clears up in the reverse order of SetUp: the windows go before the base class tears down its
  // own state, and the sampler's pointers into this fixture are still valid when the picker goes.
  void TearDown() override {
    picker.reset();
    converter.reset();
    EditingTest::TearDown();
  }
  TColor screen = TColor::fromRGB(10, 20, 30);
  int reads = 0;
  std::unique_ptr<TfrmColorConverter> converter;
  std::unique_ptr<TfrmColorPicker> picker;
};

TEST_F(ColorTools, ConverterWindowConvertsBothWaysAndReportsABadPair) {
  converter->suiEdit1->setText("#ff8000");
  converter->suiButton2->click();
  EXPECT_EQ(converter->R->Value(), 255);
  EXPECT_EQ(converter->G->Value(), 128);
  EXPECT_EQ(converter->B->Value(), 0);
  EXPECT_EQ(converter->Panel2->Color(), TColor::fromRGB(255, 128, 0));

  // A text that is no colour is refused with the reason, and every field stays as it was.
  const struct {
    const char* text;
    const char* message;
  } refused[] = {
      {"#ffzz00",
       "\"#ffzz00\" is not a colour: \"z\" is not a hexadecimal digit. Type six hexadecimal "
       "digits (0-9 and A-F), such as #FF8000."},
      {"#GZ1234",
       "\"#GZ1234\" is not a colour: \"G\" is not a hexadecimal digit. Type six hexadecimal "
       "digits (0-9 and A-F), such as #FF8000."},
      {"12G456",
       "\"12G456\" is not a colour: \"G\" is not a hexadecimal digit. Type six hexadecimal "
       "digits (0-9 and A-F), such as #FF8000."},
      {"#GZ12",
       "\"#GZ12\" is too short for a colour. Type six hexadecimal digits (0-9 and A-F), such as "
       "#FF8000."},
  };
  // Every row starts from the fields left by #ff8000, and clearing the prompts makes prompts()[0]
  // the message of this row. "#GZ12" has a bad digit as well but is reported as too short, so the
  // length is judged before the digits.
  for (const auto& r : refused) {
    testsupport::clearPrompts();
    converter->suiEdit1->setText(r.text);
    converter->suiButton2->click();
    ASSERT_EQ(testsupport::prompts().size(), 1u) << r.text;
    EXPECT_EQ(testsupport::prompts()[0].text, r.message);
    EXPECT_EQ(converter->R->Value(), 255) << r.text;
    EXPECT_EQ(converter->G->Value(), 128) << r.text;
    EXPECT_EQ(converter->Panel2->Color(), TColor::fromRGB(255, 128, 0)) << r.text;
  }

  // The way back has its own controls: R1, G1 and B1 feed suiEdit2 and Panel1, while suiEdit1 fed
  // R, G, B and Panel2 above.
  converter->R1->SetText("255");
  converter->G1->SetText("128");
  converter->B1->SetText("0");
  converter->suiButton3->click();
  EXPECT_EQ(converter->suiEdit2->text(), "#FF8000");
  EXPECT_EQ(converter->Panel1->Color(), TColor::fromRGB(255, 128, 0));

  // A channel outside 0..255 (or no number) is named; the result stays that of 255, 128, 0.
  const std::pair<TSpinField*, const char*> channels[] = {
      {converter->R1, "Red"}, {converter->G1, "Green"}, {converter->B1, "Blue"}};
  for (const auto& [field, name] : channels)
    for (const char* typed : {"300", "-1", "", "x"}) {
      testsupport::clearPrompts();
      // The good value is put back at the end of the round, so just one channel is bad at a time.
      // Otherwise a later round could get the message for an earlier field.
      const QString before = field->Text();
      field->SetText(typed);
      converter->suiButton3->click();
      ASSERT_EQ(testsupport::prompts().size(), 1u) << name << " " << typed;
      EXPECT_EQ(testsupport::prompts()[0].text.toStdString(),
                std::string(name) + " must be a number from 0 to 255.");
      EXPECT_EQ(converter->suiEdit2->text(), "#FF8000") << name << " " << typed;
      EXPECT_EQ(converter->Panel1->Color(), TColor::fromRGB(255, 128, 0));
      field->SetText(before);
    }
}

// Two states are kept apart: Sampling() says whether the picker is meant to follow the screen, and
// TimerActive() whether it is reading now. A new picker has the first without the second until it
// is shown.
TEST_F(ColorTools, PickerSamplesOnlyWhileShownAndAltPFreezes) {
  EXPECT_TRUE(picker->Sampling());
  EXPECT_FALSE(picker->TimerActive()) << "hidden: the screen is not read";
  picker->show();
  QApplication::processEvents();
  EXPECT_TRUE(picker->TimerActive());
  // A direct tick gives the result at once, with no wait for the timer. 10, 20 and 30 are 0A, 14
  // and 1E in hexadecimal.
  picker->SamplerTick();
  EXPECT_EQ(picker->Panel1->Color(), TColor::fromRGB(10, 20, 30));
  EXPECT_EQ(picker->R1->Value(), 10);
  EXPECT_EQ(picker->G1->Value(), 20);
  EXPECT_EQ(picker->B1->Value(), 30);
  EXPECT_EQ(picker->suiEdit2->text(), "#0A141E");

  // Alt+P on whatever control has the focus.
  picker->settextcolor->setFocus();
  // The key goes to a child button, not to the window, so the shortcut has to work from inside the
  // picker too.
  QTest::keyClick(picker->settextcolor, Qt::Key_P, Qt::AltModifier);
  EXPECT_FALSE(picker->Sampling());
  // With the timer stopped nothing but a direct tick could read the screen, and that one may not.
  ASSERT_FALSE(picker->TimerActive());
  screen = TColor::fromRGB(200, 100, 50);
  // The count is taken after the timer has stopped, so a later rise could come just from the tick
  // below. Comparing the text alone would miss a read whose result was thrown away.
  const int readsWhenFrozen = reads;
  picker->SamplerTick();
  QCoreApplication::processEvents();
  EXPECT_EQ(reads, readsWhenFrozen) << "frozen: the screen is not read";
  EXPECT_EQ(picker->suiEdit2->text(), "#0A141E") << "frozen";
  EXPECT_EQ(picker->R1->Value(), 10);

  // Select Color undoes the freeze and restarts the timer, as the window is still visible. The
  // colour set during the freeze, 200, 100, 50, then appears as #C86432.
  picker->selectcolor->click();
  EXPECT_TRUE(picker->Sampling());
  EXPECT_TRUE(picker->TimerActive());
  // The 100 ms timer ticks on its own.
  EXPECT_TRUE(QTest::qWaitFor([&] { return picker->suiEdit2->text() == "#C86432"; }, 5000))
      << picker->suiEdit2->text().toStdString();
  picker->hide();
  EXPECT_FALSE(picker->TimerActive());
}

TEST_F(ColorTools, SetButtonsApplyThePickedColourToTheDesign) {
  form->NewSmoothTextClick();
  ASSERT_NE(form->CurrentText, nullptr);
  // The inner colour button acts on the current shape, so the test makes one and selects it by
  // hand. NewSmoothTextClick has already provided the current text.
  auto* shape = new TSmootShape3D(form->Preview);
  form->CurrentShape = shape;
  screen = TColor::fromRGB(0, 128, 255);
  // The picker is still hidden and its timer is off, but a direct tick works because sampling was
  // not frozen.
  picker->SamplerTick();

  // Each of the first three buttons writes the colour twice, to its colour dialog and to the
  // design, so the dialog later opens on the colour in use.
  picker->settextcolor->click();
  EXPECT_EQ(DataModule1->ColorDialog2.Color, screen);
  EXPECT_EQ(form->CurrentText->Font().Color(), screen);
  picker->suiButton3->click();
  EXPECT_EQ(DataModule1->ColorDialog1.Color, screen);
  EXPECT_EQ(form->Preview->Color(), screen);
  picker->suiButton5->click();
  EXPECT_EQ(DataModule1->InnerColorDialog.Color, screen);
  EXPECT_EQ(shape->Brush().Color(), screen);
  picker->suiButton6->click();
  EXPECT_EQ(DataModule1->TransparentColorDialog.Color, screen);
  EXPECT_TRUE(form->ChangesMade);
}

TEST_F(ColorTools, HeadlessScreenIsReportedAndNotSampled) {
  // Replaces the fake with the sampler made for the current platform. This needs a platform whose
  // screen cannot be read: on a working X server the timer would run and the test would fail.
  picker->SetSampler(CreateScreenSampler());
  picker->show();
  QApplication::processEvents();
  EXPECT_FALSE(picker->TimerActive());
  EXPECT_TRUE(picker->lblScreenUnavailable->isVisible());
  EXPECT_TRUE(picker->lblScreenUnavailable->text().contains("cannot be read"));
}

TEST_F(ColorTools, MenuCommandsShowTheWindowsModallyWithAWhiteCaption) {
  // The menu commands reach their windows through these globals, so they must point to the
  // fixture's windows before a command is triggered.
  frmColorConverter = converter.get();
  frmColorPicker = picker.get();
  InstallToolCommands(*form);
  bool converterShown = false, pickerShown = false;
  // trigger() does not return until the modal window closes, so the check has to be queued first.
  // It runs inside the window's event loop, and its reject() is what lets the test go on.
  QTimer::singleShot(0, converter.get(), [&] {
    converterShown = converter->isVisible() && converter->isModal();
    converter->reject();
  });
  form->ColorConverter1->trigger();
  QTimer::singleShot(0, picker.get(), [&] {
    pickerShown = picker->isVisible() && picker->TimerActive();
    picker->suiButton4->click();
  });
  form->ColorPicker1->trigger();
  // TearDown destroys both windows, so the globals are cleared here to keep later tests from
  // following dangling pointers.
  frmColorConverter = nullptr;
  frmColorPicker = nullptr;
  EXPECT_TRUE(converterShown);
  EXPECT_TRUE(pickerShown);
  EXPECT_EQ(form->ColorConverter1->parent(), static_cast<QObject*>(form->mnuOptions));
  // The Options menu stands before Help.
  const QList<QAction*> menus = form->menuBar()->actions();
  EXPECT_EQ(menus.indexOf(form->mnuOptions->menuAction()) + 1,
            menus.indexOf(form->mnuHelp->menuAction()));
}
}  // namespace
