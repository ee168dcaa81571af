// 32-bit BMP files.
#include "editor/document/bmp_writer.h"

#include "platform/text_file.h"

namespace bmp {
void Save32(const QImage& image, const QString& path) {
  textfile::WriteFileAtomically(path, Encode32(image));
}
}  // namespace bmp
