// Transitions in which nothing moves: each pixel turns to the new picture at a moment given by
// its place (wipes, shaped reveals, bars, blinds, shreds, interlacing, blocks and puzzles).
#include <cmath>
#include <numbers>

#include "animation/transitions/transition_frame.h"
#include "animation/transitions/transition_support.h"

namespace transitions {
namespace {

// Maps a pixel's centre into the open range -1 to 1 with 0 in the middle: for n = 4 the pixels
// give -0.75, -0.25, 0.25 and 0.75.
double Signed(int x, int n) { return ((x + 0.5) - n / 2.0) / (n / 2.0); }

// The turning rectangle grows so that each size contains every smaller one: it turns by
// half the logarithm of its growth, and a square turned by d needs 1 + d times the size.
double RotatingRectKey(double nx, double ny) {
  const double r = std::hypot(nx, ny), amax = std::numbers::sqrt2;
  // With odd width and height the centre pixel has r = 0, and the logarithm below needs a size
  // above zero.
  if (r <= 0) return 0;
  const double phi = std::atan2(ny, nx);
  double a = r;
  // The size a stands on both sides of the equation, because the turn depends on it, so it is
  // found by repeated substitution from r. Near the solution each round at least halves the error.
  // The larger of the cosine and sine is at least 0.707, so a never falls to zero.
  for (int i = 0; i < 8; ++i) {
    const double turn = phi - 0.5 * std::log(a / amax);
    a = r * std::max(std::fabs(std::cos(turn)), std::fabs(std::sin(turn)));
  }
  return a / amax;
}

// Rank of every cell of a cols x rows grid in the order the blocks appear.
std::vector<int> BlockRanks(int cols, int rows, TBlockOrder order, std::uint32_t seed) {
  const int n = cols * rows;
  // Each order must push all n cells once, since the inversion below reads n entries.
  std::vector<int> sequence;  // cell indexes in order of appearance
  sequence.reserve(size_t(n));
  switch (order) {
    case TBlockOrder::Random:
      sequence = Permutation(n, seed);
      break;
    case TBlockOrder::Rows:
      for (int i = 0; i < n; ++i) sequence.push_back(i);
      break;
    case TBlockOrder::Columns:
      for (int x = 0; x < cols; ++x)
        for (int y = 0; y < rows; ++y) sequence.push_back(y * cols + x);
      break;
    case TBlockOrder::Diagonal:
      // s is the sum of column and row. Within one diagonal x rises while the row falls, so a 3 x
      // 2 grid gives 0, 3, 1, 4, 2, 5.
      for (int s = 0; s < cols + rows - 1; ++s)
        for (int x = 0; x < cols; ++x)
          if (s - x >= 0 && s - x < rows) sequence.push_back((s - x) * cols + x);
      break;
  }
  std::vector<int> rank(static_cast<size_t>(n));
  // Turns the list of cells by time into times by cell. Columns on a 2 x 2 grid lists 0, 2, 1, 3,
  // so cell 2 gets rank 1 and cell 1 rank 2.
  for (int i = 0; i < n; ++i) rank[size_t(sequence[size_t(i)])] = i;
  return rank;
}

// The piece a pixel belongs to: its block, or a neighbour whose round tab reaches into it.
int PuzzlePiece(int u, int v, int bw, int bh, int cols, int rows, std::uint32_t seed) {
  const int cx = u / bw, cy = v / bh;
  // The tab's radius is a fifth of the shorter block side: 6 for a block of 40 x 30. Its centre
  // lies on the middle of the shared edge, so half of the disc reaches into the neighbour.
  const double rt = std::max(1, std::min(bw, bh) / 5);
  const double px = u + 0.5, py = v + 0.5;
  auto inTab = [&](double ex, double ey) { return std::hypot(px - ex, py - ey) < rt; };
  // Vertical edges: the tab on the edge left of cell (x, y) belongs to the left cell when
  // the edge's hash is odd, to the right one otherwise.
  const int lx = u - cx * bw, ly = v - cy * bh;
  if (lx < rt && cx > 0 && inTab(cx * bw, cy * bh + bh / 2.0) &&
      (Hash(seed, std::uint32_t(cx), std::uint32_t(cy) * 2) & 1))
    return cy * cols + cx - 1;
  // This edge is the left edge of cell cx + 1, so it is hashed with that cell's numbers and the
  // parity test is reversed. Both sides must agree on the edge's owner, or a tab would appear on
  // both sides or on neither.
  if (lx >= bw - rt && cx + 1 < cols && inTab((cx + 1) * bw, cy * bh + bh / 2.0) &&
      !(Hash(seed, std::uint32_t(cx + 1), std::uint32_t(cy) * 2) & 1))
    return cy * cols + cx + 1;
  // Horizontal edges hash an odd third number and vertical ones an even one, so the two edges of a
  // cell draw separately. An odd hash gives the tab to the upper cell.
  if (ly < rt && cy > 0 && inTab(cx * bw + bw / 2.0, cy * bh) &&
      (Hash(seed, std::uint32_t(cx), std::uint32_t(cy) * 2 + 1) & 1))
    return (cy - 1) * cols + cx;
  if (ly >= bh - rt && cy + 1 < rows && inTab(cx * bw + bw / 2.0, (cy + 1) * bh) &&
      !(Hash(seed, std::uint32_t(cx), std::uint32_t(cy + 1) * 2 + 1) & 1))
    return (cy + 1) * cols + cx;
  return cy * cols + cx;
}

// The moments of a reveal whose keys need no ranking.
template <class F>
TKeyedReveal Keys(int w, int h, double soft, F key) {
  TKeyedReveal reveal(w, h);
  reveal.soft = soft;
  // The keys refer to local variables of RevealKeys, such as its rank tables, so they may not be
  // called after that function returns.
  reveal.map.fill(key);
  return reveal;
}

}  // namespace

// Gives every pixel a key, low for those that turn first. Width and height must be positive, as
// the cases divide by them. Only Shred and Blocks use the seed.
TKeyedReveal RevealKeys(int w, int h, const TTransitionParams& tp, std::uint32_t seed) {
  const TDirection d = tp.direction;
  const bool corner = d == TDirection::DownRight;
  const bool in = d == TDirection::In;
  double soft = 0;
  switch (tp.kind) {
    case TTransitionKind::Wipe:
      if (corner)
        return Keys(w, h, soft, [&](int u, int v) { return (Along(u, w) + Along(v, h)) / 2; });
      else
        return Keys(w, h, soft, [&](int u, int) { return Along(u, w); });
      break;
    case TTransitionKind::RevealRect:
      return Keys(w, h, soft, [&](int u, int v) {
        const double k = tp.axis == TAxis::Horizontal ? FromMiddle(u, w)
                         : tp.axis == TAxis::Vertical
                             ? FromMiddle(v, h)
                             : std::max(FromMiddle(u, w), FromMiddle(v, h));
        // Growing from the middle and closing in from the edges share one shape; flipping the key
        // reverses the order.
        return in ? 1 - k : k;
      });
      break;
    case TTransitionKind::RevealEllipse:
      return Keys(w, h, soft, [&](int u, int v) {
        // At a corner both distances approach 1, hence the division by the square root of 2. The
        // ellipse touches the sides at about 0.71 and spends the rest on the corners.
        const double k = std::hypot(FromMiddle(u, w), FromMiddle(v, h)) / std::numbers::sqrt2;
        return in ? 1 - k : k;
      });
      break;
    case TTransitionKind::RevealDiamond:
      return Keys(w, h, soft, [&](int u, int v) {
        const double k = (FromMiddle(u, w) + FromMiddle(v, h)) / 2;
        return in ? 1 - k : k;
      });
      break;
    // The top and bottom edges lag by up to 0.25, and dividing by 1.25 brings the latest corner
    // back to 1.
    case TTransitionKind::RevealV:
      // The point of the V leads along the middle line.
      return Keys(w, h, soft,
                  [&](int u, int v) { return (Along(u, w) + 0.25 * FromMiddle(v, h)) / 1.25; });
      break;
    case TTransitionKind::BowTie:
      return Keys(w, h, soft, [&](int u, int v) {
        const double nx = FromMiddle(u, w), ny = FromMiddle(v, h);
        // At key k the horizontal form covers nx up to k and ny up to nx + k. At 0.5 it is half
        // high in the middle column and full height at nx = 0.5, which makes the bow.
        return tp.axis == TAxis::Vertical ? std::max(ny, nx - ny) : std::max(nx, ny - nx);
      });
      break;
    case TTransitionKind::Sweep:
      // A clock hand from twelve o'clock, clockwise (the mirror turns it the other way).
      return Keys(w, h, soft, [&](int u, int v) {
        // Passing the sideways distance first and the upward one second puts zero at the top and
        // makes angles grow clockwise. The left half comes out negative and is moved up a full
        // turn: straight left is 0.75.
        const double a = std::atan2((u + 0.5) - w / 2.0, h / 2.0 - (v + 0.5));
        return (a < 0 ? a + 2 * std::numbers::pi : a) / (2 * std::numbers::pi);
      });
      break;
    case TTransitionKind::RotateRect:
      return Keys(w, h, soft,
                  [&](int u, int v) { return RotatingRectKey(Signed(u, w), Signed(v, h)); });
      break;
    case TTransitionKind::Diagonal:
      // Brings the smoothing to the scale of the keys: 10 on a 300 x 200 picture gives 0.02. Keys
      // takes soft by value, so it must be set before the call.
      soft = tp.smoothing / double(w + h);
      return Keys(w, h, soft, [&](int u, int v) {
        return corner ? (Along(u, w) + Along(v, h)) / 2 : Along(u, w);
      });
      break;
    case TTransitionKind::Squeeze:
      soft = tp.smoothing / double(w + h);
      // The sum is near 0 and 2 at two opposite corners, which turn first; the diagonal between
      // the other two, where it is 1, turns last.
      return Keys(w, h, soft,
                  [&](int u, int v) { return 1 - std::fabs(Along(u, w) + Along(v, h) - 1); });
      break;
    case TTransitionKind::Circle: {
      // The circle starts at the top left corner, at the middle of the left edge for Right, or
      // else at the centre. reach is the distance to the farthest corner, so no key passes 1: a
      // 300 x 400 picture gives 500 from the corner and 250 from the centre.
      const double ox = corner || d == TDirection::Right ? 0 : w / 2.0;
      const double oy = corner ? 0 : h / 2.0;
      const double reach = std::hypot(std::max(ox, w - ox), std::max(oy, h - oy));
      soft = tp.smoothing / reach;
      return Keys(w, h, soft,
                  [&](int u, int v) { return std::hypot(u + 0.5 - ox, v + 0.5 - oy) / reach; });
      break;
    }
    case TTransitionKind::Bars:
    case TTransitionKind::BarsSequential: {
      const int thick = tp.band > 0 ? tp.band : std::max(2, h / 12);
      const bool sequential = tp.kind == TTransitionKind::BarsSequential;
      return Keys(w, h, soft, [&](int u, int v) {
        const bool even = (v / thick) % 2 == 0;
        // Even bars fill from the right during the first half, then odd bars from the left during
        // the second. Without sequential both sets run at once from opposite sides.
        if (sequential) return even ? Along(w - 1 - u, w) / 2 : 0.5 + Along(u, w) / 2;
        return even ? Along(u, w) : Along(w - 1 - u, w);
      });
      break;
    }
    case TTransitionKind::Blinds: {
      const int slat = tp.band > 0 ? tp.band : 20;
      // The key restarts in every slat: with 20, columns 0 and 20 both get 0.025 and column 19
      // gets 0.975. Using u + v slants the slats.
      return Keys(w, h, soft,
                  [&](int u, int v) { return (((corner ? u + v : u) % slat) + 0.5) / slat; });
      break;
    }
    case TTransitionKind::Shred: {
      // Strips along the motion, each lagging by its own amount.
      const int rowStrip = std::max(2, h / 15), colStrip = std::max(2, w / 15);
      const bool both = tp.axis == TAxis::Both && (in || d == TDirection::Out);
      return Keys(w, h, soft, [&](int u, int v) {
        double pos;
        double lag = Hash01(seed, std::uint32_t(v / rowStrip));
        if (both) {
          pos = std::max(FromMiddle(u, w), FromMiddle(v, h));
          // The offset keeps column strips from hashing the same numbers as row strips, which
          // would tie their lags together. Averaging keeps the lag in its range.
          lag = (lag + Hash01(seed, 0x10000u + std::uint32_t(u / colStrip))) / 2;
        } else if (in || d == TDirection::Out) {
          pos = FromMiddle(u, w);
        } else {
          pos = Along(u, w);
        }
        if (in) pos = 1 - pos;
        // The weights add up to 1, so the key stays in range. The lag is added after the flip for
        // In, which therefore reverses the motion alone.
        return 0.7 * pos + 0.3 * lag;
      });
      break;
    }
    case TTransitionKind::ShapedShred: {
      const int cell = std::max(6, std::min(w, h) / 3);
      return Keys(w, h, soft, [&](int u, int v) {
        const double fu = ((u % cell) + 0.5) / cell, fv = ((v % cell) + 0.5) / cell;
        switch (tp.shape) {
          case TCellShape::Circle:
            return std::hypot(fu - 0.5, fv - 0.5) / std::sqrt(0.5);
          case TCellShape::Diamond:
            return std::fabs(fu - 0.5) + std::fabs(fv - 0.5);
          case TCellShape::Triangle: {
            const double cu = 2 * fu - 1, cv = 2 * fv - 1;
            // The largest of three edge distances draws a triangle around the cell's centre. It
            // peaks at the corners with cv = -1, at (1.7321 + 1) / 2 = 1.36603, so the divisor
            // keeps keys below 1.
            return std::max(cv, (std::sqrt(3.0) * std::fabs(cu) - cv) / 2) / 1.3661;
          }
          default:
            // A checkerboard: cells with an even sum fill during the first half, the others during
            // the second.
            return (((u / cell + v / cell) % 2) + fu) / 2;
        }
      });
      break;
    }
    case TTransitionKind::Interlace: {
      if (tp.interlace == TInterlace::Squares) {
        const int side = InterlaceSquare(w, h);
        const int cols = (w + side - 1) / side, rows = (h + side - 1) / side, n = cols * rows;
        std::vector<int> rank(static_cast<size_t>(n));
        int next = 0;
        // Two passes number the even squares of the checkerboard before the odd ones: on a 3 x 3
        // grid the even ones get 0 to 4, the odd ones 5 to 8.
        for (int parity = 0; parity < 2; ++parity)
          for (int i = 0; i < n; ++i)
            if ((i % cols + i / cols) % 2 == parity) rank[size_t(i)] = next++;
        return Keys(w, h, soft, [&](int u, int v) {
          return (rank[size_t((v / side) * cols + u / side)] + 0.5) / n;
        });
        break;
      }
      const bool rows =
          tp.interlace == TInterlace::Rows || tp.interlace == TInterlace::RowsOpposite;
      const bool opposite =
          tp.interlace == TInterlace::RowsOpposite || tp.interlace == TInterlace::ColumnsOpposite;
      const int extent = rows ? h : w, lw = InterlaceLineWidth(extent);
      const int n = InterlaceLines(extent), evens = (n + 1) / 2, odds = n / 2;
      return Keys(w, h, soft, [&](int u, int v) {
        const int line = (rows ? v : u) / lw;
        if (opposite)
          return line % 2 == 0 ? (line / 2 + 0.5) / evens : (odds - 1 - line / 2 + 0.5) / odds;
        // Even lines all come before odd ones: 5 lines appear in the order 0, 2, 4, 1, 3.
        return ((line % 2 == 0 ? line / 2 : evens + line / 2) + 0.5) / n;
      });
      break;
    }
    case TTransitionKind::Blocks: {
      const int bw = tp.blockWidth > 0 ? tp.blockWidth : TransitionBlockWidth(w);
      const int bh = tp.blockHeight > 0 ? tp.blockHeight : TransitionBlockHeight(h);
      // Rounded up, so a partly filled last column or row still has its own cells in the rank
      // table.
      const int cols = (w + bw - 1) / bw, rows = (h + bh - 1) / bh, n = cols * rows;
      const std::vector<int> rank = BlockRanks(cols, rows, tp.order, seed);
      return Keys(w, h, soft, [&](int u, int v) {
        const int piece =
            tp.puzzle ? PuzzlePiece(u, v, bw, bh, cols, rows, seed) : (v / bh) * cols + u / bw;
        // The half puts each key in the middle of its step: four blocks get 0.125, 0.375, 0.625
        // and 0.875, never exactly 0 or 1.
        return (rank[size_t(piece)] + 0.5) / n;
      });
      break;
    }
    default:
      return Keys(w, h, soft, [&](int u, int) { return Along(u, w); });
      break;
  }
}

}  // namespace transitions
