// Transitions in which the pictures move or stretch: expand, contract, slide, push, roll,
// quarters and pivot. Drawn for motion to the right (or down and right).
#include <cmath>
#include <numbers>

#include "animation/transitions/transition_support.h"

namespace transitions {
namespace {

// Composes one frame of a moving transition from the old picture `f` and the new picture `t`.
// MotionFrame picks a helper by kind, and most helpers copy the picture that stays still, then
// overwrite the pixels covered by the moving one. Distances are progress times a length, rounded
// to whole pixels, so progress 0 gives the old picture and 1 the new. Most row loops index without
// checks, so progress must lie within 0 to 1 and both pictures must share one size and a 32-bit
// format.
inline QRgb* Row(QImage& image, int y) { return reinterpret_cast<QRgb*>(image.scanLine(y)); }
// Reading through constScanLine keeps Qt from detaching a shared image, which would copy all its
// pixels.
inline const QRgb* Row(const QImage& image, int y) {
  return reinterpret_cast<const QRgb*>(image.constScanLine(y));
}
inline int Round(double v) { return int(std::lround(v)); }

// Nearest-neighbour stretch of a part of `src` into a part of `dst`, by pixel centres.
void Blit(QImage& dst, const QImage& src, QRect from, QRect to) {
  // Growing parts start at zero size; leaving here also avoids dividing by a zero width or height
  // below.
  if (from.isEmpty() || to.isEmpty()) return;
  const QRect clip = to & dst.rect();
  for (int y = clip.top(); y <= clip.bottom(); ++y) {
    // Measured from `to` rather than `clip`, so clipping does not shift the stretch. Shrinking 4
    // rows to 2 picks rows 1 and 3; doubling 2 rows gives 0, 0, 1, 1. The 64-bit product cannot
    // overflow at picture sizes.
    const int sy =
        from.top() + int((2LL * (y - to.top()) + 1) * from.height() / (2LL * to.height()));
    const QRgb* s = Row(src, sy);
    QRgb* d = Row(dst, y);
    for (int x = clip.left(); x <= clip.right(); ++x)
      d[x] = s[from.left() + int((2LL * (x - to.left()) + 1) * from.width() / (2LL * to.width()))];
  }
}

QImage Expand(const QImage& f, const QImage& t, double p, const TTransitionParams& tp) {
  const int w = f.width(), h = f.height();
  const int rw = Round(p * w), rh = Round(p * h);
  QImage out = f.copy();
  // An axis that is neither Vertical nor Horizontal sets both flags. Only the inward and outward
  // cases below use them.
  const bool across = tp.axis != TAxis::Vertical, down = tp.axis != TAxis::Horizontal;
  switch (tp.direction) {
    case TDirection::Right:
      Blit(out, t, t.rect(), QRect(0, 0, rw, h));
      break;
    case TDirection::DownRight:
      Blit(out, t, t.rect(), QRect(0, 0, rw, rh));
      break;
    case TDirection::In: {
      // The halves (or quarters) stretch in from the outer edges to meet in the middle.
      const int hw = across ? w / 2 : w, hh = down ? h / 2 : h;
      // The right part takes w - hw, so an odd width loses no column: at w = 101 the parts are 50
      // and 51 wide. An axis that is not split keeps its full length and a zero second part, which
      // Blit would skip.
      const int lw = across ? Round(p * hw) : w, rwid = across ? Round(p * (w - hw)) : 0;
      const int th = down ? Round(p * hh) : h, bh = down ? Round(p * (h - hh)) : 0;
      Blit(out, t, QRect(0, 0, hw, hh), QRect(0, 0, lw, th));
      if (across) Blit(out, t, QRect(hw, 0, w - hw, hh), QRect(w - rwid, 0, rwid, th));
      if (down) Blit(out, t, QRect(0, hh, hw, h - hh), QRect(0, h - bh, lw, bh));
      if (across && down)
        Blit(out, t, QRect(hw, hh, w - hw, h - hh), QRect(w - rwid, h - bh, rwid, bh));
      break;
    }
    default: {  // out from the middle
      const int ew = across ? rw : w, eh = down ? rh : h;
      Blit(out, t, t.rect(), QRect((w - ew) / 2, (h - eh) / 2, ew, eh));
      break;
    }
  }
  return out;
}

// The old picture shrinks towards the centre and uncovers the new one lying still beneath it.
QImage Contract(const QImage& f, const QImage& t, double p) {
  const int w = f.width(), h = f.height();
  const int rw = Round((1 - p) * w), rh = Round((1 - p) * h);
  QImage out = t.copy();
  Blit(out, f, f.rect(), QRect((w - rw) / 2, (h - rh) / 2, rw, rh));
  return out;
}

QImage Slide(const QImage& f, const QImage& t, double p, TDirection dir) {
  const int w = f.width(), h = f.height();
  if (dir == TDirection::Out) {
    // The old picture parts in the middle, its halves sliding off to either side.
    QImage out = t.copy();
    // At w = 100 and p = 0.3 both shifts are 15: old columns 15-49 land on 0-34 and 50-84 on
    // 65-99, leaving 35-64 to the new picture.
    const int hw = w / 2, dl = Round(p * hw), dr = Round(p * (w - hw));
    for (int y = 0; y < h; ++y) {
      const QRgb* s = Row(f, y);
      QRgb* d = Row(out, y);
      for (int x = 0; x < hw - dl; ++x) d[x] = s[x + dl];
      for (int x = hw + dr; x < w; ++x) d[x] = s[x - dr];
    }
    return out;
  }
  QImage out = f.copy();
  if (dir == TDirection::DownRight) {
    // These are the distances still to travel, so the new picture's bottom-right corner shows
    // first, at the top left of the frame.
    const int du = Round((1 - p) * w), dv = Round((1 - p) * h);
    for (int y = 0; y < h - dv; ++y) {
      const QRgb* s = Row(t, y + dv);
      QRgb* d = Row(out, y);
      for (int x = 0; x < w - du; ++x) d[x] = s[x + du];
    }
    return out;
  }
  if (dir == TDirection::Right) {
    const int du = Round((1 - p) * w);
    for (int y = 0; y < h; ++y) {
      const QRgb* s = Row(t, y);
      QRgb* d = Row(out, y);
      for (int x = 0; x < w - du; ++x) d[x] = s[x + du];
    }
    return out;
  }
  // In: the new picture's halves slide in from both sides.
  const int hw = w / 2, dl = Round((1 - p) * hw), dr = Round((1 - p) * (w - hw));
  // Reached by every direction not handled above. The inner edges lead: at w = 100 and p = 0.3 the
  // shifts are 35, so new columns 35-49 appear at 0-14 and 50-64 at 85-99.
  for (int y = 0; y < h; ++y) {
    const QRgb* s = Row(t, y);
    QRgb* d = Row(out, y);
    for (int x = 0; x < hw - dl; ++x) d[x] = s[x + dl];
    for (int x = hw + dr; x < w; ++x) d[x] = s[x - dr];
  }
  return out;
}

// Only Right moves both pictures; other directions fall back to Slide.
QImage Push(const QImage& f, const QImage& t, double p, TDirection dir) {
  if (dir != TDirection::Right) return Slide(f, t, p, dir);
  const int w = f.width(), h = f.height();
  const int du = Round((1 - p) * w);
  // The image starts uninitialised, which is fine because the two column loops meet at w - du and
  // together fill each row.
  QImage out(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    const QRgb* s = Row(t, y);
    const QRgb* o = Row(f, y);
    QRgb* d = Row(out, y);
    for (int x = 0; x < w - du; ++x) d[x] = s[x + du];
    for (int x = w - du; x < w; ++x) d[x] = o[x - (w - du)];
  }
  return out;
}

QImage Roll(const QImage& f, const QImage& t, double p, int band) {
  const int w = f.width(), h = f.height();
  // Without a positive band the roll is a tenth of the width, but at least 4 pixels.
  const int r = band > 0 ? band : std::max(4, w / 10);
  // The leading edge travels w + r so that the roll has left the frame entirely at p = 1. `flat`,
  // the end of the unrolled part, is negative at first, and then only part of the roll is visible.
  const int edge = Round(p * (w + r)), flat = edge - r;
  QImage out = f.copy();
  // The roll shows the back of the sheet: the unrolled part beside it, mirrored and shaded
  // darker towards the roll's top and bottom so it reads as a cylinder.
  std::vector<int> shade(static_cast<size_t>(r));
  // Factors are in 256ths, from about 180 at the roll's two side columns up to at most 256 in its
  // middle, so no channel can overflow.
  for (int i = 0; i < r; ++i)
    shade[size_t(i)] = int(180 + 76 * std::sin(std::numbers::pi * (i + 0.5) / r));
  for (int y = 0; y < h; ++y) {
    const QRgb* s = Row(t, y);
    QRgb* d = Row(out, y);
    for (int x = 0; x < std::min(flat, w); ++x) d[x] = s[x];
    for (int x = std::max(flat, 0); x < std::min(edge, w); ++x) {
      // Reflects about the end of the flat part: with flat = 90, column 90 shows source 89 and
      // column 109 shows 70. Near the start the reflection falls left of the picture, so the clamp
      // repeats column 0.
      const QRgb c = s[std::clamp(2 * flat - 1 - x, 0, w - 1)];
      const int k = shade[size_t(x - flat)];
      d[x] = qRgb(qRed(c) * k >> 8, qGreen(c) * k >> 8, qBlue(c) * k >> 8);
    }
  }
  return out;
}

QImage Quarters(const QImage& f, const QImage& t, double p) {
  const int w = f.width(), h = f.height(), hw = w / 2, hh = h / 2;
  const int dl = Round((1 - p) * hw), dr = Round((1 - p) * (w - hw));
  const int dt = Round((1 - p) * hh), db = Round((1 - p) * (h - hh));
  QImage out = f.copy();
  for (int y = 0; y < h; ++y) {
    const bool top = y < hh;
    const int sy = top ? y + dt : y - db;
    // Skips rows whose source lies outside their own half, leaving the old picture there. At h =
    // 100 and p = 0.3, rows 0-14 take source rows 35-49, rows 85-99 take 50-64, and the rest are
    // skipped.
    if (top ? sy >= hh : sy < hh) continue;
    const QRgb* s = Row(t, sy);
    QRgb* d = Row(out, y);
    for (int x = 0; x < hw - dl; ++x) d[x] = s[x + dl];
    for (int x = hw + dr; x < w; ++x) d[x] = s[x - dr];
  }
  return out;
}

// The new picture swings in about its top-left corner from a quarter turn out of view.
QImage Pivot(const QImage& f, const QImage& t, double p) {
  const int w = f.width(), h = f.height();
  const double angle = (1 - p) * std::numbers::pi / 2, c = std::cos(angle), s = std::sin(angle);
  QImage out = f.copy();
  for (int y = 0; y < h; ++y) {
    QRgb* d = Row(out, y);
    const double py = y + 0.5;
    for (int x = 0; x < w; ++x) {
      const double px = x + 0.5;
      // Works backwards from each frame pixel to its source, so the turned picture has no holes.
      // At p = 0.5 the pixel at column 10, row 0 maps to about (7.1, 7.8) and shows source column
      // 7, row 7.
      const double sx = px * c - py * s, sy = px * s + py * c;
      // Testing before the casts matters: int() truncates towards zero, so a source of -0.5 would
      // otherwise pass as column 0.
      if (sx >= 0 && sx < w && sy >= 0 && sy < h) d[x] = Row(t, int(sy))[int(sx)];
    }
  }
  return out;
}

}  // namespace

QImage MotionFrame(const QImage& f, const QImage& t, double p, const TTransitionParams& tp) {
  switch (tp.kind) {
    case TTransitionKind::Expand:
      return Expand(f, t, p, tp);
    case TTransitionKind::Contract:
      return Contract(f, t, p);
    case TTransitionKind::Slide:
      return Slide(f, t, p, tp.direction);
    case TTransitionKind::Push:
      return Push(f, t, p, tp.direction);
    case TTransitionKind::Roll:
      return Roll(f, t, p, tp.band);
    case TTransitionKind::Quarters:
      return Quarters(f, t, p);
    case TTransitionKind::Pivot:
      return Pivot(f, t, p);
    default:
      return p < 0.5 ? f : t;  // a cut
  }
}

}  // namespace transitions
