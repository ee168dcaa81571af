// TfrmSliceImage: the "Slice Image" window. Cuts a picture into a grid of pieces written as
// numbered files of the picture's own kind beside it, with a preview of the cut lines.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

#include "editor/settings/data_module.h"
#include "platform/prompt.h"

class QLabel;
class QPushButton;
class TFoldPanel;
class TSpinField;

class TfrmSliceImage : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSliceImage(QWidget* parent = nullptr);

  QString SourceFile;
  TFoldPanel* suiPanel1 = nullptr;     // "Slice Image Instructions"
  TSpinField* suiSpinEdit1 = nullptr;  // "Number of Vertical Slices": pieces across
  TSpinField* suiSpinEdit2 = nullptr;  // "Number of Horizontal Slices": pieces down
  QWidget* pb = nullptr;               // the preview
  QLabel* lblFileName = nullptr;
  QPushButton* suiButton1 = nullptr;       // "Select Image to Slice"
  QPushButton* suiuploadbutton = nullptr;  // "Slice Image"
  TFileDialog OpenPictureDialog1;

  // The picture loaded from SourceFile (null when none loaded).
  const QImage& Picture() const { return picture_; }
  void LoadPicture();
  // Writes the pieces; false when the user declined to overwrite one. Raises with a message
  // when the picture cannot be sliced or a piece cannot be written.
  bool SlicePicture();
  // The pieces across and down, each within its range.
  int Across() const;
  int Down() const;

  void FormShow();
  void pbPaint(QPainter& painter);
  void suiButton1Click();
  void suiuploadbuttonClick();
  TModalResult ShowModal();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QImage picture_;
};

extern TfrmSliceImage* frmSliceImage;
