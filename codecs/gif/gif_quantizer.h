// The octree colour quantiser that builds a palette from an image, and the fixed palettes of
// the colour reduction modes (web-safe cube, greys, black and white, system and halftone).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "codecs/gif/gif_color_reduction.h"

class TOctreeNode {
 public:
  bool IsLeaf = false;
  std::int64_t PixelCount = 0;
  // 64-bit: a large one-colour image overflows 32-bit sums.
  std::int64_t RedSum = 0, GreenSum = 0, BlueSum = 0;
  TOctreeNode* Next = nullptr;  // next reducible node of the same level
  std::array<std::unique_ptr<TOctreeNode>, 8> Children;
};

class TColorQuantizer {
 public:
  // At least one colour (raises "Invalid color count" otherwise); precision 1..8 bits.
  TColorQuantizer(int maxColors, int colorBits);
  void AddColor(int red, int green, int blue);
  void AddImagePixels(TDIBReader& reader);
  // One blue-green-red-reserved quad per leaf, depth first; returns the number written.
  int WritePaletteEntries(std::array<std::uint8_t, 4 * 256>& quads) const;
  int LeafCount() const { return leafCount_; }

 private:
  void ReduceTree();
  std::unique_ptr<TOctreeNode> root_;
  int leafCount_ = 0;
  std::array<TOctreeNode*, 8> reducible_{};
  int maxColors_;
  int colorBits_;
};

// The stock 20-colour system palette (the first and last ten of a 256-colour display).
const std::array<QRgb, 20>& SystemPaletteColors();

TPalette CreateQuantizedPalette(TDIBReader& reader, int colorCount, int colorBits,
                                bool keepSystemColors);
TPalette CreateQuantizedPaletteFromBitmap(QImage& bitmap, int colorCount, int colorBits,
                                          bool keepSystemColors);
TPalette CreateWebSafePalette();
TPalette CreateGreyRampPalette();
TPalette CreateBlackWhitePalette();
TPalette CreateSystemGreyPalette();
// The 20 system colours around a 6x6x6 cube and 20 extra greys: 256 entries.
TPalette CreateScreenHalftonePalette();
TPalette CreateSystemDefaultPalette();
