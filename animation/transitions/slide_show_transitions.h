// One slide-show row's passage into the next picture, rendered into the show's GIF: the
// row's transition name picks the effect object and its sampling step.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

#include "animation/transitions/transition_table.h"
#include "codecs/gif/gif_build.h"

// Receives each kept frame with its delay in 1/100 s.
using TSlideFrameSink = std::function<void(const QImage& frame, int delay)>;

// Both pictures are stretched to the slide size. Frame 1 is held for the row's display time
// (the cell's text as a number, 150 when it is not one); every frame whose number is a
// multiple of the sampling step follows with a delay of 10. False when the transition could
// not be rendered (the window says "Trouble creating file." and goes on with the next row).
bool RenderSlideShowTransition(TSlideShowEffects& effects, const QString& name, const QImage& from,
                               const QImage& to, QSize slideSize, const QString& displayTime,
                               const TSlideFrameSink& sink);
// The same, each kept frame appended to `gif` with disposal 1 (left in place).
bool RenderSlideShowTransition(TSlideShowEffects& effects, const QString& name, const QImage& from,
                               const QImage& to, QSize slideSize, const QString& displayTime,
                               TGIFBuilder& gif);
