// The re-order dialog: what it lists, moving entries, and the restacked banner.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "editor/dialogs/dlg_reorder.h"
#include "objects/pictures/name_image.h"
#include "objects/shapes/smoot_shape3d.h"
#include "objects/text/smooth_label.h"
#include "tests/editor/editing_form.h"

namespace {
// Adds the re-order dialog to the editing fixture, whose form supplies the banner and counts
// snapshots. A test puts objects on the banner, calls Run to open the dialog and work it, then
// checks the listed entries, the rendered banner and the snapshot count.
class ReOrderTest : public EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    dlgReOrder = new TdlgReOrder;
  }
  void TearDown() override {
    delete dlgReOrder;
    dlgReOrder = nullptr;
    EditingTest::TearDown();
  }
  // Outline and filling get the same colour, so a tested pixel cannot differ by falling on the
  // edge.
  TSmootShape3D* shape(const QString& name, QRect geometry, TColor color) {
    auto* s = new TSmootShape3D(form->Preview);
    s->setObjectName(name);
    s->setGeometry(geometry);
    s->Brush().SetColor(color);
    s->Pen().SetColor(color);
    s->show();
    return s;
  }
  // Runs the command; `act` works the dialog while it is open and tells how it closes.
  QStringList Run(const std::function<bool(TdlgReOrder&)>& act) {
    QStringList listed;
    // Queued first because the click below returns only after the dialog is closed; the entries
    // are read before act can move them. For the same reason the references to act and listed stay
    // valid.
    QTimer::singleShot(0, [&] {
      for (int i = 0; i < dlgReOrder->ListBox1->count(); ++i)
        listed << dlgReOrder->ListBox1->item(i)->text();
      (act(*dlgReOrder) ? dlgReOrder->suiButton1 : dlgReOrder->suiButton2)->click();
    });
    form->suiButton12->click();
    return listed;
  }
};
}  // namespace

TEST_F(ReOrderTest, ListsFrontMostFirstAndSkipsTheBackgroundAndDeletedObjects) {
  form->TntEdit1->setText("Hello banner");  // typing into an empty design adds the text
  if (!form->CurrentText) form->NewSmoothTextClick();
  shape("sss1", {0, 0, 30, 30}, clr::Red);
  shape(kBackgroundShapeName, {0, 0, 468, 60}, clr::Blue)->lower();
  TSmootShape3D* gone = shape("sss2", {0, 0, 30, 30}, clr::Blue);
  MarkDeleted(gone);
  auto* picture = new TNameImage(form->Preview);
  picture->setObjectName("iii1");
  picture->FileName = "/home/u/pictures/logo.png";
  picture->show();
  auto* unnamed = new TNameTransImage(form->Preview);
  unnamed->setObjectName("iii2");
  // A path that ends in a slash has no file name to show, and this picture is missing from the
  // expected list.
  unnamed->FileName = "/home/u/pictures/";
  unnamed->show();
  form->ChangesMade = false;
  // Reset after the set-up, so the zero expected later speaks for the cancelled dialog alone.
  form->snapshots = 0;

  const QStringList listed = Run([](TdlgReOrder&) { return false; });
  EXPECT_EQ(listed, (QStringList{"Image - logo.png", "Shape - sss1", "Text - Hello banner"}));
  EXPECT_EQ(form->snapshots, 0);
  EXPECT_FALSE(form->ChangesMade);
}

TEST_F(ReOrderTest, MovesRestackTheBannerOnOkOnly) {
  shape("sss1", {0, 0, 40, 40}, clr::Red);
  shape("sss2", {20, 0, 40, 40}, clr::Blue);  // on top where they overlap
  // The first shape covers 0 to 39 across and the second 20 to 59, so the point at 30 lies in both
  // and shows whichever is in front.
  auto topColour = [&] { return QColor(form->Preview->RenderBanner().pixel(30, 20)); };
  ASSERT_EQ(topColour(), QColor(Qt::blue));

  // Moving the last entry down or the first up changes nothing; Cancel keeps the order.
  Run([](TdlgReOrder& d) {
    d.SpeedButton1->click();
    d.ListBox1->setCurrentRow(1);
    d.SpeedButton2->click();
    EXPECT_EQ(d.Names(), (QStringList{"sss2", "sss1"}));
    d.SpeedButton1->click();
    EXPECT_EQ(d.Names(), (QStringList{"sss1", "sss2"}));
    // The selection moves along with the entry, from row 1 to row 0.
    EXPECT_EQ(d.ListBox1->currentRow(), 0);
    return false;
  });
  EXPECT_EQ(topColour(), QColor(Qt::blue));
  EXPECT_EQ(form->snapshots, 0);

  Run([](TdlgReOrder& d) {
    // Row 1 is the rear shape, sss1; moving it to row 0 puts it in front, so the overlap turns
    // red.
    d.ListBox1->setCurrentRow(1);
    d.SpeedButton1->click();
    return true;
  });
  EXPECT_EQ(topColour(), QColor(Qt::red));
  EXPECT_EQ(form->snapshots, 1);
  EXPECT_TRUE(form->ChangesMade);
  // The next opening lists the canvas's real order.
  EXPECT_EQ(Run([](TdlgReOrder&) { return false; }), (QStringList{"Shape - sss1", "Shape - sss2"}));
}

TEST_F(ReOrderTest, AnEmptyBannerOnlyTakesTheSnapshot) {
  // With nothing listed both move buttons must do nothing, and closing with OK still counts as one
  // step.
  const QStringList listed = Run([](TdlgReOrder& d) {
    d.SpeedButton1->click();
    d.SpeedButton2->click();
    return true;
  });
  EXPECT_TRUE(listed.isEmpty());
  EXPECT_EQ(form->snapshots, 1);
}
