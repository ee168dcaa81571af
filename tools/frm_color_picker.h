// TfrmColorPicker: the "Color Picker" tool window. While shown it follows the colour of the
// screen pixel under the mouse every 100 ms until Alt+P, and hands the picked colour to the
// banner as text, background, shape or transparent colour.
#pragma once

#include <QDialog>
#include <QTimer>
#include <memory>

#include "platform/color.h"
#include "platform/prompt.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TFoldPanel;
class TScreenSampler;
class TSpinField;
class TSwatch;

class TfrmColorPicker : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmColorPicker(QWidget* parent = nullptr);
  ~TfrmColorPicker() override;

  TFoldPanel* suiPanel1 = nullptr;  // instructions
  TSpinField* R1 = nullptr;
  TSpinField* G1 = nullptr;
  TSpinField* B1 = nullptr;
  QLineEdit* suiEdit2 = nullptr;
  TSwatch* Panel1 = nullptr;  // the picked colour
  QPushButton* selectcolor = nullptr;
  QPushButton* suiButton3 = nullptr;  // "Set as Background Color"
  QPushButton* suiButton5 = nullptr;  // "Set as Shape Color"
  QPushButton* suiButton6 = nullptr;  // "Set as Transparent Color"
  QPushButton* settextcolor = nullptr;
  QPushButton* suiButton4 = nullptr;  // "OK"
  // Says so where the screen cannot be read; hidden otherwise.
  QLabel* lblScreenUnavailable = nullptr;

  // Replaces the screen reader (tests put a fake here).
  void SetSampler(std::unique_ptr<TScreenSampler> sampler);
  // Whether the colour follows the mouse (until Alt+P).
  bool Sampling() const { return sampling_; }
  // The timer runs only while the window is shown and sampling is on.
  bool TimerActive() const { return timer_.isActive(); }
  // One sampler tick.
  void SamplerTick();

  // Key handling before the controls: Alt+P stops the sampling, Escape closes the window;
  // every key but F1 (the program's help) is consumed.
  bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
  void selectcolortext();
  void settextcolorClick();
  void suiButton3Click();
  void suiButton5Click();
  void suiButton6Click();
  TModalResult ShowModal();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdateTimer();
  void ShowColor(TColor color);
  TColor PickedColor() const;

  std::unique_ptr<TScreenSampler> sampler_;
  QTimer timer_;
  bool sampling_ = true;
};

extern TfrmColorPicker* frmColorPicker;
