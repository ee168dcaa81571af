// TSlideShowHooks: the entry points of the slide-show window, which lives above the editor;
// the program installs them at start-up.
#pragma once

#include <QString>
#include <functional>

struct TSlideShowHooks {
  // The main window's "Slide Show Animation" command after its own steps: shows the window.
  std::function<void()> Show;
  // A recent list file of type Transition: shows the window and reads the list into it.
  std::function<void(const QString& path)> OpenList;
};
