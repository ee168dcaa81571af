// Fuzzes the PNG picture's reader: any input is read or refused with a PNG exception, and a
// picture that was read can be drawn, converted and written again.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <cstddef>
#include <cstdint>

#include "codecs/png/png_object.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  QBuffer in(&bytes);
  in.open(QIODevice::ReadOnly);
  TPNGObject png;
  try {
    png.LoadFromStream(in);
  } catch (const EInvalidGraphic&) {
    return 0;
  }
  // Keep each run small: huge but valid images are legal and only slow.
  if (qint64(png.Width()) * png.Height() > 1 << 20) return 0;
  const QImage image = png.ToImage();
  (void)image;
  QByteArray out;
  QBuffer sink(&out);
  sink.open(QIODevice::WriteOnly);
  png.InterlaceMethod = std::uint8_t(size & 1);
  png.FilterSet = pfNone | pfSub | pfUp | pfAverage | pfPaeth;
  png.SaveToStream(sink);
  TPNGObject again;
  QBuffer back(&out);
  back.open(QIODevice::ReadOnly);
  again.LoadFromStream(back);  // what we write we must read
  return 0;
}
