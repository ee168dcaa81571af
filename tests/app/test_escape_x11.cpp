// Escape on a real X server, as a user presses it: the one-step, frame-by-frame, slide-show,
// colour-picker and image-host windows, each opened by its main-window command, take the keys
// (the key goes where the input focus is) and Escape closes them, also right after a message box
// was answered. The tests start themselves again under Xvfb; no window manager hands out the
// focus there, the program must take it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "animation/frame_by_frame/frame_animation.h"
#include "animation/one_step/one_step_animation.h"
#include "animation/slide_show/frm_transition_animation.h"
#include "app/program.h"
#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "platform/folders.h"
#include "platform/prompt.h"
#include "platform/widgets/window_prompt.h"
#include "publish/image_host/frm_imageshack.h"
#include "support/test_support.h"
#include "tools/frm_color_picker.h"

namespace {
// Presses Escape where a key typed now would go: the focus widget of the window with the input
// focus.
void PressEscapeWhereTheFocusIs() {
  QWidget* target = QApplication::focusWidget();
  if (!target) target = QApplication::activeWindow();
  ASSERT_NE(target, nullptr) << "no window has the input focus";
  QTest::keyClick(target, Qt::Key_Escape);
}

void EscapeUnderX11() {
  SetProgramDirectory(QStringLiteral(QUORVEX_BINARY_DIR));
  CreateProgramWindows();
  Form1->show();
  Form1->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
  struct Case {
    const char* name;
    QWidget* window;
    std::function<void()> command;
  };
  const Case cases[] = {
      {"one step", frmOneStepAnimation, [] { Form1->LMDShapeButton55->click(); }},
      {"frame by frame", frmAnimation, [] { Form1->LMDShapeButton56->click(); }},
      {"slide show", frmTransitionAnimation, [] { Form1->suiButton10->click(); }},
      {"image host", frmImageShack, [] { Form1->Uploadtoimageshack1click(); }},
      {"colour picker", frmColorPicker, [] { Form1->ColorPicker1->trigger(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.window, nullptr);
    bool pressed = false, closed = false;
    // A modal window runs its own loop: the key comes from inside it.
    QTimer::singleShot(0, [&] {
      ASSERT_TRUE(QTest::qWaitForWindowExposed(c.window));
      // The time a window manager would take to hand out the focus.
      (void)QTest::qWaitFor([&] { return QApplication::activeWindow() == c.window; }, 2000);
      EXPECT_EQ(QApplication::activeWindow(), c.window);
      PressEscapeWhereTheFocusIs();
      QApplication::processEvents();
      pressed = true;
      closed = !c.window->isVisible();
      c.window->hide();  // so that a modal one lets the test go on
    });
    c.command();
    (void)QTest::qWaitFor([&] { return pressed; }, 5000);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(closed);
    Form1->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
  }
  DestroyProgramWindows();
}

// The one-step window's box asked right after its save dialog closed (a name of blanks), when no
// window has the input focus yet, and answered with the real message boxes: the window has the
// keys again, and the first Escape closes it.
void EscapeAfterAMessageBoxUnderX11() {
  SetProgramDirectory(QStringLiteral(QUORVEX_BINARY_DIR));
  const PromptAnswerer recording = prompt::setAnswerer(FocusFollowingPromptAnswerer());
  CreateProgramWindows();
  Form1->show();
  Form1->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
  Form1->LMDShapeButton55->click();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frmOneStepAnimation));
  // Save, a name of blanks typed into its dialog, and the window's box that says it is no name,
  // answered with Return.
  bool named = false, answered = false;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && !named) {
      named = true;
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      name->setText("   ");
      QMetaObject::invokeMethod(
          name, [name] { QTest::keyClick(name, Qt::Key_Return); }, Qt::QueuedConnection);
    } else if (qobject_cast<QMessageBox*>(modal) && !answered) {
      answered = true;
      QTest::keyClick(modal, Qt::Key_Return);
    } else if (modal && answered) {
      QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);  // nothing else may ask
    }
  });
  user.start(20);
  QTest::mouseClick(frmOneStepAnimation->LMDShapeButton1, Qt::LeftButton);
  ASSERT_TRUE(answered);
  // The time a window manager would take to hand out the focus.
  (void)QTest::qWaitFor([] { return QApplication::activeWindow() == frmOneStepAnimation; }, 2000);
  EXPECT_EQ(QApplication::activeWindow(), frmOneStepAnimation);
  PressEscapeWhereTheFocusIs();
  QApplication::processEvents();
  EXPECT_FALSE(frmOneStepAnimation->isVisible());
  DestroyProgramWindows();
  prompt::setAnswerer(recording);
}

void RunUnderXvfb(const QString& filter) { EXPECT_TRUE(testsupport::passesUnderXvfb(filter)); }

bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

TEST(EscapeOnX11, ClosesEveryWindowItsCommandOpened) {
  if (OnX11()) return EscapeUnderX11();
  RunUnderXvfb("EscapeOnX11.ClosesEveryWindowItsCommandOpened");
}

TEST(EscapeOnX11, ClosesTheOneStepWindowRightAfterAMessageBox) {
  if (OnX11()) return EscapeAfterAMessageBoxUnderX11();
  RunUnderXvfb("EscapeOnX11.ClosesTheOneStepWindowRightAfterAMessageBox");
}
}  // namespace
