// GIF pictures on the clipboard: the file's bytes under the format "GIF Image", and a pasted
// bitmap taken as a one-frame image.
#pragma once

#include <QMimeData>

#include "codecs/gif/gif_image.h"

// The image's bytes under GIFClipboardFormat; an empty image puts nothing there.
void SaveToClipboardFormat(const TGIFImage& image, QMimeData& data);
// Reads "GIF Image" data (with the reader's limits and messages: it is outside input) or a
// bitmap. Raises "Unsupported clipboard format" for anything else.
void LoadFromClipboardFormat(TGIFImage& image, const QMimeData& data);

// The system clipboard.
void CopyGIFToClipboard(const TGIFImage& image);
void PasteGIFFromClipboard(TGIFImage& image);
