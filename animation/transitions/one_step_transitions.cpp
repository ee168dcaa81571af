// One-step transition types: setting the engines up, their frame handlers and the finishing step.
#include "animation/transitions/one_step_transitions.h"

#include <exception>

#include "animation/transitions/transition_frame.h"
#include "animation/transitions/transition_preview.h"
#include "animation/transitions/transition_table.h"
#include "platform/exception_text.h"
#include "platform/prompt.h"

TOneStepTransitionEngine::TOneStepTransitionEngine() {
  ShowMessage = [](const QString& text) { prompt::ShowMessage(text); };
  StylePlayer1.OnAfterNewFrame = [this](const QImage& target, const QImage& frame) {
    StylePlayer1AfterNewFrame(target, frame);
  };
  StylePlayer1.OnComplete = [this] { AnimationFX1Done(); };
  TransitionExport1.PixelFormatBits = 15;
  TransitionExport1.OnFrame = [this](const QImage& frame, int index, int total, bool& abort) {
    TransitionExport1Frame(frame, index, total, abort);
  };
}

TOneStepTransitionEngine::~TOneStepTransitionEngine() {
  QObject::disconnect(previewDone_);
  if (preview_) preview_->Stop();
}

void TOneStepTransitionEngine::SetStartPicture(const QImage& picture) {
  StylePlayer1.Picture = picture.convertToFormat(QImage::Format_RGB32);
  EffectImage1 = StylePlayer1.Picture;
}

void TOneStepTransitionEngine::PlayStyleEffect(int index) {
  if (auto style = OneStepStyle(index)) StylePlayer1.Style = *style;
  if (index == OneStepScrollType) {
    // The picture pushes a stretched copy of itself out of view: it scrolls.
    StylePlayer1.BgMode = TBgMode::Stretched;
    StylePlayer1.BgPicture = StylePlayer1.Picture;
  } else {
    StylePlayer1.BgMode = TBgMode::None;
  }
  StylePlayer1.Stop();
  StylePlayer1.Reverse = Settings.Reverse;
  StylePlayer1.Delay = Settings.Speed * 10;
  StylePlayer1.Step = Settings.Step;
  StylePlayer1.Color = Settings.BackColor;
  StylePlayer1.Execute();
}

void TOneStepTransitionEngine::PreviewStyleEffect(int index, TTransitionPreview& preview) {
  // Set the player up as a play would, then let the preview's timer draw its frames.
  const bool manual = StylePlayer1.Manual();
  StylePlayer1.SetManual(true);
  PlayStyleEffect(index);
  StylePlayer1.Stop();
  StylePlayer1.SetManual(manual);
  const std::vector<int> values =
      TStylePlayer::ProgressSequence(StylePlayer1.Step, StylePlayer1.Reverse);
  QObject::disconnect(previewDone_);
  preview_ = &preview;
  previewDone_ = QObject::connect(&preview, &TTransitionPreview::Finished, &preview,
                                  [this] { AnimationFX1Done(); });
  preview.PlayFrames(
      int(values.size()),
      [this, values](int i) {
        const QImage frame = StylePlayer1.FrameAt(values[size_t(i)]);
        StylePlayer1AfterNewFrame(StylePlayer1.Picture, frame);
        return frame;
      },
      StylePlayer1.Delay);
}

void TOneStepTransitionEngine::StopPreview() {
  QObject::disconnect(previewDone_);
  if (preview_) preview_->Stop();
  FramesUsed = 0;
}

QImage TOneStepTransitionEngine::FillBackgroundPicture() const {
  QImage bg(StylePlayer1.Picture.size(), QImage::Format_RGB32);
  bg.fill(toQRgb(Settings.BackColor));
  return bg;
}

void TOneStepTransitionEngine::PreviewTransitionEffect(int index, TTransitionPreview& preview) {
  const QImage& start = StylePlayer1.Picture;
  auto effect = OneStepEffect(index, start.width(), start.height(), Settings.Reverse);
  if (!effect || start.isNull()) return;
  // Blur runs from what the effect picture showed last; the others from the plain colour.
  const QImage from = index == OneStepBlurType ? EffectImage1 : FillBackgroundPicture();
  TransitionExport1.Transition = *effect;
  QObject::disconnect(previewDone_);
  preview_ = &preview;
  preview.PlayEffect(from, start, *effect,
                     OneStepEffectMilliseconds(index, Settings.Speed, Settings.Step),
                     TransitionExport1.Seed);
  EffectImage1 = start;
}

void TOneStepTransitionEngine::SaveTransitionEffect(int index) {
  const QImage& start = EffectImage1;
  auto effect = OneStepEffect(index, start.width(), start.height(), Settings.Reverse);
  if (!effect) return;
  // Blur runs from the start picture to itself.
  const QImage from = index == OneStepBlurType ? start : FillBackgroundPicture();
  TransitionExport1.Transition = *effect;
  // The frames the save drops are not drawn.
  if (Saving) TransitionExport1.Wanted = [this](int i) { return KeepsFrame(i); };
  const bool exported = TransitionExport1.Export(from, start);
  TransitionExport1.Wanted = nullptr;
  if (!exported) {
    Tell("Trouble creating file.");
    return;
  }
  if (Saving) AddGifFrame(start);
}

void TOneStepTransitionEngine::Tell(const QString& text) {
  told_ = true;
  if (ShowMessage) ShowMessage(text);
}

void TOneStepTransitionEngine::AddGifFrame(const QImage& bitmap) {
  if (!OutputGif) return;
  OutputGif->AddGifFrame(bitmap, 0, Settings.Speed);  // leave in place
}

void TOneStepTransitionEngine::StylePlayer1AfterNewFrame(const QImage&, const QImage& frame) {
  ++FramesUsed;
  if (Saving) AddGifFrame(frame);
}

bool TOneStepTransitionEngine::KeepsFrame(int index) const {
  return index == 1 || index % std::max(1, Settings.Step) == 0;
}

void TOneStepTransitionEngine::TransitionExport1Frame(const QImage& frame, int index, int, bool&) {
  if (!Saving || !KeepsFrame(index)) return;
  ++FramesUsed;
  AddGifFrame(frame);
}

void TOneStepTransitionEngine::AnimationFX1Done() {
  if (Saving) {
    Saving = false;
    // An export that failed before its first frame left nothing to linger and nothing to write.
    if (OutputGif && OutputGif->FrameCount() > 0) {
      TAnimatedGifSave::TTail tail = Tail;
      tail.outputPath = OutputPath;
      tail.lastFrameDelay = gifsave::IntOfText(Settings.LastFrameDelayText, 50);
      tail.smallerFile = Settings.SmallerFile;
      tail.reductionMode = 0;
      try {
        OutputGif->Finish(tail);
        written_ = true;
      } catch (const std::exception& e) {
        LastError = ExceptionText(e);
        Tell(LastError);
      }
    } else {
      // Nothing to write: say so unless the export has said it already.
      LastError = "Trouble creating file.";
      if (!told_) Tell(LastError);
    }
    if (written_ && OnSaved) OnSaved(OutputPath);
  }
  Label3 = QString("Number of frames used: %1").arg(FramesUsed);
  FramesUsed = 0;
}

bool TOneStepTransitionEngine::SaveAnimation(int index, const QString& path) {
  const int kind = OneStepKind(index);
  told_ = false;
  if (index < 0 || index > 91) {  // the own animations have their own engine
    LastError = "Please choose an animation type first.";
    Tell(LastError);
    return false;
  }
  OutputPath = path;
  LastError.clear();
  written_ = false;
  FramesUsed = 0;
  OutputGif = std::make_unique<TAnimatedGifSave>(gifsave::LoopSetting(Settings.LoopText));
  // Transitions reduce their frames to the nearest colours, without dithering.
  OutputGif->Image().DitherMethod = 0;
  Saving = true;
  try {
    if (kind == 1) {
      StylePlayer1.SetManual(true);
      PlayStyleEffect(index);
      StylePlayer1.SetManual(false);  // runs the play; its end runs the finishing step
    } else {
      SaveTransitionEffect(index);
    }
    if (Saving) AnimationFX1Done();
  } catch (const std::exception& e) {
    // A frame the GIF could not take: nothing is written, and the flag must not stay set or
    // the next preview would add its frames to this GIF.
    Saving = false;
    StylePlayer1.Stop();
    StylePlayer1.SetManual(false);
    LastError = ExceptionText(e);
    Tell(LastError);
  }
  return written_;
}
