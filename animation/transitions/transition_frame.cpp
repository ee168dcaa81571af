// The dispatcher over the transition families, and the natural frame counts.
#include "animation/transitions/transition_frame.h"

#include <cmath>

#include "animation/transitions/transition_support.h"

using namespace transitions;

namespace {
bool IsSide(TDirection d) {
  return d == TDirection::Right || d == TDirection::Left || d == TDirection::Down ||
         d == TDirection::Up;
}
bool IsCorner(TDirection d) {
  return d == TDirection::DownRight || d == TDirection::DownLeft || d == TDirection::UpRight ||
         d == TDirection::UpLeft;
}
bool IsVertical(TDirection d) { return d == TDirection::Down || d == TDirection::Up; }
}  // namespace

namespace transitions {
bool UsesOrientation(const TTransitionParams& t) {
  switch (t.kind) {
    case TTransitionKind::Expand:
    case TTransitionKind::Slide:
    case TTransitionKind::Push:
    case TTransitionKind::Roll:
    case TTransitionKind::Pivot:
    case TTransitionKind::Wipe:
    case TTransitionKind::RevealV:
    case TTransitionKind::Sweep:
    case TTransitionKind::Diagonal:
    case TTransitionKind::Squeeze:
    case TTransitionKind::Circle:
    case TTransitionKind::Bars:
    case TTransitionKind::BarsSequential:
    case TTransitionKind::Blinds:
    case TTransitionKind::Shred:
    case TTransitionKind::RandomBars:
    case TTransitionKind::Speckle:
    case TTransitionKind::SwarmWipe:
      return IsSide(t.direction) || IsCorner(t.direction);
    default:
      return false;
  }
}
}  // namespace transitions

QImage TransitionFrame(const QImage& from, const QImage& to, double progress,
                       const TTransitionParams& params, std::uint32_t seed) {
  if (from.isNull() || from.width() == 0 || from.height() == 0) return QImage();
  const QImage f = from.convertToFormat(QImage::Format_RGB32);
  QImage t = to.isNull() ? f : to.convertToFormat(QImage::Format_RGB32);
  if (t.size() != f.size()) t = t.scaled(f.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  if (params.reversed) {
    // Backwards in time with the pictures swapped: still from `from` to `to`.
    TTransitionParams forward = params;
    forward.reversed = false;
    return TransitionFrame(t, f, 1.0 - progress, forward, seed);
  }
  if (!(progress > 0)) return f;
  if (progress >= 1) return t;

  TTransitionParams canon = params;
  TOrient orient;
  if (UsesOrientation(params)) {
    orient = OrientFor(params.direction);
    canon.direction = IsCorner(params.direction) ? TDirection::DownRight : TDirection::Right;
  } else if (params.kind == TTransitionKind::Shred && params.axis == TAxis::Vertical) {
    orient.transpose = true;  // shreds about the horizon are shreds about the middle, turned
    canon.axis = TAxis::Horizontal;
  }
  const QImage fc = ToCanonical(f, orient), tc = ToCanonical(t, orient);
  QImage out;
  switch (params.kind) {
    case TTransitionKind::Cut:
    case TTransitionKind::Expand:
    case TTransitionKind::Contract:
    case TTransitionKind::Slide:
    case TTransitionKind::Push:
    case TTransitionKind::Roll:
    case TTransitionKind::Quarters:
    case TTransitionKind::Pivot:
      out = MotionFrame(fc, tc, progress, canon);
      break;
    case TTransitionKind::Dissolve:
    case TTransitionKind::RandomSquares:
    case TTransitionKind::RandomBars:
    case TTransitionKind::Speckle:
    case TTransitionKind::SwarmWipe:
      out = RandomFrame(fc, tc, progress, canon, seed);
      break;
    case TTransitionKind::Fade:
    case TTransitionKind::ChannelMix:
    case TTransitionKind::Blur:
    case TTransitionKind::Pixelate:
      out = ColourFrame(fc, tc, progress, canon);
      break;
    default:
      out = RevealFrame(fc, tc, progress, canon, seed);
      break;
  }
  return FromCanonical(out, orient);
}

int TransitionBlockWidth(int width) {
  return std::max(1, width < 200 ? width / 4 : width < 250 ? width / 6 : width / 8);
}
int TransitionBlockHeight(int height) {
  return std::max(1, height < 100 ? height / 2 : height < 250 ? height / 3 : height / 5);
}

int NaturalFrameCount(const TTransitionParams& t, int w, int h) {
  if (w <= 0 || h <= 0) return 0;
  const TDirection d = t.direction;
  const int along = IsCorner(d) ? std::max(w, h) : IsVertical(d) ? h : w;
  const int centred = std::max(w, h) / 2;
  int n = 0;
  switch (t.kind) {
    case TTransitionKind::Cut:
      n = 1;
      break;
    case TTransitionKind::Fade:
      n = 256;
      break;
    case TTransitionKind::ChannelMix:
      n = 3 * 64;
      break;
    case TTransitionKind::Blur:
      n = 2 * std::max(1, t.radius);
      break;
    case TTransitionKind::Blocks: {
      const int bw = t.blockWidth > 0 ? t.blockWidth : TransitionBlockWidth(w);
      const int bh = t.blockHeight > 0 ? t.blockHeight : TransitionBlockHeight(h);
      n = ((w + bw - 1) / bw) * ((h + bh - 1) / bh);
      break;
    }
    case TTransitionKind::Circle: {
      const double r = IsCorner(d)     ? std::hypot(w, h)
                       : IsVertical(d) ? std::hypot(h, w / 2.0)
                       : IsSide(d)     ? std::hypot(w, h / 2.0)
                                       : std::hypot(w / 2.0, h / 2.0);
      n = int(std::ceil(r)) + t.smoothing;
      break;
    }
    case TTransitionKind::Diagonal:
      n = w + h;
      break;
    case TTransitionKind::Squeeze:
      n = (w + h) / 2;
      break;
    case TTransitionKind::Interlace:
      if (t.interlace == TInterlace::Squares) {
        const int side = InterlaceSquare(w, h);
        n = ((w + side - 1) / side) * ((h + side - 1) / side);
      } else {
        const bool rows =
            t.interlace == TInterlace::Rows || t.interlace == TInterlace::RowsOpposite;
        n = InterlaceLines(rows ? h : w);
      }
      break;
    case TTransitionKind::Blinds:
      n = t.band > 0 ? t.band : 20;
      break;
    case TTransitionKind::Roll:
      n = along + (t.band > 0 ? t.band : std::max(4, along / 10));
      break;
    case TTransitionKind::SwarmWipe:
      n = (IsSide(d) || IsCorner(d) ? along : centred) + std::max(1, t.band);
      break;
    case TTransitionKind::Pixelate:
      n = 2 * std::max(2, std::min(w, h) / 4);
      break;
    default:
      n = IsSide(d) || IsCorner(d) ? along : centred;
      break;
  }
  return std::max(1, n);
}
