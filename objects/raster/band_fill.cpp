// The ten band routines and the colour ramp.
#include "objects/raster/band_fill.h"

#include <QPolygon>
#include <algorithm>
#include <cmath>

#include "objects/raster/raster.h"

namespace {

// Paints gradients as a short series of solid bands, from the begin colour to the end colour. Each
// public routine supplies the geometry of band i; RectBands or DiagonalBands asks BandSteps for
// the step count N, takes N + 1 colours from ColorRamp and paints bands 0 to N in that order. The
// order matters, because in many of the shapes a later band covers part of the earlier ones. Pen
// and brush are changed along the way and put back at the end. DrawBandGradient picks the routine
// for a gradient type.
int rnd(double v) { return raster::RoundHalfEven(v); }

// Sets brush and one-pixel pen to a band's colour, as GDI's solid brush and pen per band.
void UseColor(QPainter& p, TColor c) {
  const QColor q = toQColor(ColorToRGB(c));
  // Width 0 is Qt's cosmetic pen, which stays one pixel wide even when the painter is scaled.
  p.setPen(QPen(q, 0));
  p.setBrush(q);
}

// A GDI rectangle with a same-coloured one-pixel pen covers Left..Right-1, Top..Bottom-1.
void BandRect(QPainter& p, int l, int t, int r, int b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  // Fills with the painter's current brush, so UseColor has to run first; a rectangle with two
  // equal edges paints nothing.
  if (r > l && b > t) p.fillRect(QRect(l, t, r - l, b - t), p.brush());
}

void BandEllipse(QPainter& p, int l, int t, int r, int b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  if (r - l < 1 || b - t < 1) return;
  // The pen adds a pixel at the right and bottom, hence the 1 taken off: for 0..10 the size passed
  // is 9 and the outline ends at pixel 9.
  p.drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
}

void BandPolygon(QPainter& p, std::initializer_list<QPoint> pts) { p.drawPolygon(QPolygon(pts)); }

// Plain (N from C, W div 2, H div 2) routines whose band i is one rectangle.
template <typename BandFn>
void RectBands(QPainter& p, const GdiRect& r, TColor begin, int count, TColor end,
               TSGradientType type, BandFn band) {
  // N can be smaller than the requested count, so the colours are made for N and the last band
  // still gets the end colour.
  const int n = BandSteps(type, r, count);
  const TColorArray ramp = ColorRamp(begin, end, n);
  p.save();
  for (int i = 0; i <= n; ++i) {
    UseColor(p, ramp[i]);
    band(i, n);
  }
  p.restore();
}

// Bands between lines parallel to the top-right/bottom-left diagonal; `mirror` reflects the
// figure about the vertical axis for the top-right variant.
void DiagonalBands(QPainter& p, const GdiRect& r, TColor begin, int count, TColor end,
                   TSGradientType type, bool mirror) {
  const int L = r.Left, T = r.Top, R = r.Right, B = r.Bottom;
  const int n = BandSteps(type, r, count);
  // A diagonal sweep from corner to corner runs along two sides, hence twice the width and height.
  // For 100 wide and N = 4, a step is 40 of 200 in all, and band 2 covers 80 to 120, across the
  // corner.
  const double sx = 2.0 * r.Width() / (n + 1), sy = 2.0 * r.Height() / (n + 1);
  const int h = n / 2;
  // Reflection swaps the sides: L becomes R and R becomes L, while the rows stay the same.
  auto X = [&](int x) { return mirror ? L + R - x : x; };
  auto pt = [&](int x, int y) { return QPoint(X(x), y); };
  auto nearTop = [&](int k) { return pt(L + rnd(k * sx), T); };
  auto nearSide = [&](int k) { return pt(L, T + rnd(k * sy)); };
  // The far points are counted back from the opposite corner, so the last band, with k = 0, ends
  // exactly there.
  auto farSide = [&](int k) { return pt(R, B - rnd(k * sy)); };
  auto farBottom = [&](int k) { return pt(R - rnd(k * sx), B); };
  const TColorArray ramp = ColorRamp(begin, end, n);
  p.save();
  for (int i = 0; i <= n; ++i) {
    UseColor(p, ramp[i]);
    if (i < h) {
      BandPolygon(p, {nearTop(i), nearTop(i + 1), nearSide(i + 1), nearSide(i)});
    } else if (i == h && n % 2 == 1) {
      // With N odd an even number of bands splits at the diagonal: for N = 3 and width 100, band 1
      // runs from 50 to the corner, which farSide(2) reaches.
      BandPolygon(p, {nearTop(h), farSide(n - h), farBottom(n - h), nearSide(h)});
    } else if (i == h) {
      // With N even the middle band lies on both sides of the diagonal and is drawn as two pieces
      // that meet on it. N = 0 also comes here, and the two pieces then cover the whole rectangle.
      BandPolygon(p, {nearTop(h), pt(R, T), pt(L, B), nearSide(h)});
      BandPolygon(p, {pt(R, T), farSide(h), farBottom(h), pt(L, B)});
    } else {
      BandPolygon(p, {farSide(n - i + 1), farSide(n - i), farBottom(n - i), farBottom(n - i + 1)});
    }
  }
  p.restore();
}

}  // namespace

TColorArray ColorRamp(TColor begin, TColor end, int n) {
  // Also keeps the divisions below from dividing by 0.
  if (n <= 0) return {begin};
  TColorArray ramp;
  ramp.reserve(n + 1);
  const int br = begin.red(), bg = begin.green(), bb = begin.blue();
  const int dr = br - end.red(), dg = bg - end.green(), db = bb - end.blue();
  for (int i = 0; i <= n; ++i)
    ramp.push_back(TColor::fromRGB(br - i * dr / n, bg - i * dg / n, bb - i * db / n));
  return ramp;
}

int BandSteps(TSGradientType type, const GdiRect& r, int colorCount) {
  int div = 2;
  if (type == gtElliptical) div = 6;
  if (type == gtSquare) div = 4;
  // Both dimensions limit N, whatever the direction: an ellipse in 60 x 30 with a count of 16 gets
  // min(16, 10, 5) = 5 steps and so six colours. A negative count or size gives 0, a single band.
  return std::max(0, std::min({colorCount, r.Width() / div, r.Height() / div}));
}

void DrawHorizontalGradient(QPainter& p, const GdiRect& r, TColor begin, int count, TColor end) {
  RectBands(p, r, begin, count, end, gtHorizontal, [&](int i, int n) {
    const double s = double(r.Width()) / (n + 1);
    // The right edge is measured back from r.Right, so the last band ends exactly there. For 100
    // wide and N = 3, band 1 runs from 25 to 100 - 50 = 50.
    BandRect(p, r.Left + rnd(i * s), r.Top, r.Right - rnd((n - i) * s), r.Bottom);
  });
}

void DrawVerticalGradient(QPainter& p, const GdiRect& r, TColor begin, int count, TColor end) {
  RectBands(p, r, begin, count, end, gtVertical, [&](int i, int n) {
    const double s = double(r.Height()) / (n + 1);
    // Truncating both distances can make neighbours share a row but leaves no gap: 5 high with N =
    // 1 gives rows 0..2 and 2..4, and the later band keeps row 2.
    BandRect(p, r.Left, r.Top + int(i * s), r.Right, r.Bottom - int((n - i) * s));
  });
}

void DrawTopLeftGradient(QPainter& p, const GdiRect& r, TColor begin, int count, TColor end) {
  RectBands(p, r, begin, count, end, gtTopLeft, [&](int i, int n) {
    const double sx = double(r.Width()) / (n + 1), sy = double(r.Height()) / (n + 1);
    // The bottom-right corner is fixed and the rectangles shrink towards it, so each earlier
    // colour stays visible as an L along the top and left.
    BandRect(p, r.Left + rnd(i * sx), r.Top + rnd(i * sy), r.Right, r.Bottom);
  });
}

void DrawBottomLeftGradient(QPainter& p, const GdiRect& r, TColor begin, int count, TColor end) {
  RectBands(p, r, begin, count, end, gtBottomLeft, [&](int i, int n) {
    const double sx = double(r.Width()) / (n + 1), sy = double(r.Height()) / (n + 1);
    BandRect(p, r.Left + rnd(i * sx), r.Top, r.Right, r.Bottom - rnd(i * sy));
  });
}

void DrawTopRightGradient(QPainter& p, const GdiRect& r, TColor begin, int count, TColor end) {
  RectBands(p, r, begin, count, end, gtTopRight, [&](int i, int n) {
    const double sx = double(r.Width()) / (n + 1), sy = double(r.Height()) / (n + 1);
    BandRect(p, r.Left, r.Top + rnd(i * sy), r.Right - rnd(i * sx), r.Bottom);
  });
}

void DrawBottomRightGradient(QPainter& p, const GdiRect& r, TColor begin, int count, TColor end) {
  RectBands(p, r, begin, count, end, gtBottomRight, [&](int i, int n) {
    const double sx = double(r.Width()) / (n + 1), sy = double(r.Height()) / (n + 1);
    BandRect(p, r.Left, r.Top, r.Right - rnd(i * sx), r.Bottom - rnd(i * sy));
  });
}

void DrawEllipticalGradient(QPainter& p, const GdiRect& r, TColor begin, int count, TColor end) {
  RectBands(p, r, begin, count, end, gtElliptical, [&](int i, int n) {
    if (i == 0) {
      // The first band fills the whole rectangle, so the corners outside the ellipses show the
      // begin colour.
      BandRect(p, r.Left, r.Top, r.Right, r.Bottom);
      return;
    }
    // The inset applies on both sides, hence the factor 2: 120 wide with N = 5 moves in by 10 a
    // band, and the last ellipse spans 50 to 70.
    const double sx = r.Width() / (2.0 * (n + 1)), sy = r.Height() / (2.0 * (n + 1));
    BandEllipse(p, r.Left + rnd(i * sx), r.Top + rnd(i * sy), r.Right - rnd(i * sx),
                r.Bottom - rnd(i * sy));
  });
}

void DrawSquareGradient(QPainter& p, const GdiRect& r, TColor begin, int count, TColor end) {
  RectBands(p, r, begin, count, end, gtSquare, [&](int i, int n) {
    const double sx = r.Width() / (2.0 * (n + 1)), sy = r.Height() / (2.0 * (n + 1));
    // Nested rectangles leave frames of the earlier colours: 80 wide with N = 3 ends in a centre
    // from 30 to 50.
    BandRect(p, r.Left + rnd(i * sx), r.Top + rnd(i * sy), r.Right - rnd(i * sx),
             r.Bottom - rnd(i * sy));
  });
}

void DrawTopLeftDiagonalGradient(QPainter& p, const GdiRect& r, TColor begin, int count,
                                 TColor end) {
  DiagonalBands(p, r, begin, count, end, gtTopLeftDiagonal, false);
}

void DrawTopRightDiagonalGradient(QPainter& p, const GdiRect& r, TColor begin, int count,
                                  TColor end) {
  // Mirroring makes the begin colour start at the top-right corner.
  DiagonalBands(p, r, begin, count, end, gtTopRightDiagonal, true);
}

void DrawBandGradient(QPainter& p, TSGradientType type, const GdiRect& r, TColor begin, int count,
                      TColor end) {
  // There is no default case, so a type not listed here paints nothing.
  switch (type) {
    case gtBottomLeft:
      DrawBottomLeftGradient(p, r, begin, count, end);
      break;
    case gtBottomRight:
      DrawBottomRightGradient(p, r, begin, count, end);
      break;
    case gtElliptical:
      DrawEllipticalGradient(p, r, begin, count, end);
      break;
    case gtHorizontal:
      DrawHorizontalGradient(p, r, begin, count, end);
      break;
    case gtSquare:
      DrawSquareGradient(p, r, begin, count, end);
      break;
    case gtTopLeft:
      DrawTopLeftGradient(p, r, begin, count, end);
      break;
    case gtTopLeftDiagonal:
      DrawTopLeftDiagonalGradient(p, r, begin, count, end);
      break;
    case gtTopRight:
      DrawTopRightGradient(p, r, begin, count, end);
      break;
    case gtTopRightDiagonal:
      DrawTopRightDiagonalGradient(p, r, begin, count, end);
      break;
    case gtVertical:
      DrawVerticalGradient(p, r, begin, count, end);
      break;
  }
}
