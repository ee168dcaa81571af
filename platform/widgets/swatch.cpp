// TSwatch: the colour as the frame's background.
#include "platform/widgets/swatch.h"

// Shows its colour by writing it to the Window role of its own palette, which auto-fill paints as
// the background.
TSwatch::TSwatch(TColor color, QWidget* parent) : QFrame(parent), color_(color) {
  setFrameShape(QFrame::Box);
  setAutoFillBackground(true);
  SetColor(color);
}

void TSwatch::SetColor(TColor color) {
  color_ = color;
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor::fromRgb(toQRgb(color)));
  setPalette(p);
  update();
}
