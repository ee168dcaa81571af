// The banner as a 32-bit BMP file: our own writer, since the save must hold 32 bits per pixel
// whatever a general image library would pick.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace bmp {
// BITMAPFILEHEADER + 40-byte BITMAPINFOHEADER, BI_RGB, bottom-up rows of B, G, R, A.
QByteArray Encode32(const QImage& image);
// Written through a temporary file renamed over the target; raises ETextFileError on failure.
void Save32(const QImage& image, const QString& path);
}  // namespace bmp
