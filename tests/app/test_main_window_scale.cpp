// The main window on a real X server of 1600 x 1000 pixels at the scales a user may set (1, 1.5
// and 2): it opens within the screen's available area, every control of the Tool Menu can be
// reached with the keyboard and then clicked where it shows, and a window the user sized keeps
// that size through New, Open and banner size changes, growing only where the banner needs more.
// The tests start themselves again under Xvfb, one run a scale; each run leaves a picture of the
// screen for a reviewer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include "app/program.h"
#include "editor/main_window/main_window.h"
#include "objects/art_panel.h"
#include "platform/folders.h"
#include "platform/widgets/fold_panel.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/spin_field.h"
#include "support/test_support.h"

namespace {
constexpr char kScaleVariable[] = "QUORVEX_TEST_SCALE";

QString scaleName() { return qEnvironmentVariable(kScaleVariable); }

// The window's size once the X server has applied it.
bool settlesAt(const QSize& size) {
  return QTest::qWaitFor([&] { return Form1->size() == size; }, 3000);
}

// The screen with the window on it, as the user sees it, for the reviewer.
void saveScreen(const QString& name) {
  QScreen* screen = Form1->screen();
  QImage shot = screen->grabWindow(0).toImage();
  if (shot.isNull()) shot = Form1->grab().toImage();
  shot.save(testsupport::outputDir() + "/main_window_scale_" + name + ".png");
}

void FitsTheScreenUnderX11() {
  SetProgramDirectory(QStringLiteral(QUORVEX_BINARY_DIR));
  CreateProgramWindows();
  Form1->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
  // No window manager hands out the focus under Xvfb: the window takes it, as a desktop gives it.
  Form1->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
  QApplication::processEvents();
  const QRect available = Form1->screen()->availableGeometry();
  const double scale = Form1->devicePixelRatioF();
  SCOPED_TRACE(QString("scale %1, available %2 x %3")
                   .arg(scale)
                   .arg(available.width())
                   .arg(available.height())
                   .toStdString());
  EXPECT_TRUE(available.contains(Form1->frameGeometry()))
      << Form1->frameGeometry().width() << " x " << Form1->frameGeometry().height();
  EXPECT_LE(Form1->frameGeometry().width() * scale, 1600.0);
  EXPECT_LE(Form1->frameGeometry().height() * scale, 1000.0);
  saveScreen(scaleName());

  // Each control of the Tool Menu, reached with the keyboard as a user tabs to it, shows whole in
  // the window and is the control a click there hits.
  QWidget* tools = Form1->suiPanel11->Content();
  int reached = 0;
  for (QAbstractButton* button : tools->findChildren<QAbstractButton*>()) {
    if (!button->isVisibleTo(tools)) continue;
    SCOPED_TRACE(button->text().toStdString());
    button->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QRect inWindow(button->mapTo(Form1, QPoint(0, 0)), button->size());
    EXPECT_TRUE(Form1->rect().contains(inWindow));
    EXPECT_EQ(button->visibleRegion().boundingRect(), button->rect()) << "not shown whole";
    EXPECT_EQ(QApplication::widgetAt(button->mapToGlobal(button->rect().center())), button);
    ++reached;
  }
  EXPECT_GE(reached, 10);
  saveScreen(scaleName() + "_tool_menu_reached");
  DestroyProgramWindows();
}

void KeepsTheUserSizeUnderX11() {
  SetProgramDirectory(QStringLiteral(QUORVEX_BINARY_DIR));
  CreateProgramWindows();
  Form1->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
  const QSize given(1300, 850);
  Form1->resize(given);
  ASSERT_TRUE(settlesAt(given));

  // A project of another size, written now and opened after a New.
  Form1->suiRadioGroup1->Button(7)->click();  // 300 x 250
  ASSERT_EQ(Form1->Preview->size(), QSize(300, 250));
  EXPECT_TRUE(settlesAt(given));
  const QString project = testsupport::scratchDir() + "/rectangle.qvd";
  Form1->SaveProject(project, "rectangle.gif", nullptr, false, false);
  Form1->ChangesMade = false;
  Form1->suiButton2->click();  // New
  ASSERT_EQ(Form1->Preview->size(), QSize(468, 60));
  EXPECT_TRUE(settlesAt(given)) << Form1->width() << " x " << Form1->height();
  ASSERT_TRUE(Form1->LoadProject(nullptr, project, nullptr, false));
  ASSERT_EQ(Form1->Preview->size(), QSize(300, 250));
  EXPECT_TRUE(settlesAt(given)) << Form1->width() << " x " << Form1->height();

  // A banner wider than the window grows it that way only, and the window comes back after.
  Form1->suiSpinEdit1->SetText("1400");
  Form1->Edit1Exit();
  ASSERT_EQ(Form1->Preview->width(), 1400);
  EXPECT_TRUE(QTest::qWaitFor([] { return Form1->width() > 1400; }, 3000)) << Form1->width();
  EXPECT_EQ(Form1->height(), given.height());
  EXPECT_TRUE(Form1->screen()->availableGeometry().contains(Form1->frameGeometry()));
  Form1->suiRadioGroup1->Button(0)->click();  // 468 x 60
  EXPECT_TRUE(settlesAt(given)) << Form1->width() << " x " << Form1->height();
  Form1->ChangesMade = false;
  DestroyProgramWindows();
}

// Runs `test` again in a copy of this program under Xvfb with a 1600 x 1000 screen, at `scale`.
void RunUnderXvfb(const QString& test, const QString& scale) {
  EXPECT_TRUE(testsupport::passesUnderXvfb(
      test, {.screen = "1600x1000x24",
             .env = {"QT_SCALE_FACTOR=" + scale, QString(kScaleVariable) + "=" + scale}}))
      << "at scale " << scale.toStdString();
}

bool UnderXvfb() { return !scaleName().isEmpty(); }

TEST(MainWindowScale, OpensWithinTheScreenAndReachesEveryToolAtEachScale) {
  if (UnderXvfb()) return FitsTheScreenUnderX11();
  for (const char* scale : {"1", "1.5", "2"})
    RunUnderXvfb("MainWindowScale.OpensWithinTheScreenAndReachesEveryToolAtEachScale", scale);
}

TEST(MainWindowScale, KeepsTheSizeTheUserGaveIt) {
  if (UnderXvfb()) return KeepsTheUserSizeUnderX11();
  RunUnderXvfb("MainWindowScale.KeepsTheSizeTheUserGaveIt", "1");
}
}  // namespace
