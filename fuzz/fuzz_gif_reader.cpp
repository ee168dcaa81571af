// libFuzzer entry for the GIF reader: any bytes are read or refused with a GIFException,
// and whatever was read can be written again.
#include <cstddef>
#include <cstdint>

#include "codecs/gif/gif_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TGIFReadStream stream(data, qint64(size));
  TGIFImage gif;
  gif.OnWarningMessage = [](TGIFPersistent*, int, const QString&) {};
  try {
    gif.LoadFromGIF(stream);
    qint64 pixels = 0;
    for (const auto& f : gif.Frames()) pixels += f->DataSize();
    // Writing back is checked on pictures of a sensible size; large ones only cost time.
    if (!gif.GetEmpty() && pixels <= (qint64(1) << 22)) {
      // Rendering for drawing reads every index against its table and the mask.
      for (const auto& f : gif.Frames()) f->GetBitmap();
      TGIFOutStream out;
      gif.SaveToGIF(out);
    }
  } catch (const GIFException&) {
  }
  return 0;
}
