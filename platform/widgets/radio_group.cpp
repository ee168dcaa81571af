// TRadioGroup: exclusive buttons in a column; the one switched on fires the group's click.
#include "platform/widgets/radio_group.h"

#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 2, 6, 2);
  column->setSpacing(0);
  for (const QString& item : items) {
    auto* b = new QRadioButton(item, this);
    column->addWidget(b);
    buttons_ << b;
    connect(b, &QRadioButton::toggled, this, [this](bool on) {
      if (on) emit Clicked();
    });
  }
}

int TRadioGroup::ItemIndex() const {
  for (int i = 0; i < buttons_.size(); ++i)
    if (buttons_[i]->isChecked()) return i;
  return -1;
}

void TRadioGroup::SetItemIndex(int index) {
  if (index < 0 || index >= buttons_.size()) {
    // Auto-exclusive buttons cannot all be switched off one by one.
    for (QRadioButton* b : buttons_) {
      b->setAutoExclusive(false);
      b->setChecked(false);
      b->setAutoExclusive(true);
    }
    return;
  }
  buttons_[index]->setChecked(true);
}
