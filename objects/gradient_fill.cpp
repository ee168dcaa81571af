// The canvas gradient fill.
#include "objects/gradient_fill.h"

#include <QPainter>

#include "objects/raster/band_fill.h"

// Draws a banded colour gradient over the widget's whole area. The setters store their value and
// request a repaint, and both the screen and the banner render end in PaintCanvasObject, which
// turns the style into a band geometry here and hands it on with both colours and the count. A
// style outside the enum gives vertical bands.
TSGradientType GradientTypeOfStyle(TGradientStyle style) {
  switch (style) {
    case gstBottomLeft:
      return gtBottomLeft;
    case gstBottomRight:
      return gtBottomRight;
    case gstElliptic:
      return gtElliptical;
    case gstHorizontal:
      return gtHorizontal;
    case gstSquare:
      return gtSquare;
    case gstTopLeft:
      return gtTopLeft;
    case gstTopLeftDiagonal:
      return gtTopLeftDiagonal;
    case gstTopRight:
      return gtTopRight;
    case gstTopRightDiagonal:
      return gtTopRightDiagonal;
    case gstVertical:
      return gtVertical;
  }
  return gtVertical;
}

TGradientFill::TGradientFill(QWidget* parent) : QWidget(parent) {}

void TGradientFill::SetFillStyle(TGradientFillStyle v) {
  fillStyle_ = v;
  update();
}
void TGradientFill::SetGradientStyle(TGradientStyle v) {
  // An out-of-range style number is stored as gstVertical, so GradientStyle() reports what is
  // drawn.
  style_ = (v < gstBottomLeft || v > gstVertical) ? gstVertical : v;
  update();
}
void TGradientFill::SetStartColor(TColor v) {
  start_ = v;
  update();
}
void TGradientFill::SetEndColor(TColor v) {
  end_ = v;
  update();
}
void TGradientFill::SetColorCount(int v) {
  colorCount_ = v;
  update();
}

void TGradientFill::PaintCanvasObject(QPainter& painter, const QImage&) {
  // Without a gradient or an area nothing is painted, and what lies below stays visible.
  if (fillStyle_ != gfsGradient || width() <= 0 || height() <= 0) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  DrawBandGradient(painter, GradientTypeOfStyle(style_), {0, 0, width(), height()},
                   ColorToRGB(start_), colorCount_, ColorToRGB(end_));
  painter.restore();
}

void TGradientFill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintCanvasObject(p, QImage());
}
