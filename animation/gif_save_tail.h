// TAnimatedGifSave: the save path every animation window shares. Frames go in through the
// fixed GIF recipe; the tail sets the last delay, optimises, writes the file in one piece,
// writes the design's project beside the other projects and offers the online cruncher.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "codecs/gif/gif_build.h"

class TFolderSyncs;

namespace gifsave {
// The loop spin's text as the recipe's loop setting: the integer (0 when not a number) taken
// as an unsigned 16-bit value.
int LoopSetting(const QString& text);
// A spin's text as an integer, `fallback` when it is not a number.
int IntOfText(const QString& text, int fallback);
// The disposal method of a frame choice: 0 leave in place, 1 restore to background, 2 restore
// to previous, anything else none.
int DisposalOfChoice(int choice);
// bytes / 1024 rounded to the nearest whole number, halves to even.
std::int64_t SizeInKB(std::int64_t bytes);
// True when a file of `bytes` gets the cruncher offer.
bool OffersCruncher(std::int64_t bytes, bool crunch, int crunchSize);
QString CruncherQuestion(std::int64_t bytes);
// True when the file part of `path`, its extension left out, is empty or only blanks: a name
// like "   .gif" names nothing the user would find again.
bool HasNoFileName(const QString& path);
}  // namespace gifsave

class TAnimatedGifSave {
 public:
  explicit TAnimatedGifSave(int loopSetting);

  // Appends a bitmap as a frame; returns the index of the new frame. With `transparent`, the
  // frame's pixels of that colour are see-through; a colour the frame lost in its reduction
  // leaves it opaque. `input` tells how a palette bitmap goes in.
  int AddGifFrame(const QImage& bitmap, int disposalChoice, int delay,
                  std::optional<TColor> transparent = std::nullopt,
                  TGIFBuilder::TPaletteInput input = TGIFBuilder::TPaletteInput::KeepTable);
  int FrameCount() const { return builder_.FrameCount(); }
  TGIFImage& Image() { return builder_.Image(); }

  // Sets the delay of this GIF's last frame; nothing when it has no frames.
  void SetLastFrameDelay(int delay);
  // Compacts and optimises the frames; `smallerFile` merges all tables into one global table.
  // The editors pass reduction mode 7, the one-step window 0.
  void Optimize(bool smallerFile, int reductionMode = 0);
  // Writes the GIF to `path` through a temporary file, so a failed write keeps the old file.
  // Throws with a message on failure, and when there is no frame to write. With `later`, the
  // folder is synced through it.
  void Write(const QString& path, TFolderSyncs* later = nullptr);

  struct TTail {
    QString outputPath;
    std::optional<int> lastFrameDelay;  // set on the last frame first
    bool smallerFile = false;
    int reductionMode = 0;
    // Writes the design's project for the GIF, its folder synced through `later`; empty: no
    // project is written.
    QString projectDirectory;
    std::function<void(const QString& projectPath, const QString& imagePath, TFolderSyncs& later)>
        writeProject;
    // Syncs the folders with the other files of the save; null: the tail syncs them itself.
    TFolderSyncs* later = nullptr;
    // The cruncher offer after the write.
    bool crunch = false;
    int crunchSize = 100;
    std::function<void()> openCruncher;
  };
  // The whole tail; returns the size of the written file. Errors propagate as exceptions and
  // leave the old file at the output path.
  std::int64_t Finish(const TTail& tail);

 private:
  TGIFBuilder builder_;
};

// Asks the cruncher question when a file of `bytes` gets the offer; Yes runs `open`.
void OfferCruncher(std::int64_t bytes, bool crunch, int crunchSize,
                   const std::function<void()>& open);
