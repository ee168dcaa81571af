// The octree colour quantiser that builds a palette from an image, and the fixed palettes of
// the colour reduction modes (web-safe cube, greys, black and white, system and halftone).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "codecs/gif/gif_color_reduction.h"

// Octree quantiser. The nodes live in one array and are named by their place in it (0: none,
// 1: the root); nodes merged away go to a free list for reuse.
class TColorQuantizer {
 public:
  // At least one colour (raises "Invalid color count" otherwise); precision 1..8 bits.
  TColorQuantizer(int maxColors, int colorBits);
  void AddColor(int red, int green, int blue) { AddColor(red, green, blue, 1); }
  // `count` pixels of one colour: as that many AddColor calls in a row.
  void AddColor(int red, int green, int blue, std::int64_t count);
  void AddImagePixels(TDIBReader& reader);
  // One blue-green-red-reserved quad per leaf, depth first; returns the number written.
  int WritePaletteEntries(std::array<std::uint8_t, 4 * 256>& quads) const;
  int LeafCount() const { return leafCount_; }

 private:
  struct TNode {
    bool isLeaf = false;
    std::int64_t pixelCount = 0;
    // 64-bit: a large one-colour image overflows 32-bit sums.
    std::int64_t redSum = 0, greenSum = 0, blueSum = 0;
    std::int32_t next = 0;  // next reducible node of the same level, or the next free node
    std::array<std::int32_t, 8> children{};
  };
  std::int32_t NewNode();
  // The leaf the colour falls in, made (and the tree reduced) as AddColor does.
  std::int32_t LeafOf(int red, int green, int blue);
  void ReduceTree();
  std::vector<TNode> nodes_;
  std::int32_t free_ = 0;
  int leafCount_ = 0;
  std::array<std::int32_t, 8> reducible_{};
  int maxColors_;
  int colorBits_;
  // Colour to leaf, good until the tree is next reduced (which is when leaves go).
  struct TCached {
    std::uint32_t key = 0;  // colour | 0x01000000 when filled
    std::uint64_t reductions = 0;
    std::int32_t leaf = 0;
  };
  std::vector<TCached> cache_;
  std::uint64_t reductions_ = 0;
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
