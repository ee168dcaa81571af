// TfrmMouseOver: the "Create Mouse-Over Code" window; writes the script and link of a button
// picture that changes under the mouse and on a click, copies it and previews it.
#pragma once

#include <QDialog>
#include <QString>

#include "editor/settings/data_module.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TFoldPanel;

class TfrmMouseOver : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmMouseOver(QWidget* parent = nullptr);

  QLineEdit* suiEdit1 = nullptr;  // button link
  QLineEdit* suiEdit2 = nullptr;  // default picture address
  QLineEdit* suiEdit3 = nullptr;  // mouse-over picture address
  QLineEdit* suiEdit4 = nullptr;  // on-click picture address
  QLabel* Image1 = nullptr;
  QLabel* Image2 = nullptr;
  QLabel* Image3 = nullptr;
  QPlainTextEdit* suiMemo1 = nullptr;
  QPushButton* suiButton1 = nullptr;
  QPushButton* suiButton2 = nullptr;
  QPushButton* suiButton3 = nullptr;
  QPushButton* suiButton4 = nullptr;
  QPushButton* suiButton5 = nullptr;
  QPushButton* suiButton6 = nullptr;
  QPushButton* suiButton7 = nullptr;
  TFoldPanel* suiPanel1 = nullptr;
  // Says why the link target was left out of the code; hidden otherwise.
  QLabel* lblLinkWarning = nullptr;
  TFileDialog OpenPictureDialog1;
  TFileDialog OpenPictureDialog2;
  TFileDialog OpenPictureDialog3;

  void FormCreate();
  void FormShow();
  void LMDShapeButton3Click();   // Default Image
  void LMDShapeButton4Click();   // Mouse-Over Image
  void LMDShapeButton5Click();   // On-Click Image
  void LMDShapeButton23Click();  // Create Mouse-Over Code
  void LMDShapeButton1Click();   // Copy to Clipboard
  void LMDShapeButton6Click();   // Preview in Web Browser

  // Loads a picture into a preview: its own size up to 170 x 60, else 170 x 60 stretched.
  // Raises the picture's error when the file cannot be read.
  static void LoadPreview(QLabel* preview, const QString& path);
  // The code's lines as the memo holds them.
  QStringList MemoLines() const;

  virtual bool ExecuteOpenDialog(TFileDialog& dialog);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Picks a picture for a preview; the address box, when given, takes its web address.
  void PickPicture(TFileDialog& dialog, QLabel* preview, QLineEdit* address);
};

extern TfrmMouseOver* frmMouseOver;
