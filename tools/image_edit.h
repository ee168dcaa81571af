// The picture operations of the image edit tool: flip, mirror, quarter turns, brightness and
// contrast, and the crop rectangle taken from the selection over the shown picture.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

namespace imageedit {
// Top to bottom.
QImage Flip(const QImage& image);
// Left to right.
QImage Mirror(const QImage& image);
// A quarter turn: clockwise for a positive angle, counter-clockwise for a negative one. Null
// when the turned picture cannot be allocated.
QImage Rotate(const QImage& image, int degrees);
// Brightness -100..100 (a share of full scale added to each channel) and contrast -255..255
// (-255 flattens to mid grey); alpha is kept.
QImage Adjust(const QImage& image, int brightness, int contrast);
// The contrast slider's -100..100 as -255..255: position x 2.55, halves to even.
int ContrastFromSlider(int position);

// What the crop needs to know about the window: the selection in the scroll box's visible
// area, the image control's size (the picture lies centred in it), the picture's size and the
// scroll positions.
struct TCropInput {
  bool SelectionShown = false;
  QRect Selection;
  QSize Control;
  QSize Picture;
  int HorzScroll = 0;
  int VertScroll = 0;
};

struct TCropRect {
  QRect Rect;                // in picture coordinates, always inside the picture
  bool SizeChanged = false;  // false: the whole picture, the result size stays as it was
};

// The selection in picture coordinates, clamped to the picture; the whole picture when no
// selection is shown or it lies entirely off the picture.
TCropRect CropRectangle(const TCropInput& input);
// The copy of a rectangle (clamped to the picture).
QImage Crop(const QImage& image, const QRect& rect);
}  // namespace imageedit
