// The list of picture classes by extension. Each codec adds its own line here.
#include "codecs/picture_formats.h"

#include "codecs/gif/gif_image.h"
#include "codecs/image_views/ie_jpeg.h"
#include "codecs/picture.h"
#include "codecs/png/png_object.h"

void RegisterPictureFormats() {
  RegisterFileFormat("png", "Portable Network Graphics",
                     [] { return std::make_unique<TPNGObject>(); });
  RegisterFileFormat("bmp", "Bitmaps", [] { return std::make_unique<TBitmapGraphic>(); });
  RegisterFileFormat("gif", "GIF Image", [] { return std::make_unique<TGIFImage>(); });
  for (const char* ext : {"jpg", "jpeg"})
    RegisterFileFormat(ext, "JPEG Image File", [] { return std::make_unique<TJpegGraphic>(); });
}
