// The list of picture classes by extension. Each codec adds its own line here.
#include "codecs/picture_formats.h"

#include "codecs/gif_image.h"
#include "codecs/picture.h"

void RegisterPictureFormats() {
  RegisterFileFormat("bmp", "Bitmaps", [] { return std::make_unique<TBitmapGraphic>(); });
  RegisterFileFormat("gif", "GIF Image", [] { return std::make_unique<TGIFImage>(); });
}
