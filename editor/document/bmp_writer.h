// The banner as a 32-bit BMP file: our own writer, since the save must hold 32 bits per pixel
// whatever a general image library would pick.
#pragma once

#include <QImage>
#include <QString>

#include "codecs/bmp_file.h"

namespace bmp {
// bmp::Encode32 written through a temporary file renamed over the target; raises ETextFileError
// on failure.
void Save32(const QImage& image, const QString& path);
}  // namespace bmp
