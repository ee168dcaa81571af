// TfrmOneStepAnimation: the one-step animation window. It turns the design on the main canvas
// into an animated GIF: a type list, speed/step/loop/last-frame settings, a preview, and Save
// through the shared GIF save tail. Types 92-120 are rebuilt here frame by frame; types 0-91
// play through the window's transition engine.
#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "animation/gif_save_tail.h"
#include "animation/one_step/own_animation.h"
#include "editor/main_window/main_window.h"
#include "editor/project/project_text.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class TArtPanel;
class TFoldPanel;
class TGradientFill;
class TImage;
class TSpinField;
class TSwatch;
class TTextRenderCache;
class TOneStepTransitionEngine;
class TTransitionPreview;

class TfrmOneStepAnimation : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmOneStepAnimation(QWidget* parent = nullptr);
  ~TfrmOneStepAnimation() override;

  QListWidget* suiListBox1 = nullptr;       // the 121 types
  TSpinField* SuiSpinEdit1 = nullptr;       // "Animation Speed"
  TSpinField* SuiSpinEdit2 = nullptr;       // "Step"
  TSpinField* SuiSpinEdit3 = nullptr;       // "Number of Times to Loop"
  TSpinField* SuiSpinEdit4 = nullptr;       // "Last Frame Delay "
  QCheckBox* suiCheckBox1 = nullptr;        // "Reverse Animation"
  QCheckBox* suiCheckBox2 = nullptr;        // "Preview After Save"
  QCheckBox* suiCheckBox3 = nullptr;        // "Upload to ImageShack"
  QRadioButton* suiRadioButton1 = nullptr;  // "Better Quality"
  QRadioButton* suiRadioButton2 = nullptr;  // "Smaller File"
  TSwatch* pnlBackColor = nullptr;
  QPushButton* suiButton37 = nullptr;      // "Background Color"
  QPushButton* LMDShapeButton1 = nullptr;  // "Save"
  QPushButton* LMDShapeButton2 = nullptr;  // "Preview"
  QPushButton* LMDShapeButton3 = nullptr;  // "Play"
  QLabel* Label3 = nullptr;                // "Number of frames used:"
  TFoldPanel* suiPanel1 = nullptr;         // instructions
  QLabel* StylePlayer1 = nullptr;          // the start picture; the transition player stands here
  TArtPanel* Preview = nullptr;            // the own animations rebuild the design here
  TImage* Image2 = nullptr;                // its background picture
  TGradientFill* GradientFill = nullptr;   // its gradient fill, "gradientonestep"
  TImage* imageviewer = nullptr;           // the finished own-animation GIF

  // 1 picture transition style, 2 own animation, 3 transition effect, 0 nothing to play.
  int AnimationKind = 0;
  bool Saving = false;
  // The GIF of an own-animation run; that of a transition save is the engine's OutputGif.
  std::unique_ptr<TAnimatedGifSave> OutputGif;
  int FramesUsed = 0;

  // Plays and saves types 0-91; its settings are filled from the controls at each run.
  TOneStepTransitionEngine& TransitionEngine() { return *engine_; }
  // True while a preview plays or frames are being built. Only building (an own animation,
  // a save) disables Play, Save and the type list; a preview gives way to the next command.
  bool Busy() const;

  // The main window's command: the save options, the start picture, the first selection.
  void ShowFromMainWindow();
  void FormShow();
  // Type selection: the type's defaults, then its preview.
  void RadioGroup1Click();
  void ApplyTypeDefaults();
  void LMDShapeButton3Click();  // Play
  void LMDShapeButton1Click();  // Save (asks for the file)
  // Save to a chosen path; false when nothing was written.
  bool SaveToFile(const QString& path);
  void LMDShapeButton2Click();  // Preview
  void suiButton37Click();      // Background Color
  void CheckBox1Click();        // Reverse Animation
  void suiCheckBox3Click();     // Upload to ImageShack

  // Builds the frames of an own type (92-120) into a fresh OutputGif, then previews or saves.
  // False, told, when nothing was built.
  bool RenderOwnAnimation(int type);
  void ClearCanvas();
  void AdjustFrameObject(QWidget* object, TForm1::TFrameParams& params);

  // "temp001.bmp": the saved banner when it belongs to the current, unchanged design and is no
  // animation; otherwise the canvas rendered afresh.
  QImage MakeStartPicture();
  QImage StartPicture() const { return startPicture_; }

  QvdAnimation AnimationFields() const;
  void SetAnimationFields(const QvdAnimation& stored);

  void SetRandom(std::unique_ptr<ownanim::TOwnRandom> random) { random_ = std::move(random); }
  // Sees every own-animation frame as it goes into the GIF (tests and benchmarks).
  std::function<void(const QImage& frame, int delay)> FrameRendered;
  // Each frame writes the design again and renders its texts with renderers of their own: the
  // slow way the quick path is held against (tests).
  bool RebuildFromScratch = false;
  QString OutputPath() const;

 protected:
  void showEvent(QShowEvent* event) override;
  // Escape closes the window, as it closes the program's dialogs.
  void keyPressEvent(QKeyEvent* event) override;
  // A closed window plays no preview on.
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetBusy(bool busy);
  void StopPreview();
  // Sets the selection without running it (the project reader, the first showing).
  void SelectQuietly(int row);
  int SelectedType() const;
  void CopyBackground();
  void FinishOwnAnimation();
  void FillEngineSettings();
  void PlayTransition(int type);
  // The window's part of the save tail: output path, project writer, cruncher offer.
  TAnimatedGifSave::TTail SaveTail() const;
  // The upload and preview steps after a GIF was written.
  void AfterSave(const QString& path);

  std::unique_ptr<TOneStepTransitionEngine> engine_;
  TTransitionPreview* preview_ = nullptr;  // child: shows transition previews on StylePlayer1

  std::unique_ptr<ownanim::TOwnRandom> random_;
  // The texts rebuilt for each frame share their kept outlines and renders, across runs too.
  std::shared_ptr<TTextRenderCache> textCache_;
  QImage startPicture_;
  // The frame being rebuilt.
  ownanim::TOwnFrame frame_;
  int frameType_ = 0;
  bool firstObjectPending_ = false;
  bool busy_ = false;
  QPointer<QWidget> focusBeforeBusy_;
  int rowBeforePress_ = -1;

  // Speed, step and last-frame delay: a field left empty or outside its range gets back the
  // value it held before, with a message.
  struct TKeptField {
    TSpinField* spin;
    QString caption;
    QString kept;  // the last value in range that the field held
  };
  std::vector<TKeptField> keptFields_;
  static bool InRange(const TSpinField& spin);
  void KeepFieldValue(TKeptField& field);
  // Puts back every field left out of range, with its message; false when one was.
  bool FieldsUsable();
};

extern TfrmOneStepAnimation* frmOneStepAnimation;
