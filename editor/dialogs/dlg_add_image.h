// The "Add Animated Image" dialog: which single frame of an animated GIF goes on the banner.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TdlgAddImage : public QDialog {
  Q_OBJECT
 public:
  explicit TdlgAddImage(QWidget* parent = nullptr);

  QLabel* Label3;
  QLabel* Label1;  // "Total Number of Frames: " + the count
  QLabel* Label2;
  QSpinBox* suiEdit6;  // the frame number with its up-down, 1-based
  QPushButton* suiButton2;
  QPushButton* suiButton3;

  // Fills the dialog for a GIF of that many frames: the count, the upper limit, frame 1.
  void SetFrameCount(int frames);
  int FrameCount() const { return frameCount_; }
  // The typed frame number; 1 when the text is no number.
  int FrameNumber() const;
  // Why OK is refused for the current frame number, or empty when it is accepted.
  QString FrameNumberProblem() const;

  void BitBtn1Click();
  void LMDShapeButton3Click();

 private:
  // Kept here rather than read back from the label's text.
  int frameCount_ = 1;
};

extern TdlgAddImage* dlgAddImage;
