// The work area floating in its own window and docking back: the canvas keeps its size and goes
// on rendering and taking edits, the rulers and the windows' layout follow, and closing the
// floating window brings the work area home.
#include <QAction>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>

#include "editor/main_window/tool_dock_form.h"
#include "objects/pictures/image_control.h"
#include "objects/text/smooth_label.h"
#include "platform/widgets/fold_panel.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/spin_field.h"
#include "tests/editor/editing_form.h"

namespace {
class Docking : public EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    loadInstalledRulers();
    form->HeightRuler1->trigger();
    screen = form->screen()->availableGeometry();
  }

  QWidget* floating() const { return form->PreviewDockForm.data(); }

  void expectRulersAlongCanvas() {
    const QRect canvas = form->Preview->geometry();
    EXPECT_EQ(form->HeightRuler->parentWidget(), form->Panel1);
    EXPECT_EQ(form->HeightRuler->geometry().right() + 1, canvas.left());
    EXPECT_EQ(form->HeightRuler->y(), canvas.top());
    EXPECT_EQ(form->HeightRuler->height(), canvas.height());
    EXPECT_EQ(form->WidthRuler->geometry().bottom() + 1, canvas.top());
    EXPECT_EQ(form->WidthRuler->x(), canvas.left());
    EXPECT_EQ(form->WidthRuler->width(), canvas.width());
  }

  // Each widget lies inside `area` and clear of the others (rectangles in one coordinate space).
  static void expectApart(const QRect& area, const std::vector<std::pair<const char*, QRect>>& r) {
    for (std::size_t i = 0; i < r.size(); ++i) {
      EXPECT_TRUE(area.contains(r[i].second)) << r[i].first << " lies outside";
      for (std::size_t j = i + 1; j < r.size(); ++j)
        EXPECT_FALSE(r[i].second.intersects(r[j].second)) << r[i].first << " over " << r[j].first;
    }
  }

  // The tabs and the Tool Menu side by side in the strip at the top of the main window (which
  // scrolls them when the window is narrower), with the docked work area below.
  void expectTopStripApart(bool docked) {
    expectApart(form->suiTopContent->rect(), {{"tabs", form->suiPageControl1->geometry()},
                                              {"tool menu", form->suiPanel11->geometry()}});
    std::vector<std::pair<const char*, QRect>> inMain{{"top strip", form->suiTopStrip->geometry()}};
    if (docked) inMain.push_back({"work area", form->Panel1->geometry()});
    expectApart(form->suiForm1->rect(), inMain);
  }

  // The canvas centred in the work area as the user sees it, and its pixels on the screen.
  void expectCanvasShown(QWidget* window, const char* png) {
    QApplication::processEvents();
    const QImage shot = window->grab().toImage();
    shot.save(testsupport::outputDir() + "/" + png);
    const QRect canvas(form->Preview->mapTo(window, QPoint(0, 0)), form->Preview->size());
    ASSERT_TRUE(QRect(QPoint(0, 0), shot.size()).contains(canvas));
    EXPECT_EQ(QColor(shot.pixel(canvas.center())), QColor(Qt::red));
    EXPECT_EQ(QColor(shot.pixel(canvas.topLeft())), QColor(Qt::red));
    EXPECT_EQ(QColor(shot.pixel(canvas.bottomRight())), QColor(Qt::red));
    const QSize area = form->Panel1->size();
    EXPECT_EQ(form->Preview->x(), (area.width() - form->Preview->width()) / 2);
    EXPECT_EQ(form->Preview->y(), std::max(5, (area.height() - form->Preview->height()) / 2));
  }

  QRect screen;
};

TEST_F(Docking, UndockEditAndDockBack) {
  form->Preview->SetColor(clr::Red);
  const QSize docked = form->size();
  const int dockedWorkAreaWidth = form->Panel1->width();
  form->UndockPreview1->trigger();

  // The work area with its canvas and rulers lives in the floating window.
  ASSERT_NE(floating(), nullptr);
  EXPECT_TRUE(form->UndockPreview1->isChecked());
  EXPECT_EQ(floating()->windowTitle(), "Quorvex - Preview");
  EXPECT_TRUE(floating()->isVisible());
  EXPECT_EQ(form->Panel1->window(), floating());
  EXPECT_EQ(form->Preview->parentWidget(), form->Panel1);
  EXPECT_EQ(form->Preview->size(), QSize(468, 60));
  EXPECT_EQ(floating()->size(),
            QSize(std::min(dockedWorkAreaWidth, screen.width()), std::min(500, screen.height())));
  EXPECT_EQ(form->Panel1->size(), floating()->size());
  // The main window keeps only its tabs and the "Tool Menu" panel.
  EXPECT_EQ(form->height(), form->FormHeightOverCanvas + 20);
  EXPECT_EQ(form->width(), docked.width());
  expectRulersAlongCanvas();
  expectCanvasShown(floating(), "docking_floating.png");
  QApplication::processEvents();
  form->grab().save(testsupport::outputDir() + "/docking_main_floating.png");
  expectTopStripApart(false);
  expectApart(form->Panel1->rect(), {{"canvas", form->Preview->geometry()},
                                     {"height ruler", form->HeightRuler->geometry()},
                                     {"width ruler", form->WidthRuler->geometry()}});

  // Sizes still apply, and the floating window follows the canvas.
  form->suiRadioGroup1->Button(1)->click();  // 728 x 90
  EXPECT_EQ(form->Preview->size(), QSize(728, 90));
  EXPECT_EQ(form->Panel1->width(), std::min(728 + 117, screen.width()));
  EXPECT_EQ(form->Panel1->height(), 90 + 50);  // the least room around the canvas
  expectRulersAlongCanvas();
  expectCanvasShown(floating(), "docking_floating_leaderboard.png");

  // Objects on the floating canvas are dragged and nudged as on the docked one.
  form->TntEdit1->setText("Float");
  form->NewSmoothTextClick();
  TSmoothLabel3D* text = form->CurrentText;
  ASSERT_NE(text, nullptr);
  text->move(10, 10);
  const auto send = [&](QEvent::Type type, QPoint canvasPoint) {
    const QPoint global = form->Preview->mapToGlobal(canvasPoint);
    QMouseEvent e(type, text->mapFromGlobal(global), global, Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(text, &e);
  };
  send(QEvent::MouseButtonPress, {12, 12});
  send(QEvent::MouseMove, {40, 20});
  send(QEvent::MouseButtonRelease, {52, 22});
  EXPECT_EQ(text->pos(), QPoint(50, 20));
  QTest::keyClick(form->Preview, Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(text->pos(), QPoint(51, 20));

  // Docking back: the work area fills the main window below the tabs again.
  form->UndockPreview1->trigger();
  EXPECT_EQ(floating(), nullptr);
  EXPECT_FALSE(form->UndockPreview1->isChecked());
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form->findChildren<TVaskToolDockForm*>().isEmpty());
  EXPECT_EQ(form->Panel1->parentWidget(), form->suiForm1);
  EXPECT_EQ(form->Panel1->window(), form.get());
  // Back to the size the banner gives it: 728 x 90 fits in the window's first size.
  EXPECT_EQ(form->size(), QSize(form->StartFormWidth, form->StartFormHeight));
  EXPECT_EQ(form->Panel1->width(), form->suiForm1->width());
  EXPECT_EQ(form->Panel1->geometry().bottom(), form->suiForm1->rect().bottom());
  EXPECT_EQ(form->Preview->size(), QSize(728, 90));
  EXPECT_EQ(text->pos(), QPoint(51, 20));
  expectRulersAlongCanvas();
  expectCanvasShown(form.get(), "docking_docked_again.png");
  expectTopStripApart(true);
}

// The main window follows the banner from the size the user gave it: a tall or wide banner grows
// it that way only, within the screen, and a smaller preset, a New design, an opened project and
// docking the work area back each bring it back to that size, or to what a tall banner needs.
TEST_F(Docking, TheMainWindowComesBackToTheSizeTheUserGaveIt) {
  const QSize given(700, form->minimumSize().height() + 40);
  ASSERT_LT(given.height(), screen.height());
  form->resize(given);
  const auto makeTall = [&] {
    form->suiRadioGroup1->Button(7)->click();  // 300 x 250
    ASSERT_EQ(form->Preview->size(), QSize(300, 250));
    EXPECT_GT(form->height(), given.height());
    EXPECT_EQ(form->width(), given.width());
    // As far as the screen lets it.
    EXPECT_EQ(form->height(),
              std::min(screen.height(), form->height() - form->Panel1->height() + 300));
  };
  makeTall();
  const QSize tall = form->size();
  const QString project = testsupport::scratchDir() + "/tall.qvd";
  form->SaveProject(project, "tall.gif", nullptr, false, false);
  form->suiRadioGroup1->Button(0)->click();  // 468 x 60
  EXPECT_EQ(form->size(), given);
  form->suiRadioGroup1->Button(1)->click();  // 728 x 90: wider than the window
  EXPECT_EQ(form->size(), QSize(728 + 50, given.height()));

  testsupport::queuedAnswers().push_back({mrNo, {}});  // the unsaved design goes
  form->suiButton2->click();                           // New
  ASSERT_EQ(form->Preview->size(), QSize(468, 60));
  EXPECT_EQ(form->size(), given);
  ASSERT_TRUE(form->LoadProject(nullptr, project, nullptr, false));
  EXPECT_EQ(form->size(), tall);
  form->suiRadioGroup1->Button(0)->click();
  EXPECT_EQ(form->size(), given);

  form->UndockPreview1->trigger();
  form->UndockPreview1->trigger();
  EXPECT_EQ(form->size(), given);
  makeTall();
  form->UndockPreview1->trigger();
  form->resize(form->width() + 30, form->height());  // while the work area floats
  form->UndockPreview1->trigger();
  EXPECT_EQ(form->size(), tall);
  expectRulersAlongCanvas();
}

TEST_F(Docking, DraggingTheWorkAreaOutFloatsItAndBackDocksIt) {
  // A press and a move shorter than the drag distance is a click: nothing happens.
  QTest::mousePress(form->Panel1, Qt::LeftButton, {}, QPoint(3, 3));
  QTest::mouseRelease(form->Panel1, Qt::LeftButton, {}, QPoint(4, 3));
  EXPECT_EQ(floating(), nullptr);

  // Out of the main window (real mouse events on the work area's surface).
  const QPoint outside = form->frameGeometry().bottomRight() + QPoint(40, 40);
  const QPoint pressAt(3, 3);
  QTest::mousePress(form->Panel1, Qt::LeftButton, {}, pressAt);
  QTest::mouseMove(form->Panel1, form->Panel1->mapFromGlobal(outside));
  QTest::mouseRelease(form->Panel1, Qt::LeftButton, {}, form->Panel1->mapFromGlobal(outside));
  ASSERT_NE(floating(), nullptr);
  EXPECT_EQ(form->Panel1->window(), floating());
  expectRulersAlongCanvas();

  // Dragged elsewhere off the main window it moves; onto the main window it docks.
  const QPoint there = floating()->pos() + QPoint(-20, 30);
  form->WorkAreaDragPress(form->Panel1->mapToGlobal(QPoint(5, 5)));
  form->WorkAreaDragRelease(form->Panel1->mapToGlobal(QPoint(5, 5)) + QPoint(-20, 30));
  ASSERT_NE(floating(), nullptr);
  EXPECT_EQ(floating()->pos(), there);
  const QPoint overMain = form->mapToGlobal(QPoint(100, 100));
  form->WorkAreaDragPress(form->Panel1->mapToGlobal(QPoint(5, 5)));
  form->WorkAreaDragMove(overMain);
  form->WorkAreaDragRelease(overMain);
  EXPECT_EQ(floating(), nullptr);
  EXPECT_EQ(form->Panel1->parentWidget(), form->suiForm1);
  expectRulersAlongCanvas();
}

TEST_F(Docking, ClosingTheFloatingWindowDocksTheWorkArea) {
  form->UndockPreview1->trigger();
  ASSERT_NE(floating(), nullptr);
  QPointer<QWidget> window = floating();
  EXPECT_FALSE(window->close());  // the window goes, the work area with the canvas stays
  EXPECT_EQ(floating(), nullptr);
  EXPECT_EQ(form->Panel1->parentWidget(), form->suiForm1);
  EXPECT_TRUE(form->Preview->isVisible());
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
  // Undocking again makes a new window.
  form->UndockPreview1->trigger();
  EXPECT_NE(floating(), nullptr);
  // The main window may go while the work area floats.
}

TEST_F(Docking, TheWorkAreaKeepsRoomAroundTheCanvas) {
  form->suiSpinEdit1->SetText("100");
  form->suiSpinEdit2->SetText("40");
  ASSERT_EQ(form->Preview->size(), QSize(100, 40));
  // Docked: the main window cannot be made so small that the work area is under 150 x 90.
  form->resize(40, 40);
  QApplication::processEvents();
  EXPECT_GE(form->Panel1->width(), 150);
  EXPECT_GE(form->Panel1->height(), 90);
  form->UndockPreview1->trigger();
  ASSERT_NE(floating(), nullptr);
  floating()->resize(20, 20);
  QApplication::processEvents();
  EXPECT_GE(form->Panel1->width(), 150);
  EXPECT_GE(form->Panel1->height(), 90);
  // The canvas stays inside its floating work area.
  EXPECT_TRUE(form->Panel1->rect().contains(form->Preview->geometry()));
  // A new document while floating: the floating window fits the canvas's width.
  form->NewDocument();
  EXPECT_EQ(form->Panel1->width(), form->Preview->width() + 67);
  expectRulersAlongCanvas();
}
}  // namespace
