// TAnimationListHooks: the entry points of the frame-by-frame and slide-show windows, which live
// above the editor; the program installs them at start-up (an empty hook does nothing).
#pragma once

#include <QString>
#include <functional>

struct TAnimationListHooks {
  // The main window's "Frame by Frame Animation" command: the save options, then the window.
  std::function<void()> ShowFrameByFrame;
  // A ".QVA" list from the recent files: opened in the window its type line names.
  std::function<void(const QString& path)> OpenList;
  // The slide-show window's reading of a list of type Transition.
  std::function<void(const QString& path)> OpenSlideShowList;
};
