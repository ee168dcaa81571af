// An on-screen preview of a transition that never blocks its window: frames are drawn when
// their turn comes on a timer and handed out by a signal, for the window to show.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

#include "animation/transitions/transition_frame.h"
#include "animation/transitions/transition_params.h"

class TTransitionPreview : public QObject {
  Q_OBJECT
 public:
  explicit TTransitionPreview(QObject* parent = nullptr);

  // Shows `count` frames `delay` milliseconds apart; frame i (from 0) is drawn by frameAt.
  void PlayFrames(int count, std::function<QImage(int)> frameAt, int delay);
  // Runs the effect from one picture to the other in about `milliseconds`, as many frames as
  // the time allows, ending on `to`.
  void PlayEffect(const QImage& from, const QImage& to, const TTransitionParams& params,
                  int milliseconds, std::uint32_t seed = 1);
  // Ends a play at once; Finished is not sent.
  void Stop();
  bool IsPlaying() const { return timer_.isActive(); }

 signals:
  void FrameShown(const QImage& frame);
  void Finished();

 private:
  void Tick();

  QTimer timer_;
  QElapsedTimer clock_;
  std::function<QImage(int)> frameAt_;
  int interval_ = 0;
  int count_ = 0;
  int next_ = 0;
  // effect mode
  bool effect_ = false;
  std::unique_ptr<TTransitionRenderer> renderer_;
  int milliseconds_ = 0;
};
