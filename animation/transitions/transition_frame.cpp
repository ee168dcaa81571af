// The dispatcher over the transition families, and the natural frame counts.
#include "animation/transitions/transition_frame.h"

#include <cmath>

#include "animation/transitions/transition_support.h"

using namespace transitions;

namespace {
// Draws one frame of a transition in three stages: the asked direction becomes a canonical one,
// the family that owns the kind does the drawing, and the result is turned back.
// TTransitionRenderer keeps what does not depend on progress in prepared_, built by the first
// frame strictly between the ends. Motion and colour families work on turned pictures, and each
// frame is turned back; reveal and random ones give keys, which are turned once and then applied
// to the pictures as they stand. NaturalFrameCount needs only the parameters and the size.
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
// True only when the kind has directed variants and the direction is a side or a corner. The same
// kind with In, Out or None gives false, so CanonicalOf leaves its direction alone: Expand with
// Right is turned, Expand with Out is not.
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

namespace {
// The family's orientation and the parameters it draws with there.
struct TCanonical {
  TTransitionParams params;
  TOrient orient;
};
// The returned direction and orientation belong together: Up becomes Right with a transpose and a
// horizontal mirror, UpLeft becomes DownRight with both mirrors. Using one without the other would
// draw the motion the wrong way.
TCanonical CanonicalOf(const TTransitionParams& params) {
  TCanonical c{params, {}};
  if (UsesOrientation(params)) {
    c.orient = OrientFor(params.direction);
    c.params.direction = IsCorner(params.direction) ? TDirection::DownRight : TDirection::Right;
  } else if (params.kind == TTransitionKind::Shred && params.axis == TAxis::Vertical) {
    c.orient.transpose = true;  // shreds about the horizon are shreds about the middle, turned
    c.params.axis = TAxis::Horizontal;
  }
  return c;
}

enum class TFamily { Motion, Random, Colour, Reveal };
TFamily FamilyOf(TTransitionKind kind) {
  switch (kind) {
    case TTransitionKind::Cut:
    case TTransitionKind::Expand:
    case TTransitionKind::Contract:
    case TTransitionKind::Slide:
    case TTransitionKind::Push:
    case TTransitionKind::Roll:
    case TTransitionKind::Quarters:
    case TTransitionKind::Pivot:
      return TFamily::Motion;
    case TTransitionKind::Dissolve:
    case TTransitionKind::RandomSquares:
    case TTransitionKind::RandomBars:
    case TTransitionKind::Speckle:
    case TTransitionKind::SwarmWipe:
      return TFamily::Random;
    case TTransitionKind::Fade:
    case TTransitionKind::ChannelMix:
    case TTransitionKind::Blur:
    case TTransitionKind::Pixelate:
      return TFamily::Colour;
    default:
      return TFamily::Reveal;
  }
}

// The moments of a map drawn in canonical orientation, put where FromCanonical puts its pixels.
TKeyMap KeysFromCanonical(const TKeyMap& canon, TOrient o) {
  const int cw = canon.width, ch = canon.height;
  const int w = o.transpose ? ch : cw, h = o.transpose ? cw : ch;
  TKeyMap out(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The same mapping as in FromCanonical, transpose first and mirrors after. For Up and a
      // canonical map of 4 by 3, the output is 3 by 4 and its pixel (2, 0) reads u = 3, v = 2,
      // which is key 11.
      const int u0 = o.transpose ? y : x, v0 = o.transpose ? x : y;
      const int u = o.mirrorX ? cw - 1 - u0 : u0, v = o.mirrorY ? ch - 1 - v0 : v0;
      out.at(x, y) = canon.keys[size_t(v) * size_t(cw) + size_t(u)];
    }
  return out;
}
}  // namespace

// Good for every progress value, since it depends only on the pictures, parameters and seed fixed
// at construction. The keyed families leave `from` and `to` null; motion and colour leave `keys`
// null.
struct TTransitionRenderer::TPrepared {
  TCanonical canonical;
  TFamily family = TFamily::Motion;
  QImage from, to;                     // in canonical orientation (motion and colour)
  std::unique_ptr<TKeyedReveal> keys;  // in the pictures' own orientation (reveal and random)
};

TTransitionRenderer::TTransitionRenderer(const QImage& from, const QImage& to,
                                         const TTransitionParams& params, std::uint32_t seed)
    : params_(params), seed_(seed) {
  if (from.isNull() || from.width() == 0 || from.height() == 0) return;
  from_ = from.convertToFormat(QImage::Format_RGB32);
  to_ = to.isNull() ? from_ : to.convertToFormat(QImage::Format_RGB32);
  if (to_.size() != from_.size())
    to_ = to_.scaled(from_.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  if (params_.reversed) {
    // Backwards in time with the pictures swapped: still from `from` to `to`.
    std::swap(from_, to_);
    params_.reversed = false;
    backwards_ = true;
  }
}

TTransitionRenderer::~TTransitionRenderer() = default;

QImage TTransitionRenderer::Frame(double progress) {
  if (from_.isNull()) return QImage();
  // Must come before the end tests: at 0 a backwards play becomes 1 and returns to_, which after
  // the swap holds the caller's first picture.
  if (backwards_) progress = 1.0 - progress;
  // Written as a negation so that NaN also ends here. The two end tests keep the families within 0
  // < progress < 1, which they require.
  if (!(progress > 0)) return from_;
  if (progress >= 1) return to_;
  if (!prepared_) {
    auto p = std::make_unique<TPrepared>();
    p->canonical = CanonicalOf(params_);
    p->family = FamilyOf(params_.kind);
    const TOrient orient = p->canonical.orient;
    if (p->family == TFamily::Motion || p->family == TFamily::Colour) {
      p->from = ToCanonical(from_, orient);
      p->to = ToCanonical(to_, orient);
    } else {
      // The key functions work in the canonical size: a 300 by 100 picture moving Down gets keys
      // for 100 by 300.
      const int cw = orient.transpose ? from_.height() : from_.width();
      const int ch = orient.transpose ? from_.width() : from_.height();
      p->keys = std::make_unique<TKeyedReveal>(
          p->family == TFamily::Random ? RandomKeys(cw, ch, p->canonical.params, seed_)
                                       : RevealKeys(cw, ch, p->canonical.params, seed_));
      // Moving keys leaves their values as they were, so a histogram taken by Rank stays right.
      if (!orient.identity()) p->keys->map = KeysFromCanonical(p->keys->map, orient);
    }
    prepared_ = std::move(p);
  }
  const TPrepared& p = *prepared_;
  switch (p.family) {
    case TFamily::Motion:
      return FromCanonical(MotionFrame(p.from, p.to, progress, p.canonical.params),
                           p.canonical.orient);
    case TFamily::Colour:
      return FromCanonical(ColourFrame(p.from, p.to, progress, p.canonical.params),
                           p.canonical.orient);
    default:
      return ComposeKeyed(from_, to_, progress, *p.keys);
  }
}

QImage TransitionFrame(const QImage& from, const QImage& to, double progress,
                       const TTransitionParams& params, std::uint32_t seed) {
  return TTransitionRenderer(from, to, params, seed).Frame(progress);
}

// Widths below 4 divide to 0 and rely on the floor of 1. The size drops at each threshold: 199
// gives 49 but 200 gives 33, and 249 gives 41 but 250 gives 31.
int TransitionBlockWidth(int width) {
  return std::max(1, width < 200 ? width / 4 : width < 250 ? width / 6 : width / 8);
}
int TransitionBlockHeight(int height) {
  return std::max(1, height < 100 ? height / 2 : height < 250 ? height / 3 : height / 5);
}

int NaturalFrameCount(const TTransitionParams& t, int w, int h) {
  if (w <= 0 || h <= 0) return 0;
  const TDirection d = t.direction;
  // Corners count the longer side. None, In and Out fall through to the width here, so the cases
  // that can be centred choose `centred` themselves.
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
      // Rounded up so that partial blocks at the edges count: 468 by 60 has blocks of 58 by 30,
      // giving 9 * 2 = 18.
      n = ((w + bw - 1) / bw) * ((h + bh - 1) / bh);
      break;
    }
    case TTransitionKind::Circle: {
      // Distance from the starting point to the farthest corner: on 300 by 400 it rounds up to 500
      // from a corner, 428 for Up or Down, 361 for Left or Right and 250 from the middle.
      // IsVertical is asked before IsSide, which is true for Up and Down as well.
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
