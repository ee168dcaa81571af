// The paint interface every banner object implements, so one routine renders the banner
// the same on screen, hidden, headless, in every save and every animation frame.
#pragma once

#include <QImage>
#include <QPainter>

class TCanvasObject {
 public:
  virtual ~TCanvasObject() = default;
  // Paints the object with its own top-left corner at the painter's origin. `below` is the
  // banner rendered so far (canvas surface and lower siblings, canvas coordinates), for objects
  // that blend with what lies under them.
  virtual void PaintCanvasObject(QPainter& painter, const QImage& below) = 0;
  // Whether the object reads `below`; the others get a null image, and the banner is not
  // copied for them.
  virtual bool BlendsWithBelow() const { return false; }
};
