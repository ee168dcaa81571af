// The picture transitions as pure functions: one frame between two pictures of one size at a
// given progress, and how many frames a transition naturally takes.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>

#include "animation/transitions/transition_params.h"

// The frame at `progress` (0..1) of the passage from `from` to `to`: 0 gives `from` and 1
// gives `to`, pixel for pixel. `to` is stretched to the size of `from` when they differ.
// Random transitions draw from `seed`, so one seed always gives the same frames.
// The result is a 32-bit opaque image.
QImage TransitionFrame(const QImage& from, const QImage& to, double progress,
                       const TTransitionParams& params, std::uint32_t seed);

// One transition between two fixed pictures, drawn at any number of progress values. What is
// the same in every frame is worked out once, at the first frame that needs it: the pictures in
// the family's orientation, and for the reveals and random transitions the moment at which each
// pixel turns, so that their frames cost a comparison a pixel. Frame(p) gives what
// TransitionFrame(from, to, p, params, seed) gives.
class TTransitionRenderer {
 public:
  TTransitionRenderer(const QImage& from, const QImage& to, const TTransitionParams& params,
                      std::uint32_t seed);
  ~TTransitionRenderer();
  TTransitionRenderer(const TTransitionRenderer&) = delete;
  TTransitionRenderer& operator=(const TTransitionRenderer&) = delete;

  QImage Frame(double progress);

 private:
  struct TPrepared;
  QImage from_, to_;  // 32-bit, one size; swapped when the transition is reversed
  TTransitionParams params_;
  std::uint32_t seed_;
  bool backwards_ = false;
  std::unique_ptr<TPrepared> prepared_;
};

// The frames the transition takes on a picture of this size when every distinct step is
// shown: pixels travelled, the radius, the lines, one per block, 256 blend levels.
int NaturalFrameCount(const TTransitionParams& params, int width, int height);

// The block size of the pixelate transition at `progress` (1 at both ends).
int PixelateBlock(double progress, int width, int height);

// The block size of a block or puzzle transition on a picture of this size.
int TransitionBlockWidth(int width);
int TransitionBlockHeight(int height);
