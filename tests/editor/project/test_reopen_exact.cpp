// A design typed into the real window comes back pixel for pixel: reopened from its project
// file (also after New), and through Undo and Redo, for every kind of text effect.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <functional>

#include "editor/main_window/canvas_interaction.h"
#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "objects/art_panel.h"
#include "objects/text/smooth_label.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "platform/widgets/spin_field.h"
#include "support/image_difference.h"
#include "support/test_support.h"

namespace {

struct TextKind {
  const char* name;
  // What the Text and Text+ tabs would set, applied to the current text before it is saved.
  std::function<void(TForm1&, TSmoothLabel3D&)> apply;
};

const TextKind kKinds[] = {
    {"plain", [](TForm1&, TSmoothLabel3D&) {}},
    {"raised3D",
     [](TForm1&, TSmoothLabel3D& t) {
       t.Font3D().SetSite(TSmoothFontSite::sfpRaised);
       t.Font3D().Shadow().SetStyle(TSmoothFontShadowStyle::sfssSharp);
       t.Font3D().SetAltitude(4);
     }},
    {"border",
     [](TForm1&, TSmoothLabel3D& t) {
       t.Font3D().Border().SetColor(clr::Red);
       t.Font3D().Border().SetHeight(2);
       t.Font3D().Border().SetBorderStyle(TBorderStyle::sbsFlat);
     }},
    {"shadow",
     [](TForm1&, TSmoothLabel3D& t) {
       t.Font3D().Shadow().SetStyle(TSmoothFontShadowStyle::sfssDiffuse);
       t.Font3D().Shadow().SetColor(TColor(0x00404080));
       t.Font3D().SetAltitude(3);
     }},
    {"gradient",
     [](TForm1&, TSmoothLabel3D& t) {
       t.Font3D().Gradient().SetBeginColor(clr::Blue);
       t.Font3D().Gradient().SetEndColor(clr::Yellow);
       t.Font3D().Gradient().SetKind(TSmoothFontGradientKind::sfgkVertical);
       t.Font3D().Gradient().SetActive(true);
     }},
    {"texture",
     [](TForm1& form, TSmoothLabel3D&) {
       // Chosen in the texture list, as a user does.
       form.suiComboBox2->setCurrentIndex(form.suiComboBox2->findText("stripes.bmp"));
     }},
    {"rotated", [](TForm1&, TSmoothLabel3D& t) { t.Font3D().SetAngle(30); }},
    {"circle",
     [](TForm1&, TSmoothLabel3D& t) {
       t.Font3D().Circle().SetRadius(60);
       t.Font3D().Circle().SetActive(true);
     }},
    {"multiLine",
     [](TForm1&, TSmoothLabel3D& t) { t.SetCaptionW(QStringLiteral("Hello\r\nbanner")); }},
};

void PrintTo(const TextKind& kind, std::ostream* os) { *os << kind.name; }

class ReopenExactTest : public ::testing::TestWithParam<TextKind> {
 protected:
  void SetUp() override {
    testsupport::clearPrompts();
    testsupport::queuedAnswers().clear();
    program = testsupport::scratchDir();
    QDir().mkpath(program + "/textures");
    QDir().mkpath(program + "/backgrounds");
    QImage stripes(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) stripes.setPixel(x, y, y < 4 ? 0xff2040c0u : 0xffe0a020u);
    ASSERT_TRUE(stripes.save(program + "/textures/stripes.bmp"));
    SetProgramDirectory(program);
    delete DataModule1;
    DataModule1 = new TDataModule1;
    QFile::remove(TRegistry::DefaultFile());
    form = std::make_unique<TForm1>();
    form->TextureDirectory = program + "/textures/";
    form->FillTextureList();
    form->QvdDirectory = program + "/projects/";
    QDir().mkpath(form->QvdDirectory);
    form->show();
    QApplication::processEvents();
    testsupport::clearPrompts();
  }
  void TearDown() override { form.reset(); }

  QImage render() const { return form->Preview->RenderBanner(); }

  TSmoothLabel3D* onlyText() const {
    const auto texts = form->Preview->findChildren<TSmoothLabel3D*>(Qt::FindDirectChildrenOnly);
    return texts.size() == 1 ? texts.first() : nullptr;
  }

  // Types the text and applies the kind, ending with the snapshot an edit takes.
  void design(const TextKind& kind) {
    QTest::keyClicks(form->TntEdit1, "Hello banner");
    ASSERT_NE(form->CurrentText, nullptr);
    kind.apply(*form, *form->CurrentText);
    form->CurrentText->update();
    form->TakeSnapshot();
  }

  QString program;
  std::unique_ptr<TForm1> form;
};

}  // namespace

TEST_P(ReopenExactTest, ReopenUndoAndRedoRenderTheDesignExactly) {
  const TextKind& kind = GetParam();
  design(kind);
  const QImage designed = render();
  const QRect geometry = form->CurrentText->geometry();
  // The whole text is inside its object: nothing of it is cut off.
  EXPECT_GT(geometry.width(), 30) << kind.name;

  const QString file = program + "/projects/design.qvd";
  form->SaveProject(file, {}, nullptr, false, false);

  // Undo of a later change restores the design; Redo brings the change back.
  form->Button27Click();  // nudge up one pixel
  form->UndoButtonClick();
  ASSERT_NE(onlyText(), nullptr);
  EXPECT_EQ(onlyText()->geometry(), geometry) << kind.name;
  EXPECT_EQ(render(), designed) << kind.name << ": undo";
  form->RedoButtonClick();
  form->UndoButtonClick();
  EXPECT_EQ(render(), designed) << kind.name << ": undo after redo";

  // New, then Open: the same pixels.
  form->ChangesMade = false;
  form->Button17Click();
  EXPECT_EQ(onlyText(), nullptr);
  form->openfilefrommenuclick(nullptr, file);
  ASSERT_NE(onlyText(), nullptr) << kind.name;
  EXPECT_EQ(onlyText()->geometry(), geometry) << kind.name;
  EXPECT_EQ(render(), designed) << kind.name << ": reopened";
  EXPECT_FALSE(form->ChangesMade);

  // Undo goes to the empty document, Redo back to the opened design.
  form->UndoButtonClick();
  EXPECT_EQ(onlyText(), nullptr);
  form->RedoButtonClick();
  EXPECT_EQ(render(), designed) << kind.name << ": redo after open";
  EXPECT_TRUE(testsupport::prompts().empty());
}

INSTANTIATE_TEST_SUITE_P(TextKinds, ReopenExactTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

class ReopenedTextTest : public ReopenExactTest {};

TEST_F(ReopenedTextTest, KeepsItsPlaceThroughAFontChangeAndFillsTheTextTab) {
  QTest::keyClicks(form->TntEdit1, "Hello banner");
  form->suiSpinEdit10->setValue(20);
  const QString file = program + "/projects/placed.qvd";
  form->SaveProject(file, {}, nullptr, false, false);
  form->ChangesMade = false;
  form->Button17Click();
  EXPECT_TRUE(form->TntEdit1->text().isEmpty());
  EXPECT_EQ(form->suiSpinEdit10->Value(), form->FontSize);

  form->openfilefrommenuclick(nullptr, file);
  TSmoothLabel3D* text = onlyText();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(form->CurrentText, text);
  EXPECT_EQ(form->SelectedName, text->objectName());
  EXPECT_EQ(form->TntEdit1->text(), "Hello banner");
  EXPECT_EQ(form->suiSpinEdit10->Value(), 20);
  const QPoint place = text->pos();
  form->suiSpinEdit10->setValue(30);
  EXPECT_EQ(text->Font().Size(), 30);
  EXPECT_EQ(text->pos(), place);
}

TEST_F(ReopenedTextTest, UndoAndRedoAfterASizeChangeKeepTheWholeText) {
  QTest::keyClicks(form->TntEdit1, "Undo test");
  const int narrow = form->CurrentText->width();
  form->suiSpinEdit10->setValue(40);
  const QImage big = render();
  const int wide = form->CurrentText->width();
  ASSERT_GT(wide, narrow);
  form->UndoButtonClick();
  ASSERT_NE(onlyText(), nullptr);
  EXPECT_EQ(onlyText()->width(), narrow);
  form->RedoButtonClick();
  ASSERT_NE(onlyText(), nullptr);
  EXPECT_EQ(onlyText()->width(), wide);
  EXPECT_EQ(render(), big);
}

TEST_F(ReopenedTextTest, UndoAndRedoKeepTheCanvasColour) {
  DataModule1->ColorDialog1.Color = TColor(0x00336699);
  form->Preview->SetColor(DataModule1->ColorDialog1.Color);
  QTest::keyClicks(form->TntEdit1, "Blue");
  form->UndoButtonClick();
  EXPECT_EQ(form->Preview->Color(), TColor(0x00336699));
  form->RedoButtonClick();
  EXPECT_EQ(form->Preview->Color(), TColor(0x00336699));
  EXPECT_EQ(render().pixel(0, 0), QColor(0x99, 0x66, 0x33).rgb());
}

TEST_F(ReopenedTextTest, NewResetsTheTextTabs) {
  QTest::keyClicks(form->TntEdit1, "Styled");
  form->suiSpinEdit10->setValue(33);
  form->suiCheckBox10->setChecked(true);
  form->suiCheckBox11->setChecked(true);
  form->ChangesMade = false;
  form->Button17Click();
  EXPECT_TRUE(form->TntEdit1->text().isEmpty());
  EXPECT_EQ(form->suiSpinEdit10->Value(), form->FontSize);
  EXPECT_FALSE(form->suiCheckBox10->isChecked());
  EXPECT_FALSE(form->suiCheckBox11->isChecked());
  EXPECT_EQ(form->CurrentText, nullptr);
  // Typing again starts a fresh text with the defaults.
  QTest::keyClicks(form->TntEdit1, "Next");
  ASSERT_NE(form->CurrentText, nullptr);
  EXPECT_EQ(form->CurrentText->Font().Size(), form->FontSize);
  EXPECT_FALSE(form->CurrentText->Font().Style().strikeOut);
  EXPECT_FALSE(form->CurrentText->Font().Style().underline);
}

namespace {
// The text object alone, as it paints itself on white.
QImage TextAlone(TSmoothLabel3D& text) {
  QImage image(text.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  text.PaintCanvasObject(painter, QImage());
  return image;
}
}  // namespace

// A text taken through a run of edits on the tabs and the canvas draws exactly as a text made
// afresh with the final settings does, and as the design does once saved and opened again: its
// render depends on its settings, not on how it came by them. Straight, and on a turned circle.
TEST_F(ReopenedTextTest, AnEditedTextDrawsAsAFreshOneAndAsReopened) {
  for (const bool curved : {false, true}) {
    SCOPED_TRACE(curved ? "curved" : "straight");
    form->ChangesMade = false;
    form->Button17Click();
    QTest::keyClicks(form->TntEdit1, "Glow");
    TSmoothLabel3D* glow = form->CurrentText;
    form->suiRadioButton11->setChecked(true);
    form->suiSpinEdit17->setValue(6);

    // Added beside it (taking its settings from the tabs), renamed, given a 3D border, dragged
    // over it and dropped overlapping its glow.
    form->suiButton33->click();
    TSmoothLabel3D* edited = form->CurrentText;
    ASSERT_NE(edited, glow);
    form->suiRadioButton1->setChecked(true);
    form->TntEdit1->selectAll();
    QTest::keyClicks(form->TntEdit1, "Bevel");
    form->suiRadioButton7->setChecked(true);
    form->suiSpinEdit13->setValue(3);
    form->suiSpinEdit10->setValue(20);
    form->suiCheckBox4->setChecked(curved);
    form->suiTrackBar2->setValue(60);
    form->suiSpinEdit14->setValue(curved ? 40 : 0);
    TCanvasInteraction* drag = form->Interaction();
    drag->Press(edited, edited->mapToGlobal(QPoint(2, 2)));
    drag->Move(form->Preview->mapToGlobal(glow->geometry().center()));
    const QPoint place = glow->geometry().topRight() + QPoint(-4, 0);
    const QPoint drop = form->Preview->mapToGlobal(place + QPoint(2, 2));
    drag->Move(drop);
    drag->Release(drop);
    ASSERT_EQ(form->CurrentText, edited);
    ASSERT_EQ(edited->pos(), place);
    const QImage designed = render();
    const QImage editedAlone = TextAlone(*edited);

    // Add Text with the tabs showing the edited text: a fresh text of the same settings.
    form->suiButton33->click();
    TSmoothLabel3D* fresh = form->CurrentText;
    ASSERT_NE(fresh, edited);
    EXPECT_EQ(fresh->CaptionW(), "Bevel");
    EXPECT_EQ(testsupport::ImageDifference(TextAlone(*fresh), editedAlone), "");
    form->suiButton7->click();  // Delete: the selected fresh text goes
    ASSERT_TRUE(IsDeleted(fresh));

    const QString file = program + "/projects/edited.qvd";
    form->SaveProject(file, {}, nullptr, false, false);
    form->ChangesMade = false;
    form->Button17Click();
    form->openfilefrommenuclick(nullptr, file);
    EXPECT_EQ(testsupport::ImageDifference(render(), designed), "");
  }
  EXPECT_TRUE(testsupport::prompts().empty());
}
