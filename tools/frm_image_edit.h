// TfrmImageEdit: the "Image Edit" window. Flips, mirrors, turns in quarter turns, changes the
// brightness and contrast of a picture object's picture and crops it to a selected rectangle.
#pragma once

#include <QDialog>
#include <QImage>
#include <QRect>
#include <optional>

#include "platform/prompt.h"

class QCheckBox;
class QPushButton;
class QScrollArea;
class QSlider;
class TImageEditCanvas;
class TSelectionRegion;

// What an edit hands back to the picture object.
struct TImageEditResult {
  QImage Picture;
  int Width = 0;
  int Height = 0;
};

class TfrmImageEdit : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmImageEdit(QWidget* parent = nullptr);

  QScrollArea* ScrollBox1 = nullptr;
  TImageEditCanvas* mcmImageCtrl1 = nullptr;  // the picture being edited
  QImage mcmImageCtrl2;                       // the brightness and contrast sliders' start
  TSelectionRegion* mcmRegion1 = nullptr;
  QPushButton* suiButton1 = nullptr;  // "Flip"
  QPushButton* suiButton4 = nullptr;  // "Mirror"
  QSlider* suiTrackBar1 = nullptr;    // "Rotate" 0..4
  QSlider* suiTrackBar2 = nullptr;    // "Brightness"
  QSlider* suiTrackBar3 = nullptr;    // "Contrast"
  QCheckBox* suiCheckBox1 = nullptr;  // "Select Area"
  QPushButton* suiButton5 = nullptr;  // "Apply"
  QPushButton* suiButton2 = nullptr;  // "OK"
  QPushButton* suiButton3 = nullptr;  // "Cancel"
  int ResultWidth = 0;
  int ResultHeight = 0;

  // The Images tab's "Edit Image" (the picture is written to a file of its own kind first):
  // loads the file with the sliders at 0 and shows the window modally; on OK writes the edited
  // picture over the file and returns it with its size. Nothing on Cancel or when the file
  // cannot be read or written (the user is told).
  std::optional<TImageEditResult> EditPictureFile(const QString& pictureFile, int objectWidth,
                                                  int objectHeight);

  // The picture shown, and loading one into the control.
  const QImage& Picture() const;
  void SetPicture(const QImage& picture);
  // The sliders back to 0 without turning or changing the picture.
  void ResetSliders();
  // Sets the size the result starts from (the picture object's), as showing does.
  void FormShow();

  void suiButton1Click();
  void suiButton4Click();
  void suiTrackBar1Change();
  void suiTrackBar2Change();
  void suiTrackBar3Change();
  void suiCheckBox1Click();
  void suiButton5Click();
  // The selection in picture coordinates (clamped to it); sets the result size when a
  // selection is shown.
  QRect CropRectangle();
  TModalResult ShowModal();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool Loaded() const;
  int previousRotation_ = 0;
  int objectWidth_ = 0;
  int objectHeight_ = 0;
};

extern TfrmImageEdit* frmImageEdit;
