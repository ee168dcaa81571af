// The character map: rows by font, the shortcut status, codes that are no characters, and a
// character added to the text reaching the text object and a project file.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

#include "objects/text/smooth_label.h"
#include "tests/editor/editing_form.h"
#include "tools/character_map.h"
#include "tools/frm_character_map.h"
#include "tools/tool_commands.h"

namespace {
TEST(CharacterMapModel, RowsFollowTheFontByExactName) {
  const struct {
    const char* font;
    int rows;
  } cases[] = {{"Terminal", 13},   {"MS Sans Serif", 13}, {"Small Fonts", 13}, {"System", 13},
               {"terminal", 3250}, {"Arial", 3250},       {"", 3250}};
  for (const auto& c : cases) EXPECT_EQ(charmap::RowCount(c.font), c.rows) << c.font;
  TCharacterMapModel model;
  model.SetFontName("Terminal");
  EXPECT_EQ(model.rowCount(), 13);
  EXPECT_EQ(model.columnCount(), 20);
  EXPECT_EQ(charmap::CodeAt(12, 19), 260);
  EXPECT_EQ(model.data(model.index(12, 19), Qt::DisplayRole).toString(), QString(QChar(260)));
  model.SetFontName("Arial");
  EXPECT_EQ(charmap::CodeAt(model.rowCount() - 1, 19), 65000);
}

TEST(CharacterMapModel, ControlCodesAndSurrogateHalvesAreNotOffered) {
  for (int code : {1, 9, 10, 31, 127, 0x9F, 0xD800, 0xDBFF, 0xDC00, 0xDFFF})
    EXPECT_FALSE(charmap::IsOffered(code)) << code;
  for (int code : {32, 65, 0xA0, 0xFF, 0x2605, 0xD7FF, 0xE000, 65000})
    EXPECT_TRUE(charmap::IsOffered(code)) << code;
  // Row 2763 holds 0xD800.
  EXPECT_EQ(charmap::CharacterAt((0xD800 - 1) / 20, (0xD800 - 1) % 20), QString());
}

class CharacterMapWindow : public EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    form->FillFontList(QStringList{"Liberation Sans", "Terminal"});
    map = std::make_unique<TfrmCharacterMap>();
    frmCharacterMap = map.get();
    InstallToolCommands(*form);
  }
  void TearDown() override {
    frmCharacterMap = nullptr;
    map.reset();
    EditingTest::TearDown();
  }
  void selectFont(const QString& name) {
    form->TreeNT1->clearSelection();
    form->FindFontNode(form->TreeNT1, true, name);
  }
  void selectCell(int row, int column) {
    map->TntStringGrid1->setCurrentIndex(map->GridModel->index(row, column));
  }
  QString status() const { return map->StatusPanel->text(); }
  std::unique_ptr<TfrmCharacterMap> map;
};

TEST_F(CharacterMapWindow, ShowsTheSelectedFontAndTheShortcuts) {
  selectFont("Terminal");
  form->suiButton16->click();
  ASSERT_TRUE(map->isVisible());
  EXPECT_FALSE(map->isModal());
  EXPECT_EQ(map->TntLabel1->text(), "Font Name: Terminal");
  EXPECT_EQ(map->GridModel->rowCount(), 13);
  EXPECT_EQ(map->TntStringGrid1->columnWidth(0), 24);

  selectCell(0, 0);
  EXPECT_EQ(status(), "Keyboard Shortcut: Alt + 1");
  selectCell(12, 14);
  EXPECT_EQ(status(), "Keyboard Shortcut: Alt + 255");
  selectCell(12, 15);
  EXPECT_EQ(status(), "");

  // An open map keeps its font; shown again it follows the main window.
  selectFont("Liberation Sans");
  form->suiButton16->click();
  EXPECT_EQ(map->GridModel->rowCount(), 13);
  map->hide();
  form->suiButton16->click();
  EXPECT_EQ(map->TntLabel1->text(), "Font Name: Liberation Sans");
  EXPECT_EQ(map->GridModel->rowCount(), 3250);
}

// With no entry selected (a machine without "Arial" has none after start-up) the map shows the
// font the Text tab gives a new text, not an empty name.
TEST_F(CharacterMapWindow, WithoutASelectedFontItShowsTheTextTabsFont) {
  form->TreeNT1->clearSelection();
  form->suiButton16->click();
  ASSERT_TRUE(map->isVisible());
  EXPECT_EQ(map->TntLabel1->text(), "Font Name: Arial");
  EXPECT_EQ(map->TntStringGrid1->font().family(), "Arial");
  EXPECT_EQ(map->GridModel->rowCount(), 3250);
  QApplication::processEvents();  // the folded panel's layout settles
  map->grab().save(testsupport::outputDir() + "/character_map_no_font_selected.png");
}

TEST_F(CharacterMapWindow, AddedCharacterReachesTheTextAndAProjectFile) {
  selectFont("Liberation Sans");
  form->suiButton16->click();
  // U+2605 BLACK STAR: row 490, column 4.
  selectCell((0x2605 - 1) / 20, (0x2605 - 1) % 20);
  map->suiButton1->click();
  ASSERT_NE(form->CurrentText, nullptr) << "a text object is made when there is none";
  EXPECT_EQ(form->TntEdit1->text(), QString(QChar(0x2605)));
  EXPECT_EQ(form->CurrentText->CaptionW(), QString(QChar(0x2605)));
  selectCell(4, 4);  // code 85, "U"
  map->suiButton1->click();
  const QString expected = QString(QChar(0x2605)) + "U";
  EXPECT_EQ(form->CurrentText->CaptionW(), expected);
  EXPECT_TRUE(form->TntEdit1->isModified());
  EXPECT_EQ(form->TntEdit1Tag, 0);

  // A code that is no character adds nothing.
  selectCell(0, 9);  // code 10
  map->suiButton1->click();
  EXPECT_EQ(form->CurrentText->CaptionW(), expected);

  const QString dir = testsupport::scratchDir() + "/";
  form->QvdDirectory = dir;
  form->SaveProject(dir + "star.qvd", {}, nullptr, false, false);
  form->ChangesMade = false;
  form->Button17Click();
  ASSERT_TRUE(form->LoadProject(nullptr, dir + "star.qvd", nullptr, false));
  QStringList captions;
  for (auto* t : form->Preview->findChildren<TSmoothLabel3D*>()) captions << t->CaptionW();
  EXPECT_EQ(captions, QStringList{expected});
}
}  // namespace
