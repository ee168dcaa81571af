// The program's own text and picture animations (one-step types 92-120): which frames a type
// has, and how each frame moves, fades or recolours the animated object. No windows here.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>

#include "platform/color.h"

namespace ownanim {

constexpr int kFirstType = 92;
constexpr int kLastType = 120;

bool IsOwnType(int type);
// The list's name of the type ("Text Animation - Blink" ...), empty outside 92-120.
QString TypeName(int type);

// Frame steps n of a run: 20 div Step, at least 1 so that no formula divides by zero.
int FrameSteps(int step);

struct TOwnFrame {
  int steps = 0;   // n, 0 for the blink and fade types
  int number = 0;  // G, 0 to n
  int level = 0;   // 0 shows the object, 255 hides it (blink and fade types)
  int delay = 0;   // hundredths of a second
  bool operator==(const TOwnFrame&) const = default;
};

// Every frame of a run in order.
QList<TOwnFrame> Frames(int type, int step, int speed, int lastDelay, bool reversed);

// The draws of the random types, in the order they are made; seeded once, or replaced in tests.
class TOwnRandom {
 public:
  explicit TOwnRandom(std::uint32_t seed = std::random_device{}()) : engine_(seed) {}
  virtual ~TOwnRandom() = default;
  // 0 to k - 1, each with equal chance.
  virtual int Random(int k);
  int RandomSign() { return Random(2) == 0 ? -1 : 1; }

 private:
  std::mt19937 engine_;
};

// An object as the reader has placed it from the file.
struct TOwnObject {
  bool isText = false;  // else a picture with transparency
  int x = 0, y = 0, w = 0, h = 0;
};

// What a frame does to one object; nothing set when it is left as read.
struct TOwnChange {
  bool animated = false;  // this object takes the animation (it is brought to the front)
  std::optional<int> left, top;
  std::optional<int> textAlpha;     // the text's transparency level
  std::optional<int> transPercent;  // the picture's transparency percentage
  std::optional<TColor> color;      // the text's colour and front colour
};

// Applies frame `frame` of `type` to `object` on a canvas of `width` x `height`. `firstPending`
// is set before each rebuild: the first object of the right kind takes the animation and clears
// it; the random types take every object of their kind and leave it alone.
TOwnChange AdjustFrameObject(int type, const TOwnFrame& frame, bool reversed, int width, int height,
                             const TOwnObject& object, bool& firstPending, TOwnRandom& random);

// num / den rounded to the nearest integer, halves to the even neighbour (den > 0).
std::int64_t RoundDiv(std::int64_t num, std::int64_t den);

}  // namespace ownanim
