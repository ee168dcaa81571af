// TfrmAnimation: the frame-by-frame animation window. GIF pictures (still ones, or every frame
// of an animation) are strung together in a list with a delay and a refresh option per frame,
// saved as one animated GIF with its animation list file, and previewed in the browser.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "animation/animation_grid.h"
#include "animation/gif_save_tail.h"
#include "animation/qva_file.h"
#include "editor/settings/data_module.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TFoldPanel;
class TSpinField;
class TSwatch;

class TfrmAnimation : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmAnimation(QWidget* parent = nullptr);
  ~TfrmAnimation() override;

  TAnimationGrid* AdvStringGrid1 = nullptr;
  TSpinField* SuiSpinEdit1 = nullptr;       // "Number of Times to Loop"
  QCheckBox* suiCheckBox1 = nullptr;        // "Transparent"
  QCheckBox* suiCheckBox2 = nullptr;        // "Preview After Save"
  QCheckBox* suiCheckBox3 = nullptr;        // "Upload to ImageShack"
  QRadioButton* suiRadioButton1 = nullptr;  // "Better Quality"
  QRadioButton* suiRadioButton2 = nullptr;  // "Smaller File"
  TSwatch* pnlTrans = nullptr;
  QPushButton* LMDShapeButton49 = nullptr;  // "Transparent Color"
  QPushButton* Button1 = nullptr;           // "Add Image"
  QPushButton* LMDShapeButton2 = nullptr;   // "Remove"
  QPushButton* Button2 = nullptr;           // "Up"
  QPushButton* LMDShapeButton4 = nullptr;   // "Down"
  QPushButton* LMDShapeButton45 = nullptr;  // "New/Clear"
  QPushButton* LMDShapeButton50 = nullptr;  // "Open"
  QPushButton* LMDShapeButton48 = nullptr;  // "Save"
  QPushButton* LMDShapeButton47 = nullptr;  // "Preview"
  TFoldPanel* suiPanel4 = nullptr;          // instructions
  TFileDialog OpenPictureDialog1;           // the GIF open dialog

  // Writes the preview page of a picture ("temp3.html" in the temporary folder).
  std::function<void(const QString& imagePath, int height, int width)> WritePreviewPage;
  // Answers the file dialog of the missing-picture question (tests); unset: the dialog runs.
  std::function<std::optional<QString>()> LocateMissingPicture;

  // The main window's command: its save options into the window, then the window shown.
  void ShowFromMainWindow();
  void FormShow();
  // The recent files' way in: the save options, the instructions folded, the list read.
  void OpenFromRecentFiles(const QString& path);

  // Adds the banner the main window just saved.
  void AddSavedBanner();
  void AddSavedBanner(const QString& file);
  // Adds a GIF file: an animation frame by frame, a still picture as one row.
  bool AddImage(const QString& path);
  bool ImportAnimatedGif(const QString& path);
  static bool IsAnimatedGif(const QString& path);

  void Button1Click();          // Add Image
  void Button2Click();          // Up
  void LMDShapeButton4Click();  // Down
  void LMDShapeButton2Click();  // Remove
  // New/Clear; false when the user kept the list.
  bool LMDShapeButton45Click();
  void LMDShapeButton50Click();  // Open
  // Open a chosen file: a list file (".QVA" in any case) or a GIF imported as an animation.
  bool OpenFile(const QString& path);
  // Reads a list file into the window; false when it is refused.
  bool LoadQVA(const QString& path);
  void LMDShapeButton48Click();  // Save (asks for the file)
  // The name Save proposes: the main window's text followed by "a", kept to letters and spaces.
  QString ProposedFileName() const;
  // Save to a chosen path: the GIF, its list file, then upload, preview and the cruncher offer.
  // False when nothing was written.
  bool SaveToFile(const QString& path);
  void LMDShapeButton47Click();  // Preview
  void LMDShapeButton49Click();  // Transparent Color
  void suiCheckBox3Click();

  // Appends a row's bitmap to the output with its refresh choice and delay; with "Transparent"
  // ticked the transparent colour is see-through where the frame has it. Index of the frame.
  int AddGifFrame(TAnimatedGifSave& gif, const QImage& bitmap, int disposalChoice, int delay);

  // The list as its file keeps it.
  qva::FrameList FrameList() const;
  // Writes the list file beside the projects and adds it to the recent files; its path. With
  // `later`, the folder is synced through it.
  QString SaveFrameAnimationList(TFolderSyncs* later = nullptr);
  void ShowTransparentColor();

 protected:
  void showEvent(QShowEvent* event) override;
  // Escape closes the window, as it closes the program's dialogs.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SetLoopFromImport(const TAnimationList::TAdded& added);
};

extern TfrmAnimation* frmAnimation;
