// A slider with a caption under each tick.
#include "platform/widgets/slider_scale.h"

#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

// Lays a slider out above a strip of captions and draws each caption under the spot where the
// handle stands for that caption's value. The constructor reserves side and bottom margins, so the
// captions fit around the slider. On each paint a caption's index becomes a value, the value an x
// and the x a rectangle, so nothing is cached and a new size or style is followed.
TSliderScale::TSliderScale(QSlider* slider, QStringList captions, QWidget* parent)
    : QWidget(parent), slider_(slider), captions_(std::move(captions)) {
  auto* layout = new QVBoxLayout(this);
  // The end ticks sit half a handle in from the slider's ends; the slider is inset so that
  // the widest caption centred there still fits.
  int widest = 0;
  for (const QString& c : captions_) widest = std::max(widest, fontMetrics().horizontalAdvance(c));
  const int handle = slider_->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, slider_);
  // With a widest caption of 40 and a handle of 10 the inset is 16: the end tick lies about 21
  // from the edge, enough for half the caption.
  const int inset = std::max(0, (widest - handle) / 2 + 1);
  layout->setContentsMargins(inset, 0, inset, fontMetrics().height());
  layout->addWidget(slider_);
}

// Multiplies before dividing to keep the steps even: for 0 to 360 with five captions, index 1
// gives 360 * 1 / 4 = 90. Fewer than two captions would divide by zero or less, hence the early
// return.
int TSliderScale::CaptionValue(int i) const {
  const int n = int(captions_.size());
  if (n < 2) return slider_->minimum();
  return slider_->minimum() + (slider_->maximum() - slider_->minimum()) * i / (n - 1);
}

// Asks the style where the handle would be at `value`, without moving the real slider. The style
// answers in the slider's coordinates, so the slider's left edge is added.
int TSliderScale::TickX(int value) const {
  QStyleOptionSlider opt;
  opt.initFrom(slider_);
  opt.orientation = slider_->orientation();
  opt.minimum = slider_->minimum();
  opt.maximum = slider_->maximum();
  opt.tickPosition = slider_->tickPosition();
  opt.tickInterval = slider_->tickInterval();
  opt.upsideDown = slider_->invertedAppearance() != (opt.direction == Qt::RightToLeft);
  opt.sliderPosition = opt.sliderValue = value;
  opt.singleStep = slider_->singleStep();
  opt.pageStep = slider_->pageStep();
  const QRect handle =
      slider_->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider_);
  return slider_->geometry().left() + handle.center().x();
}

QRect TSliderScale::CaptionRect(int i) const {
  if (i < 0 || i >= captions_.size()) return {};
  const QFontMetrics fm = fontMetrics();
  const int w = fm.horizontalAdvance(captions_[i]);
  QRect r(TickX(CaptionValue(i)) - w / 2, slider_->geometry().bottom() + 1, w, fm.height());
  // Kept whole inside the widget, should it be squeezed below its size.
  if (r.right() > width() - 1) r.moveRight(width() - 1);
  // Done after the right edge, so a caption wider than the widget keeps its beginning in view.
  if (r.left() < 0) r.moveLeft(0);
  return r;
}

void TSliderScale::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  for (int i = 0; i < captions_.size(); ++i)
    p.drawText(CaptionRect(i), Qt::AlignHCenter | Qt::AlignTop, captions_[i]);
}
