// Controls that show an animated GIF: the picture's painter repaints the control at every
// frame, and the painters end before the control goes.
#pragma once

#include <QPointer>
#include <QWidget>

#include "codecs/gif/gif_image.h"
#include "codecs/picture.h"

inline void AttachAnimation(TPicture& picture, QWidget* control) {
  auto* gif = dynamic_cast<TGIFImage*>(picture.Graphic());
  if (!gif) return;
  QPointer<QWidget> target(control);
  gif->OnChange = [target] {
    if (target) target->update();
  };
}

inline void DetachAnimation(TPicture& picture) {
  auto* gif = dynamic_cast<TGIFImage*>(picture.Graphic());
  if (!gif) return;
  gif->OnChange = nullptr;
  gif->StopAllPainters();
}
