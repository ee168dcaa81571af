// Every named transition: its ends are the two pictures, the new picture's area never
// shrinks, mirror pairs agree under a flip, and random ones are seeded and fair.
#include <gtest/gtest.h>

#include <map>

#include "animation/transitions/transition_test_util.h"

using namespace transitiontest;

namespace {
// The two colours differ in red, green and blue, so a flat picture of one shares no channel value
// with the other.
constexpr QRgb kFrom = 0xFFC81E1E;
constexpr QRgb kTo = 0xFF1428DC;

// Returns a reference into `entries`, so the vector must outlive it and must not be empty. A label
// that isn't found is recorded as a failure, and the first entry stands in so that the caller can
// carry on.
const Entry& Find(const std::vector<Entry>& entries, const QString& label) {
  for (const Entry& e : entries)
    if (e.label == label) return e;
  ADD_FAILURE() << "no entry " << label.toStdString();
  return entries.front();
}
}  // namespace

TEST(TransitionFrames, EveryEntryStartsAtFromAndEndsAtToBitExact) {
  // Tiny pictures too: a pixel, a sliver.
  for (const QSize size : {QSize(468, 60), QSize(120, 240), QSize(1, 1), QSize(3, 2)}) {
    // Different seeds give two different pictures, and noise shows up a shifted or half-drawn
    // result that a flat colour would hide.
    const QImage from = Noise(size.width(), size.height(), 1);
    const QImage to = Noise(size.width(), size.height(), 2);
    // The list is built anew for each size because the parameters of some transitions depend on
    // width and height.
    for (const Entry& e : AllEntries(size.width(), size.height())) {
      SCOPED_TRACE(e.label.toStdString());
      EXPECT_EQ(TransitionFrame(from, to, 0, e.params, 7), from);
      EXPECT_EQ(TransitionFrame(from, to, 1, e.params, 7), to);
      // Halfway the content depends on the kind, so just the size is held fixed here.
      const QImage mid = TransitionFrame(from, to, 0.5, e.params, 7);
      EXPECT_EQ(mid.size(), size);
    }
  }
}

TEST(TransitionFrames, AreaShowingToNeverShrinks) {
  for (const QSize size : {QSize(468, 60), QSize(48, 96)}) {
    const QImage from = Flat(size.width(), size.height(), kFrom);
    const QImage to = Flat(size.width(), size.height(), kTo);
    for (const Entry& e : AllEntries(size.width(), size.height())) {
      SCOPED_TRACE(e.label.toStdString());
      // Largest area seen so far. Equal areas pass, so a transition may pause between two samples
      // but not lose ground.
      int last = 0;
      bool moved = false;
      // Twenty samples 0.05 apart. The last is 20 / 20.0, exactly 1, which is why `last` must be
      // the full area after the loop.
      for (int k = 1; k <= 20; ++k) {
        const int area = CountColour(TransitionFrame(from, to, k / 20.0, e.params, 7), kTo);
        EXPECT_GE(area, last) << "at progress " << k / 20.0;
        // Set by a partly covered picture. On 468 x 60, a jump straight from 0 to 28080 pixels
        // leaves it false.
        moved |= area > 0 && area < size.width() * size.height();
        last = area;
      }
      EXPECT_EQ(last, size.width() * size.height());
      // Everything but a cut, a blend, a blur or a pixelation (one flat colour, then the
      // other) shows part of the new picture on the way.
      const TTransitionKind kind = e.params.kind;
      // With flat pictures a blend gives mixed colours that don't count as kTo until the end, so
      // these kinds can't be asked for a partial area.
      if (kind != TTransitionKind::Cut && kind != TTransitionKind::Fade &&
          kind != TTransitionKind::ChannelMix && kind != TTransitionKind::Blur &&
          kind != TTransitionKind::Pixelate) {
        EXPECT_TRUE(moved);
      }
    }
  }
}

// Drawing with `a` and flipping the result must equal flipping both pictures and drawing with `b`.
// That ties the geometry of the two directions together without saying what either looks like.
TEST(TransitionFrames, MirrorPairsAgreeUnderAFlip) {
  const int w = 468, h = 60;
  const std::vector<Entry> entries = AllEntries(w, h);
  struct Pair {
    const char* a;
    const char* b;
    bool vertical;  // flipped top to bottom, else left to right
  };
  // The labels must match those of AllEntries letter for letter. Some entries occur in two pairs
  // to tie four corners together: 24 with 25 and 26 with 27 left to right, then 24 with 26 top to
  // bottom.
  const Pair pairs[] = {
      {"one-step 12 Expand from the Bottom Left", "one-step 13 Expand from the Bottom Right",
       false},
      {"one-step 15 Expand from the Top Left", "one-step 16 Expand from the Top Right", false},
      {"one-step 11 Expand from the Bottom", "one-step 14 Expand from the Top", true},
      {"one-step 28 Pull", "one-step 54 Stretch", false},
      {"one-step 24 Pivot from Bottom Left", "one-step 25 Pivot from Bottom Right", false},
      {"one-step 26 Pivot from Top Left", "one-step 27 Pivot from Top Right", false},
      {"one-step 24 Pivot from Bottom Left", "one-step 26 Pivot from Top Left", true},
      {"one-step 33 Reveal V from Left", "one-step 34 Reveal V from Right", false},
      {"one-step 32 Reveal V from Bottom", "one-step 35 Reveal V from Top", true},
      {"one-step 41 Shred from the Left", "one-step 42 Shred from the Right", false},
      {"one-step 40 Shred from the Bottom", "one-step 43 Shred from the Top", true},
      {"one-step 50 Slide Left", "one-step 51 Slide Right", false},
      {"one-step 49 Slide Down", "one-step 52 Slide Up", true},
      {"one-step 63 Unroll from the Bottom", "one-step 64 Unroll from the Top", true},
      {"one-step 60 Sweep Clockwise", "one-step 61 Sweep Counter-Clockwise", false},
      {"one-step 73 Diagonal from Top Left", "one-step 74 Diagonal from Top Right", false},
      {"one-step 75 Diagonal from Bottom Left", "one-step 76 Diagonal from Bottom Right", false},
      {"one-step 73 Diagonal from Top Left", "one-step 75 Diagonal from Bottom Left", true},
      {"one-step 77 Diagonal Squeeze 1", "one-step 78 Diagonal Squeeze 2", false},
      {"one-step 79 Slide Up and Right", "one-step 80 Slide Up and Left", false},
      {"one-step 81 Slide Down and Right", "one-step 82 Slide Down and Left", false},
      {"one-step 83 Circle In Left", "one-step 84 Circle In Right", false},
      {"one-step 85 Circle In Up", "one-step 86 Circle In Down", true},
      {"one-step 87 Circle In Up and Left", "one-step 88 Circle In Up and Right", false},
      {"one-step 89 Circle In Down and Left", "one-step 90 Circle In Down and Right", false},
      {"one-step 87 Circle In Up and Left", "one-step 89 Circle In Down and Left", true},
      {"slide show Push Left", "slide show Push Right", false},
      {"slide show Push Up", "slide show Push Down", true},
      {"slide show Scroll Left", "slide show Scroll Right", false},
      {"slide show Scroll Up", "slide show Scroll Down", true},
      {"slide show Slide Left", "slide show Slide Right", false},
      {"slide show Swarm Left", "slide show Swarm Right", false},
      {"slide show Swarm Up", "slide show Swarm Down", true},
      {"slide show Diagonal From Upper Left", "slide show Diagonal From Upper Right", false},
      {"slide show Blinds - Diagonal 1", "slide show Blinds - Diagonal 2", false},
  };
  const QImage from = Noise(w, h, 3), to = Noise(w, h, 4);
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(std::string(pair.a) + " / " + pair.b);
    const Entry& a = Find(entries, pair.a);
    const Entry& b = Find(entries, pair.b);
    // mirrored() takes the horizontal flag first, so `vertical` false gives (true, false), a left
    // to right flip. Applying the flip twice restores the picture.
    auto flip = [&](const QImage& image) { return image.mirrored(!pair.vertical, pair.vertical); };
    // Values on both sides of the middle: at 0.5 alone, progress running the wrong way would go
    // unnoticed.
    for (double p : {0.2, 0.5, 0.77}) {
      const QImage fa = TransitionFrame(from, to, p, a.params, 9);
      // Both calls share seed 9, so pairs with random parts, such as the swarms, must make
      // mirrored choices from the same seed.
      const QImage fb = TransitionFrame(flip(from), flip(to), p, b.params, 9);
      EXPECT_EQ(flip(fa), fb) << "at progress " << p;
    }
  }
}

TEST(TransitionFrames, RandomEntriesAreSeededAndCoverTheirShare) {
  const int w = 468, h = 60;
  const QImage from = Flat(w, h, kFrom), to = Flat(w, h, kTo);
  int random = 0;
  for (const Entry& e : AllEntries(w, h)) {
    if (!IsRandomTransition(e.params)) continue;
    ++random;
    SCOPED_TRACE(e.label.toStdString());
    // The same seed must repeat the frame exactly, or a transition could not be drawn again frame
    // by frame.
    EXPECT_EQ(TransitionFrame(from, to, 0.5, e.params, 11),
              TransitionFrame(from, to, 0.5, e.params, 11));
    // Another seed must pick other pixels. The old picture is noise and the new one flat, so a
    // different choice of places changes the frame.
    EXPECT_NE(TransitionFrame(Noise(w, h, 1), to, 0.5, e.params, 11),
              TransitionFrame(Noise(w, h, 1), to, 0.5, e.params, 12));
    for (double p : {0.1, 0.25, 0.5, 0.75, 0.9}) {
      // Share of the 28080 pixels that already show the new picture. At progress 0.25 about 7020
      // are expected, and the tolerance of 0.02 allows some 561 either way.
      const double share =
          CountColour(TransitionFrame(from, to, p, e.params, 11), kTo) / double(w * h);
      EXPECT_NEAR(share, p, 0.02) << "at progress " << p;
    }
  }
  // Dissolve, random bars, random squares, swarm and the slide show's swarms and zooms.
  EXPECT_EQ(random, 4 + 6);
}

TEST(TransitionFrames, TypesOfOneStyleDrawTheSame) {
  // Glide and Slide Right, Crush and Stretch Out, Slider and Striped share a style.
  for (auto [a, b] : {std::pair{19, 51}, {4, 56}, {53, 57}})
    EXPECT_EQ(*OneStepStyle(a), *OneStepStyle(b));
  // Slide Left and Slide Right must differ, which shows that the comparison above can fail.
  EXPECT_NE(*OneStepStyle(50), *OneStepStyle(51));
}

TEST(TransitionFrames, ReversedIsTheTransitionBackwardsWithThePicturesSwapped) {
  const QImage from = Noise(96, 48, 5), to = Noise(96, 48, 6);
  // 68 to 91 are the indexes that OneStepEffect covers.
  for (int i = 68; i <= 91; ++i) {
    SCOPED_TRACE(i);
    const TTransitionParams forward = *OneStepEffect(i, 96, 48, false);
    const TTransitionParams backward = *OneStepEffect(i, 96, 48, true);
    // Backwards at progress p is forwards at 1 - p with the pictures exchanged, here 0.3 against
    // 0.7. At 0.5 a missing reversal of progress would not show.
    EXPECT_EQ(TransitionFrame(from, to, 0.3, backward, 1),
              TransitionFrame(to, from, 0.7, forward, 1));
  }
}

TEST(TransitionFrames, PicturesOfAnotherSizeAreStretchedAndEmptyOnesRefused) {
  const TTransitionParams fade = *OneStepStyle(18);
  // A null first picture gives a null frame, which callers can test for.
  EXPECT_TRUE(TransitionFrame(QImage(), Flat(4, 4, kTo), 0.5, fade, 1).isNull());
  // The first picture sets the frame size, so the 10 x 10 one is stretched to 40 x 20. Being flat,
  // it keeps its colour however it is scaled.
  const QImage frame = TransitionFrame(Flat(40, 20, kFrom), Flat(10, 10, kTo), 1, fade, 1);
  EXPECT_EQ(frame, Flat(40, 20, kTo));
}
