// TIEQuantizer: a palette of at most N colours for an image (own palette, grey ramp, exact
// colour list, NeuQuant from 128 colours, variance boxes below) and colour-to-index lookup.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "codecs/image_views/image_view.h"

struct TNeuQuant;

struct TVarianceQuantizer {
  std::array<std::int32_t, 32768> lookup{};  // 5-bit cell (red major) to palette index
  int boxes = 0;
};

// Builds the palette into `palette` (which must hold `count` entries; entries a method does
// not fill keep their values) and returns the quantizer, or null for an empty image.
std::unique_ptr<TVarianceQuantizer> CreateVarianceQuantizer(const TIEBitmap& image,
                                                            std::span<TIERGB> palette, int count);
int VarianceQuantizerColorIndex(const TVarianceQuantizer& q, int colour);

// The entry with the smallest sum of absolute channel differences; the first on a tie.
int NearestPaletteIndex(std::span<const TIERGB> palette, TIERGB colour);

// NeuQuant's sampling factor for an image of `pixels` pixels.
int NeuQuantSampleFactor(std::int64_t pixels);

class TIEQuantizer {
 public:
  // `palette` must hold at least `count` entries. Quality −1 derives the sampling from the
  // image size.
  TIEQuantizer(const TIEBitmap& image, std::span<TIERGB> palette, int count, int quality = -1);
  ~TIEQuantizer();
  TIEQuantizer(const TIEQuantizer&) = delete;
  TIEQuantizer& operator=(const TIEQuantizer&) = delete;

  // `colour` packed as red × 65536 + green × 256 + blue; −1 when the exact list lacks it.
  int GetColorIndex(int colour) const;
  int GetColorIndex(TIERGB c) const { return GetColorIndex(c.Packed()); }
  bool IsGray() const { return gray_; }
  // How many palette entries the method filled.
  int FilledCount() const { return filled_; }
  enum class Method { OwnPalette, GrayRamp, Exact, NeuQuant, Variance };
  Method UsedMethod() const { return method_; }

 private:
  const TIEBitmap& image_;
  int count_;
  bool gray_ = false;
  int filled_ = 0;
  Method method_ = Method::OwnPalette;
  std::unordered_map<int, int> exact_;
  std::unique_ptr<TNeuQuant> neuquant_;
  std::unique_ptr<TVarianceQuantizer> variance_;
};
