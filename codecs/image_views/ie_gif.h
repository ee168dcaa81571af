// The compress dialogs' still-GIF codec: one frame of a GIF into an image view and an image
// view out as a one-frame GIF89a, with the classic LZW coder behind both.
#pragma once

#include <QIODevice>
#include <QString>
#include <cstdint>
#include <span>

#include "codecs/image_views/image_view.h"

// Reads the frame named by GIF_ImageIndex. Failure sets progress.Aborting; the image is then
// left in an unspecified state (callers load into a scratch bitmap).
bool ReadGifStream(QIODevice& stream, TIEBitmap& image, TIOParams& params, bool withoutAlpha,
                   bool paramsOnly, TIEProgress& progress);
// Written beside the target and renamed over it; false (old file kept) on failure or abort.
bool WriteGifFile(const QString& fileName, const TIEBitmap& image, TIOParams& params,
                  TIEProgress& progress);
bool WriteGifStream(QIODevice& stream, const TIEBitmap& image, TIOParams& params,
                    TIEProgress& progress);

// Code sizes 1 to 9; false when the stream ended inside the data before every pixel arrived.
bool GifLzwDecompress(QIODevice& stream, int height, int width, std::uint8_t* indices,
                      bool interlaced);
void GifLzwCompress(QIODevice& stream, int height, int width, int bitsPerPixel,
                    const std::uint8_t* indices, bool interlaced);
