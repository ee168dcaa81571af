// The plain picture control.
#include "objects/pictures/image_control.h"

#include <QPainter>

#include "objects/art_panel.h"
#include "objects/pictures/animated_picture.h"
#include "objects/pictures/picture_copy.h"

TImage::TImage(QWidget* parent) : QWidget(parent) {}

TImage::~TImage() { DetachAnimation(picture_); }

void TImage::PictureChanged() {
  AttachAnimation(picture_, this);
  if (autoSize_ && !picture_.Empty()) resize(picture_.Width(), picture_.Height());
  update();
}

void TImage::SetStretch(bool value) {
  if (stretch_ == value) return;
  stretch_ = value;
  update();
}

void TImage::SetTransparent(bool value) {
  if (transparent_ == value) return;
  transparent_ = value;
  update();
}

void TImage::SetAutoSize(bool value) {
  autoSize_ = value;
  PictureChanged();
}

void TImage::PaintCanvasObject(QPainter& painter, const QImage&) {
  const TGraphic* g = picture_.Graphic();
  if (!g || g->Empty()) return;
  const QRect target =
      stretch_ ? QRect(0, 0, width(), height()) : QRect(0, 0, g->Width(), g->Height());
  // A plain bitmap has no alpha of its own: transparency takes its bottom-left colour as the key.
  // Pictures that carry transparency (GIF, PNG, and bitmaps copied from them) draw through their
  // own alpha.
  if (transparent_ && !g->Transparent() && dynamic_cast<const TBitmapGraphic*>(g)) {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, WithBottomLeftTransparent(g->ToImage()));
    painter.restore();
    return;
  }
  g->Draw(painter, target);
}

void TImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintCanvasObject(p, QImage());
}
