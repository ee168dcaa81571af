// TOneStepHooks: the entry points of the one-step animation window, which lives above the
// editor; the program installs them at start-up.
#pragma once

#include <functional>

#include "editor/project/project_text.h"

struct TOneStepHooks {
  // The main window's "One Step Animation" command after its own steps: shows the window.
  std::function<void()> Show;
  // The window's settings for the project file, and putting stored ones back.
  std::function<QvdAnimation()> AnimationFields;
  std::function<void(const QvdAnimation&)> SetAnimationFields;
};
