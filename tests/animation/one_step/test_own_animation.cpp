// The own animations: frame counts and levels, the motion formulas, and who is animated.
#include <gtest/gtest.h>

#include <deque>

#include "animation/one_step/own_animation.h"

using namespace ownanim;

namespace {
// Hands out the queued draws and records what was asked.
class QueuedRandom : public TOwnRandom {
 public:
  explicit QueuedRandom(std::deque<int> draws) : draws_(std::move(draws)) {}
  int Random(int k) override {
    asked.push_back(k);
    // An exhausted queue answers 0. Calling front or pop_front on an empty deque is undefined, so
    // both are guarded.
    const int v = draws_.empty() ? 0 : draws_.front();
    if (!draws_.empty()) draws_.pop_front();
    return v;
  }
  std::vector<int> asked;

 private:
  std::deque<int> draws_;
};

QList<int> Levels(const QList<TOwnFrame>& frames) {
  QList<int> out;
  for (const TOwnFrame& f : frames) out << f.level;
  return out;
}
}  // namespace

TEST(OwnAnimation, NamesAndRange) {
  EXPECT_EQ(TypeName(92), "Text Animation - Blink");
  EXPECT_EQ(TypeName(99), "Image Animation - Fade In & Out");
  EXPECT_EQ(TypeName(111), "Text Animation - Marquee Right");
  EXPECT_EQ(TypeName(120), "Image Animation - Random Placement");
  // 91 and 121 lie just outside the two ends, 92 and 120; a number below the range has an empty
  // name.
  EXPECT_EQ(TypeName(91), "");
  EXPECT_FALSE(IsOwnType(121));
}

TEST(OwnAnimation, FrameCountsByStep) {
  // A run has 20 / step + 1 frames, the division cut down: step 3 gives 6 + 1 = 7. Out-and-in
  // types double that, so 99 at step 4 has 12. Types 92 and 96 have two frames at the steps tried,
  // and a step above 20 still gives two.
  struct Case {
    int type, step, frames;
  } cases[] = {{93, 1, 21}, {95, 1, 42}, {100, 1, 21}, {116, 1, 21}, {93, 4, 6},  {99, 4, 12},
               {110, 3, 7}, {92, 1, 2},  {96, 7, 2},   {94, 20, 2},  {94, 21, 2}, {100, 1000, 2}};
  for (const Case& c : cases)
    EXPECT_EQ(Frames(c.type, c.step, 10, 99, false).size(), c.frames) << c.type << " " << c.step;
}

TEST(OwnAnimation, FadeLevelsRoundHalvesToEven) {
  // Frame g has the level 255 * (20 - g) / 20, and 0 is fully shown. At g = 2 that is 229.5, which
  // becomes 230; at g = 6 it is 178.5, which becomes 178.
  const QList<int> fadeIn = {255, 242, 230, 217, 204, 191, 178, 166, 153, 140, 128,
                             115, 102, 89,  76,  64,  51,  38,  26,  13,  0};
  const QList<TOwnFrame> frames = Frames(93, 1, 10, 100, false);
  EXPECT_EQ(Levels(frames), fadeIn);
  EXPECT_EQ(frames.first().delay, 10);
  EXPECT_EQ(frames.last().delay, 100);

  QList<int> reversed = fadeIn;
  std::reverse(reversed.begin(), reversed.end());
  EXPECT_EQ(Levels(Frames(93, 1, 10, 100, true)), reversed);
  EXPECT_EQ(Levels(Frames(94, 1, 10, 100, false)), reversed);

  // Out and back in, resting fully shown; only the very last frame lingers.
  const QList<TOwnFrame> inOut = Frames(95, 1, 10, 100, false);
  EXPECT_EQ(Levels(inOut.mid(0, 21)), reversed);
  EXPECT_EQ(Levels(inOut.mid(21)), fadeIn);
  EXPECT_EQ(inOut[20].delay, 10);
  EXPECT_EQ(inOut.last().delay, 100);

  // The same fade of a picture gives whole percentages.
  bool first = true;
  QueuedRandom random({});
  QList<int> percents;
  for (const TOwnFrame& f : frames) {
    // AdjustFrameObject clears the flag once it has moved or faded an object. Without this reset
    // the second frame would have no transPercent to read.
    first = true;
    percents << *AdjustFrameObject(97, f, false, 468, 60, {false, 0, 0, 10, 10}, first, random)
                     .transPercent;
  }
  EXPECT_EQ(percents.mid(0, 4), (QList<int>{100, 95, 90, 85}));
  EXPECT_EQ(percents.last(), 0);

  // The shown frame takes the ordinary delay of 50, the hidden one at level 255 the last delay of
  // 7.
  EXPECT_EQ(Frames(92, 3, 50, 7, false), (QList<TOwnFrame>{{0, 0, 0, 50}, {0, 0, 255, 7}}));
}

TEST(OwnAnimation, ScrollAndMarqueePositions) {
  QueuedRandom random({});
  auto position = [&](int type, int g, bool reversed, TOwnObject o, int w = 468, int h = 60) {
    bool first = true;
    const TOwnChange c = AdjustFrameObject(type, {20, g, 0, 10}, reversed, w, h, o, first, random);
    // Each type asked about here moves along one axis, so whichever coordinate is set is the
    // answer.
    return c.top ? *c.top : *c.left;
  };
  const TOwnObject text{true, 130, 20, 200, 30};
  // The text rises from the canvas height, 60, to its own top, 20: 40 pixels in 20 steps. Frame 7
  // is at 20 + 13 * 2 = 46.
  for (int g : {0, 7, 20}) EXPECT_EQ(position(100, g, false, text), 20 + (20 - g) * 2) << g;
  EXPECT_EQ(position(101, 20, true, text), 20);  // reversed Down is Up
  EXPECT_EQ(position(101, 0, false, text), -30);
  EXPECT_EQ(position(101, 20, false, text), 20);
  EXPECT_EQ(position(102, 0, false, text), 468);
  EXPECT_EQ(position(102, 20, false, text), 130);
  EXPECT_EQ(position(103, 0, false, text), -200);

  const TOwnObject picture{false, 50, 5, 100, 40};
  // A marquee ignores the picture's own left of 50 and crosses the whole canvas, from 468 at the
  // right edge to -100, its own width beyond the left.
  EXPECT_EQ(position(114, 0, false, picture), 468);
  EXPECT_EQ(position(114, 20, false, picture), -100);
  EXPECT_EQ(position(114, 0, true, picture), -100);  // reversed Left is Right
  EXPECT_EQ(position(112, 0, false, picture), 60);
  EXPECT_EQ(position(112, 20, false, picture), -40);
  EXPECT_EQ(position(113, 10, false, picture), 10);
}

TEST(OwnAnimation, OnlyTheFirstObjectOfItsKindMovesButRandomTypesTakeAll) {
  QueuedRandom random({1, 2, 3, 4, 5, 6});
  const TOwnObject lower{true, 0, 0, 10, 10}, upper{true, 5, 5, 10, 10}, pic{false, 0, 0, 5, 5};
  bool first = true;
  const TOwnFrame f{20, 3, 0, 10};
  // A picture given to a text type is left alone and does not use up the flag, so the text after
  // it still moves.
  EXPECT_FALSE(AdjustFrameObject(100, f, false, 468, 60, pic, first, random).animated);
  EXPECT_TRUE(AdjustFrameObject(100, f, false, 468, 60, lower, first, random).animated);
  EXPECT_FALSE(AdjustFrameObject(100, f, false, 468, 60, upper, first, random).top);

  first = true;
  const TOwnChange a = AdjustFrameObject(116, f, false, 468, 60, lower, first, random);
  const TOwnChange b = AdjustFrameObject(116, f, false, 468, 60, upper, first, random);
  // The random types leave the flag set, which is how the second text gets its colour too.
  EXPECT_TRUE(first);
  EXPECT_FALSE(a.animated);
  EXPECT_EQ(*a.color, TColor::fromRGB(1, 2, 3));  // red, green, blue in that order
  EXPECT_EQ(*b.color, TColor::fromRGB(4, 5, 6));
  EXPECT_EQ(random.asked, (std::vector<int>{256, 256, 256, 256, 256, 256}));
}

TEST(OwnAnimation, RandomWiggleAndPlacement) {
  QueuedRandom random({0, 1, 7, 9, 300, 2});
  bool first = true;
  const TOwnFrame f{20, 0, 0, 10};
  const TOwnChange wiggle =
      AdjustFrameObject(117, f, false, 468, 60, {true, 100, 20, 50, 20}, first, random);
  // A draw of 0 moves the text one pixel back and a draw of 1 one pixel on, left before top.
  EXPECT_EQ(*wiggle.left, 99);
  EXPECT_EQ(*wiggle.top, 21);

  random.asked.clear();
  const TOwnChange placed =
      AdjustFrameObject(120, f, false, 468, 60, {false, 0, 0, 50, 20}, first, random);
  EXPECT_EQ(*placed.left, 7);
  EXPECT_EQ(*placed.top, 9);
  // An object that fits stays wholly inside: 468 - 50 + 1 = 419 places across and 60 - 20 + 1 = 41
  // down.
  EXPECT_EQ(random.asked, (std::vector<int>{419, 41}));

  // Wider than the canvas less five: anywhere from fully left of it to its right edge.
  random.asked.clear();
  const TOwnChange wide =
      AdjustFrameObject(118, f, false, 468, 60, {true, 0, 0, 465, 58}, first, random);
  EXPECT_EQ(random.asked, (std::vector<int>{468 + 465 + 1, 60 + 58 + 1}));
  // The draw less the object's size is the place, so 300 gives -165 and 2 gives -56.
  EXPECT_EQ(*wide.left, 300 - 465);
  EXPECT_EQ(*wide.top, 2 - 58);
}

TEST(OwnAnimation, RoundDivHalvesToEven) {
  EXPECT_EQ(RoundDiv(5, 2), 2);
  EXPECT_EQ(RoundDiv(7, 2), 4);
  EXPECT_EQ(RoundDiv(-5, 2), -2);
  EXPECT_EQ(RoundDiv(-7, 2), -4);
  EXPECT_EQ(RoundDiv(10, 4), 2);
  // 2.75 is no half and goes to the nearest number, unlike 10 / 4 = 2.5 above.
  EXPECT_EQ(RoundDiv(11, 4), 3);
}
