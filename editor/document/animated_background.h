// Joining renderings of the banner into the animated GIF of a banner whose background is an
// animation: one reduced frame per rendering with its delay, disposal and transparency.
#pragma once

#include <QImage>
#include <optional>

#include "codecs/gif/gif_image.h"
#include "platform/color.h"

namespace animbackground {
// Appends the rendering as a frame of `output` (octree palette, Floyd-Steinberg). Disposal
// kind 0, 1, 2 gives the disposal methods 1, 2, 3, any other 0; the first frame also gets a
// loop block that loops for ever. With `transparent`, the frame's pixels of that colour are
// transparent; when the reduction dropped the colour the frame stays opaque.
void AddBackgroundFrame(TGIFImage& output, const QImage& bitmap, int disposalKind, int delay,
                        std::optional<TColor> transparent = std::nullopt);
// The delay of a source frame: its last graphic control block's, else `previous`.
int SourceFrameDelay(const TGIFSubImage& frame, int previous);
}  // namespace animbackground
