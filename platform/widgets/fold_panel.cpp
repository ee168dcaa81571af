// The folding panel.
#include "platform/widgets/fold_panel.h"

#include <QPalette>
#include <QResizeEvent>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Room a window keeps below a panel it grew for.
constexpr int kWindowMargin = 10;
}  // namespace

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
  // Pushed is emitted after the fold, so a receiver sees the new state. It comes on each click,
  // also when the panel is not foldable.
  connect(bar_, &QToolButton::clicked, this, [this] {
    if (foldable_) SetFolded(!folded_);
    emit Pushed();
  });
  // A plain resize, not a fixed height: until the first SetFolded or SetUnfoldedHeight, the owner
  // is free to give the panel another geometry.
  resize(width(), unfoldedHeight_);
}

QString TFoldPanel::Caption() const { return bar_->text(); }

// The 2 is the layout's top and bottom margin of 1 each around the bar.
int TFoldPanel::CaptionHeight() const { return bar_->sizeHint().height() + 2; }

void TFoldPanel::SetFolded(bool folded) {
  folded_ = folded;
  content_->setVisible(!folded);
  heightFixed_ = true;
  if (folded) {
    setFixedHeight(CaptionHeight());
    // Comes after the panel has shrunk, because a window's layout would otherwise still demand the
    // unfolded height.
    GiveBackWindowHeight();
    return;
  }
  setFixedHeight(UnfoldedHeightNow());
  GrowWindow();
}

void TFoldPanel::SetUnfoldedHeight(int height) {
  unfoldedHeight_ = height;
  // While folded the height is only stored; the next SetFolded(false) applies it.
  if (folded_) return;
  heightFixed_ = true;
  setFixedHeight(UnfoldedHeightNow());
  GrowWindow();
}

// Reacts to a change of width only. Setting the fixed height causes another resize event, but with
// the same width, so this does not go round in circles.
void TFoldPanel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // Wrapped text takes more lines when the panel gets narrower.
  if (heightFixed_ && !folded_ && event->size().width() != event->oldSize().width())
    setFixedHeight(UnfoldedHeightNow());
}

int TFoldPanel::UnfoldedHeightNow() {
  // Drops the layout's cached sizes, so that content changed since the last pass is measured
  // afresh.
  layout()->invalidate();
  const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                   : layout()->totalMinimumSize().height();
  int height = unfoldedHeight_;
  if (PlacedInWindow()) {
    // The designed height gives way where the window would have to grow off its screen.
    if (const QScreen* screen = window()->screen()) {
      const int screenRoom = screen->availableGeometry().bottom() - window()->geometry().top();
      // With 400 pixels from the window's top to the screen's bottom, a window 300 high and the
      // panel at y = 200, this allows 400 - 200 - 10 = 190, so a designed 265 is cut to 190.
      height = std::min(height, std::max(window()->height(), screenRoom) - y() - kWindowMargin);
    }
  }
  // The content's need wins over both the design and the screen limit, so text is not cut off.
  return std::max(height, needed);
}

bool TFoldPanel::PlacedInWindow() const {
  const QWidget* parent = parentWidget();
  return parent && parent->isWindow() && !parent->layout();
}

void TFoldPanel::GrowWindow() {
  QWidget* w = window();
  if (w == this) return;
  const int before = w->height();
  if (w->layout()) {
    w->layout()->activate();  // a laid-out window takes the panel's new height now
  } else if (PlacedInWindow()) {
    // For a panel at y = 100 and 265 high in a window of 300, 100 + 265 + 10 - 300 = 75 pixels are
    // missing.
    const int missing = y() + height() + kWindowMargin - w->height();
    if (missing > 0) w->resize(w->width(), w->height() + missing);
  }
  // Adds up, since the window can grow several times before a fold. A window that got smaller
  // counts as 0.
  windowGrownBy_ += std::max(0, w->height() - before);
}

void TFoldPanel::GiveBackWindowHeight() {
  QWidget* w = window();
  if (w == this || windowGrownBy_ == 0) return;
  if (w->layout()) w->layout()->activate();  // the folded panel's smaller minimum first
  // Takes off only the height gained through the panel, so a size the user added stays, and does
  // not go below the window's minimum.
  w->resize(w->width(), std::max(w->height() - windowGrownBy_, w->minimumHeight()));
  // Cleared so that folding again without growth in between does not shrink the window a second
  // time.
  windowGrownBy_ = 0;
}

void TFoldPanel::SetCaptionColor(TColor color) {
  QPalette pal = bar_->palette();
  pal.setColor(QPalette::ButtonText, toQColor(color));
  pal.setColor(QPalette::WindowText, toQColor(color));
  bar_->setPalette(pal);
}

void SetSkinColor(QWidget* widget, TColor color) {
  // Starts from the widget's own palette, so its other colours are kept.
  QPalette pal = widget->palette();
  pal.setColor(QPalette::Window, toQColor(color));
  widget->setPalette(pal);
  // A child widget does not paint its Window colour by itself unless this is on.
  widget->setAutoFillBackground(true);
}
