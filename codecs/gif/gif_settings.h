// The GIF unit's settings: the values every new TGIFImage starts with, and the switches that
// reading and form streaming consult. Set on the GUI thread, before images are made.
#pragma once

#include <cstdint>

struct TGIFUnitSettings {
  std::uint16_t DefaultPaintOptions = 0x060F;
  int DefaultColorReductionMode = 6;
  int DefaultPaletteBits = 8;
  int DefaultDitherMethod = 0;
  int DefaultCompressionMethod = 0;
  int DefaultPainterPriority = 3;
  int DefaultPlaybackSpeed = 100;
  // Render each frame's bitmap right after it was read.
  bool RenderFramesOnLoad = false;
  // Optimise an image before it is written into form data.
  bool OptimizeOnStreamWrite = false;
  // True on displays of at most 8 bits per pixel (never on the displays Qt drives here).
  bool AutoDitherActive = false;
};

// The one set of unit settings of the program.
TGIFUnitSettings& GIFUnitSettings();

// The clipboard format of GIF pictures.
inline constexpr const char* GIFClipboardFormat = "GIF Image";
