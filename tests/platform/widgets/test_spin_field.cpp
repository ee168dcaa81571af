// TSpinField: value by the text, text kept as typed, set-and-fire and set-silently.
#include <gtest/gtest.h>
#include <QLineEdit>
#include <QTest>
#include <vector>

#include "platform/widgets/spin_field.h"

TEST(SpinField, ValueIsTheTextOrTheMinimumAndTheTextStaysAsTyped) {
  TSpinField field(6, 200, 12);
  const struct {
    QString text;
    int value;
    bool usable;
  } table[] = {{"12", 12, true}, {"201", 201, true}, {"5", 5, false},   {"", 6, false},
               {"abc", 6, true}, {"-3", -3, false},  {" 40 ", 40, true}};
  for (const auto& c : table) {
    field.SetText(c.text);
    EXPECT_EQ(field.Text(), c.text);
    EXPECT_EQ(field.Value(), c.value) << c.text.toStdString();
    EXPECT_EQ(field.HasUsableValue(), c.usable) << c.text.toStdString();
  }
}

TEST(SpinField, EveryKeystrokeAndSetValueFireButSetValueSilentlyDoesNot) {
  TSpinField field(0, 100, 50);
  int changes = 0;
  std::vector<bool> typed;  // only keystrokes that edit the text count as typing
  QObject::connect(&field, &TSpinField::Changed, [&] {
    ++changes;
    typed.push_back(field.Typing());
  });
  field.Edit()->selectAll();
  QTest::keyClicks(field.Edit(), "75");
  EXPECT_EQ(changes, 2);
  field.setValue(150);  // kept within the range
  EXPECT_EQ(field.Text(), "100");
  EXPECT_EQ(changes, 3);
  field.setValue(100);  // the same value still runs the handler
  EXPECT_EQ(changes, 4);
  field.setValueSilently(-5);
  EXPECT_EQ(field.Text(), "0");
  EXPECT_EQ(changes, 4);
  QTest::keyClick(field.Edit(), Qt::Key_Up);
  EXPECT_EQ(field.Text(), "1");
  EXPECT_EQ(changes, 5);
  QTest::keyClick(field.Edit(), Qt::Key_Backspace);
  field.SetText("7");
  EXPECT_EQ(typed, (std::vector<bool>{true, true, false, false, false, true, false}));
  EXPECT_FALSE(field.Typing());
}
