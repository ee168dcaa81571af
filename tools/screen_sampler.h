// TScreenSampler: reads the colour of the screen pixel under the mouse for the colour picker.
// The X11 sampler grabs one pixel of the root window; tests put a fake in its place.
#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "platform/color.h"

class TScreenSampler {
 public:
  virtual ~TScreenSampler() = default;
  // The colour under the mouse; nullopt when the screen cannot be read.
  virtual std::optional<TColor> ColorUnderCursor() = 0;
  // Why the screen cannot be read here (empty when it can): shown by the picker.
  virtual QString Unavailable() const { return {}; }
};

// Through QScreen::grabWindow on X11 (also Xvfb). Wayland and the headless platforms give no
// access to other programs' pixels, so there the sampler reports that it cannot read.
std::unique_ptr<TScreenSampler> CreateScreenSampler();
