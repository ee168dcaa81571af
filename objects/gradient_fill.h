// TGradientFill, the gradient that can lie behind the banner's objects: start and end colour,
// a number of colour bands and one of ten band geometries, painted like any canvas child.
#pragma once

#include <QWidget>

#include "objects/canvas_object.h"
#include "objects/shapes/shape_types.h"
#include "platform/color.h"

// A fixed underlying type: a style number from outside is a valid value to test and refuse.
enum TGradientStyle : int {
  gstBottomLeft,
  gstBottomRight,
  gstElliptic,
  gstHorizontal,
  gstSquare,
  gstTopLeft,
  gstTopLeftDiagonal,
  gstTopRight,
  gstTopRightDiagonal,
  gstVertical,
};
enum TGradientFillStyle { gfsNone, gfsGradient };

// The band geometry of a style.
TSGradientType GradientTypeOfStyle(TGradientStyle style);

class TGradientFill : public QWidget, public TCanvasObject {
  Q_OBJECT
 public:
  explicit TGradientFill(QWidget* parent = nullptr);

  TGradientFillStyle FillStyle() const { return fillStyle_; }
  void SetFillStyle(TGradientFillStyle v);
  TGradientStyle GradientStyle() const { return style_; }
  void SetGradientStyle(TGradientStyle v);
  TColor StartColor() const { return start_; }
  void SetStartColor(TColor v);
  TColor EndColor() const { return end_; }
  void SetEndColor(TColor v);
  // The colour count of the band routines (bands between the two ends).
  int ColorCount() const { return colorCount_; }
  void SetColorCount(int v);

  void PaintCanvasObject(QPainter& painter, const QImage& below) override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  TGradientFillStyle fillStyle_ = gfsGradient;
  TGradientStyle style_ = gstVertical;
  TColor start_ = clr::White;
  TColor end_ = clr::Blue;
  int colorCount_ = 48;
};
