// The Shapes tab: adding shapes with the tab's settings, the outline-kind list, the size and
// property handlers with their snapshots, showing a shape without writing back, and a banner of
// every kind, fill and shadow that renders the same after a save and reopen.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <functional>

#include "editor/project/shape_names.h"
#include "objects/shapes/smoot_shape3d.h"
#include "platform/widgets/fold_panel.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/spin_field.h"
#include "platform/widgets/swatch.h"
#include "tests/editor/editing_form.h"

namespace {
// Drives the controls of the Shapes tab and checks the shape on the canvas, the tab's own display,
// the change flag and the snapshot count. Adding a shape makes it the form's current shape, and
// later edits on the tab go to that shape until another is added or read from a project. Colours
// and pictures come from answers queued on the form before the click that asks for them, and the
// data module's dialogs remember the last colours between shapes. The later tests send shapes
// through a project file and compare what comes back.
class ShapesTabTest : public EditingTest {
 protected:
  // A click on the check box of a list entry.
  void clickKind(int index) {
    // Toggles, so a click on the checked entry clears it. Just the check state is set here; the
    // current row moves through the form's own handler, which is what later lets the add command
    // find the clicked kind.
    QListWidgetItem* item = form->suiCheckListBox1->item(index);
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
  // The shape belongs to the canvas, not to the caller.
  TSmootShape3D* addShape() {
    form->Button37Click();
    return form->CurrentShape;
  }
  // The list behaves as radio buttons, so the tests expect 1, or 0 after the checked entry was
  // clicked again.
  int checkedItems() const {
    int n = 0;
    for (int i = 0; i < form->suiCheckListBox1->count(); ++i)
      n += form->suiCheckListBox1->item(i)->checkState() == Qt::Checked;
    return n;
  }
};
}  // namespace

TEST_F(ShapesTabTest, AddShapeTakesTheTabSettingsAtTheOrigin) {
  DataModule1->InnerColorDialog.Color = clr::Lime;
  form->suiCheckBox1->setChecked(false);  // new shapes are anti-aliased whatever the box says
  // These controls are set before a shape exists, so they act as defaults which the add command
  // copies: border width 4, shadow depth 7 and angle 90, with entry 3 as the glow shadow.
  form->suiSpinEdit21->setValue(4);
  form->suiSpinEdit20->setValue(7);
  form->suiSpinEdit24->setValue(90);
  form->suiRadioGroup6->SetItemIndex(3);
  TSmootShape3D* shape = addShape();
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->objectName(), "sss1");
  EXPECT_EQ(form->SelectedName, "sss1");
  EXPECT_EQ(shape->parent(), form->Preview);
  EXPECT_EQ(shape->geometry(), QRect(0, 0, 30, 30));
  EXPECT_TRUE(shape->isVisible());
  EXPECT_TRUE(shape->AntiAliasing());
  EXPECT_EQ(shape->Shape(), sstRectangle);
  EXPECT_EQ(shape->Brush().Style(), brsColor);
  EXPECT_EQ(shape->Brush().Color(), clr::Lime);
  EXPECT_EQ(shape->Pen().Width(), 4);
  EXPECT_EQ(shape->Shadow().Style(), ssGlow);
  EXPECT_EQ(shape->Shadow().Delpth(), 7);
  EXPECT_EQ(shape->Shadow().Direction3D(), 90);
  EXPECT_EQ(shape->RoundPercent(), 33);
  EXPECT_EQ(shape->AlphaTransparency(), 0);
  EXPECT_TRUE(form->ChangesMade);
  EXPECT_GT(form->snapshots, 0);

  // A size field at 0 gives the 30-pixel default; both fields then show the size.
  form->suiSpinEdit18->setValueSilently(0);
  form->suiSpinEdit19->setValueSilently(50);
  TSmootShape3D* second = addShape();
  EXPECT_EQ(second->objectName(), "sss2");
  EXPECT_EQ(second->size(), QSize(50, 30));
  EXPECT_EQ(form->suiSpinEdit18->Value(), 30);
}

TEST_F(ShapesTabTest, KindListActsAsRadioButtonsAndFollowsTheClickedItem) {
  TSmootShape3D* shape = addShape();
  clickKind(2);  // Ellipse
  EXPECT_EQ(shape->Shape(), sstEllipse);
  EXPECT_EQ(checkedItems(), 1);
  // Checking entry 10 must clear entry 2, or two would be counted.
  clickKind(10);  // Star
  EXPECT_EQ(shape->Shape(), sstStar);
  EXPECT_EQ(checkedItems(), 1);
  EXPECT_EQ(form->suiCheckListBox1->item(10)->checkState(), Qt::Checked);
  // Unchecking the checked item keeps its kind: the kind follows the click, not the marks.
  clickKind(10);
  EXPECT_EQ(checkedItems(), 0);
  EXPECT_EQ(shape->Shape(), sstStar);

  // A flat shape made a horizontal line gets its width as height.
  form->suiSpinEdit19->setValue(80);
  form->suiSpinEdit18->setValue(3);
  EXPECT_EQ(shape->size(), QSize(80, 3));
  clickKind(18);
  EXPECT_EQ(shape->Shape(), sstHLine);
  EXPECT_EQ(shape->size(), QSize(80, 80));
}

TEST_F(ShapesTabTest, ShowingAShapeChecksItsKindAndAddStillUsesTheSelectedItem) {
  TSmootShape3D* ellipse = addShape();
  clickKind(2);
  // Written straight to the shape, past the tab, so the controls still hold other values and the
  // checks below can tell that ShowShapeOnTab filled them.
  ellipse->Pen().SetWidth(9);
  ellipse->Brush().SetStyle(brsVistaGradient);
  ellipse->Brush().SetGradientType(gtTopRight);
  ellipse->Brush().SetColorCount(77);
  ellipse->SetAlphaTransparency(128);
  clickKind(10);                  // the user picks Star for the shape on the canvas ...
  ellipse->SetShape(sstEllipse);  // ... which then is an ellipse again

  // Taken after the setup, since the clicks above take snapshots themselves.
  const int snapshots = form->snapshots;
  form->ChangesMade = false;
  form->ShowShapeOnTab(ellipse);
  EXPECT_EQ(form->suiCheckListBox1->item(2)->checkState(), Qt::Checked);
  EXPECT_EQ(checkedItems(), 1);
  // The mark and the current row now differ: the mark shows the ellipse at 2, while the row stays
  // on the user's Star at 10. The add command reads the row, which is why the next shape is a
  // star.
  EXPECT_EQ(form->suiCheckListBox1->currentRow(), 10);
  EXPECT_EQ(form->suiSpinEdit21->Value(), 9);
  EXPECT_EQ(form->suiRadioGroup3->ItemIndex(), 5);
  EXPECT_EQ(form->suiComboBox1->currentIndex(), int(gtTopRight));
  EXPECT_EQ(form->suiSpinEdit22->Value(), 77);
  // The shape's 0 to 255 value goes back to percent: 128 * 100 / 255 is 50.2, shown as 50.
  EXPECT_EQ(form->suiSpinEdit25->Value(), 50);
  // Showing writes nothing back.
  EXPECT_EQ(form->snapshots, snapshots);
  EXPECT_FALSE(form->ChangesMade);
  EXPECT_EQ(ellipse->Shape(), sstEllipse);

  TSmootShape3D* star = addShape();
  EXPECT_NE(star, ellipse);
  EXPECT_EQ(star->Shape(), sstStar);
  EXPECT_EQ(ellipse->Shape(), sstEllipse);
}

TEST_F(ShapesTabTest, TransparencyOfAHundredIsFullyTransparentTypedOrOnAdd) {
  // The field is in percent and the shape in 0 to 255, so 100 gives 255 and 50 gives 127.5,
  // rounded up to 128.
  TSmootShape3D* shape = addShape();
  form->suiSpinEdit25->setValue(100);
  EXPECT_EQ(shape->AlphaTransparency(), 255);
  form->suiSpinEdit25->setValue(50);
  EXPECT_EQ(shape->AlphaTransparency(), 128);
  form->suiSpinEdit25->setValue(100);
  // The add command converts in the same way from the value left in the field, without a handler
  // running for the new shape.
  EXPECT_EQ(addShape()->AlphaTransparency(), 255);
}

TEST_F(ShapesTabTest, GradientControlsActOnlyWhileAGradientFillIsChosen) {
  TSmootShape3D* shape = addShape();
  // Entry 1 is the plain colour fill; the rest of the first half depends on starting from it.
  ASSERT_EQ(form->suiRadioGroup3->ItemIndex(), 1);
  form->ChangesMade = false;
  const int snapshots = form->snapshots;
  form->suiComboBox1->setCurrentIndex(2);
  form->suiSpinEdit22->setValue(12);
  DataModule1->ShapeGradientEndColorDlg.Color = clr::Blue;
  // The queued yellow replaces the blue in the dialog, while the brush must keep its own end
  // colour because the fill is not a gradient.
  form->colourAnswers.push_back(clr::Yellow);
  form->suiButton23->click();
  EXPECT_EQ(shape->Brush().Style(), brsColor);
  EXPECT_EQ(shape->Brush().GradientType(), gtVertical);
  EXPECT_NE(shape->Brush().ColorCount(), 12);
  EXPECT_EQ(shape->Brush().EndColor(), TColor(0xFF0000));
  EXPECT_EQ(form->snapshots, snapshots);
  EXPECT_FALSE(form->ChangesMade);
  // The dialog keeps the colour for the next gradient.
  EXPECT_EQ(DataModule1->ShapeGradientEndColorDlg.Color, clr::Yellow);

  form->suiRadioGroup3->SetItemIndex(4);  // Glass: the tab's gradient settings apply
  EXPECT_EQ(shape->Brush().Style(), brsGlassGradient);
  // These are the edits the colour fill ignored above: combo entry 2, count 12 and the yellow end
  // colour. Choosing a gradient fill reads them from the tab, so nothing set earlier is lost.
  EXPECT_EQ(shape->Brush().GradientType(), gtElliptical);
  EXPECT_EQ(shape->Brush().ColorCount(), 12);
  EXPECT_EQ(shape->Brush().EndColor(), clr::Yellow);
  // With a gradient in place the combo acts at once, and it must change the direction without
  // resetting the glass style.
  form->suiComboBox1->setCurrentIndex(7);
  EXPECT_EQ(shape->Brush().Style(), brsGlassGradient);
  EXPECT_EQ(shape->Brush().GradientType(), gtTopRight);
  EXPECT_TRUE(form->ChangesMade);
  EXPECT_GT(form->snapshots, snapshots);

  // The swap exchanges the colours on the shape, the swatches and the dialogs.
  const TColor start = shape->Brush().Color();
  form->suiImageButton1->click();
  EXPECT_EQ(shape->Brush().Color(), clr::Yellow);
  EXPECT_EQ(shape->Brush().EndColor(), start);
  EXPECT_EQ(form->pnlShape->Color(), clr::Yellow);
  EXPECT_EQ(form->pnlShapeGradientEnd->Color(), start);
  EXPECT_EQ(DataModule1->InnerColorDialog.Color, clr::Yellow);
  EXPECT_EQ(DataModule1->ShapeGradientEndColorDlg.Color, start);
}

TEST_F(ShapesTabTest, PictureFillWithoutAPictureFallsBackToColour) {
  TSmootShape3D* shape = addShape();
  form->suiRadioGroup3->SetItemIndex(3);  // from code: no dialog is asked for
  EXPECT_EQ(shape->Brush().Style(), brsColor);
  // No file answer is queued, so the question counts as cancelled and the fill ends as plain
  // colour rather than as an image fill with nothing to draw.
  form->ApplyShapeFill(shape, 3, true, true);  // asked, and cancelled
  EXPECT_EQ(shape->Brush().Style(), brsColor);

  const QString picture = testsupport::scratchDir() + "/fill.png";
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::magenta);
  ASSERT_TRUE(image.save(picture));
  form->fileAnswers.push_back(picture);
  // The button both loads the picture and switches the fill, so the radio group must follow to
  // entry 3 by itself.
  form->suiButton21->click();
  EXPECT_EQ(shape->Brush().Style(), brsImageFillStretch);
  EXPECT_EQ(shape->FileName(), picture);
  EXPECT_EQ(form->suiRadioGroup3->ItemIndex(), 3);
  EXPECT_EQ(DataModule1->OpenPictureDialog1.InitialDir, form->BackgroundDirectory);
  // With a stored picture the Image choice reloads it without asking.
  form->suiRadioGroup3->SetItemIndex(1);
  // The one queued answer was used by the button, so the picture can now come just from the file
  // name stored on the shape.
  form->suiRadioGroup3->SetItemIndex(3);
  EXPECT_EQ(shape->Brush().Style(), brsImageFillStretch);
  EXPECT_TRUE(form->fileAnswers.empty());
}

TEST_F(ShapesTabTest, SizeZeroIsRefusedAndAResizeAsksToSaveOnClose) {
  TSmootShape3D* shape = addShape();
  // A refused value leaves the shape at 30 but keeps the typed 0 in the field, with the focus
  // there, so the user can correct it.
  form->suiSpinEdit18->SetText(QStringLiteral("0"));
  EXPECT_EQ(promptTexts(), QStringList{"The Shape size must be greater than 0."});
  EXPECT_EQ(shape->height(), 30);
  EXPECT_EQ(form->suiSpinEdit18->Text(), "0");
  // Focus may sit on the field or on the line edit inside it, so either is accepted.
  EXPECT_TRUE(form->suiSpinEdit18->hasFocus() || form->suiSpinEdit18->Edit()->hasFocus());
  // Empty text does nothing at all.
  testsupport::clearPrompts();
  form->suiSpinEdit19->SetText(QString());
  EXPECT_TRUE(promptTexts().isEmpty());

  form->ChangesMade = false;
  const int snapshots = form->snapshots;
  form->suiSpinEdit19->setValue(44);
  EXPECT_EQ(shape->width(), 44);
  // One edit, one snapshot: a second would leave an extra step for the same resize.
  EXPECT_EQ(form->snapshots, snapshots + 1);
  EXPECT_TRUE(form->ChangesMade);
  testsupport::clearPrompts();
  // The resize alone set the change flag, so closing has to ask; Cancel makes close() return false
  // and the form stays open.
  testsupport::queuedAnswers().push_back({mrCancel, {}});
  EXPECT_FALSE(form->close());
  EXPECT_EQ(promptTexts(),
            QStringList{"Changes have not been saved. Do you want to save your changes?"});
}

TEST_F(ShapesTabTest, EveryPropertyHandlerMarksAChangeAndTakesASnapshot) {
  TSmootShape3D* shape = addShape();
  // `run` makes one edit through the tab and `applied` reads the result from the shape. The
  // lambdas refer to locals of this test and must not outlive it.
  struct Step {
    const char* what;
    std::function<void()> run;
    std::function<bool()> applied;
  };
  const std::vector<Step> steps = {
      {"fill colour",
       [&] {
         // Queued before the click, because the click asks for the colour at once.
         form->colourAnswers.push_back(clr::Navy);
         form->suiButton18->click();
       },
       [&] { return shape->Brush().Color() == clr::Navy && form->pnlShape->Color() == clr::Navy; }},
      {"border colour",
       [&] {
         form->colourAnswers.push_back(clr::Red);
         form->suiButton20->click();
       },
       [&] { return shape->Pen().Color() == clr::Red; }},
      {"border width", [&] { form->suiSpinEdit21->setValue(6); },
       [&] { return shape->Pen().Width() == 6; }},
      {"shadow style", [&] { form->suiRadioGroup6->SetItemIndex(2); },
       [&] { return shape->Shadow().Style() == ssDiffuse; }},
      {"shadow colour",
       [&] {
         form->colourAnswers.push_back(clr::Olive);
         form->suiButton19->click();
       },
       [&] { return shape->Shadow().Color() == clr::Olive; }},
      {"shadow depth", [&] { form->suiSpinEdit20->setValue(5); },
       [&] { return shape->Shadow().Delpth() == 5; }},
      {"shadow angle", [&] { form->suiSpinEdit24->setValue(200); },
       [&] { return shape->Shadow().Direction3D() == 200; }},
      {"round", [&] { form->suiSpinEdit23->setValue(60); },
       [&] { return shape->RoundPercent() == 60; }},
      {"anti-aliasing", [&] { form->suiCheckBox1->setChecked(false); },
       [&] { return !shape->AntiAliasing(); }},
      {"fill kind", [&] { form->suiRadioGroup3->SetItemIndex(0); },
       [&] { return shape->Brush().Style() == brsClear; }},
      {"height", [&] { form->suiSpinEdit18->setValue(41); }, [&] { return shape->height() == 41; }},
  };
  for (const Step& s : steps) {
    // The flag and the count are taken anew for each step, so a handler that forgets either cannot
    // hide behind the step before it.
    form->ChangesMade = false;
    const int before = form->snapshots;
    s.run();
    EXPECT_TRUE(s.applied()) << s.what;
    EXPECT_TRUE(form->ChangesMade) << s.what;
    // Exactly one more: a handler that set off another one through the controls it updates would
    // show up as two.
    EXPECT_EQ(form->snapshots, before + 1) << s.what;
  }
  // A cancelled dialog changes nothing.
  form->ChangesMade = false;
  const int before = form->snapshots;
  // An empty answer stands for a cancelled dialog. The navy set by the first step must still be
  // there.
  form->colourAnswers.push_back(std::nullopt);
  form->suiButton18->click();
  EXPECT_EQ(shape->Brush().Color(), clr::Navy);
  EXPECT_FALSE(form->ChangesMade);
  EXPECT_EQ(form->snapshots, before);
  // While loading no snapshot is taken.
  form->Loading = true;
  form->suiSpinEdit21->setValue(3);
  form->Loading = false;
  EXPECT_EQ(form->snapshots, before);
}

TEST_F(ShapesTabTest, EveryKindFillAndShadowRendersTheSameAfterSaveAndReopen) {
  const QString dir = testsupport::scratchDir() + "/";
  QImage picture(6, 5, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(40 * x, 50 * y, 200));
  ASSERT_TRUE(picture.save(dir + "fill.png"));
  // Room for two rows of 14 shapes: the last column starts at 13 * 33 = 429 and a 30-pixel shape
  // ends at 459, while the second row starts at 59.
  form->Preview->resize(468, 120);

  std::vector<TSShape> kinds;
  // The remainders mix the settings across the kinds. For i = 15 the shape sits at (33, 59) with
  // fill 3, gradient entry 5, shadow 3, transparency 0, border width 3 and no anti-aliasing.
  for (int i = 0; i < 28; ++i) {
    TSmootShape3D* shape = addShape();
    clickKind(i);
    if (checkedItems() == 0) clickKind(i);  // the item was checked already
    shape->move((i % 14) * 33, (i / 14) * 55 + 4);
    const int fill = i % 6;
    // Set before the fill, because choosing a gradient fill takes its type from this box.
    form->suiComboBox1->setCurrentIndex(i % 10);
    form->suiRadioGroup3->SetItemIndex(fill);
    // Choosing the picture fill from code asks for nothing and falls back to colour on a shape
    // without a picture, so the button supplies one. This happens for i = 3, 9, 15, 21 and 27.
    if (fill == 3) {
      form->fileAnswers.push_back(dir + "fill.png");
      form->suiButton21->click();
      ASSERT_EQ(shape->Brush().Style(), brsImageFillStretch);
    }
    form->suiRadioGroup6->SetItemIndex(i % 4);
    form->suiSpinEdit25->setValue(i % 3 * 20);
    form->suiSpinEdit21->setValue(i % 4);
    form->suiCheckBox1->setChecked(i % 5 != 0);
    // The kind is read from the shape and not assumed from i, in the order of creation, for the
    // comparison after the reopen.
    kinds.push_back(shape->Shape());
  }
  ASSERT_EQ(kinds.size(), 28u);
  // A fixed point in the list's order: the comparison below sets the kinds against themselves and
  // would not notice a shifted list.
  EXPECT_EQ(kinds[12], sstComb);
  // Both pictures are brought to ARGB32, since QImage does not treat images of different formats
  // as equal.
  const QImage before = form->RenderBannerBitmap().convertToFormat(QImage::Format_ARGB32);
  ASSERT_TRUE(before.save(dir + "banner.png"));
  before.save(QStringLiteral(QUORVEX_TEST_OUTPUT "/shapes_every_kind.png"));

  form->SaveProject(dir + "banner.qvd", dir + "banner.png", nullptr, false, false);
  // The flag and the prompts are reset so that a message found afterwards comes from the reading.
  form->ChangesMade = false;
  testsupport::clearPrompts();
  ASSERT_TRUE(form->LoadProject(form.get(), dir + "banner.qvd", nullptr, false));
  EXPECT_TRUE(promptTexts().isEmpty()) << promptTexts().join("\n").toStdString();

  std::vector<TSShape> reread;
  // Children are listed in stacking order, so equal lists mean that the project kept the order of
  // the shapes as well as their kinds. The canvas's own background shape was not added by the loop
  // above and is left out.
  for (QObject* child : form->Preview->children())
    if (auto* s = qobject_cast<TSmootShape3D*>(child); s && s->objectName() != "BackgroundShape")
      reread.push_back(s->Shape());
  EXPECT_EQ(reread, kinds);
  // The tab shows the last shape read.
  EXPECT_EQ(form->suiCheckListBox1->item(27)->checkState(), Qt::Checked);

  // The reference is the picture read back from disk, so the reopened project is measured against
  // the banner file itself.
  const QImage saved(dir + "banner.png");
  const QImage after = form->RenderBannerBitmap().convertToFormat(QImage::Format_ARGB32);
  // Stops here on a size mismatch, which would make the pixel comparison meaningless.
  ASSERT_EQ(after.size(), saved.size());
  EXPECT_EQ(after, saved.convertToFormat(QImage::Format_ARGB32));
}

TEST_F(ShapesTabTest, TabShowsEveryControlInsideTheSheetAndBelowTheFoldedInstructions) {
  form->suiPageControl1->setCurrentWidget(form->suiTabSheet5);
  // Layout and focus changes are delivered as events; without this the geometry read below could
  // be stale.
  QApplication::processEvents();
  form->grab().save(QStringLiteral(QUORVEX_TEST_OUTPUT "/shapes_tab.png"));
  EXPECT_TRUE(form->suiPanel4->Folded());
  EXPECT_TRUE(form->suiSpinEdit19->hasFocus() || form->suiSpinEdit19->Edit()->hasFocus());
  QWidget* sheet = form->suiTabSheet5;
  const QRect instructions = form->suiPanel4->geometry();
  const QList<QWidget*> controls = {
      form->suiButton17,     form->suiCheckListBox1, form->suiSpinEdit18,  form->suiSpinEdit19,
      form->suiButton18,     form->pnlShape,         form->suiRadioGroup3, form->suiButton21,
      form->suiButton22,     form->suiButton23,      form->suiSpinEdit22,  form->suiComboBox1,
      form->suiImageButton1, form->suiButton20,      form->pnlShapeEdge,   form->suiSpinEdit21,
      form->suiRadioGroup6,  form->suiButton19,      form->suiSpinEdit20,  form->suiSpinEdit24,
      form->suiSpinEdit23,   form->suiSpinEdit25,    form->suiCheckBox1};
  for (QWidget* w : controls) {
    ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
    // Some controls may sit inside nested panels, so their corners are mapped to the sheet before
    // comparing with its rectangle.
    const QRect r(w->mapTo(sheet, QPoint(0, 0)), w->size());
    EXPECT_TRUE(sheet->rect().contains(r)) << w->objectName().toStdString();
    EXPECT_FALSE(r.intersects(instructions)) << w->objectName().toStdString();
    // A control narrower than its hint would cut off its caption. Widgets without a hint report -1
    // and pass.
    EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->objectName().toStdString();
  }
  EXPECT_EQ(form->suiCheckListBox1->count(), 28);
}

TEST_F(ShapesTabTest, ReadingAProjectShowsItsLastShapeAndTheFileGradientSettings) {
  const QString dir = testsupport::scratchDir() + "/";
  TSmootShape3D* shape = addShape();
  clickKind(7);  // Diamond
  // Written to the brush directly, because the tab's gradient controls do nothing while the fill
  // is plain colour.
  shape->Brush().SetColorCount(77);
  shape->Brush().SetGradientType(gtHorizontal);  // kept by a colour fill, written all the same
  shape->Brush().SetEndColor(clr::Teal);
  form->suiSpinEdit25->setValue(50);
  form->SaveProject(dir + "read.qvd", {}, nullptr, false, false);

  // Other settings on the tab before the read.
  form->suiSpinEdit22->setValueSilently(5);
  form->suiComboBox1->setCurrentIndex(0);
  form->suiSpinEdit25->setValueSilently(0);
  form->ChangesMade = false;
  ASSERT_TRUE(form->LoadProject(form.get(), dir + "read.qvd", nullptr, false));
  ASSERT_NE(form->CurrentShape, nullptr);
  // Reading creates new objects, so the pointer taken before the read no longer names the current
  // shape.
  EXPECT_NE(form->CurrentShape, shape);
  EXPECT_EQ(form->CurrentShape->Shape(), sstDiamond);
  EXPECT_EQ(form->suiCheckListBox1->item(7)->checkState(), Qt::Checked);
  // The fill is still plain colour, yet the gradient fields below must show the file's values,
  // ready for when a gradient is chosen.
  EXPECT_EQ(form->suiRadioGroup3->ItemIndex(), 1);
  EXPECT_EQ(form->suiSpinEdit22->Value(), 77);
  EXPECT_EQ(form->suiComboBox1->currentIndex(), int(gtHorizontal));
  EXPECT_EQ(form->pnlShapeGradientEnd->Color(), clr::Teal);
  // The percentage survives the round trip: 50 is stored on the shape as 128 and shown as 50
  // again.
  EXPECT_EQ(form->suiSpinEdit25->Value(), 50);
  // Dropping the read objects marks a change; the open commands clear it after the read.
}
