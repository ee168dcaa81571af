// The banner as a JPEG file through libjpeg (24-bit, given quality and progressive choice).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace jpegbanner {
// Raises std::runtime_error with the library's message when encoding fails.
QByteArray Encode(const QImage& image, int quality, bool progressive);
// Written through a temporary file renamed over the target.
void Save(const QImage& image, const QString& path, int quality, bool progressive);
}  // namespace jpegbanner
