// The picture control and selection of the image edit window.
#include "tools/image_edit_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {
// Draws the picture centred in its control and provides a frame the user can drag over it. The two
// widgets do not refer to each other; a selection is simply the frame's geometry. A left press
// chooses between moving and resizing and records the starting state, mouse moves apply the
// distance from there, and release ends the drag.
constexpr int kGrip = 8;
constexpr int kMinSide = 4;
}  // namespace

TImageEditCanvas::TImageEditCanvas(QWidget* parent) : QWidget(parent) {}

void TImageEditCanvas::SetPicture(const QImage& picture) {
  picture_ = picture;
  setMinimumSize(picture_.isNull() ? QSize(0, 0) : picture_.size());
  update();
}

QPoint TImageEditCanvas::PictureOffset() const {
  if (picture_.isNull()) return {};
  // CropRectangle computes the same margins with the same whole-number division; the two must
  // agree or the crop shifts against what is shown.
  return {(width() - picture_.width()) / 2, (height() - picture_.height()) / 2};
}

void TImageEditCanvas::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter p(this);
  p.drawImage(PictureOffset(), picture_);
}

TSelectionRegion::TSelectionRegion(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::SizeAllCursor);
  resize(60, 60);
}

void TSelectionRegion::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(QPen(Qt::black, 1, Qt::DashLine));
  // A one-pixel outline extends one pixel past the rectangle's size, so it is shrunk to keep the
  // right and bottom edges visible.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  p.fillRect(QRect(width() - kGrip, height() - kGrip, kGrip, kGrip), Qt::black);
}

void TSelectionRegion::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  // At the initial 60 x 60 the grip covers positions where both x and y are 52 or more.
  drag_ = at.x() >= width() - kGrip && at.y() >= height() - kGrip ? Drag::Resize : Drag::Move;
  // Global, because the widget's own coordinates move along with it during a drag.
  grab_ = event->globalPosition().toPoint();
  start_ = geometry();
}

void TSelectionRegion::mouseMoveEvent(QMouseEvent* event) {
  if (drag_ == Drag::None) return;
  const QPoint d = event->globalPosition().toPoint() - grab_;
  if (drag_ == Drag::Move)
    move(start_.topLeft() + d);
  else
    resize(std::max(kMinSide, start_.width() + d.x()), std::max(kMinSide, start_.height() + d.y()));
}

void TSelectionRegion::mouseReleaseEvent(QMouseEvent*) { drag_ = Drag::None; }
