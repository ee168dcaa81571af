// The Text and Text+ tabs: adding and typing texts, range tests of the fields, the percent
// conversions, showing a text on the tabs, swapping gradient colours, the font and texture lists.
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>
#include <functional>

#include "editor/main_window/text_tabs.h"
#include "editor/project/project_blocks.h"
#include "objects/raster/raster.h"
#include "objects/text/smooth_label.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/spin_field.h"
#include "platform/widgets/swatch.h"
#include "tests/editor/editing_form.h"

namespace {
// Halves go to the even neighbour: on a canvas of 468, a width of 101 gives 183.5 and so 184,
// while 99 gives 184.5 and also 184. Plain integer division would give 183 for the first.
int centredLeft(const TForm1& f, const QWidget* w) {
  return raster::RoundHalfEven((f.Preview->width() - w->width()) * 0.5);
}

// The selection makes the first key replace the old value, and every key is a change of its own.
// An empty string sends no keys at all, so the selected text has to be deleted explicitly.
void typeInto(TSpinField* field, const QString& text) {
  field->Edit()->selectAll();
  if (text.isEmpty())
    field->Edit()->del();
  else
    QTest::keyClicks(field->Edit(), text);
}

class TextTabTest : public EditingTest {
 protected:
  // Relies on no text being current: the first key then creates one and the rest extend its
  // caption. With a current text the keys would change that one instead.
  TSmoothLabel3D* addTypedText(const QString& text = QStringLiteral("Banner")) {
    QTest::keyClicks(form->TntEdit1, text);
    return form->CurrentText;
  }
};
}  // namespace

TEST_F(TextTabTest, TypingIntoAnEmptyDocumentCreatesACentredTextAndAddTextASecondAtTheOrigin) {
  TSmoothLabel3D* first = addTypedText(QStringLiteral("Sale"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->objectName(), "s1");
  EXPECT_EQ(form->SelectedName, "s1");
  EXPECT_EQ(first->CaptionW(), "Sale");
  EXPECT_TRUE(first->isVisible());
  // The tag counts from 0 while the name counts from 1: "s1" has tag 0 and "s2" has tag 1.
  EXPECT_EQ(first->Tag(), 0);
  EXPECT_EQ(first->x(), centredLeft(*form, first));
  EXPECT_EQ(first->y(), raster::RoundHalfEven((form->Preview->height() - first->height()) * 0.5));
  EXPECT_TRUE(form->ChangesMade);
  EXPECT_GT(form->snapshots, 0);

  // Typing more keeps the growing text centred.
  const int narrowWidth = first->width();
  QTest::keyClicks(form->TntEdit1, QStringLiteral(" today"));
  EXPECT_EQ(first->CaptionW(), "Sale today");
  EXPECT_GT(first->width(), narrowWidth);
  EXPECT_EQ(first->x(), centredLeft(*form, first));

  form->suiSpinEdit10->setValue(30);
  const int size = first->Font().Size();
  // The new text takes its caption and size from the controls, not from defaults, and becomes the
  // current one. It is placed at the origin, where typing had centred the first.
  form->NewSmoothTextClick();
  TSmoothLabel3D* second = form->CurrentText;
  ASSERT_NE(second, first);
  EXPECT_EQ(second->objectName(), "s2");
  EXPECT_EQ(second->pos(), QPoint(0, 0));
  EXPECT_EQ(second->Tag(), 1);
  EXPECT_EQ(second->CaptionW(), "Sale today");
  EXPECT_EQ(second->Font().Size(), size);

  // Emptying the box empties the current caption; the object stays.
  form->TntEdit1->clear();
  EXPECT_TRUE(second->CaptionW().isEmpty());
  // Looked up by name under the canvas, so the check fails if emptying the caption removed or
  // replaced the object.
  EXPECT_EQ(form->Preview->findChild<TSmoothLabel3D*>("s2"), second);
}

TEST_F(TextTabTest, AddTextIntoAnEmptyBoxWritesNewText) {
  form->NewSmoothTextClick();
  ASSERT_NE(form->CurrentText, nullptr);
  EXPECT_EQ(form->CurrentText->CaptionW(), "New Text");
  EXPECT_EQ(form->TntEdit1->text(), "New Text");
  EXPECT_EQ(form->snapshots, 1);  // the box handler's, none of its own
}

TEST_F(TextTabTest, RangeTestsRefuseWithTheirMessageAndKeepTheTypedText) {
  struct Case {
    // A pointer to member lets the table name a field without a form; the loop applies it to the
    // fixture's form.
    TSpinField* TForm1::*field;
    QString typed;
    QString message;  // empty: ignored without a message
    // Every getter returns double so that whole-number and fractional properties fit the same
    // table. The comparison can be exact, since the same getter is read twice with no arithmetic
    // between.
    std::function<double(const TSmoothLabel3D&)> value;
  };
  auto size = [](const TSmoothLabel3D& t) { return double(t.Font().Size()); };
  auto alpha = [](const TSmoothLabel3D& t) { return double(t.Font3D().Alpha()); };
  auto margin = [](const TSmoothLabel3D& t) { return double(t.Font3D().CharacterMargin()); };
  auto altitude = [](const TSmoothLabel3D& t) { return t.Font3D().Altitude(); };
  auto shadow = [](const TSmoothLabel3D& t) { return double(t.Font3D().Shadow().Alpha()); };
  auto angle = [](const TSmoothLabel3D& t) { return t.Font3D().Angle(); };
  auto view = [](const TSmoothLabel3D& t) { return double(t.Font3D().ViewDirection()); };
  // In this table the values above a range bring a message and those below it, 5 and -26, are
  // ignored in silence. A 5 is also the first key of 50, so a message there would interrupt good
  // typing.
  const Case cases[] = {
      {&TForm1::suiSpinEdit10, "201", "The Font Size must be in the range from 6 to 200.", size},
      {&TForm1::suiSpinEdit10, "5", "", size},
      {&TForm1::suiSpinEdit11, "101",
       "The Transparency must be in the range from 0 (no transparency) to 100 (full "
       "transparency).",
       alpha},
      {&TForm1::suiSpinEdit12, "61", "The letter width must be in the range from -25 to 60.",
       margin},
      {&TForm1::suiSpinEdit12, "-26", "", margin},
      {&TForm1::suiSpinEdit17, "101", "The Altitude must be in the range from 0 to 100.", altitude},
      {&TForm1::suiSpinEdit26, "101", "The Shadow Transparency must be in the range from 0 to 100.",
       shadow},
      {&TForm1::suiSpinEdit14, "360", "The text angle must be in the range from 0 to 359.", angle},
      {&TForm1::suiSpinEdit16, "360", "The view direction must be in the range from 0 to 359.",
       view},
  };
  TSmoothLabel3D* text = addTypedText();
  ASSERT_NE(text, nullptr);
  for (const Case& c : cases) {
    TSpinField* field = (*form).*c.field;
    SCOPED_TRACE(field->objectName().toStdString() + " " + c.typed.toStdString());
    // Every keystroke is a change: "20" on the way to "201" is a good size. The last key
    // is the one refused.
    form->TntEdit1->setFocus();
    // Types all but the last key. For "201" that is 20, a size the text accepts; for "5" it is
    // nothing, which empties the field.
    typeInto(field, c.typed.chopped(1));
    // Read after the first keys, which may have changed the text and added snapshots themselves;
    // only the last key is under test.
    const double before = c.value(*text);
    const int snapshots = form->snapshots;
    testsupport::clearPrompts();
    QTest::keyClicks(field->Edit(), c.typed.right(1));
    EXPECT_EQ(field->Text(), c.typed);
    EXPECT_EQ(c.value(*text), before);
    EXPECT_EQ(form->snapshots, snapshots);
    if (c.message.isEmpty()) {
      EXPECT_TRUE(testsupport::prompts().empty());
    } else {
      ASSERT_EQ(promptTexts(), QStringList{c.message});
      // The focus was put in the text box beforehand, and neither selecting the field's contents
      // nor sending it keys moves it. Finding it in the field shows that the refusal put it there.
      EXPECT_TRUE(field->Edit()->hasFocus());
    }
  }
}

TEST_F(TextTabTest, AcceptedValuesReachTheTextAndTheAltitudeTestIsWiderThanItsField) {
  TSmoothLabel3D* text = addTypedText();
  typeInto(form->suiSpinEdit10, "40");
  EXPECT_EQ(text->Font().Size(), 40);
  // The lower bound itself is accepted, and the lone "-" and the "-2" on the way bring no message
  // either.
  typeInto(form->suiSpinEdit12, "-25");
  EXPECT_EQ(text->Font3D().CharacterMargin(), -25);
  typeInto(form->suiSpinEdit17, "60");  // above the field's 50, inside the test's 0 to 100
  EXPECT_EQ(text->Font3D().Altitude(), 60);
  typeInto(form->suiSpinEdit14, "45");
  EXPECT_EQ(text->Font3D().Angle(), 45);
  // The angle field writes two properties: the text's angle and the angle at which its circle
  // begins.
  EXPECT_EQ(text->Font3D().Circle().BeginAngle(), 45);
  EXPECT_TRUE(testsupport::prompts().empty());
}

TEST_F(TextTabTest, PercentFieldsRoundHalvesToEvenBothWays) {
  // 30 percent of 255 is 76.5 and goes to 76, 50 percent is 127.5 and goes to 128, 70 percent is
  // 178.5 and goes to 178. Going back, 76 is 29.8 percent and gives 30 again.
  const std::pair<int, int> table[] = {{0, 0}, {30, 76}, {50, 128}, {70, 178}, {100, 255}};
  for (const auto& [percent, alpha] : table) {
    EXPECT_EQ(texttab::PercentToAlpha(percent), alpha) << percent;
    EXPECT_EQ(texttab::AlphaToPercent(alpha), percent) << alpha;
  }
  TSmoothLabel3D* text = addTypedText();
  typeInto(form->suiSpinEdit26, "50");
  EXPECT_EQ(text->Font3D().Shadow().Alpha(), 128);
  // Puts a wrong number in the field without telling the text, so the 50 read below must have been
  // written by ShowTextOnTabs and not left over from the typing.
  form->suiSpinEdit26->setValueSilently(0);
  form->ShowTextOnTabs(text);
  EXPECT_EQ(form->suiSpinEdit26->Text(), "50");
}

TEST_F(TextTabTest, ShowingATextSetsTheControlsAndWritesNothingBack) {
  TSmoothLabel3D* first = addTypedText(QStringLiteral("First"));
  // Set on the object directly, past the controls, so the tabs do not show these values yet.
  first->Font().SetSize(20);
  first->Font().SetStyle({.bold = true, .italic = false, .underline = true, .strikeOut = false});
  first->Font3D().SetAlpha(128);
  first->Font3D().Shadow().SetStyle(TSmoothFontShadowStyle::sfssGlow);
  first->Font3D().Border().SetBorderStyle(TBorderStyle::sbs3D);
  first->Font3D().SetSite(TSmoothFontSite::sfpRaised);
  first->Font3D().Circle().SetRadius(300);
  // Makes another text current before the first one is shown. A control handler that fired during
  // the showing would write into this second text, and the checks on its size and position would
  // catch it.
  form->NewSmoothTextClick();
  TSmoothLabel3D* second = form->CurrentText;
  const QPoint secondPos = second->pos();
  const int secondSize = second->Font().Size();
  const int snapshots = form->snapshots;
  // Cleared after the setup, so that any write from here on would set it again.
  form->ChangesMade = false;

  form->ShowTextOnTabs(first);
  EXPECT_EQ(form->TntEdit1->text(), "First");
  EXPECT_EQ(form->suiSpinEdit10->Text(), "20");
  // Bold is entry 2 of this group and italic entry 1; underline has a check box of its own.
  EXPECT_EQ(form->suiRadioGroup8->ItemIndex(), 2);
  EXPECT_TRUE(form->suiCheckBox11->isChecked());
  EXPECT_EQ(form->suiSpinEdit11->Text(), "50");
  EXPECT_TRUE(form->suiRadioButton11->isChecked());
  EXPECT_TRUE(form->suiRadioButton7->isChecked());
  EXPECT_EQ(form->suiRadioGroup9->ItemIndex(), 2);
  EXPECT_EQ(form->suiTrackBar2->value(), 300);

  EXPECT_EQ(form->snapshots, snapshots);
  EXPECT_FALSE(form->ChangesMade);
  // Showing a text does not select it: the current text is still the second.
  EXPECT_EQ(form->CurrentText, second);
  EXPECT_EQ(second->CaptionW(), "First");  // the box was set, the text never heard of it
  EXPECT_EQ(second->Font().Size(), secondSize);
  EXPECT_EQ(second->pos(), secondPos);
  EXPECT_EQ(first->Font3D().Shadow().Style(), TSmoothFontShadowStyle::sfssGlow);
}

TEST_F(TextTabTest, ItalicWidensTheTextByFivePixelsBeforeCentring) {
  TSmoothLabel3D* text = addTypedText();
  form->suiRadioGroup8->SetItemIndex(1);
  EXPECT_TRUE(text->Font().Style().italic);
  // Checked before FitBounds below, because the position was worked out from the widened text.
  EXPECT_EQ(text->x(), centredLeft(*form, text));
  const int widened = text->width();
  text->FitBounds();  // back to the italic text's own width
  EXPECT_EQ(widened, text->width() + 5);
}

TEST_F(TextTabTest, SwappingGradientColoursTwiceRestoresThem) {
  TSmoothLabel3D* text = addTypedText();
  // TColor keeps red in the lowest byte, so 0x0000FF is red and not blue.
  form->colourAnswers = {TColor(0x0000FF)};
  form->Button22Click();  // font colour red
  form->colourAnswers = {TColor(0x00FF00)};
  form->LMDShapeButton41Click();  // gradient end green
  ASSERT_EQ(text->Font3D().FrontColor(), TColor(0x0000FF));
  ASSERT_EQ(text->Font3D().Gradient().EndColor(), TColor(0x00FF00));

  form->suiImageButton3Click();
  EXPECT_EQ(text->Font3D().FrontColor(), TColor(0x00FF00));
  // The front colour and the gradient's begin colour are kept equal, so the swap has to write
  // both, as well as the end colour.
  EXPECT_EQ(text->Font3D().Gradient().BeginColor(), TColor(0x00FF00));
  EXPECT_EQ(text->Font3D().Gradient().EndColor(), TColor(0x0000FF));
  EXPECT_EQ(form->pnlLabelGE->Color(), TColor(0x0000FF));
  form->suiImageButton3Click();
  EXPECT_EQ(text->Font3D().FrontColor(), TColor(0x0000FF));
  EXPECT_EQ(text->Font().Color(), TColor(0x0000FF));
  EXPECT_EQ(text->Font3D().Gradient().EndColor(), TColor(0x00FF00));
  // The colour dialogs follow the swap too; otherwise the next text, which takes its colour from
  // there, would get the wrong one.
  EXPECT_EQ(DataModule1->ColorDialog2.Color, TColor(0x0000FF));
  EXPECT_EQ(DataModule1->SmoothGradientColorDialog.Color, TColor(0x00FF00));
}

TEST_F(TextTabTest, ColourChosenWithoutATextStaysForTheNextText) {
  form->colourAnswers = {TColor(0x123456)};
  // With no current text the colour has nowhere to go but the dialog, and the text typed later
  // picks it up from there.
  form->Button22Click();
  EXPECT_EQ(DataModule1->ColorDialog2.Color, TColor(0x123456));
  TSmoothLabel3D* text = addTypedText();
  EXPECT_EQ(text->Font3D().FrontColor(), TColor(0x123456));
  // Cancel changes nothing.
  form->colourAnswers = {std::nullopt};
  form->suiButton27Click();
  EXPECT_EQ(text->Font3D().Shadow().Color(), DataModule1->TextShadowColorDialog.Color);
}

TEST_F(TextTabTest, GradientHorizontalWritesTheVerticalKind) {
  TSmoothLabel3D* text = addTypedText();
  form->suiRadioButton5->setChecked(true);
  EXPECT_EQ(text->Font3D().Gradient().Kind(), TSmoothFontGradientKind::sfgkHorizontal);
  // The kind was just set to horizontal, so vertical here must come from this button and cannot be
  // a leftover default.
  form->suiRadioButton4->setChecked(true);
  EXPECT_EQ(text->Font3D().Gradient().Kind(), TSmoothFontGradientKind::sfgkVertical);
}

TEST(FontMarkup, StripFontTagsUndoesTheItemMarkup) {
  // Only the markup that FontItemText adds may be removed. A lone "<", an unclosed "<no markup"
  // and a family whose own name contains angle brackets all have to come through whole.
  const std::pair<QString, QString> table[] = {
      {"", ""},
      {"A", "A"},
      {"DejaVu Sans", "DejaVu Sans"},
      {"<", "<"},
      {"<no markup", "<no markup"},
      {texttab::FontItemText("Liberation Serif", true), "Liberation Serif"},
      {texttab::FontItemText("<Odd> Name", true), "<Odd> Name"},
  };
  for (const auto& [in, out] : table) EXPECT_EQ(TForm1::StripFontTags(in), out) << in.toStdString();
  EXPECT_EQ(texttab::FontItemText("Arial", true),
            "<FONT face=\"Arial\" size=\"10\" color=\"clblack\">Arial</FONT>");
  EXPECT_EQ(texttab::FontItemText("Arial", false), "Arial");
}

TEST_F(TextTabTest, FontListHoldsTheInstalledFamiliesAndFindsItemsByBareName) {
  const QStringList families = QFontDatabase::families();
  ASSERT_EQ(form->TreeNT1->topLevelItemCount(), families.size());
  for (int i = 0; i < families.size(); ++i)
    EXPECT_EQ(TForm1::StripFontTags(TForm1::FontItemText(form->TreeNT1->topLevelItem(i))),
              families[i]);

  // Arial is listed twice on purpose: SelectArialFont ends on the last match, index 2, while the
  // FindFontNode search further down returns the first, index 0.
  form->FillFontList({"Arial", "DejaVu Sans", "Arial"});
  form->SelectArialFont();
  EXPECT_EQ(form->TreeNT1->currentItem(), form->TreeNT1->topLevelItem(2));  // the last one
  EXPECT_EQ(form->TreeNT1->selectedItems().size(), 1);
  EXPECT_EQ(DataModule1->FontDialog1.Name, "Arial");

  QTreeWidgetItem* found = form->FindFontNode(form->TreeNT1, true, "dejavu sans");
  EXPECT_EQ(found, form->TreeNT1->topLevelItem(1));
  EXPECT_TRUE(found->isSelected());
  // The name searched for may itself carry the markup, and case is ignored: "ARIAL" in font tags
  // finds the plain Arial.
  EXPECT_EQ(form->FindFontNode(form->TreeNT1, false, texttab::FontItemText("ARIAL", true)),
            form->TreeNT1->topLevelItem(0));
  EXPECT_EQ(form->FindFontNode(form->TreeNT1, true, "Missing"), nullptr);

  // The selected item's bare name is the new text's face.
  form->TreeNT1->clearSelection();
  form->FindFontNode(form->TreeNT1, true, "DejaVu Sans");
  TSmoothLabel3D* text = addTypedText();
  EXPECT_EQ(text->Font().Name(), "DejaVu Sans");
}

TEST_F(TextTabTest, TextureListAndTextureFill) {
  const QString dir = form->TextureDirectory;
  QImage tile(8, 8, QImage::Format_RGB32);
  tile.fill(qRgb(200, 10, 10));
  // The file name is appended without a separator, so TextureDirectory has to end with one.
  ASSERT_TRUE(tile.save(dir + "bricks.bmp", "BMP"));
  // A file with the right extension but no readable picture. The list goes by name and shows it;
  // the failure comes only when it is chosen.
  QFile broken(dir + "Broken.BMP");
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("BM not really");
  broken.close();
  ASSERT_TRUE(tile.save(dir + "skip.png", "PNG"));
  form->FillTextureList();
  QStringList entries;
  for (int i = 0; i < form->suiComboBox2->count(); ++i) entries << form->suiComboBox2->itemText(i);
  // The order is case-sensitive: "Broken.BMP" precedes "bricks.bmp" because capitals sort first,
  // though "bricks" would lead if case were ignored. The extension matches in either case, and the
  // PNG is left out.
  EXPECT_EQ(entries, QStringList({"No Texture", "Broken.BMP", "bricks.bmp"}));
  EXPECT_EQ(form->suiComboBox2->currentIndex(), 0);

  TSmoothLabel3D* text = addTypedText();
  form->suiComboBox2->setCurrentIndex(2);
  form->ComboBox1Click();
  EXPECT_EQ(text->Font3D().BitmapFileName(), dir + "bricks.bmp");
  EXPECT_EQ(text->Font3D().Bitmap().size(), QSize(8, 8));
  EXPECT_TRUE(text->Font3D().BitmapStretch());

  testsupport::clearPrompts();
  form->suiComboBox2->setCurrentIndex(1);
  form->ComboBox1Click();
  EXPECT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_EQ(text->Font3D().BitmapFileName(), dir + "bricks.bmp");  // the old fill stays

  form->suiComboBox2->setCurrentIndex(2);
  form->ShowTextOnTabs(text);
  form->suiComboBox2->setCurrentIndex(0);
  // The box was moved to "No Texture" without its handler being run, so the text still has its
  // bricks, and showing it has to bring the box back to them.
  form->ShowTextOnTabs(text);
  EXPECT_EQ(form->suiComboBox2->currentText(), "bricks.bmp");
  form->ComboBox1Click();  // "No Texture" is not current; choose it
  form->suiComboBox2->setCurrentIndex(0);
  form->ComboBox1Click();
  EXPECT_TRUE(text->Font3D().BitmapFileName().isEmpty());
}

// A pasted text with a line break, a tab and another control character keeps them in the object
// (and in what a save writes) but draws as the same text with spaces: no missing-glyph boxes.
TEST_F(TextTabTest, PastedControlCharactersAreKeptButNotDrawn) {
  TSmoothLabel3D* text = addTypedText(QStringLiteral("x"));
  ASSERT_NE(text, nullptr);
  // The escape \x01 ends at the exclamation mark, which is no hex digit; a letter from a to f
  // there would become part of the character.
  const QString pasted = QStringLiteral("Big\r\nSale\tnow\x01!");
  QGuiApplication::clipboard()->setText(pasted);
  // Selecting all first makes the paste replace the "x" instead of being added after it.
  QTest::keyClick(form->TntEdit1, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(form->TntEdit1, Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(text->CaptionW(), pasted);
  const auto block = projectblocks::BlockOf(text);
  ASSERT_TRUE(block);
  EXPECT_EQ(std::get<QvdText>(*block).text, pasted);
  // Grabbed now, because the same object is about to be given the plain caption for comparison.
  const QImage withControls = text->grab().toImage();

  QTest::keyClick(form->TntEdit1, Qt::Key_A, Qt::ControlModifier);
  // The expected drawing, character by character: the carriage return and line feed together give
  // one space, the tab gives one space, and \x01 gives nothing, so "now" is followed directly by
  // "!".
  QTest::keyClicks(form->TntEdit1, QStringLiteral("Big Sale now!"));
  ASSERT_EQ(text->CaptionW(), "Big Sale now!");
  const QImage spaced = text->grab().toImage();
  // Compared separately from the pixels, so a failure tells a difference in text width from a
  // difference in drawing.
  EXPECT_EQ(withControls.size(), spaced.size());
  EXPECT_TRUE(withControls == spaced);
  withControls.save(testsupport::outputDir() + "/text_with_control_characters.png");
}
