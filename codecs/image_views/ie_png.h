// PNG reading and writing of the image views through libpng.
#pragma once

#include <QIODevice>

#include "codecs/image_views/image_view.h"

// True when the next bytes are the PNG signature; the stream is put back.
bool IsPngStream(QIODevice& stream);
// Never raises: a bad file sets progress.Aborting (the image is then unspecified).
bool ReadPngStream(QIODevice& stream, TIEBitmap& image, TIOParams& params, bool paramsOnly,
                   TIEProgress& progress);
// Raises EInvalidGraphic("Error on creating PNG") on any libpng error; a short write sets
// progress.Aborting and returns false.
bool WritePngStream(QIODevice& stream, const TIEBitmap& image, const TIOParams& params,
                    TIEProgress& progress);
