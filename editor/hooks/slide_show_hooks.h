// TSlideShowHooks: the entry points of the slide-show window, which lives above the editor;
// the program installs them at start-up.
#pragma once

#include <QString>
#include <functional>

struct TSlideShowHooks {
  // The main window's "Slide Show Animation" command after its own steps: shows the window.
  std::function<void()> Show;
};
