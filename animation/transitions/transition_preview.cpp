// Timer-driven preview of a transition.
#include "animation/transitions/transition_preview.h"

#include <algorithm>

// Plays frames from a timer, one per Tick, in one of two modes chosen by effect_: a counted list
// drawn by frameAt_, or an effect whose progress follows clock_. Both modes stop the timer before
// they send Finished, so a slot may start the next play from it.
TTransitionPreview::TTransitionPreview(QObject* parent) : QObject(parent) {
  connect(&timer_, &QTimer::timeout, this, &TTransitionPreview::Tick);
}

void TTransitionPreview::PlayFrames(int count, std::function<QImage(int)> frameAt, int delay) {
  Stop();
  effect_ = false;
  frameAt_ = std::move(frameAt);
  count_ = std::max(0, count);
  next_ = 0;
  interval_ = std::max(0, delay);
  // The first frame comes at once, the others after their delays.
  timer_.start(0);
}

void TTransitionPreview::PlayEffect(const QImage& from, const QImage& to,
                                    const TTransitionParams& params, int milliseconds,
                                    std::uint32_t seed) {
  Stop();
  effect_ = true;
  renderer_ = std::make_unique<TTransitionRenderer>(from, to, params, seed);
  milliseconds_ = std::max(1, milliseconds);
  // No faster than the effect has distinct frames, no slower than about 25 a second.
  const int frames = NaturalFrameCount(params, from.width(), from.height());
  // A second over 256 frames would give 3 ms and becomes 15; over 18 frames it would give 55 and
  // becomes 40.
  const int interval = std::clamp(milliseconds_ / std::max(1, frames), 15, 40);
  interval_ = interval;
  clock_.start();
  timer_.start(0);
}

void TTransitionPreview::Stop() { timer_.stop(); }

void TTransitionPreview::Tick() {
  // Plays start with an interval of 0 for an immediate first tick; the real interval is set here.
  if (timer_.interval() != interval_) timer_.setInterval(interval_);
  if (effect_) {
    const double progress = std::min(1.0, double(clock_.elapsed()) / milliseconds_);
    emit FrameShown(renderer_->Frame(progress));
    if (progress >= 1) {
      timer_.stop();
      emit Finished();
    }
    return;
  }
  if (next_ >= count_) {
    timer_.stop();
    emit Finished();
    return;
  }
  const int i = next_++;
  emit FrameShown(frameAt_(i));
  if (next_ >= count_) {
    timer_.stop();
    emit Finished();
  }
}
