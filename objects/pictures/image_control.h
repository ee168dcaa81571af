// TImage: a plain picture control on the canvas (the background picture, and the base of the
// image objects). Draws its TPicture stretched or at its top-left, optionally transparent.
#pragma once

#include <QWidget>

#include "codecs/picture.h"
#include "objects/canvas_object.h"

class TImage : public QWidget, public TCanvasObject {
  Q_OBJECT
 public:
  explicit TImage(QWidget* parent = nullptr);
  // An animated picture's painters end with the control.
  ~TImage() override;

  TPicture& Picture() { return picture_; }
  const TPicture& Picture() const { return picture_; }
  // Call after changing the picture so the control repaints (and resizes when AutoSize is on);
  // an animated GIF then repaints the control at each frame its painter paints.
  void PictureChanged();

  bool Stretch() const { return stretch_; }
  void SetStretch(bool value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);

  void PaintCanvasObject(QPainter& painter, const QImage& below) override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TPicture picture_;
  bool stretch_ = false;
  bool transparent_ = false;
  bool autoSize_ = false;
};
