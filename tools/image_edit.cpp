// Image edit operations on 32-bit pictures.
#include "tools/image_edit.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

namespace imageedit {
namespace {
// Implements the picture edits as functions that keep no state and return new images, leaving
// their input alone. Inputs are brought to ARGB32 first, so the pixel loops can treat a scan line
// as an array of QRgb. ContrastFromSlider prepares the contrast value for Adjust, and
// CropRectangle turns a selection on screen into the picture rectangle that Crop copies.
QImage argb(const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32); }

// n / d rounded to the nearest integer, halves to even; d > 0.
std::int64_t divHalfEven(std::int64_t n, std::int64_t d) {
  // Division truncates toward zero, so a negative remainder is first moved into 0..d-1. For -5 / 2
  // that gives q = -3 and r = 1, a tie; q is odd, so the result is -2.
  std::int64_t q = n / d, r = n % d;
  if (r < 0) {
    r += d;
    --q;
  }
  if (2 * r > d || (2 * r == d && (q & 1))) ++q;
  return q;
}

int clampByte(std::int64_t v) { return int(std::clamp<std::int64_t>(v, 0, 255)); }
}  // namespace

QImage Flip(const QImage& image) { return argb(image).mirrored(false, true); }

QImage Mirror(const QImage& image) { return argb(image).mirrored(true, false); }

QImage Rotate(const QImage& image, int degrees) {
  const QImage src = argb(image);
  const int w = src.width(), h = src.height();
  QImage out(h, w, QImage::Format_ARGB32);
  // Also covers a null input, whose size is 0 x 0.
  if (out.isNull()) return {};
  const bool clockwise = degrees > 0;
  for (int y = 0; y < w; ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < h; ++x) {
      // Walks the output and looks up each source pixel. In a 3 x 2 picture turned clockwise,
      // output (0, 0) comes from source (0, 1), the bottom left; counter-clockwise it comes from
      // (2, 0), the top right.
      const int sx = clockwise ? y : w - 1 - y;
      const int sy = clockwise ? h - 1 - x : x;
      row[x] = reinterpret_cast<const QRgb*>(src.constScanLine(sy))[sx];
    }
  }
  return out;
}

QImage Adjust(const QImage& image, int brightness, int contrast) {
  brightness = std::clamp(brightness, -100, 100);
  // Keeps 259 - contrast at 4 or more, so den is positive as divHalfEven requires.
  contrast = std::clamp(contrast, -255, 255);
  QImage out = argb(image);
  if (out.isNull()) return {};
  const std::int64_t shift = divHalfEven(std::int64_t(brightness) * 255, 100);
  // The usual contrast factor 259(c+255) / 255(259-c), kept as a fraction so the result is exact.
  const std::int64_t num = 259 * std::int64_t(contrast + 255);
  const std::int64_t den = 255 * std::int64_t(259 - contrast);
  std::array<std::uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v) {
    // Brightness is applied and clamped before contrast stretches the distance from 128. With
    // brightness 0 and contrast 128, a value of 150 becomes 128 + 65 = 193.
    const int bright = clampByte(v + shift);
    table[std::size_t(v)] = std::uint8_t(clampByte(128 + divHalfEven((bright - 128) * num, den)));
  }
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const QRgb p = row[x];
      row[x] = qRgba(table[std::size_t(qRed(p))], table[std::size_t(qGreen(p))],
                     table[std::size_t(qBlue(p))], qAlpha(p));
    }
  }
  return out;
}

int ContrastFromSlider(int position) {
  // Integer arithmetic: 2.55 as a double would round 10 x 2.55 = 25.4999... down.
  return int(divHalfEven(std::int64_t(position) * 255, 100));
}

TCropRect CropRectangle(const TCropInput& in) {
  const QRect whole(QPoint(0, 0), in.Picture);
  if (!in.SelectionShown) return {whole, false};
  const int h = (in.Control.width() - in.Picture.width()) / 2;
  const int v = (in.Control.height() - in.Picture.height()) / 2;
  const QRect& s = in.Selection;
  // Edges as left/top/right/bottom with right and bottom exclusive.
  int top = s.top(), bottom = s.top() + s.height();
  int left = s.left(), right = s.left() + s.width();
  // An unscrolled axis may have a margin around the centred picture, which is subtracted; a
  // scrolled one adds its scroll position. With a 600 x 400 control and a 200 x 100 picture the
  // margins are 200 and 150, so a selection at (270, 170) maps to (70, 20).
  if (in.VertScroll == 0) {
    top -= v;
    bottom -= v;
  } else {
    top += in.VertScroll;
    bottom += in.VertScroll;
  }
  if (in.HorzScroll == 0) {
    left -= h;
    right -= h;
  } else {
    left += in.HorzScroll;
    right += in.HorzScroll;
  }
  // QRect built from two points includes both corners, hence the -1.
  const QRect clamped = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(whole);
  if (clamped.isEmpty()) return {whole, false};
  return {clamped, true};
}

QImage Crop(const QImage& image, const QRect& rect) {
  // QImage::copy would fill any area outside the picture with transparent pixels, so the rectangle
  // is clipped first.
  const QRect r = rect.intersected(image.rect());
  if (r.isEmpty()) return argb(image);
  return argb(image).copy(r);
}
}  // namespace imageedit
