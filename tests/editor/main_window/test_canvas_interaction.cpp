// Dragging, nudging, centring, z-order, delete/undelete and paste on the canvas.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "editor/main_window/canvas_interaction.h"
#include "objects/pictures/image_control.h"
#include "objects/shapes/smoot_shape3d.h"
#include "objects/text/smooth_label.h"
#include "platform/widgets/fold_panel.h"
#include "tests/editor/editing_form.h"

namespace {
// Drives the form's canvas editing through real mouse and key events, the drag object and the
// form's click handlers, then checks position, selection, the ChangesMade flag and the snapshot
// count. The helpers put objects on the canvas, send mouse events given in canvas coordinates, and
// list the children in stacking order. SelectedName chooses the object for the nudges, the
// centring buttons and the Delete button, while PopupComponent chooses it for the object menu's
// commands, so a test sets the right one before calling a handler. Tests that count snapshots from
// zero reset the counter after text(), which runs the form's own handler.
class CanvasTest : public EditingTest {
 protected:
  // A plain object of a fixed size on the canvas.
  TSmootShape3D* shape(const QString& name, QRect geometry) {
    auto* s = new TSmootShape3D(form->Preview);
    s->setObjectName(name);
    s->setGeometry(geometry);
    // A child added to a parent that is already visible stays hidden until it is shown.
    s->show();
    return s;
  }
  TSmoothLabel3D* text(const QString& caption, QPoint at) {
    form->TntEdit1->setText(caption);
    form->NewSmoothTextClick();
    // Tag 1 marks a text as placed by the user; tests that check for the mark set it back to 0
    // first.
    form->CurrentText->SetTag(1);
    form->CurrentText->move(at);
    return form->CurrentText;
  }
  QStringList order() const {
    QStringList names;
    // Qt reorders a widget's child list when children are raised or lowered, so the first name is
    // the lowest object and the last is the topmost.
    for (QWidget* w : form->Preview->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      names << w->objectName();
    return names;
  }
  void mouse(QWidget* w, QEvent::Type type, QPoint canvasPoint) {
    // Going through global coordinates gives the right local point even after the widget has moved
    // in mid-drag.
    const QPoint global = onCanvas(canvasPoint.x(), canvasPoint.y());
    // The second button argument is the state after the event, so a release carries no button
    // while a press and a move still hold the left one.
    QMouseEvent e(type, w->mapFromGlobal(global), global, Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
};
}  // namespace

TEST_F(CanvasTest, DragMovesByTheGrabOffsetAndSelects) {
  TSmoothLabel3D* t = text("Drag me", {50, 10});
  // Cleared so that the later check proves the drag itself set CurrentText again.
  form->CurrentText = nullptr;
  form->snapshots = 0;
  // Through the object's own mouse events: press at 60,15, move, release at 100,30.
  mouse(t, QEvent::MouseButtonPress, {60, 15});
  // The offset is the press point less the object's corner: 60 - 50 = 10 and 15 - 10 = 5.
  EXPECT_EQ(form->GrabOffsetX, 10);
  EXPECT_EQ(form->GrabOffsetY, 5);
  mouse(t, QEvent::MouseMove, {80, 20});
  mouse(t, QEvent::MouseButtonRelease, {100, 30});
  // The drop point less the grab offset, 100 - 10 and 30 - 5; the last move, at 80,20, does not
  // decide the final place.
  EXPECT_EQ(t->pos(), QPoint(90, 25));
  EXPECT_EQ(form->CurrentText, t);
  EXPECT_EQ(form->SelectedName, t->objectName());
  EXPECT_TRUE(form->ChangesMade);
  EXPECT_EQ(form->snapshots, 1);

  // A click without movement is a drop on itself: selected, not moved, still a snapshot.
  form->ChangesMade = false;
  mouse(t, QEvent::MouseButtonPress, {95, 30});
  mouse(t, QEvent::MouseButtonRelease, {95, 30});
  EXPECT_EQ(t->pos(), QPoint(90, 25));
  EXPECT_TRUE(form->ChangesMade);
  EXPECT_EQ(form->snapshots, 2);
  EXPECT_EQ(t->Tag(), 1);
}

TEST_F(CanvasTest, ARefusedDragKeepsTheObjectAndItsSelection) {
  TSmootShape3D* a = shape("sss1", {10, 10, 20, 20});
  TSmootShape3D* b = shape("sss2", {200, 10, 20, 20});
  TCanvasInteraction* drag = form->Interaction();
  drag->Press(a, onCanvas(15, 15));
  drag->Move(onCanvas(205, 15));
  EXPECT_EQ(form->SelectedName, "sss2");                     // passing over another object
  // The move has already switched the selection to sss2, so the refused drop has to put back sss1
  // as well as leave the position alone.
  drag->Release(onCanvas(form->Preview->width() + 40, 15));  // outside the canvas
  EXPECT_EQ(a->pos(), QPoint(10, 10));
  EXPECT_EQ(form->SelectedName, "sss1");
  EXPECT_EQ(form->snapshots, 0);
  EXPECT_EQ(b->pos(), QPoint(200, 10));
}

TEST_F(CanvasTest, BackgroundAndItsOutlineShapeAreNeverMovedOrSelected) {
  TSmootShape3D* outline = shape(kBackgroundShapeName, {0, 0, 468, 60});
  outline->lower();
  // Lowered after the outline, so Image2 ends up at the very bottom with the outline directly
  // above it.
  form->Image2->lower();
  form->SelectedName = "before";
  TCanvasInteraction* drag = form->Interaction();
  for (QWidget* w : {static_cast<QWidget*>(form->Image2), static_cast<QWidget*>(outline)}) {
    SCOPED_TRACE(w->objectName().toStdString());
    form->ChangesMade = false;
    const int snapshots = form->snapshots;
    const QPoint before = w->pos();
    drag->Press(w, onCanvas(30, 30));
    drag->Release(onCanvas(60, 40));
    EXPECT_EQ(w->pos(), before);
    EXPECT_EQ(form->SelectedName, "before");
    // Even though nothing moved, the drop counts as a change and takes one snapshot.
    EXPECT_TRUE(form->ChangesMade);
    EXPECT_EQ(form->snapshots, snapshots + 1);
  }
}

TEST_F(CanvasTest, StatusBarShowsCanvasCoordinatesOverBackgroundAndObjects) {
  TSmoothLabel3D* t = text("Over", {20, 5});
  form->PreviewMouseMove(form->Image2, {30, 12});
  EXPECT_EQ(form->StatusPanels[0]->text(), "X: 30  Y: 12");
  // Cleared so that the second check cannot pass on the text left by the first.
  form->StatusPanels[0]->clear();
  // The point is local to the text at 20,5, so 10,7 becomes 30,12 on the canvas.
  form->PreviewMouseMove(t, {10, 7});
  EXPECT_EQ(form->StatusPanels[0]->text(), "X: 30  Y: 12");
}

TEST_F(CanvasTest, NudgesStopJustOutsideTheCanvas) {
  struct Case {
    void (TForm1::*nudge)();
    QPoint start;
    int presses;
    QPoint end;
  };
  // The object is 20 x 20 on a 468 x 60 canvas, so it stops at -20 or at the canvas's width or
  // height. Going up, 25 presses from 0 would reach -25 but end at -20.
  const Case cases[] = {
      {&TForm1::Button27Click, {100, 0}, 25, {100, -20}},    // up
      {&TForm1::Button28Click, {100, 55}, 10, {100, 60}},    // down, 60-pixel canvas
      {&TForm1::SpeedButton5Click, {5, 10}, 30, {-20, 10}},  // left
      {&TForm1::SpeedButton7Click, {460, 10}, 20, {468, 10}},
  };
  TSmootShape3D* s = shape("sss1", {0, 0, 20, 20});
  form->SelectedName = "sss1";
  for (const Case& c : cases) {
    s->move(c.start);
    form->snapshots = 0;
    for (int i = 0; i < c.presses; ++i) ((*form).*c.nudge)();
    EXPECT_EQ(s->pos(), c.end);
    // Presses that no longer move the object at the limit still take a snapshot each.
    EXPECT_EQ(form->snapshots, c.presses);
  }
  // Alt+arrows reach the nudges before the focused control; a plain arrow does not.
  s->move(100, 30);
  form->TntEdit1->setFocus();
  QTest::keyClick(form->TntEdit1, Qt::Key_Up, Qt::AltModifier);
  QTest::keyClick(form->TntEdit1, Qt::Key_Left, Qt::AltModifier);
  QTest::keyClick(form->TntEdit1, Qt::Key_Left);
  // One pixel up and one left from 100,30; the plain Left adds nothing.
  EXPECT_EQ(s->pos(), QPoint(99, 29));

  // A nudged text counts as placed by the user.
  TSmoothLabel3D* t = text("Nudge", {0, 0});
  t->SetTag(0);
  form->Button28Click();
  EXPECT_EQ(t->Tag(), 1);
}

TEST_F(CanvasTest, CentringRoundsDifferentlyByButtonAndByMenu) {
  TSmootShape3D* s = shape("sss1", {0, 0, 101, 25});
  form->SelectedName = "sss1";
  form->BtnCenterHorizontal();
  // (468 - 101) / 2 = 183.5, and 184 is the even neighbour.
  EXPECT_EQ(s->x(), 184);  // 183.5 to even
  form->ButtonCenterVertical();
  // Half the canvas height less half the object's height, with 25 / 2 cut to 12.
  EXPECT_EQ(s->y(), 18);  // 30 - 12
  EXPECT_EQ(form->snapshots, 2);

  form->ChangesMade = false;
  form->PopupComponent = s;
  form->BtnCenterHorz();
  // The menu cuts the fraction off instead: 183.5 gives 183, and (60 - 25) / 2 = 17.5 gives 17.
  EXPECT_EQ(s->x(), 183);
  form->CenterVertical1Click();
  EXPECT_EQ(s->y(), 17);
  EXPECT_FALSE(form->ChangesMade);
  EXPECT_EQ(form->snapshots, 2);

  // Nothing selected: the button still marks a change, but moves nothing.
  form->SelectedName = "gone";
  form->BtnCenterHorizontal();
  EXPECT_TRUE(form->ChangesMade);
  EXPECT_EQ(form->snapshots, 2);
}

TEST_F(CanvasTest, SendToBackPutsTheObjectDirectlyAboveTheLowestChild) {
  shape("a", {0, 0, 10, 10});
  shape("b", {0, 0, 10, 10});
  TSmootShape3D* c = shape("c", {0, 0, 10, 10});
  const QStringList start = order();
  ASSERT_EQ(start.first(), "Image2");
  form->PopupComponent = c;
  form->SendToBack1Click();
  QStringList expected = start;
  expected.removeAll("c");
  // Index 0 stays with Image2, so the background remains beneath the object sent back.
  expected.insert(1, "c");
  EXPECT_EQ(order(), expected);
  EXPECT_EQ(form->SelectedName, "c");
  EXPECT_EQ(form->snapshots, 2);  // before and after

  form->PopupComponent = form->Preview->findChild<QWidget*>("a");
  form->BringToFront1Click();
  EXPECT_EQ(order().last(), "a");
  // Bringing to front adds a single snapshot to the two from sending back.
  EXPECT_EQ(form->snapshots, 3);
}

TEST_F(CanvasTest, UndeleteBringsBackOnlyTheLastObjectDeletedByTheButton) {
  TSmootShape3D* a = shape("a", {30, 5, 10, 10});
  TSmootShape3D* b = shape("b", {70, 5, 10, 10});
  EXPECT_FALSE(form->suiButton8->isEnabled());
  form->SelectedName = "a";
  form->suiButton7Click();
  form->SelectedName = "b";
  form->suiButton7Click();
  // Deleting parks the objects at kDeletedLeft instead of destroying them, so both pointers can
  // still be used here.
  EXPECT_TRUE(IsDeleted(a) && IsDeleted(b));
  EXPECT_EQ(b->x(), kDeletedLeft);
  EXPECT_TRUE(form->suiButton8->isEnabled());
  form->UndeleteButton();
  EXPECT_FALSE(IsDeleted(b));
  EXPECT_TRUE(b->isVisible());
  EXPECT_EQ(b->x(), 70);
  // Only one deletion is remembered: deleting b replaced a, and after the undelete the button is
  // disabled again.
  EXPECT_TRUE(IsDeleted(a));
  EXPECT_FALSE(form->suiButton8->isEnabled());
  EXPECT_EQ(form->snapshots, 3);

  // The object menu's Delete is a change with a snapshot, but not remembered for Undelete.
  form->ChangesMade = false;
  form->PopupComponent = b;
  form->Delete1Click();
  EXPECT_TRUE(IsDeleted(b));
  EXPECT_TRUE(form->ChangesMade);
  EXPECT_EQ(form->snapshots, 4);
  EXPECT_FALSE(form->suiButton8->isEnabled());
}

TEST_F(CanvasTest, PasteIgnoresTextAndAddsPicturesUnderNewNames) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText("words");
  form->Paste1Click();
  EXPECT_TRUE(testsupport::prompts().empty());

  // An own scratch directory means the listing below counts only the files these pastes write.
  form->QvdDirectory = testsupport::scratchDir();
  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(Qt::red);
  clipboard->setImage(picture);
  const int children = order().size();
  form->Paste1Click();
  form->Paste1Click();
  EXPECT_TRUE(testsupport::prompts().empty()) << testsupport::prompts()[0].text.toStdString();
  EXPECT_EQ(order().size(), children + 2);
  const QStringList stored = QDir(form->QvdDirectory).entryList({"*.bmp"}, QDir::Files);
  // The same picture pasted twice gives two files, so the second paste does not reuse the first
  // one's name.
  ASSERT_EQ(stored.size(), 2);
  for (const QString& name : stored)
    EXPECT_TRUE(QRegularExpression("^[0-9A-Y]{8}\\.bmp$").match(name).hasMatch())
        << name.toStdString();
  EXPECT_TRUE(form->ChangesMade);
}

// A picture above the program's pixel limit is refused with a message that says it is too large,
// from Ctrl+V; nothing is added or written.
TEST_F(CanvasTest, PastingAPictureOverThePixelLimitSaysItIsTooLarge) {
  form->QvdDirectory = testsupport::scratchDir();
  // One bit a pixel keeps the test small; 8200 x 8200 is above 2^26 pixels.
  QImage huge(8200, 8200, QImage::Format_Mono);
  huge.fill(1);
  QGuiApplication::clipboard()->setImage(huge);
  const int children = order().size();
  // Qt matches shortcuts against the active window, so the form is made active before Ctrl+V is
  // sent.
  QApplication::setActiveWindow(form.get());
  QTest::keyClick(form.get(), Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_EQ(testsupport::prompts()[0].text,
            "The picture on the clipboard is too large to paste (8200 x 8200 pixels). A picture "
            "can have at most 67,108,864 pixels and at most 32767 pixels on a side.");
  EXPECT_EQ(order().size(), children);
  EXPECT_TRUE(QDir(form->QvdDirectory).entryList(QDir::Files).isEmpty());
  EXPECT_FALSE(form->ChangesMade);
}

TEST_F(CanvasTest, ClickingTheTextTabReselectsTheCurrentText) {
  TSmoothLabel3D* t = text("Tab", {40, 20});
  t->SetTag(0);
  form->SelectedName.clear();
  form->snapshots = 0;
  // Switching the page in code stands in for the click; Qt signals a change only when another page
  // was current.
  form->suiPageControl1->setCurrentWidget(form->suiTabSheet7);
  EXPECT_EQ(t->pos(), QPoint(40, 20));
  EXPECT_EQ(t->Tag(), 1);
  EXPECT_EQ(form->SelectedName, t->objectName());
  EXPECT_EQ(form->snapshots, 1);
  EXPECT_TRUE(form->suiPanel6->Folded());
}
