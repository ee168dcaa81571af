// TSpinField: text kept as typed, value by the text, set-and-fire and set-silently.
#include "platform/widgets/spin_field.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

// Combines a line edit and two step buttons into a number field whose text is the only store of
// the value. Typing and program writes both reach TextChanged through the edit's signal, and it
// emits Changed. A counter of program writes in progress lets Typing tell the two apart. Buttons
// and arrow keys go through Step and setValue, so they count as program writes.
TSpinField::TSpinField(int minValue, int maxValue, int value, QWidget* parent)
    : QWidget(parent), min_(minValue), max_(std::max(minValue, maxValue)) {
  edit_ = new QLineEdit(this);
  up_ = new QToolButton(this);
  down_ = new QToolButton(this);
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up_, down_}) {
    b->setAutoRepeat(true);
    // Clicking a step button leaves the keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(16, 11);
  }
  auto* buttons = new QVBoxLayout;
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(0);
  buttons->addWidget(up_);
  buttons->addWidget(down_);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  row->addWidget(edit_, 1);
  row->addLayout(buttons);
  setFocusProxy(edit_);

  // Set before the signal is connected, so construction emits no Changed.
  edit_->setText(QString::number(Clamp(value)));
  connect(edit_, &QLineEdit::textChanged, this, &TSpinField::TextChanged);
  connect(up_, &QToolButton::clicked, this, [this] { Step(1); });
  connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
}

// Leaves the text alone, even if it is now out of range. A maximum below the minimum is raised to
// it, because std::clamp needs ordered bounds. The digit limit of SetDigitsOnly is worked out when
// that is called, so set the range first.
void TSpinField::SetRange(int minValue, int maxValue) {
  min_ = minValue;
  max_ = std::max(minValue, maxValue);
}

void TSpinField::SetDigitsOnly() {
  // A validator, not a length limit: that would also cut text the program sets.
  const qsizetype digits = QString::number(std::max(max_, 0)).size();
  // A maximum of 360 allows three digits, so 999 can still be typed; this limits length, not
  // value.
  edit_->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), edit_));
}

int TSpinField::Clamp(int value) const { return std::clamp(value, min_, max_); }

int TSpinField::Value() const {
  bool ok = false;
  // Surrounding spaces are accepted; "12a", empty text and numbers too big for an int all fail and
  // give the minimum.
  const int v = edit_->text().trimmed().toInt(&ok);
  return ok ? v : min_;
}

bool TSpinField::HasUsableValue() const { return !edit_->text().isEmpty() && Value() >= min_; }

QString TSpinField::Text() const { return edit_->text(); }

void TSpinField::TextChanged() {
  // Saved for nesting: if the handler of a typed change calls setValue, the inner call sets
  // typing_ to false and then puts back true for the handlers still to run.
  const bool outer = typing_;  // a handler may write the text again
  typing_ = programWrites_ == 0;
  emit Changed();
  typing_ = outer;
}

// QLineEdit reports only real changes, so setting the text it already holds emits nothing, unlike
// setValue.
void TSpinField::SetText(const QString& text) {
  const TProgramWrite write(*this);
  edit_->setText(text);
}

void TSpinField::setValue(int value) {
  const TProgramWrite write(*this);
  const QString text = QString::number(Clamp(value));
  if (text == edit_->text())
    emit Changed();  // the program's write always runs the handler
  else
    edit_->setText(text);
}

void TSpinField::setValueSilently(int value) {
  const TProgramWrite write(*this);
  // Blocks the edit, not this widget: textChanged never reaches TextChanged, so no Changed
  // follows.
  const QSignalBlocker block(edit_);
  edit_->setText(QString::number(Clamp(value)));
}

// With a range of 0 to 100 and "250" typed, a step down gives 99 and a step up stays at 100, as
// setValue clamps again.
void TSpinField::Step(int delta) {
  // A step starts from the value in range, so a rejected typed value steps back into it.
  setValue(Clamp(Value()) + delta);
}

// The line edit ignores Up and Down, so they arrive here from it. Returning without the base call
// keeps them from travelling on to the parent.
void TSpinField::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
    Step(event->key() == Qt::Key_Up ? 1 : -1);
    return;
  }
  QWidget::keyPressEvent(event);
}

void TSpinField::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  edit_->setFocus();
}
