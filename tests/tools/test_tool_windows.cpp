// What the user sees of the tool windows: each rendered to a PNG for review, every button
// inside its window, the character grid showing all 20 columns and the slice preview's lines.
#include <gtest/gtest.h>
#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

#include "editor/settings/data_module.h"
#include "support/test_support.h"
#include "tools/character_map.h"
#include "tools/frm_character_map.h"
#include "tools/frm_color_converter.h"
#include "tools/frm_color_picker.h"
#include "tools/frm_image_edit.h"
#include "tools/frm_slice_image.h"

namespace {
// Puts each tool window on the screen as a user would see it and measures the result. The helper
// shows a window and processes events so that the layout has settled, then maps each visible
// button into window coordinates and compares its width with that of its caption. Its checks are
// not fatal, so the picture is saved even when one of them fails. The test takes the windows in
// turn; the extra checks on the grid and the slice preview follow the helper call because they
// need a window that is already laid out.
void expectButtonsInside(QWidget& window, const char* name) {
  window.show();
  QApplication::processEvents();
  const QRect inside = window.rect();
  for (QPushButton* b : window.findChildren<QPushButton*>()) {
    if (!b->isVisibleTo(&window)) continue;
    const QRect r(b->mapTo(&window, QPoint(0, 0)), b->size());
    EXPECT_TRUE(inside.contains(r)) << name << ": " << b->text().toStdString();
    EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << b->text().toStdString();
  }
  window.grab().save(testsupport::outputDir() + "/" + name + ".png");
}

TEST(ToolWindows, RenderWithEveryButtonInside) {
  // The colour picker's buttons write into DataModule1, so one must exist; an instance that is
  // already there is kept.
  if (!DataModule1) DataModule1 = new TDataModule1;
  TfrmColorConverter converter;
  expectButtonsInside(converter, "color_converter");
  TfrmColorPicker picker;
  expectButtonsInside(picker, "color_picker");
  TfrmImageEdit edit;
  QImage picture(300, 200, QImage::Format_ARGB32);
  picture.fill(qRgb(30, 120, 200));
  edit.SetPicture(picture);
  expectButtonsInside(edit, "image_edit");

  TfrmCharacterMap map;
  expectButtonsInside(map, "character_map");
  QTableView* grid = map.TntStringGrid1;
  // The viewport leaves out the frame and the scroll bar, so 480 pixels here are 480 pixels of
  // cells.
  EXPECT_GE(grid->viewport()->width(), 20 * 24) << "all 20 columns in view";
  EXPECT_EQ(grid->horizontalHeader()->count(), charmap::kColumns);

  TfrmSliceImage slice;
  const QString file = testsupport::scratchDir() + "/banner.png";
  QImage banner(468, 60, QImage::Format_ARGB32);
  banner.fill(Qt::white);
  // Fatal, unlike the other checks: the slice window gets only the path, so the rest means nothing
  // without the file.
  ASSERT_TRUE(banner.save(file));
  slice.SourceFile = file;
  slice.LoadPicture();
  expectButtonsInside(slice, "slice_image");
  // Green cut lines at x = 93 k over the white picture.
  const QImage preview = slice.pb->grab().toImage();
  for (int k = 1; k < 5; ++k) EXPECT_EQ(preview.pixel(93 * k, 30), qRgb(0, 255, 0)) << k;
  // The pixel just left of the first line is still white, so the line starts at 93 exactly.
  EXPECT_EQ(preview.pixel(92, 30), qRgb(255, 255, 255));
}
}  // namespace
