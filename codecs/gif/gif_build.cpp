// Building an animated GIF frame by frame.
#include "codecs/gif/gif_build.h"

#include "codecs/gif/gif_frame_convert.h"
#include "codecs/gif/gif_optimize.h"
#include "codecs/gif/gif_repack.h"

int UsedColorIndex(const TGIFSubImage& frame, TColor color) {
  const TGIFColorMap& map = frame.GetActiveColorMap();
  TColorUsage usage;
  map.CountUsage(usage);
  const TGIFColor c{std::uint8_t(color.red()), std::uint8_t(color.green()),
                    std::uint8_t(color.blue())};
  const int n = map.Count();
  for (int k = 0; k < n; ++k) {
    const int i = map.SortFlag() ? k : n - 1 - k;
    if (usage[size_t(i)].count > 0 && map.Entry(i) == c) return i;
  }
  return -1;
}

TGIFBuilder::TGIFBuilder(int loopSetting)
    : image_(std::make_unique<TGIFImage>()), loopSetting_(loopSetting) {
  // Every animation is reduced to an octree palette with Floyd-Steinberg and LZW coded.
  image_->ColorReductionMode = 7;
  image_->DitherMethod = 1;
  image_->CompressionMethod = 0;
}

TGIFSubImage& TGIFBuilder::AddFrame(const QImage& bitmap, int delay, int disposal,
                                    std::optional<TColor> transparent, TPaletteInput input) {
  // Rendered banners hold thousands of colours: the frame is reduced by the image's settings
  // (octree palette, Floyd-Steinberg), not taken colour by colour.
  const int added = input == TPaletteInput::AsTrueColour ? AddTrueColourFrame(*image_, bitmap)
                                                         : AddBitmapFrame(*image_, bitmap);
  TGIFSubImage& frame = *image_->Frames()[added];
  TGIFGraphicControlExtension* gce = &EnsureControlExtension(frame);
  gce->SetDelay(delay);
  gce->SetDisposal(disposal);
  if (transparent) {
    // A colour that the reduction dropped leaves the frame opaque rather than index -1.
    const int index = UsedColorIndex(frame, *transparent);
    if (index >= 0) {
      gce->SetTransparent(true);
      gce->SetTransparentColorIndex(index);
    }
  }
  if (image_->Frames().GetCount() == 1 && loopSetting_ != 1) {
    auto loop = std::make_unique<TGIFAppExtNSLoop>(&frame);
    loop->LoopCount = std::uint16_t(loopSetting_ == 0 ? 0 : loopSetting_ - 1);
    frame.ExtensionList().Add(std::move(loop));
  }
  return frame;
}

void TGIFBuilder::Optimize(bool sharedColorTable, int reductionMode) {
  image_->CompressionMethod = 0;
  image_->ColorReductionMode = 7;
  image_->Compact();
  OptimizeFrames(*image_, gifopt::All, reductionMode, 0, 8);
  if (sharedColorTable) OptimizeColorMaps(*image_);
  RepackFrames(*image_, sharedColorTable);
}

void TGIFBuilder::SaveToFile(const QString& fileName, bool sharedColorTable) {
  Optimize(sharedColorTable);
  image_->SaveToFile(fileName);
}
