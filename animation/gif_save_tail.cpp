// The shared animated GIF save tail.
#include "animation/gif_save_tail.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

#include "animation/one_step/own_animation.h"
#include "codecs/gif/gif_optimize.h"
#include "codecs/gif/gif_stream.h"
#include "platform/checked_file.h"
#include "platform/prompt.h"

namespace gifsave {
// Carries a finished set of frames from the builder to a file on disk. Small helpers turn the
// windows' texts and choices into GIF values, and TAnimatedGifSave passes frames to its builder
// under those values. Finish then runs the closing steps in a fixed order: last delay, optimising,
// writing, project, folder sync, cruncher offer. Exceptions from a step pass to the caller, and
// the steps after it do not run.
int IntOfText(const QString& text, int fallback) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  return ok ? v : fallback;
}

// The cast wraps modulo 65536: "70000" gives 4464 and "-1" gives 65535, while an empty text gives
// 0.
int LoopSetting(const QString& text) { return int(std::uint16_t(IntOfText(text, 0))); }

int DisposalOfChoice(int choice) {
  switch (choice) {
    case 0:
      return 1;
    case 1:
      return 2;
    case 2:
      return 3;
    default:
      return 0;
  }
}

std::int64_t SizeInKB(std::int64_t bytes) { return ownanim::RoundDiv(bytes, 1024); }

// The limit itself gets no offer: with crunchSize 100, 102400 bytes pass quietly and 102401 bytes
// ask. The cast comes before the multiplication, so a large limit does not overflow int.
bool OffersCruncher(std::int64_t bytes, bool crunch, int crunchSize) {
  return crunch && bytes > std::int64_t(crunchSize) * 1024;
}

QString CruncherQuestion(std::int64_t bytes) {
  return QStringLiteral("The file size is ") + QString::number(SizeInKB(bytes)) +
         QStringLiteral("KB. Would you like to run the online GIF cruncher?");
}

bool HasNoFileName(const QString& path) {
  return QFileInfo(path).completeBaseName().trimmed().isEmpty();
}
}  // namespace gifsave

TAnimatedGifSave::TAnimatedGifSave(int loopSetting) : builder_(loopSetting) {}

int TAnimatedGifSave::AddGifFrame(const QImage& bitmap, int disposalChoice, int delay,
                                  std::optional<TColor> transparent,
                                  TGIFBuilder::TPaletteInput input) {
  const int disposal = gifsave::DisposalOfChoice(disposalChoice);
  // The next frame is rendered while this one's colours are reduced.
  if (!transparent && input == TGIFBuilder::TPaletteInput::KeepTable)
    builder_.QueueFrame(bitmap, delay, disposal);
  else
    builder_.AddFrame(bitmap, delay, disposal, transparent, input);
  return FrameCount() - 1;
}

// A last frame without a control extension is given one here, as the delay is stored in it.
void TAnimatedGifSave::SetLastFrameDelay(int delay) {
  TGIFImage& image = Image();
  const int n = image.Frames().GetCount();
  if (n == 0) return;
  EnsureControlExtension(*image.Frames()[n - 1]).SetDelay(delay);
}

void TAnimatedGifSave::Optimize(bool smallerFile, int reductionMode) {
  builder_.Optimize(smallerFile, reductionMode);
}

void TAnimatedGifSave::Write(const QString& path, TFolderSyncs* later) {
  const TGIFImage& image = Image();
  if (image.GetEmpty()) throw std::runtime_error("The animation has no frames to save.");
  TGIFOutStream data;
  image.SaveToGIF(data);
  // A temporary file renamed over the target once complete: a failed write keeps the old file.
  checkedfile::Replace(path, data.Data(), -1, later);
}

// The delay goes in before optimising, the project is written once the GIF is in place, and the
// size is read from the finished file.
std::int64_t TAnimatedGifSave::Finish(const TTail& tail) {
  if (tail.lastFrameDelay) SetLastFrameDelay(*tail.lastFrameDelay);
  Optimize(tail.smallerFile, tail.reductionMode);
  // The folders of the GIF and the project are synced once, after both are in place.
  TFolderSyncs own;
  TFolderSyncs& folders = tail.later ? *tail.later : own;
  Write(tail.outputPath, &folders);
  if (tail.writeProject && !tail.projectDirectory.isEmpty())
    tail.writeProject(QDir(tail.projectDirectory).filePath(QFileInfo(tail.outputPath).fileName()),
                      tail.outputPath, folders);
  // With tail.later set, nothing was handed to own, and syncing the folders is left to the caller.
  own.Sync();
  const std::int64_t size = QFileInfo(tail.outputPath).size();
  OfferCruncher(size, tail.crunch, tail.crunchSize, tail.openCruncher);
  return size;
}

void OfferCruncher(std::int64_t bytes, bool crunch, int crunchSize,
                   const std::function<void()>& open) {
  if (!gifsave::OffersCruncher(bytes, crunch, crunchSize)) return;
  if (prompt::MessageDlg(gifsave::CruncherQuestion(bytes), TMsgDlgType::mtConfirmation, mbYesNo) ==
          mrYes &&
      open)
    open();
}
