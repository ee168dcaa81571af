// Copying a picture into an object's own picture holder: a still bitmap of its image, or a
// copy of a GIF with all its frames.
#pragma once

#include <memory>

#include "codecs/gif/gif_frame_convert.h"
#include "codecs/gif/gif_image.h"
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
  if (const auto* gif = dynamic_cast<const TGIFImage*>(source.Graphic())) {
    auto copy = std::make_unique<TGIFImage>();
    AssignGIFImage(*copy, *gif);
    target.SetGraphic(std::move(copy));
    return;
  }
  AssignPictureImage(target, source.Graphic() ? source.Graphic()->ToImage() : QImage());
}
