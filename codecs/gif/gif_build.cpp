// Building an animated GIF frame by frame.
#include "codecs/gif/gif_build.h"

#include <algorithm>
#include <system_error>
#include <thread>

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
  TakeQueued();
  // Rendered banners hold thousands of colours: the frame is reduced by the image's settings
  // (octree palette, Floyd-Steinberg), not taken colour by colour.
  const int added = input == TPaletteInput::AsTrueColour ? AddTrueColourFrame(*image_, bitmap)
                                                         : AddBitmapFrame(*image_, bitmap);
  TGIFSubImage& frame = *image_->Frames()[added];
  Finish(frame, delay, disposal, transparent);
  return frame;
}

void TGIFBuilder::QueueFrame(const QImage& bitmap, int delay, int disposal) {
  if (!IsReducedBitmap(bitmap)) {
    AddFrame(bitmap, delay, disposal);
    return;
  }
  // Each frame is reduced on its own, as AddFrame would: the same frames in the same order.
  const unsigned cores = std::thread::hardware_concurrency();
  const size_t atOnce = std::clamp<size_t>(cores > 1 ? cores - 1 : 1, 1, 4);
  TakeQueued(atOnce - 1);
  const int mode = image_->ColorReductionMode, method = image_->DitherMethod,
            bits = image_->PaletteBits;
  std::future<QImage> reduced;
  try {
    reduced = std::async(std::launch::async,
                         [=] { return ReduceFrameBitmap(bitmap, mode, method, bits); });
  } catch (const std::system_error&) {  // no thread to be had: here, then
    TakeQueued();
    AddFrame(bitmap, delay, disposal);
    return;
  }
  queued_.push_back({bitmap, delay, disposal, std::move(reduced)});
}

void TGIFBuilder::TakeQueued(size_t keep) {
  while (queued_.size() > keep) {
    TQueued q = std::move(queued_.front());
    queued_.pop_front();
    const int added = AddReducedFrame(*image_, q.bitmap, q.reduced.get());
    Finish(*image_->Frames()[added], q.delay, q.disposal, std::nullopt);
  }
}

void TGIFBuilder::Finish(TGIFSubImage& frame, int delay, int disposal,
                         std::optional<TColor> transparent) {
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
}

void TGIFBuilder::Optimize(bool sharedColorTable, int reductionMode) {
  TakeQueued();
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
