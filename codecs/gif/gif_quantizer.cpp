// Octree quantiser and fixed palettes.
#include "codecs/gif/gif_quantizer.h"

#include <algorithm>

namespace {
// The cache has 4096 slots, picked by the top 12 bits of the hashed colour key.
constexpr int kLeafCacheBits = 12;
}

TColorQuantizer::TColorQuantizer(int maxColors, int colorBits)
    : maxColors_(maxColors), colorBits_(std::clamp(colorBits, 1, 8)) {
  // The limit must be at least 1: merging can go no further than the root as the one leaf, so the
  // loop in AddImagePixels would never end with 0.
  if (maxColors < 1) throw GIFException("Invalid color count");
  nodes_.reserve(1024);
  nodes_.resize(1);  // index 0 names no node
  cache_.resize(size_t(1) << kLeafCacheBits);
}

// Takes a merged-away node first and grows the array only when free_ is 0, which can mean an empty
// list because index 0 is never handed out. Growing may move the array, so no TNode reference may
// be held across this call.
std::int32_t TColorQuantizer::NewNode() {
  if (free_) {
    const std::int32_t n = free_;
    free_ = nodes_[size_t(n)].next;
    // A freed node still holds its old sums and its free-list link; both must go before it is used
    // again.
    nodes_[size_t(n)] = TNode{};
    return n;
  }
  nodes_.emplace_back();
  return std::int32_t(nodes_.size() - 1);
}

std::int32_t TColorQuantizer::LeafOf(int red, int green, int blue) {
  // Bit 24 sets black (0) apart from an empty slot, whose key is 0.
  const std::uint32_t key = 0x01000000u | std::uint32_t(red << 16 | green << 8 | blue);
  TCached& cached = cache_[(key * 2654435761u) >> (32 - kLeafCacheBits)];
  const bool inCube = ((red | green | blue) & ~0xFF) == 0;
  // A merge frees leaves that may later be reused elsewhere in the tree, so an entry counts only
  // while no merge has happened since it was stored.
  if (inCube && cached.key == key && cached.reductions == reductions_) return cached.leaf;
  // The root is made like any other node: first, at level 0.
  if (nodes_.size() == 1) {
    nodes_.emplace_back();
    TNode& root = nodes_[1];
    if (colorBits_ == 0) {
      root.isLeaf = true;
      ++leafCount_;
    } else {
      root.next = reducible_[0];
      reducible_[0] = 1;
    }
  }
  std::int32_t node = 1;
  for (int level = 0;; ++level) {
    if (nodes_[size_t(node)].isLeaf) break;
    const int mask = 0x80 >> level;
    // One bit of each component, highest first, picks the child. Red 200, green 100, blue 50 gives
    // child 4 at level 0 (only red has 0x80) and child 6 at level 1 (red and green have 0x40).
    const int child = ((red & mask) ? 4 : 0) | ((green & mask) ? 2 : 0) | ((blue & mask) ? 1 : 0);
    std::int32_t next = nodes_[size_t(node)].children[size_t(child)];
    if (!next) {
      next = NewNode();  // may move the nodes
      nodes_[size_t(node)].children[size_t(child)] = next;
      TNode& made = nodes_[size_t(next)];
      if (level + 1 == colorBits_) {
        made.isLeaf = true;
        ++leafCount_;
      } else {
        // New inner nodes go to the head of their level's list, so ReduceTree merges the newest of
        // a level first.
        made.next = reducible_[size_t(level + 1)];
        reducible_[size_t(level + 1)] = next;
      }
    }
    node = next;
  }
  if (inCube) cached = {key, reductions_, node};
  return node;
}

// Adds at most one leaf and does not check the limit; AddImagePixels merges afterwards.
void TColorQuantizer::AddColor(int red, int green, int blue, std::int64_t count) {
  TNode& leaf = nodes_[size_t(LeafOf(red, green, blue))];
  leaf.pixelCount += count;
  leaf.redSum += red * count;
  leaf.greenSum += green * count;
  leaf.blueSum += blue * count;
}

// Merges one inner node of the deepest level that has any: its children's sums move into it and it
// becomes a leaf itself.
void TColorQuantizer::ReduceTree() {
  int level = colorBits_ - 1;
  while (level > 0 && !reducible_[size_t(level)]) --level;
  const std::int32_t index = reducible_[size_t(level)];
  if (!index) return;
  // Outdates the whole colour cache at once, without touching its slots.
  ++reductions_;
  TNode& node = nodes_[size_t(index)];
  reducible_[size_t(level)] = node.next;
  node.next = 0;
  int removed = 0;
  // Every child is a leaf: nodes deeper than the deepest reducible level are.
  for (std::int32_t& c : node.children) {
    if (!c) continue;
    TNode& child = nodes_[size_t(c)];
    node.pixelCount += child.pixelCount;
    node.redSum += child.redSum;
    node.greenSum += child.greenSum;
    node.blueSum += child.blueSum;
    child.next = free_;
    free_ = c;
    c = 0;
    ++removed;
  }
  node.isLeaf = true;
  // The children go and their parent becomes a leaf: three children lower the count by 2, a single
  // child leaves it unchanged, which is why callers must loop.
  leafCount_ -= removed - 1;
}

void TColorQuantizer::AddImagePixels(TDIBReader& reader) {
  // A run of one colour goes in at once: after its first pixel the colour has a leaf, so the
  // rest make no node and no reduction, and sums do not care how they are split.
  for (int y = 0; y < reader.Height(); ++y) {
    // Rows are read as three bytes per pixel, blue first, so the reader must deliver 24-bit
    // pixels.
    const std::uint8_t* p = reader.GetRow(y);
    const std::uint8_t* end = p + 3 * reader.Width();
    while (p != end) {
      const std::uint8_t b = p[0], g = p[1], r = p[2];
      std::int64_t run = 1;
      for (p += 3; p != end && p[0] == b && p[1] == g && p[2] == r; p += 3) ++run;
      AddColor(r, g, b, run);
      while (leafCount_ > maxColors_) ReduceTree();
    }
  }
}

int TColorQuantizer::WritePaletteEntries(std::array<std::uint8_t, 4 * 256>& quads) const {
  int n = 0;
  auto walk = [&](auto&& self, std::int32_t index) -> void {
    // Stopping at 256 leaves keeps the writes inside the array.
    if (!index || n >= 256) return;
    const TNode& node = nodes_[size_t(index)];
    if (node.isLeaf) {
      std::uint8_t* q = quads.data() + 4 * n++;
      const std::int64_t c = node.pixelCount;
      // Each entry is the mean of the leaf's pixels, rounded down: blues 10, 11 and 11 sum to 32
      // and give 10.
      q[0] = std::uint8_t(c ? node.blueSum / c : 0);
      q[1] = std::uint8_t(c ? node.greenSum / c : 0);
      q[2] = std::uint8_t(c ? node.redSum / c : 0);
      q[3] = 0;
      return;
    }
    for (const std::int32_t child : node.children) self(self, child);
  };
  // With only node 0 in the array no colour was added, and there is no root to walk.
  if (nodes_.size() > 1) walk(walk, 1);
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

// The palette's size does not depend on how many colours are found: entries left over stay black.
// With system colours it is always 256, and colorCount is only checked.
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
    // The system colours take 0 to 9 and 246 to 255, leaving 10 to 245 for the image.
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

// Blue changes fastest, so a colour sits at 36r + 6g + b: (255, 0, 51) is entry 181.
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

// Layout: ten system colours at 0, the cube at 10, the greys at 226 and the other ten system
// colours at 246, where CreateQuantizedPalette puts them too.
TPalette CreateScreenHalftonePalette() {
  const auto& sys = SystemPaletteColors();
  TPalette p(sys.begin(), sys.begin() + 10);
  p += CreateWebSafePalette();
  // Greys between the cube's six, so that grey ramps dither smoothly.
  for (int j = 1; j <= 20; ++j) {
    // Rounds 255j / 21 to the nearest whole number: 12 for j = 1, 243 for j = 20. None of the
    // twenty equals a grey of the cube.
    const int v = (255 * j + 10) / 21;
    p.append(qRgb(v, v, v));
  }
  p.append(TPalette(sys.begin() + 10, sys.end()));
  return p;
}
