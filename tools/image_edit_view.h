// The image edit window's picture control (the picture centred in it) and its movable,
// resizable selection rectangle.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

class TImageEditCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit TImageEditCanvas(QWidget* parent = nullptr);
  const QImage& Picture() const { return picture_; }
  // The control grows to hold the picture, so the scroll box's ranges follow its size.
  void SetPicture(const QImage& picture);
  bool Empty() const { return picture_.isNull(); }
  // Where the picture's top-left lies in the control.
  QPoint PictureOffset() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

// Dragged inside to move, by its bottom-right corner to resize.
class TSelectionRegion : public QWidget {
  Q_OBJECT
 public:
  explicit TSelectionRegion(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  enum class Drag { None, Move, Resize };
  Drag drag_ = Drag::None;
  QPoint grab_;
  QRect start_;
};
