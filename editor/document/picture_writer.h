// Writes a 32-bit picture as a file of the kind its extension names (GIF, PNG, JPEG, BMP),
// through the program's own codecs; the slicer and the image edit tool share it.
#pragma once

#include <QImage>
#include <QString>

namespace picturewriter {
// ".GIF", ".PNG", ".JPG", ".JPEG" or ".BMP", in any case.
bool HasWriter(const QString& fileName);
// A GIF keeps the picture's exact colours while they fit a palette (reduced otherwise) and
// makes pixels with alpha below 128 transparent; a PNG keeps the alpha channel; JPEG quality 90.
// Written through a temporary file renamed over the target. Raises std::exception with a
// message for the user (no writer for the extension, a failed write).
void Write(const QImage& picture, const QString& fileName);
}  // namespace picturewriter
