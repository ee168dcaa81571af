// The list of picture classes by extension. Each codec adds its own line here.
#include "codecs/picture_formats.h"

#include "codecs/ie_jpeg.h"
#include "codecs/picture.h"

void RegisterPictureFormats() {
  RegisterFileFormat("bmp", "Bitmaps", [] { return std::make_unique<TBitmapGraphic>(); });
  for (const char* ext : {"jpg", "jpeg"})
    RegisterFileFormat(ext, "JPEG Image File", [] { return std::make_unique<TJpegGraphic>(); });
}
