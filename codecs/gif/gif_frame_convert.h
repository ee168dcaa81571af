// Conversion between GIF frames and bitmaps: a frame made from a bitmap (reduced to a palette
// by the image's settings, transparency from the mask), a frame rendered into an 8-bit bitmap
// with a one-bit mask, the image's bitmap, and copying whole images.
#pragma once

#include <QImage>
#include <array>

#include "codecs/gif/gif_color_reduction.h"
#include "codecs/gif/gif_image.h"

// Copies descriptor, pixels, local table and (as copies owned by `frame`) the extensions.
void AssignFrame(TGIFSubImage& frame, const TGIFSubImage& source);
// Pf1bit and pf8bit bitmaps keep their indices and table; any other is reduced with the
// image's ColorReductionMode, DitherMethod and PaletteBits. With `transparent`, pixels whose
// alpha is below 128 become transparent (ApplyMask).
void AssignFrame(TGIFSubImage& frame, const QImage& bitmap, bool transparent);
// As above, transparent when some pixel has alpha below 128.
void AssignFrame(TGIFSubImage& frame, const QImage& bitmap);
// Whether AssignFrame reduces the bitmap's colours (a bitmap with pixels, neither pf1bit nor
// pf8bit).
bool IsReducedBitmap(const QImage& bitmap);
// The palette bitmap AssignFrame makes of such a bitmap with those settings. Touches nothing
// shared: it may run on another thread.
QImage ReduceFrameBitmap(const QImage& bitmap, int reductionMode, int ditherMethod,
                         int paletteBits);
// As AssignFrame of the bitmap's 32-bit copy (ARGB32): a palette bitmap is reduced from its
// table, giving the same frame without the copy.
void AssignFrameAsTrueColour(TGIFSubImage& frame, const QImage& bitmap);
// Whether the bitmap's 32-bit copy (ARGB32) has a pixel with alpha below 128; a palette bitmap
// is looked at entry by entry, without the copy.
bool HasSeeThroughPixelsAsTrueColour(const QImage& bitmap);
// Pixels under a non-zero mask pixel become a new transparent (black) entry of the local
// table; the mask is ignored when the table is empty or full.
void ApplyMask(TGIFSubImage& frame, const QImage& mask);
// The mask of a bitmap: 1 where alpha is below 128 (pf8bit, entries black and white).
QImage AlphaMask(const QImage& bitmap);

// The palette a frame is drawn with: web-safe when dithering for a palette display, else the
// local table, else the global one.
TPalette FramePalette(const TGIFSubImage& frame, bool dithered = false);
// Null bitmap for an empty frame. "Rendering..." progress is reported.
TFrameBitmap RenderFrame(const TGIFSubImage& frame, bool needMask = true, bool dithered = false);

// The image at its logical screen size (pf8bit): the first frame at its position.
QImage GetImageBitmap(const TGIFImage& image);
// Copies header, settings and every frame; the destination keeps its own OnProgress and
// OnWarningMessage, the source's being used while copying.
void AssignGIFImage(TGIFImage& dest, const TGIFImage& source);
// Appends a frame made from a bitmap by AssignFrame; returns its index.
int AddBitmapFrame(TGIFImage& image, const QImage& bitmap);
// As AddBitmapFrame of a bitmap whose reduction ReduceFrameBitmap made already.
int AddReducedFrame(TGIFImage& image, const QImage& bitmap, QImage reduced);
// The same by AssignFrameAsTrueColour.
int AddTrueColourFrame(TGIFImage& image, const QImage& bitmap);
// Appends a copy of the source's first frame, its active colour table as the local table
// (no second reduction); returns its index, -1 for an empty source.
int AddGIFImage(TGIFImage& image, const TGIFImage& source);
