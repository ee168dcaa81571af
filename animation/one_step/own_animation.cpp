// The own text and picture animations.
#include "animation/one_step/own_animation.h"

#include "animation/transitions/transition_table.h"

#include <QStringList>
#include <algorithm>

namespace ownanim {
namespace {

// Works out, by arithmetic alone, what the own animations show. Frames lists a run's frames with
// their delays, and AdjustFrameObject then turns one frame and one design object into the change
// to apply. Both decode the type number through Info, so they agree on its motion. The caller
// holds the state that lasts between objects: the first-object flag and the random source.
enum class Motion {
  None,
  Blink,
  FadeIn,
  FadeOut,
  FadeInOut,
  Scroll,
  Marquee,
  Colors,
  Wiggle,
  Place
};
// The order matters: Info casts a remainder of 0-3 straight to this enum.
enum class Direction { Up, Down, Left, Right };

struct TypeInfo {
  Motion motion = Motion::None;
  bool text = false;
  Direction direction = Direction::Up;
};

// Types 100-115 run in groups of four directions, alternately text and picture. Type 109 gives 9 /
// 4 = 2, even, so text, and 9 % 4 = 1, so Down: a text marquee. Numbers outside 92-120 keep
// Motion::None.
TypeInfo Info(int type) {
  TypeInfo t;
  if (type >= 92 && type <= 99) {
    t.text = type <= 95;
    static constexpr Motion levels[] = {Motion::Blink, Motion::FadeIn, Motion::FadeOut,
                                        Motion::FadeInOut};
    t.motion = levels[(type - 92) % 4];
  } else if (type >= 100 && type <= 115) {
    t.motion = type <= 107 ? Motion::Scroll : Motion::Marquee;
    t.text = ((type - 100) / 4) % 2 == 0;
    t.direction = Direction((type - 100) % 4);
  } else if (type >= 116 && type <= 120) {
    t.text = type <= 118;
    static constexpr Motion random[] = {Motion::Colors, Motion::Wiggle, Motion::Place,
                                        Motion::Wiggle, Motion::Place};
    t.motion = random[type - 116];
  }
  return t;
}

Direction Reversed(Direction d) {
  switch (d) {
    case Direction::Up:
      return Direction::Down;
    case Direction::Down:
      return Direction::Up;
    case Direction::Left:
      return Direction::Right;
    case Direction::Right:
      return Direction::Left;
  }
  return d;
}

int Level(std::int64_t share, int n) { return int(RoundDiv(share * 255, n)); }

}  // namespace

// Rounds to the nearest integer, ties to the even one: 5/2 gives 2 and -7/2 gives -4. den must be
// positive.
std::int64_t RoundDiv(std::int64_t num, std::int64_t den) {
  std::int64_t q = num / den;
  std::int64_t r = num % den;
  if (r < 0) {  // floor division
    q -= 1;
    r += den;
  }
  if (2 * r > den || (2 * r == den && (q & 1))) ++q;
  return q;
}

bool IsOwnType(int type) { return type >= kFirstType && type <= kLastType; }

QString TypeName(int type) { return IsOwnType(type) ? OneStepTypeNames().value(type) : QString(); }

// Never returns 0, so callers can divide by it. Step 3 gives 6, anything above 20 gives 1.
int FrameSteps(int step) { return step > 0 ? std::max(1, 20 / step) : 20; }

int TOwnRandom::Random(int k) {
  // The distribution needs an upper bound not below its lower one, so small k returns early
  // without a draw.
  if (k <= 1) return 0;
  return std::uniform_int_distribution<int>(0, k - 1)(engine_);
}

QList<TOwnFrame> Frames(int type, int step, int speed, int lastDelay, bool reversed) {
  QList<TOwnFrame> out;
  const TypeInfo t = Info(type);
  const int n = FrameSteps(step);
  auto pass = [&](bool fadingOut, bool lastLingers, bool withSteps) {
    // Both ends are included, so a pass has n + 1 frames: step 5 gives n = 4 and five frames.
    for (int g = 0; g <= n; ++g) {
      TOwnFrame f;
      if (withSteps) {
        f.steps = n;
        f.number = g;
      } else {
        f.level = fadingOut ? Level(g, n) : Level(n - g, n);
      }
      f.delay = g == n && lastLingers ? lastDelay : speed;
      out.append(f);
    }
  };
  switch (t.motion) {
    case Motion::None:
      break;
    case Motion::Blink:
      out = {{0, 0, 0, speed}, {0, 0, 255, lastDelay}};
      break;
    case Motion::FadeIn:
      pass(reversed, true, false);
      break;
    case Motion::FadeOut:
      pass(!reversed, true, false);
      break;
    case Motion::FadeInOut:
      // Unreversed, the level climbs from 0 to 255 and then falls back; only the second pass ends
      // on the last-frame delay.
      pass(!reversed, false, false);
      pass(reversed, true, false);
      break;
    default:
      // Reversal is left to AdjustFrameObject, which swaps the direction of scrolls and marquees.
      pass(false, true, true);
      break;
  }
  return out;
}

// Outside the random types only the first matching object of a frame changes, so firstPending must
// be true again before each frame. Random types change every matching object.
TOwnChange AdjustFrameObject(int type, const TOwnFrame& frame, bool reversed, int width, int height,
                             const TOwnObject& object, bool& firstPending, TOwnRandom& random) {
  TOwnChange change;
  const TypeInfo t = Info(type);
  if (t.motion == Motion::None || t.text != object.isText) return change;
  const bool randomType =
      t.motion == Motion::Colors || t.motion == Motion::Wiggle || t.motion == Motion::Place;
  if (!randomType) {
    if (!firstPending) return change;
    firstPending = false;
    change.animated = true;
  }
  const std::int64_t W = width, H = height, x = object.x, y = object.y, w = object.w, h = object.h;
  // Blink frames carry 0 steps.
  const std::int64_t n = std::max(1, frame.steps), g = frame.number;
  switch (t.motion) {
    case Motion::Blink:
    case Motion::FadeIn:
    case Motion::FadeOut:
    case Motion::FadeInOut:
      if (object.isText)
        change.textAlpha = frame.level;
      else
        change.transPercent = int(RoundDiv(std::int64_t(frame.level) * 100, 255));
      break;
    case Motion::Scroll: {
      switch (reversed ? Reversed(t.direction) : t.direction) {
        // The step is rounded once, then multiplied. With H = 100, y = 20, n = 4 it is 18, so top
        // runs 92, 74, 56, 38, 20.
        case Direction::Up:
          change.top = int(y + (n - g) * RoundDiv(H + 10 - y, n + 1));
          break;
        case Direction::Down:
          change.top = int(-h + RoundDiv((h + y) * g, n));
          break;
        case Direction::Left:
          change.left = int(x + RoundDiv((W - x) * (n - g), n));
          break;
        case Direction::Right:
          change.left = int(x - RoundDiv((w + x) * (n - g), n));
          break;
      }
      break;
    }
    case Motion::Marquee: {
      switch (reversed ? Reversed(t.direction) : t.direction) {
        case Direction::Up:
          // Runs from just below the canvas to just above it: H = 100, h = 20, n = 4 gives 100,
          // 70, 40, 10, -20.
          change.top = int(RoundDiv((H + h) * (n - g), n) - h);
          break;
        case Direction::Down:
          change.top = int(RoundDiv((H + h) * g, n) - h);
          break;
        case Direction::Left:
          change.left = int(RoundDiv((W + w) * (n - g), n) - w);
          break;
        case Direction::Right:
          change.left = int(RoundDiv((W + w) * g, n) - w);
          break;
      }
      break;
    }
    case Motion::Colors: {
      // Separate statements fix the order of the draws, which C++ leaves open for function
      // arguments.
      const int r = random.Random(256);
      const int gr = random.Random(256);
      const int b = random.Random(256);
      change.color = TColor::fromRGB(r, gr, b);
      break;
    }
    case Motion::Wiggle:
      change.left = int(x + random.RandomSign());
      change.top = int(y + random.RandomSign());
      break;
    case Motion::Place: {
      auto place = [&](std::int64_t canvas, std::int64_t size) {
        const std::int64_t room = canvas - size;
        // With at least 5 pixels to spare the object stays wholly inside; otherwise it may land
        // anywhere from -size to canvas, even out of view.
        return room < 5 ? int(random.Random(int(canvas + size + 1)) - size)
                        : int(random.Random(int(room + 1)));
      };
      change.left = place(W, w);
      change.top = place(H, h);
      break;
    }
    case Motion::None:
      break;
  }
  return change;
}

}  // namespace ownanim
