// Rendering a slide-show row's transition into GIF frames.
#include "animation/transitions/slide_show_transitions.h"

#include <algorithm>

#include "animation/transitions/transition_export.h"

// Configure, the frame count and both pictures all use the slide size, so they must agree on it.
// The callbacks capture locals by reference, which holds because Export runs them before it
// returns.
bool RenderSlideShowTransition(TSlideShowEffects& effects, const QString& name, const QImage& from,
                               const QImage& to, QSize slideSize, const QString& displayTime,
                               const TSlideFrameSink& sink) {
  if (from.isNull() || to.isNull() || slideSize.isEmpty()) return false;
  const TSlideShowEffects::TChoice choice =
      effects.Configure(name, slideSize.width(), slideSize.height());
  bool ok = false;
  const int hold = displayTime.trimmed().toInt(&ok);
  // A delay field holds 16 bits; a list file may carry any number.
  const int firstDelay = ok ? std::clamp(hold, 0, 65535) : 150;
  TTransitionExport exporter;
  exporter.Transition = choice.params;
  // This must match the test in OnFrame, or frames would be drawn in vain or lost. A step of 3
  // keeps 1, 3, 6, 9; the step must not be 0, as it is a divisor.
  exporter.Wanted = [&choice](int index) { return index == 1 || index % choice.samplingStep == 0; };
  exporter.OnFrame = [&](const QImage& frame, int index, int, bool&) {
    if (index == 1)
      sink(frame, firstDelay);
    else if (index % choice.samplingStep == 0)
      sink(frame, 10);
  };
  auto fit = [&](const QImage& image) {
    return image.size() == slideSize
               ? image
               : image.scaled(slideSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  };
  return exporter.Export(fit(from), fit(to));
}

// Frames appended before a failure stay in `gif` when this returns false.
bool RenderSlideShowTransition(TSlideShowEffects& effects, const QString& name, const QImage& from,
                               const QImage& to, QSize slideSize, const QString& displayTime,
                               TGIFBuilder& gif) {
  return RenderSlideShowTransition(
      effects, name, from, to, slideSize, displayTime,
      [&gif](const QImage& frame, int delay) { gif.AddFrame(frame, delay, 1); });
}
