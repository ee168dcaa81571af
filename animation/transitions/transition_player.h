// The picture transition player: plays one style from a background (a colour or a stretched
// picture) to its picture in steps of a percentage, handing each new frame to its owner.
// Not a widget: a window shows the frames it receives.
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <vector>

#include "animation/transitions/transition_params.h"
#include "platform/color.h"

enum class TBgMode { None, Stretched };

class TStylePlayer {
 public:
  QImage Picture;
  TColor Color = clr::White;
  QImage BgPicture;
  TBgMode BgMode = TBgMode::None;
  TTransitionParams Style;
  bool Reverse = false;
  int Delay = 0;  // milliseconds between frames
  int Step = 10;  // percent of progress per frame
  std::uint32_t Seed = 1;

  // (the target picture, the frame just drawn), once per new frame.
  std::function<void(const QImage& target, const QImage& frame)> OnAfterNewFrame;
  // When a play has reached its end (not when it was stopped).
  std::function<void()> OnComplete;
  // How the pause between frames is spent; a window keeps handling its events there.
  // Unset, frames follow each other at once.
  std::function<void(int milliseconds)> Wait;

  // The progress values of one play, in percent: Step 0 counts as 1 and above 100 as 99,
  // the last step stops at the end, and the starting value gives no frame.
  static std::vector<int> ProgressSequence(int step, bool reverse);

  // Plays to the end inside the call; with Manual on, only prepares the play.
  void Execute();
  // Ends a play, or drops a prepared one.
  void Stop() {
    stopped_ = true;
    prepared_ = false;
  }
  bool Manual() const { return manual_; }
  // Switching Manual off runs a prepared play to its end.
  void SetManual(bool manual);
  bool Playing() const { return playing_; }

  // What the transition starts from: BgPicture stretched to the picture, or Color.
  QImage Background() const;
  // The frame at `percent` of the present style.
  QImage FrameAt(int percent) const;

 private:
  void Run();
  bool manual_ = false;
  bool prepared_ = false;
  bool stopped_ = false;
  bool playing_ = false;
};
