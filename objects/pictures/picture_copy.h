// Copying a picture into an object's own picture holder: a still bitmap of its image, or a
// copy of a GIF with all its frames.
#pragma once

#include <memory>

#include "codecs/gif/gif_frame_convert.h"
#include "codecs/gif/gif_image.h"
#include "codecs/picture.h"

// `ownTransparency`: the image's alpha is the picture's own (see TBitmapGraphic).
inline void AssignPictureImage(TPicture& target, const QImage& image,
                               bool ownTransparency = false) {
  if (image.isNull()) {
    target.SetGraphic(nullptr);
    return;
  }
  auto g = std::make_unique<TBitmapGraphic>();
  g->AssignImage(image, ownTransparency);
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
  const TGraphic* g = source.Graphic();
  AssignPictureImage(target, g ? g->ToImage() : QImage(), g && g->Transparent());
}
