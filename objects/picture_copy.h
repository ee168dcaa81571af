// Copying a picture into an object's own picture holder (as a still bitmap of its image).
#pragma once

#include <memory>

#include "codecs/picture.h"

inline void AssignPictureImage(TPicture& target, const QImage& image) {
  if (image.isNull()) {
    target.SetGraphic(nullptr);
    return;
  }
  auto g = std::make_unique<TBitmapGraphic>();
  g->AssignImage(image);
  target.SetGraphic(std::move(g));
}

inline void AssignPicture(TPicture& target, const TPicture& source) {
  if (&target == &source) return;
  AssignPictureImage(target, source.Graphic() ? source.Graphic()->ToImage() : QImage());
}
