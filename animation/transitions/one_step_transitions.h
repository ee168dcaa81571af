// The engines behind the one-step window's transition types 0-91: playing a picture
// transition style or a transition effect over the start picture, previewing it without
// blocking, and saving its frames as an animated GIF. The window owns one of these, fills
// Settings from its controls and shows what it reports.
#pragma once

#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "animation/gif_save_tail.h"
#include "animation/transitions/transition_export.h"
#include "animation/transitions/transition_player.h"
#include "animation/transitions/transition_preview.h"
#include "platform/color.h"

struct TOneStepSettings {
  int Speed = 10;  // frame delay in hundredths of a second
  int Step = 1;
  QString LoopText = "0";  // "Number of Times to Loop" as typed
  QString LastFrameDelayText = "150";
  bool Reverse = false;
  TColor BackColor = clr::White;
  bool SmallerFile = false;
};

class TOneStepTransitionEngine {
 public:
  TOneStepTransitionEngine();
  ~TOneStepTransitionEngine();
  TOneStepTransitionEngine(const TOneStepTransitionEngine&) = delete;
  TOneStepTransitionEngine& operator=(const TOneStepTransitionEngine&) = delete;

  TOneStepSettings Settings;

  // The start picture: the player's picture, which the effect picture also takes.
  void SetStartPicture(const QImage& picture);
  const QImage& StartPicture() const { return StylePlayer1.Picture; }

  // Types 0-67: sets the style up and plays it (synchronously; frames go to
  // StylePlayer1AfterNewFrame, the end to AnimationFX1Done). Another index keeps the style.
  void PlayStyleEffect(int index);
  // The same play on screen, frame by frame on the preview's timer.
  void PreviewStyleEffect(int index, TTransitionPreview& preview);
  // Types 68-91: the effect from the plain background (Blur: from the picture shown last)
  // to the start picture, on the preview's timer, in about the effect's duration.
  void PreviewTransitionEffect(int index, TTransitionPreview& preview);
  // Ends a running preview without its end of play; the frames it counted are dropped.
  void StopPreview();
  // Types 68-91 while saving: exports the effect into OutputGif and adds the start picture.
  void SaveTransitionEffect(int index);
  // A picture of the start picture's size in the background colour.
  QImage FillBackgroundPicture() const;

  void StylePlayer1AfterNewFrame(const QImage& target, const QImage& frame);
  void TransitionExport1Frame(const QImage& frame, int index, int total, bool& abort);
  // Whether the save keeps exported frame `index`: the first and every Step-th.
  bool KeepsFrame(int index) const;
  // The finishing step: while saving, the GIF goes through the shared save tail (the last
  // frame lingers, Smaller File, the write to OutputPath, then Tail's project and cruncher
  // offer); in every case Label3 reports the frames used.
  void AnimationFX1Done();

  // The Save command's engine part for types 0-91: a fresh GIF, the frames, the finishing
  // step. True when the GIF was written (then OnSaved has run); otherwise ShowMessage has
  // said why.
  bool SaveAnimation(int index, const QString& path);

  TStylePlayer StylePlayer1;
  TTransitionExport TransitionExport1;
  bool Saving = false;
  int FramesUsed = 0;
  QString Label3;  // "Number of frames used: N"
  QString OutputPath;
  std::unique_ptr<TAnimatedGifSave> OutputGif;
  QString LastError;  // why the last save wrote nothing
  // The window's part of the save tail: the project writer and the cruncher offer. The output
  // path, last-frame delay and Smaller File are filled in from OutputPath and Settings.
  TAnimatedGifSave::TTail Tail;

  // The window's plain message box; by default the prompt service's.
  std::function<void(const QString&)> ShowMessage;
  // After the whole tail has run for a written GIF.
  std::function<void(const QString& path)> OnSaved;

 private:
  void AddGifFrame(const QImage& bitmap);
  void Tell(const QString& text);
  QImage EffectImage1;  // what the effect picture shows: the start picture after every preview
  bool written_ = false;
  bool told_ = false;  // this save has shown a message
  QMetaObject::Connection previewDone_;
  QPointer<TTransitionPreview> preview_;  // its frames call back into this engine
};
