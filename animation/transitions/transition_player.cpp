// Playing a picture transition style step by step.
#include "animation/transitions/transition_player.h"

#include "animation/transitions/transition_frame.h"

// Plays a transition to its end inside the call to Execute, or later from SetManual(false) when
// the play was only prepared. Run draws the values of ProgressSequence with one renderer and hands
// each frame to OnAfterNewFrame; a Stop called from a handler takes effect through stopped_. Step
// 30 gives 30, 60, 90, 100, and in reverse 70, 40, 10, 0.
std::vector<int> TStylePlayer::ProgressSequence(int step, bool reverse) {
  const int s = step <= 0 ? 1 : step > 100 ? 99 : step;
  std::vector<int> values;
  int v = reverse ? 100 : 0;
  do {
    v = reverse ? std::max(0, v - s) : std::min(100, v + s);
    values.push_back(v);
  } while (v != (reverse ? 0 : 100));
  return values;
}

QImage TStylePlayer::Background() const {
  const QSize size = Picture.size();
  if (BgMode == TBgMode::Stretched && !BgPicture.isNull())
    return BgPicture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .convertToFormat(QImage::Format_RGB32);
  QImage bg(size, QImage::Format_RGB32);
  bg.fill(toQRgb(Color));
  return bg;
}

QImage TStylePlayer::FrameAt(int percent) const {
  return TransitionFrame(Background(), Picture, percent / 100.0, Style, Seed);
}

void TStylePlayer::Execute() {
  stopped_ = false;
  if (manual_) {
    prepared_ = true;
    return;
  }
  Run();
}

void TStylePlayer::SetManual(bool manual) {
  manual_ = manual;
  if (!manual && prepared_) {
    prepared_ = false;
    Run();
  }
}

void TStylePlayer::Run() {
  if (Picture.isNull() || playing_) return;
  playing_ = true;
  // A frame handler that throws must not leave the player marked as playing.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{playing_};
  TTransitionRenderer renderer(Background(), Picture, Style, Seed);
  const std::vector<int> values = ProgressSequence(Step, Reverse);
  for (size_t i = 0; i < values.size() && !stopped_; ++i) {
    if (i > 0 && Wait && Delay > 0) Wait(Delay);
    // Wait may handle events that call Stop, so the flag is read again before drawing.
    if (stopped_) break;
    const QImage frame = renderer.Frame(values[i] / 100.0);
    if (OnAfterNewFrame) OnAfterNewFrame(Picture, frame);
  }
  // playing_ is still set here, so a Run started from OnComplete returns at once.
  if (!stopped_ && OnComplete) OnComplete();
}
