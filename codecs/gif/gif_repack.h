// Rewriting an animation's frames as the smallest that show the same pictures: each frame only
// the rectangle of what changes on screen, its unchanged pixels see-through or their own colour
// as suits the codes, the smallest colour table that holds what it draws (one table shared by
// the frames where that is smaller) and codes no wider than that table needs.
#pragma once

#include "codecs/gif/gif_image.h"

// Every picture the image shows, and for how long, stays exactly as it was: frames that show
// nothing new give their time to the frame before, and frames that restore to the background
// keep their rectangle. Images coded with run lengths, or with pixels outside their tables,
// are left as they are.
// With `oneTable`, every frame takes one shared table when their colours fit it.
void RepackFrames(TGIFImage& image, bool oneTable = false);
