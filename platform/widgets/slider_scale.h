// TSliderScale: a horizontal slider with a caption centred under each of its ticks (the image
// edit window's rotate scale "0 90 180 270 360"); a single label of spaced numbers drifts away
// from the ticks as soon as the font or the slider's width differs.
#pragma once

#include <QStringList>
#include <QWidget>

class QSlider;

class TSliderScale : public QWidget {
  Q_OBJECT
 public:
  // Takes the slider into itself; the captions stand for its values from the minimum to the
  // maximum in equal steps.
  TSliderScale(QSlider* slider, QStringList captions, QWidget* parent = nullptr);

  // The x of the tick of `value` and the rectangle caption `i` is drawn in, in this widget.
  int TickX(int value) const;
  QRect CaptionRect(int i) const;
  int CaptionValue(int i) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QSlider* slider_;
  QStringList captions_;
};
