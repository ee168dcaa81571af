// Exporting a transition effect frame by frame.
#include "animation/transitions/transition_export.h"

#include <exception>

#include "animation/transitions/transition_frame.h"
#include "platform/exception_text.h"

int TTransitionExport::FrameCount(int width, int height) const {
  return NaturalFrameCount(Transition, width, height);
}

bool TTransitionExport::Export(const QImage& from, const QImage& to) {
  error_.clear();
  if (from.isNull() || to.isNull() || from.width() == 0 || from.height() == 0) {
    error_ = "There is no picture to make the transition from or to.";
    return false;
  }
  const int total = FrameCount(from.width(), from.height());
  // The handlers run inside this try as well, so a std::exception from OnFrame ends the export as
  // false with its text in error_.
  try {
    TTransitionRenderer renderer(from, to, Transition, Seed);
    for (int i = 1; i <= total; ++i) {
      if (Wanted && !Wanted(i)) continue;
      // Progress follows `i`, so skipped frames do not shift the others: with 4 frames it is 0,
      // 0.25, 0.5, 0.75 and never reaches 1.
      QImage frame = renderer.Frame(double(i - 1) / total);
      if (PixelFormatBits == 15)
        frame = frame.convertToFormat(QImage::Format_RGB555).convertToFormat(QImage::Format_RGB32);
      bool abort = false;
      if (OnFrame) OnFrame(frame, i, total, abort);
      // Tested after the handover, so the owner already has the frame on which it aborts.
      if (abort) {
        error_ = "The transition was stopped.";
        return false;
      }
    }
  } catch (const std::exception& e) {
    error_ = ExceptionText(e);
    return false;
  }
  return true;
}
