// The colour picker on a real X server: the program starts itself again under Xvfb, where the
// picker reads a window of a known colour through the screen grab and Alt+P freezes it.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include "editor/settings/data_module.h"
#include "platform/widgets/spin_field.h"
#include "support/test_support.h"
#include "tools/frm_color_picker.h"
#include "tools/screen_sampler.h"

namespace {
void paint(QWidget& w, const QColor& c) {
  QPalette pal = w.palette();
  pal.setColor(QPalette::Window, c);
  w.setPalette(pal);
  w.setAutoFillBackground(true);
  w.update();
}

void samplesUnderX11() {
  if (!DataModule1) DataModule1 = new TDataModule1;
  QWidget target;
  target.setWindowFlag(Qt::FramelessWindowHint);
  target.setGeometry(50, 50, 200, 200);
  paint(target, QColor(12, 200, 99));
  target.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));
  QCursor::setPos(150, 150);
  TfrmColorPicker picker;
  picker.move(400, 50);
  picker.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
  ASSERT_TRUE(picker.TimerActive()) << picker.lblScreenUnavailable->text().toStdString();
  (void)QTest::qWaitFor([&] { return picker.suiEdit2->text() == QStringLiteral("#0CC863"); }, 3000);
  ASSERT_EQ(picker.suiEdit2->text(), QStringLiteral("#0CC863"));
  EXPECT_EQ(picker.R1->Value(), 12);
  EXPECT_EQ(picker.G1->Value(), 200);
  EXPECT_EQ(picker.B1->Value(), 99);

  QTest::keyClick(&picker, Qt::Key_P, Qt::AltModifier);
  ASSERT_FALSE(picker.TimerActive()) << "Alt+P stops the sampling";
  paint(target, QColor(255, 0, 0));
  // The screen itself turns red first, so the picker had red to see had it still been reading.
  const std::unique_ptr<TScreenSampler> screen = CreateScreenSampler();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return screen->ColorUnderCursor() == std::optional(TColor::fromRGB(255, 0, 0)); },
      3000));
  picker.SamplerTick();
  EXPECT_EQ(picker.suiEdit2->text(), "#0CC863") << "frozen by Alt+P";
  picker.selectcolortext();
  (void)QTest::qWaitFor([&] { return picker.suiEdit2->text() == QStringLiteral("#FF0000"); }, 3000);
  ASSERT_EQ(picker.suiEdit2->text(), QStringLiteral("#FF0000"));
}

TEST(ColorPickerOnX11, SamplesAWindowOfAKnownColour) {
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    samplesUnderX11();
    return;
  }
  EXPECT_TRUE(testsupport::passesUnderXvfb("ColorPickerOnX11.*", {.screen = "800x600x24"}));
}
}  // namespace
