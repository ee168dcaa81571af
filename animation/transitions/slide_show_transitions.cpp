// Rendering a slide-show row's transition into GIF frames.
#include "animation/transitions/slide_show_transitions.h"

#include "animation/transitions/transition_export.h"

bool RenderSlideShowTransition(TSlideShowEffects& effects, const QString& name, const QImage& from,
                               const QImage& to, QSize slideSize, const QString& displayTime,
                               TGIFBuilder& gif) {
  if (from.isNull() || to.isNull() || slideSize.isEmpty()) return false;
  const TSlideShowEffects::TChoice choice =
      effects.Configure(name, slideSize.width(), slideSize.height());
  bool ok = false;
  const int hold = displayTime.toInt(&ok);
  const int firstDelay = ok ? hold : 150;
  TETransitionExport exporter;
  exporter.Transition = choice.params;
  exporter.OnFrame = [&](const QImage& frame, int index, int, bool&) {
    if (index == 1)
      gif.AddFrame(frame, firstDelay, 1);
    else if (index % choice.samplingStep == 0)
      gif.AddFrame(frame, 10, 1);
  };
  auto fit = [&](const QImage& image) {
    return image.size() == slideSize
               ? image
               : image.scaled(slideSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  };
  return exporter.Export(fit(from), fit(to));
}
