// TSpinField: the tabs' number field. A line edit with up/down buttons whose text stays as typed;
// its value is the text read as an integer, or the minimum when the text is no integer.
#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
class QToolButton;

class TSpinField : public QWidget {
  Q_OBJECT
 public:
  TSpinField(int minValue, int maxValue, int value, QWidget* parent = nullptr);

  int MinValue() const { return min_; }
  int MaxValue() const { return max_; }
  void SetRange(int minValue, int maxValue);

  // The text read as an integer; text that is no integer reads as the minimum. Not clamped to
  // the maximum, so a handler can refuse a typed value that is too large.
  int Value() const;
  // False while the text is empty or its value lies below the minimum: handlers then do nothing.
  bool HasUsableValue() const;

  QString Text() const;
  // Sets the text as typing would: the change fires, the text is not checked.
  void SetText(const QString& text);
  // Sets a value from the program: kept within the range; setValue fires the change,
  // setValueSilently does not (showing an object on its tab).
  void setValue(int value);
  void setValueSilently(int value);

  // Typing and pasting then take digits only, no more of them than the maximum has; text
  // set by the program is not checked.
  void SetDigitsOnly();

  QLineEdit* Edit() const { return edit_; }

  // True while Changed is emitted for the user's own editing of the text (typing, deleting,
  // pasting); false for a button or arrow-key step and for text the program sets. A handler
  // that records each change as a step of its own waits for the end of the typing instead.
  bool Typing() const { return typing_ && programWrites_ == 0; }

 signals:
  // After every change of the text: each keystroke, a button step, setValue.
  void Changed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  void Step(int delta);
  int Clamp(int value) const;

  // Counts the program's own writes of the text in progress: their changes are no typing.
  struct TProgramWrite {
    explicit TProgramWrite(TSpinField& f) : field(f) { ++field.programWrites_; }
    ~TProgramWrite() { --field.programWrites_; }
    TSpinField& field;
  };
  void TextChanged();

  QLineEdit* edit_;
  int programWrites_ = 0;
  bool typing_ = false;
  QToolButton* up_;
  QToolButton* down_;
  int min_;
  int max_;
};
