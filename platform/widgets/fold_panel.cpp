// The folding panel.
#include "platform/widgets/fold_panel.h"

#include <QPalette>
#include <QToolButton>
#include <QVBoxLayout>

TFoldPanel::TFoldPanel(const QString& caption, QWidget* parent)
    : QFrame(parent), bar_(new QToolButton(this)), content_(new QWidget(this)) {
  setFrameShape(QFrame::StyledPanel);
  bar_->setText(caption);
  bar_->setAutoRaise(true);
  bar_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  bar_->setAutoFillBackground(true);
  QPalette pal = bar_->palette();
  pal.setColor(QPalette::Button, QColor(0x3a, 0x6e, 0xa5));
  pal.setColor(QPalette::Window, QColor(0x3a, 0x6e, 0xa5));
  bar_->setPalette(pal);
  // Unfolded it lies over other controls, which must not show through.
  setAutoFillBackground(true);
  content_->setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);
  layout->addWidget(bar_);
  layout->addWidget(content_, 1);
  connect(bar_, &QToolButton::clicked, this, [this] {
    if (foldable_) SetFolded(!folded_);
    emit Pushed();
  });
  resize(width(), unfoldedHeight_);
}

QString TFoldPanel::Caption() const { return bar_->text(); }

int TFoldPanel::CaptionHeight() const { return bar_->sizeHint().height() + 2; }

void TFoldPanel::SetFolded(bool folded) {
  folded_ = folded;
  content_->setVisible(!folded);
  const int h = folded ? CaptionHeight() : unfoldedHeight_;
  setFixedHeight(h);
}

void TFoldPanel::SetUnfoldedHeight(int height) {
  unfoldedHeight_ = height;
  if (!folded_) setFixedHeight(height);
}

void TFoldPanel::SetCaptionColor(TColor color) {
  QPalette pal = bar_->palette();
  pal.setColor(QPalette::ButtonText, toQColor(color));
  pal.setColor(QPalette::WindowText, toQColor(color));
  bar_->setPalette(pal);
}

void SetSkinColor(QWidget* widget, TColor color) {
  QPalette pal = widget->palette();
  pal.setColor(QPalette::Window, toQColor(color));
  widget->setPalette(pal);
  widget->setAutoFillBackground(true);
}
