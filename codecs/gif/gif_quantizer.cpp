// Octree quantiser and fixed palettes.
#include "codecs/gif/gif_quantizer.h"

#include <algorithm>

TColorQuantizer::TColorQuantizer(int maxColors, int colorBits)
    : maxColors_(maxColors), colorBits_(std::clamp(colorBits, 1, 8)) {
  if (maxColors < 1) throw GIFException("Invalid color count");
}

void TColorQuantizer::AddColor(int red, int green, int blue) {
  std::unique_ptr<TOctreeNode>* slot = &root_;
  for (int level = 0;; ++level) {
    if (!*slot) {
      *slot = std::make_unique<TOctreeNode>();
      TOctreeNode* n = slot->get();
      if (level == colorBits_) {
        n->IsLeaf = true;
        ++leafCount_;
      } else {
        n->Next = reducible_[size_t(level)];
        reducible_[size_t(level)] = n;
      }
    }
    TOctreeNode* node = slot->get();
    if (node->IsLeaf) {
      ++node->PixelCount;
      node->RedSum += red;
      node->GreenSum += green;
      node->BlueSum += blue;
      return;
    }
    const int mask = 0x80 >> level;
    const int child = ((red & mask) ? 4 : 0) | ((green & mask) ? 2 : 0) | ((blue & mask) ? 1 : 0);
    slot = &node->Children[size_t(child)];
  }
}

void TColorQuantizer::ReduceTree() {
  int level = colorBits_ - 1;
  while (level > 0 && !reducible_[size_t(level)]) --level;
  TOctreeNode* node = reducible_[size_t(level)];
  if (!node) return;
  reducible_[size_t(level)] = node->Next;
  node->Next = nullptr;
  int removed = 0;
  for (auto& child : node->Children) {
    if (!child) continue;
    node->PixelCount += child->PixelCount;
    node->RedSum += child->RedSum;
    node->GreenSum += child->GreenSum;
    node->BlueSum += child->BlueSum;
    child.reset();
    ++removed;
  }
  node->IsLeaf = true;
  leafCount_ -= removed - 1;
}

void TColorQuantizer::AddImagePixels(TDIBReader& reader) {
  for (int y = 0; y < reader.Height(); ++y) {
    const std::uint8_t* p = reader.GetRow(y);
    for (int x = 0; x < reader.Width(); ++x, p += 3) {
      AddColor(p[2], p[1], p[0]);
      while (leafCount_ > maxColors_) ReduceTree();
    }
  }
}

int TColorQuantizer::WritePaletteEntries(std::array<std::uint8_t, 4 * 256>& quads) const {
  int n = 0;
  auto walk = [&](auto&& self, const TOctreeNode* node) -> void {
    if (!node || n >= 256) return;
    if (node->IsLeaf) {
      std::uint8_t* q = quads.data() + 4 * n++;
      const std::int64_t c = node->PixelCount;
      q[0] = std::uint8_t(c ? node->BlueSum / c : 0);
      q[1] = std::uint8_t(c ? node->GreenSum / c : 0);
      q[2] = std::uint8_t(c ? node->RedSum / c : 0);
      q[3] = 0;
      return;
    }
    for (const auto& child : node->Children) self(self, child.get());
  };
  walk(walk, root_.get());
  return n;
}

const std::array<QRgb, 20>& SystemPaletteColors() {
  static const std::array<QRgb, 20> colors = {
      qRgb(0, 0, 0),       qRgb(128, 0, 0),     qRgb(0, 128, 0),     qRgb(128, 128, 0),
      qRgb(0, 0, 128),     qRgb(128, 0, 128),   qRgb(0, 128, 128),   qRgb(192, 192, 192),
      qRgb(192, 220, 192), qRgb(166, 202, 240), qRgb(255, 251, 240), qRgb(160, 160, 164),
      qRgb(128, 128, 128), qRgb(255, 0, 0),     qRgb(0, 255, 0),     qRgb(255, 255, 0),
      qRgb(0, 0, 255),     qRgb(255, 0, 255),   qRgb(0, 255, 255),   qRgb(255, 255, 255)};
  return colors;
}

TPalette CreateQuantizedPalette(TDIBReader& reader, int colorCount, int colorBits,
                                bool keepSystemColors) {
  if (colorCount < 1) throw GIFException("Invalid color count");
  colorCount = std::min(colorCount, 256);
  TPalette palette(keepSystemColors ? 256 : colorCount, qRgb(0, 0, 0));
  int first = 0, quantized = colorCount;
  if (keepSystemColors) {
    const auto& sys = SystemPaletteColors();
    for (int i = 0; i < 10; ++i) {
      palette[i] = sys[size_t(i)];
      palette[246 + i] = sys[size_t(10 + i)];
    }
    first = 10;
    quantized = 236;
  }
  TColorQuantizer quantizer(quantized, colorBits);
  quantizer.AddImagePixels(reader);
  std::array<std::uint8_t, 4 * 256> quads{};
  const int n = std::min(quantizer.WritePaletteEntries(quads), quantized);
  for (int i = 0; i < n; ++i)
    palette[first + i] =
        qRgb(quads[size_t(4 * i + 2)], quads[size_t(4 * i + 1)], quads[size_t(4 * i)]);
  return palette;
}

TPalette CreateQuantizedPaletteFromBitmap(QImage& bitmap, int colorCount, int colorBits,
                                          bool keepSystemColors) {
  TDIBReader reader(bitmap, TPixelFormat::pf24bit);
  return CreateQuantizedPalette(reader, colorCount, colorBits, keepSystemColors);
}

TPalette CreateWebSafePalette() {
  TPalette p;
  p.reserve(216);
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) p.append(qRgb(51 * r, 51 * g, 51 * b));
  return p;
}

TPalette CreateGreyRampPalette() {
  TPalette p;
  p.reserve(256);
  for (int i = 0; i < 256; ++i) p.append(qRgb(i, i, i));
  return p;
}

TPalette CreateBlackWhitePalette() { return {qRgb(0, 0, 0), qRgb(255, 255, 255)}; }

TPalette CreateSystemGreyPalette() {
  return {qRgb(0, 0, 0), qRgb(128, 128, 128), qRgb(192, 192, 192), qRgb(255, 255, 255)};
}

TPalette CreateSystemDefaultPalette() {
  const auto& sys = SystemPaletteColors();
  return TPalette(sys.begin(), sys.end());
}

TPalette CreateScreenHalftonePalette() {
  const auto& sys = SystemPaletteColors();
  TPalette p(sys.begin(), sys.begin() + 10);
  p += CreateWebSafePalette();
  // Greys between the cube's six, so that grey ramps dither smoothly.
  for (int j = 1; j <= 20; ++j) {
    const int v = (255 * j + 10) / 21;
    p.append(qRgb(v, v, v));
  }
  p.append(TPalette(sys.begin() + 10, sys.end()));
  return p;
}
