// TForm1: the main window. Its tabs, the "Tool Menu" panel, the work area Panel1 with the canvas
// Preview, the menus and the status bar; start-up (FormCreate/FormShow), the document reset and
// closing with the save prompt.
#pragma once

#include <QMainWindow>
#include <QString>
#include <array>
#include <memory>

#include "editor/document.h"
#include "editor/settings.h"
#include "platform/color.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QTabWidget;
class TArtPanel;
class TFoldPanel;
class TImage;
class TNamedMutex;

class TForm1 : public QMainWindow, public TForm1Settings, public TForm1Document {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // Folders, each ending in "/".
  QString TempDirectory;
  QString ProgramDirectory;

  int StartFormHeight = 0;
  int StartFormWidth = 0;
  int FormHeightOverCanvas = 0;
  bool FirstShow = true;
  int SaveFilterIndex = 0;

  // Controls, by their designer names.
  QWidget* suiForm1 = nullptr;
  QMenu* mnuFile = nullptr;
  QMenu* mnuHelp = nullptr;
  std::array<QAction*, 4> menufile{};  // menufile1..menufile4
  QAction* Exit1 = nullptr;
  QAction* About1 = nullptr;
  QTabWidget* suiPageControl1 = nullptr;
  QWidget* suiTabSheet1 = nullptr;   // "Home"
  QWidget* suiTabSheet2 = nullptr;   // "Size"
  QWidget* suiTabSheet3 = nullptr;   // "Background"
  QWidget* suiTabSheet5 = nullptr;   // "Shapes"
  QWidget* suiTabSheet6 = nullptr;   // "Images"
  QWidget* suiTabSheet7 = nullptr;   // "Text"
  QWidget* suiTabSheet8 = nullptr;   // "Text+"
  QWidget* suiTabSheet10 = nullptr;  // "Save"
  QWidget* suiTabSheet11 = nullptr;  // "Animation"
  std::array<QWidget*, 9> TabSheets() const;
  // Instruction panels of the tabs, and the "Tool Menu" panel suiPanel11.
  TFoldPanel* suiPanel1 = nullptr;   // Home
  TFoldPanel* suiPanel2 = nullptr;   // Background
  TFoldPanel* suiPanel4 = nullptr;   // Shapes
  TFoldPanel* suiPanel5 = nullptr;   // Images
  TFoldPanel* suiPanel6 = nullptr;   // Text
  TFoldPanel* suiPanel7 = nullptr;   // Text+
  TFoldPanel* suiPanel9 = nullptr;   // Save
  TFoldPanel* suiPanel10 = nullptr;  // Animation
  TFoldPanel* suiPanel11 = nullptr;  // "Tool Menu"
  // The instruction panels that start folded (all but the Animation tab's).
  std::array<TFoldPanel*, 7> FoldingInstructionPanels() const;
  QPushButton* suiButton15 = nullptr;  // Home: "Begin"
  QLineEdit* TntEdit1 = nullptr;       // Text: the current text object's text
  QWidget* Panel1 = nullptr;           // the work area
  TArtPanel* Preview = nullptr;        // the canvas; replaced by every New
  TImage* Image2 = nullptr;            // background picture, lowest child of the canvas
  QWidget* LMDGradientFill = nullptr;  // background gradient, named "gradient"
  TImage* HeightRuler = nullptr;
  TImage* WidthRuler = nullptr;
  QStatusBar* suiStatusBar1 = nullptr;
  std::array<QLabel*, 2> StatusPanels{};

  // Start-up and shutdown.
  void FormCreate();
  void FormShow();
  void FormDestroy() {}
  void Exit1Click();
  void ExitHook() {}
  void Button15Click();
  void Button19Click();  // Help > About
  void suiPageControl1Click();
  void suiTabSheet3Show();
  void suiTabSheet10Enter();

  // Document.
  void NewDocument();
  void CleanPreview();
  void CenterPreview();

  // Save command (the Save tab's "Save" button and File > Save); the closing prompt runs it.
  virtual void Button1Click();

  // Steps whose work belongs to other parts of the editor (main_window_stubs.cpp).
  void CreateUndoManager();
  void EmptyRecentFilesAndLogin();
  void SetupHelp();
  void LoadSettings();
  void ApplyUndoCapacity();
  void ApplySaveTabBoxes();
  void FillTextureList();
  void NewDocumentTabDefaults();
  void NewDocumentUndoReset();
  void UpdateRecentFilesMenu();
  void SetupDocking();
  void CheckUpdateDate();
  void FillFontList();
  void ApplySettings();
  void SelectArialFont();
  void SetupSizeTab();
  void FormShowDialogColours();
  void ResetOutlineChoice();
  TColor BackgroundDialogColor() const;
  void OpenCommandLineProject(const QString& fileName);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildWindow();
  void LayoutWindow();
  void CheckTextureDirectory();
  void CheckBackgroundDirectory();
  void LoadRulers();
  // The save prompt shared by the close box and File > Exit; true when the window may go.
  bool ConfirmClose();

  std::unique_ptr<TNamedMutex> mutex_;
};

extern TForm1* Form1;

// Builds the background gradient child of a new canvas: named "gradient", filling the canvas,
// hidden. A plain placeholder until the gradient fill control exists.
QWidget* CreateGradientFill(TArtPanel* canvas);
