// BMP files beside Qt's codec: the size from the header (Qt reports none for rows stored
// top-down), 32-bit files whose fourth byte holds alpha, 16-bit files at full brightness, and the
// program's 32-bit writer.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QSize>

namespace bmp {
// The picture size in the BMP header at the device's position, nothing consumed; invalid when
// the device holds no BMP header.
QSize PeekSize(QIODevice& device);

// Decodes a BMP, refusing sizes over the program's picture limit first. A 32-bit BI_RGB file
// may carry alpha in its fourth bytes, as earlier versions of the program wrote it: they count as
// alpha when they vary and either most are non-zero or every pixel where the byte is 0 is black
// (a byte left 0 under a coloured picture is unused, as other programs leave it). 16-bit files
// widen their channels to 8 bits by repeating the high bits. Everything else is Qt's. Raises
// EInvalidGraphic.
QImage Read(QIODevice& device);

// Some pixel is less than opaque: Encode32 then writes the form that declares alpha.
bool HasTransparency(const QImage& image);

// A 32-bit BMP, rows bottom-up. An opaque picture gets the plain form (40-byte header, BI_RGB, a
// fourth byte of 255); one with transparency a BITMAPV5HEADER with BI_BITFIELDS and an alpha
// mask, which every reader takes as alpha.
QByteArray Encode32(const QImage& image);
}  // namespace bmp
