// The one recipe by which the animation tools and the main window build an animated GIF:
// one frame per rendered bitmap, its graphic control block, the loop block on the first frame.
#pragma once

#include <QImage>
#include <QString>
#include <deque>
#include <future>
#include <memory>
#include <optional>

#include "codecs/gif/gif_image.h"
#include "platform/color.h"

// The index of `color` among the entries of the frame's active table that its pixels use
// (searched in IndexOf order), or -1. Padding entries of a table never become transparent.
int UsedColorIndex(const TGIFSubImage& frame, TColor color);

class TGIFBuilder {
 public:
  // Loop setting k: 0 loops for ever, 1 writes no loop block, any other k loops k - 1 times.
  explicit TGIFBuilder(int loopSetting);

  // How a palette bitmap goes in: with its own table and indices, or as its 32-bit copy would
  // (the same frame, made from the table without the copy).
  enum class TPaletteInput { KeepTable, AsTrueColour };

  // Appends the bitmap as a frame with its delay (hundredths of a second) and disposal
  // (0-3). A bitmap with more than 256 colours is reduced to an optimised palette with
  // Floyd-Steinberg dithering; 1- and 8-bit bitmaps keep their table unless `input` says
  // otherwise. Pixels of `transparent`, when the reduced frame still uses that colour, become
  // transparent.
  TGIFSubImage& AddFrame(const QImage& bitmap, int delay, int disposal,
                         std::optional<TColor> transparent = std::nullopt,
                         TPaletteInput input = TPaletteInput::KeepTable);
  // As AddFrame without a transparent colour, the table kept; the colour reduction runs on
  // another thread meanwhile (a few at a time), and the frames go in, in order, before the
  // image is next used. Its errors come then.
  void QueueFrame(const QImage& bitmap, int delay, int disposal);
  // The frames, those queued counted.
  int FrameCount() const { return image_->Frames().GetCount() + int(queued_.size()); }
  TGIFImage& Image() {
    TakeQueued();
    return *image_;
  }
  // Compacts and optimises the frames (cropping, unchanged pixels made transparent, colour
  // tables sorted). `sharedColorTable` then merges every table into one global table; it runs
  // after the frame optimisation so the merge sees the frames as they will be written.
  // `reductionMode` is handed to the frame optimiser. Last, the frames are repacked
  // (RepackFrames) to the smallest that show the same pictures, with the one table kept when
  // `sharedColorTable`.
  void Optimize(bool sharedColorTable = false, int reductionMode = 0);
  // Optimize, then writes the file (a failed write keeps the old file).
  void SaveToFile(const QString& fileName, bool sharedColorTable = false);

 private:
  // The control block and loop block of a frame just added.
  void Finish(TGIFSubImage& frame, int delay, int disposal, std::optional<TColor> transparent);
  // Adds the queued frames up to the last `keep`.
  void TakeQueued(size_t keep = 0);

  struct TQueued {
    QImage bitmap;
    int delay, disposal;
    std::future<QImage> reduced;
  };
  std::unique_ptr<TGIFImage> image_;
  int loopSetting_;
  std::deque<TQueued> queued_;
};
