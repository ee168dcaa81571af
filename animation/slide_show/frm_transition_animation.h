// TfrmTransitionAnimation: the slide-show window. Its list joins GIF pictures, each shown for
// its display time and passing into the next through its transition; Save writes the animated
// GIF and the list file that reopens it.
#pragma once

#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>

#include "animation/qva_file.h"
#include "animation/transitions/transition_table.h"
#include "editor/settings/data_module.h"

class QCheckBox;
class QPushButton;
class QRadioButton;
class TAnimationGrid;
class TFolderSyncs;
class TSpinField;

class TfrmTransitionAnimation : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmTransitionAnimation(QWidget* parent = nullptr);
  ~TfrmTransitionAnimation() override;

  TAnimationGrid* AdvStringGrid1 = nullptr;
  TSpinField* SuiSpinEdit1 = nullptr;       // "Number of Times to Loop"
  QCheckBox* suiCheckBox1 = nullptr;        // "Preview After Save"
  QCheckBox* suiCheckBox2 = nullptr;        // "Upload to ImageShack"
  QRadioButton* suiRadioButton1 = nullptr;  // "Better Quality"
  QRadioButton* suiRadioButton2 = nullptr;  // "Smaller File"
  QPushButton* LMDShapeButton45 = nullptr;  // "New/Clear"
  QPushButton* LMDShapeButton50 = nullptr;  // "Open"
  QPushButton* Button1 = nullptr;           // "Add Image"
  QPushButton* LMDShapeButton2 = nullptr;   // "Remove"
  QPushButton* Button2 = nullptr;           // "Up"
  QPushButton* LMDShapeButton4 = nullptr;   // "Down"
  QPushButton* LMDShapeButton48 = nullptr;  // "Save"
  QPushButton* LMDShapeButton47 = nullptr;  // "Preview"
  // The window's GIF open dialog (Add Image and the search for a missing picture).
  TFileDialog OpenPictureDialog1;

  // Height and width of the picture last added, imported or read: the size of every slide.
  QSize SlideSize;

  // The main window's command: the save options copied, the window shown.
  void ShowFromMainWindow();
  void FormShow();
  void Button1Click();  // Add Image
  void AddFile(const QString& path);
  void Button2Click();          // Up
  void LMDShapeButton4Click();  // Down
  void LMDShapeButton2Click();  // Remove
  // New/Clear; false when the user kept the list.
  bool LMDShapeButton45Click();
  void LMDShapeButton50Click();  // Open (asks for the file)
  void OpenFile(const QString& path);
  // A list file read into the list, as the recent files and Open do.
  void LoadTransitionQVA(const QString& path);
  void LMDShapeButton48Click();  // Save (asks for the file)
  // Save to a chosen path; false when nothing was written.
  bool SaveToFile(const QString& path);
  void LMDShapeButton47Click();  // Preview
  void suiCheckBox2Click();      // the main window's upload-after-save field follows the box

  // The list file of the GIF just saved, in the project folder; added to the recent files.
  void SaveTransitionAnimationList(TFolderSyncs* later = nullptr);
  // The rows as the list file holds them.
  QList<qva::SlideRow> SlideRows() const;

  // Where the list keeps its column widths.
  static constexpr const char* kColumnsKey = "SOFTWARE\\Quorvex 8\\SlideShowCols";

 protected:
  void showEvent(QShowEvent* event) override;
  // Escape closes the window, as it closes the program's dialogs.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void LoadColumnWidths();
  void SaveColumnWidths() const;
  // True when a save can start; otherwise says why.
  bool CanSave() const;

  TSlideShowEffects effects_;  // keep their last settings between rows and saves
  bool busy_ = false;
};

extern TfrmTransitionAnimation* frmTransitionAnimation;
