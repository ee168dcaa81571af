// Making animated GIFs small before they are saved: colour tables sorted by use, pixels that
// repeat the previous frame made transparent, transparent borders cropped, frames and
// extensions that change nothing removed, and all colour tables merged into one.
#pragma once

#include <vector>

#include "codecs/gif/gif_image.h"

namespace gifopt {
inline constexpr int CropBorders = 0x01;
inline constexpr int RemoveUnchanged = 0x02;
inline constexpr int CleanUp = 0x04;
inline constexpr int SortColors = 0x08;
inline constexpr int CheckReduction = 0x10;
inline constexpr int All = 0x0F;
}  // namespace gifopt

// Sorts a frame's local table by use, largest first, dropping colours no pixel uses; returns
// true when it ran (at least 2 entries and some pixel to count).
bool SortByUsage(TGIFSubImage& frame);
// The same for the global table over the frames that use it.
bool SortGlobalByUsage(TGIFImage& image);

// Shrinks a transparent frame to the rectangle of its non-transparent pixels; an all-transparent
// frame is cleared (it loses its extensions too). Returns true when the frame changed.
bool CropTransparentBorder(TGIFSubImage& frame);
// Pixels equal to what `previous` leaves on screen become transparent. Returns true when some did.
bool RemoveUnchangedPixels(TGIFSubImage& frame, TGIFSubImage* previous);

// The frame's graphic control extension, made and added to its list when it has none.
TGIFGraphicControlExtension& EnsureControlExtension(TGIFSubImage& frame);

// Options are the gifopt bits; the dither method and palette bits play no part.
void OptimizeFrames(TGIFImage& image, int options, int reductionMode = 7, int ditherMethod = 0,
                    int paletteBits = 8);
// Replaces every colour table by one global table of the most used colours.
void OptimizeColorMaps(TGIFImage& image);

// The use counts of one colour table, for OptimizeColorMaps.
class THistogram {
 public:
  struct Entry {
    int Count = 0;
    int Index = 0;       // in its own table
    int NewIndex = 256;  // in the merged table; 256 until assigned
    TGIFColor Color;
    Entry* MergedInto = nullptr;
  };
  explicit THistogram(TGIFColorMap& map);
  // Counts the frame's pixels; returns true when the frame uses its transparent index.
  bool ProcessFrame(TGIFSubImage& frame);
  // Sorts by use and keeps the used entries in List.
  void Prune();
  void MapFrames(int newTransparent) const;

  TGIFColorMap& Map;
  std::vector<Entry> Entries;
  std::vector<Entry*> List;
  std::vector<TGIFSubImage*> Frames;
};

class TColorMapOptimizer {
 public:
  explicit TColorMapOptimizer(TGIFImage& image) : image_(image) {}
  void Optimize();

 private:
  TGIFImage& image_;
  std::vector<std::unique_ptr<THistogram>> histograms_;
  std::vector<THistogram::Entry*> entries_;
  bool transparencyNeeded_ = false;
  int newTransparent_ = -1;
  std::vector<TGIFColor> table_;
};
