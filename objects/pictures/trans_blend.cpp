// Pixel rules of the transparent image.
#include "objects/pictures/trans_blend.h"

#include <algorithm>
#include <cmath>

#include "objects/raster/raster.h"

namespace {

// Mixes a picture with the background under it, pixel by pixel. The working value is a share in
// percent: 0 shows the picture, 100 the background. BlendTransPixels gets a share from the pixel's
// colour through ColorShare, bends it by position in FadePercent, may invert it and mixes the
// channels with it. The luminance filter and a custom calc function each replace part of that
// path.
int rnd(double v) { return raster::RoundHalfEven(v); }

// Rises from 0 to 1 at t = 1 and falls back to 0 at t = 2. Callers divide by the integer half, so
// a 5 pixel side reaches 4 / 2 = 2 at its last pixel.
double Tent(double t) { return t <= 1 ? t : 2 - t; }

// f is how much of the picture remains: at 1 the share is s, and as f falls it nears 100. With s =
// 40, f = 0.5 and no bias it is 100 - 30 = 70.
int Faded(const TransSettings& t, int s, double f) {
  return 100 - rnd((100 - s) * BiasCurve(t.fadeBias, f));
}

// The diagonal tests mitre the corners between top, bottom, left and right edges, and the interior
// gets 0. The edge depth is a tenth of the side by integer division, so under 10 pixels that pair
// of edges disappears.
int ButtonShare(int x, int y, int w, int h) {
  if (y <= x && y < h / 10 && x + y < w) return 80;
  if (x + y >= h && y > h - h / 10 && x - w < y - h) return 30;
  if (y >= x && x < w / 10 && x + y < h) return 60;
  if (x + y >= w && x >= w - w / 10 && x - w >= y - h) return 40;
  return 0;
}

// Like ButtonShare, but graded over f pixels: with f = 10 the top edge runs from 90 at y = 0 to 70
// at y = 5. For f = 0 no pixel inside the image passes a test, so nothing is divided by zero.
int RoundButtonShare(int x, int y, int w, int h, int f) {
  if (y <= x && y < f && x + y < w) return 50 + rnd((1 - double(y) / f) * 40);
  if (x + y >= h && y >= h - f && x - w < y - h) return rnd(30 - (1 - double(h - y) / f) * 30);
  if (y >= x && x < f && x + y < h) return 50 + rnd((1 - double(x) / f) * 20);
  if (x + y >= w && x >= w - f && x - w >= y - h) return 50 - rnd((1 - double(w - x) / f) * 20);
  return 0;
}

}  // namespace

// Positive b lifts the curve and negative b lowers it: 0.25 becomes 0.5 at b = 0.5. Values outside
// 0..1 come back unchanged, since a power of a negative base may be undefined.
double BiasCurve(double b, double v) {
  if (v < 0 || v > 1) return v;
  if (b > 0 && b <= 1) return std::pow(v, 1 - b);
  if (b >= -1 && b < 0) return 1 - std::pow(1 - v, 1 + b);
  return v;
}

int FadePercent(const TransSettings& t, int x, int y, int w, int h, int s) {
  if (w <= 0 || h <= 0) return s;
  const double u = double(x) / w, v = double(y) / h;
  switch (t.fade) {
    case tfNone:
      return s;
    case tfLeft:
      return Faded(t, s, u);
    case tfRight:
      return Faded(t, s, 1 - u);
    case tfUp:
      return Faded(t, s, v);
    case tfDown:
      return Faded(t, s, 1 - v);
    case tfLeftDown:
      // A product is small as soon as one factor is, so the picture fades towards both named
      // edges.
      return std::min(100, Faded(t, s, u * (1 - v)));
    case tfRightDown:
      return std::min(100, Faded(t, s, (1 - u) * (1 - v)));
    case tfLeftUp:
      return std::min(100, Faded(t, s, u * v));
    case tfRightUp:
      return std::min(100, Faded(t, s, (1 - u) * v));
    case tfCenter: {
      const int hy = h / 2;
      if (hy < 1) return s;  // under 2 px high there is no centre to fade from
      // Scaling dx by h / w makes the fade an ellipse that fits the image: at 200 by 100, x = 0
      // gives dx = -50, the same distance as the top edge.
      const double dx = (x - w / 2) * double(h) / w, dy = y - hy;
      const int d = rnd(std::sqrt(dx * dx + dy * dy));
      return Faded(t, s, 1 - double(std::min(d, hy)) / hy);
    }
    case tfPeak:
      if (w / 2 < 1 || h / 2 < 1) return s;
      return Faded(t, s, Tent(double(x) / (w / 2)) * Tent(double(y) / (h / 2)));
    case tfHorizon:
      if (h / 2 < 1) return s;
      return Faded(t, s, Tent(double(y) / (h / 2)));
    case tfVertical:
      if (w / 2 < 1) return s;
      return Faded(t, s, Tent(double(x) / (w / 2)));
    case tfButton:
      // The button shapes replace the incoming share instead of fading it, so the pixel's colour
      // has no effect.
      return ButtonShare(x, y, w, h);
    case tfRoundButton:
      return RoundButtonShare(x, y, w, h, t.frameWidth);
  }
  return s;
}

int ColorShare(const TransSettings& t, QRgb pic) {
  switch (t.transType) {
    case ttNone:
    case ttAlpha:
      return t.transPercent;
    case ttKey: {
      const TColor key = ColorToRGB(t.keyColor);
      const bool match =
          qRed(pic) == key.red() && qGreen(pic) == key.green() && qBlue(pic) == key.blue();
      return match ? 100 : t.transPercent;
    }
    case ttRed:
    case ttGreen:
    case ttBlue: {
      const int sum = qRed(pic) + qGreen(pic) + qBlue(pic);
      const int ch = t.transType == ttRed     ? qRed(pic)
                     : t.transType == ttGreen ? qGreen(pic)
                                              : qBlue(pic);
      // The channel's part of the colour sum: (200, 100, 100) gives 50 for red. Black has no sum
      // to divide by and counts as 0.
      int s = sum == 0 ? 0 : ch * 100 / sum;
      s = rnd(BiasCurve(t.screenBias, s / 100.0) * 100);
      // The order matters: a share cut to 0 is raised again by the last test. With transPercent 20
      // and cutoffs 30 and 80, 25 and 90 both end at 20 while 50 stays.
      if (s < t.minCutoff) s = 0;
      if (s > t.maxCutoff) s = t.transPercent;
      if (s < t.transPercent) s = t.transPercent;
      return s;
    }
  }
  return t.transPercent;
}

int MixChannel(int p, int b, int s) {
  // Shares outside 0..100 (a fade curve run past its ends) must not wrap the channel.
  return std::clamp((p * (100 - s) + b * s) / 100, 0, 255);
}

// 50 leaves the channel alone, 0 takes it to black and 100 to white; the formula reaches 256
// there, hence the cap.
int LumFilterChannel(int c, int s) {
  if (s > 50) return std::min(255, int(c + (256 - c) * 0.02 * (s - 50)));
  if (s < 50) return std::max(0, int(c + c * 0.02 * (s - 50)));
  return c;
}

QImage BlendTransPixels(const TransSettings& t, const QImage& picture, const QImage& background,
                        int cols, int rows) {
  const int w = picture.width(), h = picture.height();
  QImage result(w, h, QImage::Format_RGB32);
  result.fill(Qt::black);
  // Limits the blended area to both images, and a negative count to 0; the rest of the result
  // stays black. Both images must hold 32-bit pixels, because their rows are read as QRgb.
  cols = std::clamp(std::min(cols, background.width()), 0, w);
  rows = std::clamp(std::min(rows, background.height()), 0, h);
  for (int y = 0; y < rows; ++y) {
    const QRgb* pic = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    const QRgb* back = reinterpret_cast<const QRgb*>(background.constScanLine(y));
    QRgb* out = reinterpret_cast<QRgb*>(result.scanLine(y));
    for (int x = 0; x < cols; ++x) {
      const QRgb p = pic[x], b = back[x];
      if (t.canvasType == ctLumFilter) {
        int s = FadePercent(t, x, y, w, h, t.transPercent);
        if (t.inverse) s = 100 - s;
        // Black picture pixels act as the filter's mask; elsewhere the background shows unchanged
        // and opaque.
        if ((p & 0xFFFFFF) == 0)
          out[x] = qRgb(LumFilterChannel(qRed(b), s), LumFilterChannel(qGreen(b), s),
                        LumFilterChannel(qBlue(b), s));
        else
          out[x] = b | 0xFF000000u;
        continue;
      }
      if (t.calc) {
        TRGB merge;
        t.calc({std::uint16_t(qRed(p)), std::uint16_t(qGreen(p)), std::uint16_t(qBlue(p))},
               {std::uint16_t(qRed(b)), std::uint16_t(qGreen(b)), std::uint16_t(qBlue(b))}, merge,
               x, y);
        // Keeps the low byte of each channel, so a result of 300 wraps to 44 and is not capped.
        out[x] = qRgb(merge.R & 0xFF, merge.G & 0xFF, merge.B & 0xFF);
        continue;
      }
      // The fade is measured on the full picture size, so a smaller cols or rows cuts it off
      // without rescaling it.
      int s = FadePercent(t, x, y, w, h, ColorShare(t, p));
      // Inverting after the fade turns the fade's direction round as well.
      if (t.inverse) s = 100 - s;
      out[x] = qRgb(MixChannel(qRed(p), qRed(b), s), MixChannel(qGreen(p), qGreen(b), s),
                    MixChannel(qBlue(p), qBlue(b), s));
    }
  }
  return result;
}
