// TImageViewWidget: an image view on screen, zoomed by percentage or to fit, with scroll bars,
// drawing its image over a background colour with or without the alpha channel.
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>

#include "codecs/image_views/image_view.h"

class TImageViewWidget : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TImageViewWidget(QWidget* parent = nullptr);

  TIEImage& IO() { return image_; }
  const TIEImage& IO() const { return image_; }
  // Call after changing the image through IO(): rebuilds the picture and the scroll range.
  void Update();

  bool LoadFromFile(const QString& fileName);
  bool SaveToFile(const QString& fileName) { return image_.SaveToFile(fileName); }
  void Clear();
  void Assign(const TImageViewWidget& other);
  bool IsEmpty() const { return image_.Bitmap.Width() < 2 && image_.Bitmap.Height() < 2; }

  // Zoom in per cent; Fit() zooms so that the whole image shows.
  void SetZoom(double percent);
  double Zoom() const { return zoom_; }
  void Fit();
  int ViewX() const;
  int ViewY() const;
  void SetViewXY(int x, int y);

  // Off also drops the image's alpha plane, so that what is saved next is opaque.
  void SetEnableAlphaChannel(bool on);
  bool EnableAlphaChannel() const { return alpha_; }
  void SetBackground(const QColor& c);

 signals:
  // The zoom or the scroll position changed.
  void ViewChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void updateScrollBars();
  QSize scaledSize() const;

  TIEImage image_;
  QImage shown_;
  double zoom_ = 100;
  bool alpha_ = false;
  QColor background_ = Qt::white;
};
