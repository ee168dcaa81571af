// The transition exporter: renders one effect between two pictures synchronously and hands
// every frame to its owner, numbered from 1, with the total and a flag to stop.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>

#include "animation/transitions/transition_params.h"

class TTransitionExport {
 public:
  TTransitionParams Transition;
  std::uint32_t Seed = 1;
  // 15 hands out frames of five bits a channel, as a 15-bit bitmap holds them; 32 full colour.
  int PixelFormatBits = 32;
  // (frame, index from 1, total frames, abort): setting abort ends the export.
  std::function<void(const QImage& frame, int index, int total, bool& abort)> OnFrame;
  // Which frames (index from 1) the owner keeps: the others are neither drawn nor handed to
  // OnFrame. Unset, every frame is.
  std::function<bool(int index)> Wanted;

  // The frames of the effect's natural extent: frame i of n is drawn at progress (i - 1) / n,
  // so the first frame is the from-picture and the to-picture follows the last one.
  // False, with a reason in LastError(), when the pictures are empty, the owner aborted or
  // its frame handler failed.
  bool Export(const QImage& from, const QImage& to);
  // How many frames an export between pictures of this size delivers.
  int FrameCount(int width, int height) const;
  const QString& LastError() const { return error_; }

 private:
  QString error_;
};
