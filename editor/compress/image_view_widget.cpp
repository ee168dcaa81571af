// The zoom view of an image view.
#include "editor/compress/image_view_widget.h"

#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

// Shows an image at a chosen zoom and lets the user scroll over it. Changes to image_ reach the
// screen through Update, which makes the QImage copy in shown_, resets the scroll ranges and asks
// for a repaint. Painting then works from shown_, the zoom and the scroll bar values alone.
// Scrolling and zooming both emit ViewChanged.
TImageViewWidget::TImageViewWidget(QWidget* parent) : QAbstractScrollArea(parent) {
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { emit ViewChanged(); });
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { emit ViewChanged(); });
}

void TImageViewWidget::Update() {
  shown_ = image_.Bitmap.ToQImage();
  // The conversion drops alpha from the displayed copy only; image_ is not changed here.
  if (!alpha_ && !shown_.isNull()) shown_ = shown_.convertToFormat(QImage::Format_RGB32);
  updateScrollBars();
  viewport()->update();
}

bool TImageViewWidget::LoadFromFile(const QString& fileName) {
  const bool ok = image_.LoadFromFile(fileName);
  // Runs after a failed load too, so that the screen matches whatever image_ now holds.
  Update();
  return ok;
}

void TImageViewWidget::Clear() {
  image_.Clear();
  Update();
}

void TImageViewWidget::Assign(const TImageViewWidget& other) {
  image_.Assign(other.image_);
  Update();
}

// Rounds to the nearest pixel: a width of 101 at 150 per cent is 151.5 and becomes 152.
QSize TImageViewWidget::scaledSize() const {
  const auto& b = image_.Bitmap;
  return QSize(int(std::lround(b.Width() * zoom_ / 100)),
               int(std::lround(b.Height() * zoom_ / 100)));
}

void TImageViewWidget::SetZoom(double percent) {
  zoom_ = std::clamp(percent, 1.0, 10000.0);
  updateScrollBars();
  viewport()->update();
  emit ViewChanged();
}

void TImageViewWidget::Fit() {
  const auto& b = image_.Bitmap;
  // An empty bitmap would mean dividing by zero below.
  if (b.Empty()) return SetZoom(100);
  const QSize area = viewport()->size();
  // The smaller ratio wins so that both sides fit. A 1000 by 500 image in a 400 by 300 view gives
  // 40 and 60, so the zoom is 40.
  SetZoom(std::min(area.width() * 100.0 / b.Width(), area.height() * 100.0 / b.Height()));
}

int TImageViewWidget::ViewX() const { return horizontalScrollBar()->value(); }
int TImageViewWidget::ViewY() const { return verticalScrollBar()->value(); }

void TImageViewWidget::SetViewXY(int x, int y) {
  horizontalScrollBar()->setValue(x);
  verticalScrollBar()->setValue(y);
}

void TImageViewWidget::SetEnableAlphaChannel(bool on) {
  alpha_ = on;
  // This cannot be undone by switching alpha on again; the image has to be loaded or assigned
  // anew.
  if (!on) image_.Bitmap.RemoveAlpha();
  Update();
}

void TImageViewWidget::SetBackground(const QColor& c) {
  background_ = c;
  viewport()->update();
}

void TImageViewWidget::updateScrollBars() {
  const QSize s = scaledSize(), area = viewport()->size();
  // A picture 1000 wide in a view 400 wide scrolls from 0 to 600; one that fits gets the range 0
  // to 0.
  horizontalScrollBar()->setRange(0, std::max(0, s.width() - area.width()));
  verticalScrollBar()->setRange(0, std::max(0, s.height() - area.height()));
  horizontalScrollBar()->setPageStep(area.width());
  verticalScrollBar()->setPageStep(area.height());
}

void TImageViewWidget::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), background_);
  if (shown_.isNull()) return;
  const QSize s = scaledSize(), area = viewport()->size();
  // A picture smaller than the view is centred.
  const int x = s.width() < area.width() ? (area.width() - s.width()) / 2 : -ViewX();
  const int y = s.height() < area.height() ? (area.height() - s.height()) / 2 : -ViewY();
  // Without smoothing, enlarged pixels keep their hard edges.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(QRect(QPoint(x, y), s), shown_);
}

void TImageViewWidget::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollBars();
}

void TImageViewWidget::scrollContentsBy(int, int) { viewport()->update(); }
