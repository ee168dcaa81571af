// Transitions of colour rather than place: fade, channel mix, blur and pixelate.
#include <cmath>

#include "animation/transitions/transition_frame.h"
#include "animation/transitions/transition_support.h"

namespace transitions {
namespace {

// Builds one in-between frame from an old and a new picture by recolouring pixels, with neither
// picture moving. ColourFrame turns progress into mixing weights, a blur radius or a block size,
// and the helpers return a new image or their input unchanged. Weights run from 0 to 256 rather
// than 255, so Mix gives exactly c0 at one end and c1 at the other. No state is kept between
// calls, so frames can be drawn in any order.
inline int Mix(int c0, int c1, int a) { return (c0 * (256 - a) + c1 * a + 128) >> 8; }

// Sizes come from `f` alone, so `t` must be at least as large and both must hold 32-bit pixels.
QImage Blend(const QImage& f, const QImage& t, int ar, int ag, int ab) {
  const int w = f.width(), h = f.height();
  QImage out(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    const QRgb* s0 = reinterpret_cast<const QRgb*>(f.constScanLine(y));
    const QRgb* s1 = reinterpret_cast<const QRgb*>(t.constScanLine(y));
    QRgb* d = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x)
      d[x] = qRgb(Mix(qRed(s0[x]), qRed(s1[x]), ar), Mix(qGreen(s0[x]), qGreen(s1[x]), ag),
                  Mix(qBlue(s0[x]), qBlue(s1[x]), ab));
  }
  return out;
}

// Clamping lets callers pass shares outside 0 to 1, which is how ChannelMix staggers its channels:
// at p = 0.5 its weights are 256, 128 and 0.
int Level(double share) { return int(std::lround(std::clamp(share, 0.0, 1.0) * 256)); }

// One pass of a box blur along rows, the edge pixels repeated.
QImage BoxRows(const QImage& in, int r) {
  const int w = in.width(), h = in.height(), n = 2 * r + 1;
  QImage out(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    const QRgb* s = reinterpret_cast<const QRgb*>(in.constScanLine(y));
    QRgb* d = reinterpret_cast<QRgb*>(out.scanLine(y));
    int sr = 0, sg = 0, sb = 0;
    auto at = [&](int x) { return s[std::clamp(x, 0, w - 1)]; };
    // Fills the window centred on column 0. With r = 1 and a row of 10, 20, 30 the sum is 10 + 10
    // + 20 = 40, giving (40 + 1) / 3 = 13.
    for (int k = -r; k <= r; ++k) {
      sr += qRed(at(k));
      sg += qGreen(at(k));
      sb += qBlue(at(k));
    }
    for (int x = 0; x < w; ++x) {
      d[x] = qRgb((sr + n / 2) / n, (sg + n / 2) / n, (sb + n / 2) / n);
      // Slides the window one column by adding the entering pixel and dropping the leaving one, so
      // the cost per pixel does not grow with the radius.
      const QRgb add = at(x + r + 1), drop = at(x - r);
      sr += qRed(add) - qRed(drop);
      sg += qGreen(add) - qGreen(drop);
      sb += qBlue(add) - qBlue(drop);
    }
  }
  return out;
}

QImage Transposed(const QImage& in) {
  QImage out(in.height(), in.width(), QImage::Format_RGB32);
  for (int y = 0; y < in.height(); ++y) {
    const QRgb* s = reinterpret_cast<const QRgb*>(in.constScanLine(y));
    for (int x = 0; x < in.width(); ++x) reinterpret_cast<QRgb*>(out.scanLine(x))[y] = s[x];
  }
  return out;
}

// Blurs the rows, then turns the image so that the same row pass blurs the columns; the second
// turn restores the original width and height.
QImage BoxBlur(const QImage& in, int r) {
  if (r <= 0) return in;
  return Transposed(BoxRows(Transposed(BoxRows(in, r)), r));
}

// Each block takes the pixel at its centre (the upper left of the middle four), as point
// sampling down and back up does.
QImage Pixelate(const QImage& in, int b) {
  if (b <= 1) return in;
  const int w = in.width(), h = in.height();
  QImage out(w, h, QImage::Format_RGB32);
  for (int y0 = 0; y0 < h; y0 += b) {
    // The last row of blocks may be cut short, and its centre is taken from the shortened height,
    // which keeps the sampled row inside the picture.
    const int bh = std::min(b, h - y0);
    const QRgb* s = reinterpret_cast<const QRgb*>(in.constScanLine(y0 + (bh - 1) / 2));
    for (int y = y0; y < y0 + bh; ++y) {
      QRgb* d = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (int x0 = 0; x0 < w; x0 += b) {
        const int bw = std::min(b, w - x0);
        const QRgb c = s[x0 + (bw - 1) / 2];
        for (int x = x0; x < x0 + bw; ++x) d[x] = c;
      }
    }
  }
  return out;
}

}  // namespace

QImage ColourFrame(const QImage& f, const QImage& t, double p, const TTransitionParams& tp) {
  switch (tp.kind) {
    case TTransitionKind::ChannelMix:
      // Red passes first, then green, then blue.
      return Blend(f, t, Level(3 * p), Level(3 * p - 1), Level(3 * p - 2));
    case TTransitionKind::Blur: {
      const int a = Level(p);
      // The radius peaks at half time and is 0 at both ends, so the first and last frames stay
      // sharp. A radius of 8 gives 4 at p = 0.25.
      const int r = int(std::lround(std::max(0, tp.radius) * (1 - std::fabs(2 * p - 1))));
      return BoxBlur(Blend(f, t, a, a, a), r);
    }
    case TTransitionKind::Pixelate:
      // The pictures swap at half time, when the blocks are largest and hide the cut.
      return Pixelate(p < 0.5 ? f : t, PixelateBlock(p, f.width(), f.height()));
    default: {
      const int a = Level(p);
      return Blend(f, t, a, a, a);
    }
  }
}

}  // namespace transitions

// Gives 1, meaning untouched pixels, at both ends and the largest block halfway. For 640 x 480 the
// peak is 120, and progress 0.25 gives 1 + 60 = 61.
int PixelateBlock(double progress, int width, int height) {
  const int most = std::max(2, std::min(width, height) / 4);
  const double rise = 1 - std::fabs(2 * std::clamp(progress, 0.0, 1.0) - 1);
  return 1 + int(std::lround((most - 1) * rise));
}
