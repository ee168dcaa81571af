// TForm1: the main window. Its tabs, the "Tool Menu" panel, the work area Panel1 with the canvas
// Preview, the menus and the status bar; start-up (FormCreate/FormShow), the document reset and
// closing with the save prompt.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "editor/document/document.h"
#include "editor/document/undo_redo.h"
#include "editor/hooks/animation_list_hooks.h"
#include "editor/hooks/one_step_hooks.h"
#include "editor/hooks/publish_windows.h"
#include "editor/hooks/slide_show_hooks.h"
#include "editor/hooks/web_code_hooks.h"
#include "editor/main_window/main_window_background.h"
#include "editor/main_window/main_window_docking.h"
#include "editor/main_window/main_window_images.h"
#include "editor/main_window/main_window_shapes.h"
#include "editor/main_window/main_window_size.h"
#include "editor/main_window/main_window_text.h"
#include "editor/main_window/main_window_tools.h"
#include "editor/settings/settings.h"
#include "platform/color.h"
#include "platform/font.h"

class QAction;
class QCheckBox;
class QIODevice;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QTabWidget;
class TArtPanel;
class TFolderSyncs;
struct QvdProject;
struct QvdShape;
struct QvdImage;
struct QvdTransImage;
class TNameImage;
class TNameTransImage;
class TPicture;
class TFoldPanel;
class TGradientFill;
class TImage;
class TNamedMutex;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QListWidgetItem;
enum TModalResult : int;
class QPoint;
class QRadioButton;
class QSlider;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCanvasInteraction;
class TRadioGroup;
class TSmoothLabel3D;
class TSmootShape3D;
class TSpinField;
class TSwatch;
struct TColorDialog;
struct TFileDialog;
class TTextRenderCache;

class TForm1 : public QMainWindow,
               public TForm1Settings,
               public TForm1Document,
               public TForm1TextTab,
               public TForm1TextPlusTab,
               public TForm1ShapesTab,
               public TForm1ImagesTab,
               public TForm1BackgroundTab,
               public TForm1SizeTab,
               public TForm1Docking,
               public TForm1Tools {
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
  // The tabs and the "Tool Menu" panel side by side, scrolled when the window is too narrow for
  // them (a small screen, a large scale).
  QScrollArea* suiTopStrip = nullptr;
  QWidget* suiTopContent = nullptr;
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
  QPushButton* suiButton15 = nullptr;        // Home: "Begin"
  QWidget* Panel1 = nullptr;                 // the work area
  TArtPanel* Preview = nullptr;              // the canvas; replaced by every New
  TImage* Image2 = nullptr;                  // background picture, lowest child of the canvas
  TGradientFill* LMDGradientFill = nullptr;  // background gradient, named "gradient"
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

  // Save command (the Save tab's "Save" button and File > Save); the save prompt runs it. False
  // when nothing was saved: the dialog cancelled or the writing failed (and told).
  virtual bool Button1Click();

  // Start-up and document steps, each in the source of the part it belongs to.
  void CreateUndoManager();
  void SetupHelp();
  void ApplyUndoCapacity();
  void ApplySaveTabBoxes();
  void FillTextureList();
  void NewDocumentTabDefaults();
  void NewDocumentUndoReset();
  void UpdateRecentFilesMenu();
  void SetupDocking();
  void FillFontList();
  void ApplySettings();
  void SelectArialFont();
  void SetupSizeTab();
  void FormShowDialogColours();
  void ResetOutlineChoice();
  TColor BackgroundDialogColor() const;
  void OpenCommandLineProject(const QString& fileName);

  // ---- Canvas object interaction (main_window_interaction.cpp) and the "Text" and "Text+" tabs
  // (main_window_text.cpp). ----

  // The undo snapshot every edit handler takes after its change (main_window_project.cpp);
  // virtual so tests can count them.
  virtual void TakeSnapshot();
  // Opens a colour dialog; true on OK with the dialog's colour changed. Tests answer it.
  virtual bool ExecuteColorDialog(TColorDialog& dialog);

  // Drag state: grab offset of the object being dragged, the one-slot Undelete record.
  int GrabOffsetX = 0;
  int GrabOffsetY = 0;
  int UndeleteLeft = 0;
  QString UndeleteName;
  // The object a context menu was opened on (the object menu's commands act on it).
  QPointer<QWidget> PopupComponent;

  // "Tool Menu" panel.
  QToolButton* AdvGlowButton1 = nullptr;  // up
  QToolButton* AdvGlowButton2 = nullptr;  // down
  QToolButton* AdvGlowButton3 = nullptr;  // right
  QToolButton* AdvGlowButton4 = nullptr;  // left
  QPushButton* AdvGlowButton5 = nullptr;  // "Center Horizontally"
  QPushButton* AdvGlowButton6 = nullptr;  // "Center Vertically"
  QPushButton* suiButton7 = nullptr;      // "Delete"
  QPushButton* suiButton8 = nullptr;      // "Undelete"
  QPushButton* suiButton12 = nullptr;     // "Re-Order"
  // Object menu, background picture menu, Edit menu and the unattached menu.
  QMenu* suiPopUp = nullptr;
  QAction* CenterHorizontal1 = nullptr;
  QAction* CenterVertical1 = nullptr;
  QAction* BringToFront1 = nullptr;
  QAction* SendToBack1 = nullptr;
  QAction* ReOrderItems1 = nullptr;
  QAction* Delete2 = nullptr;
  QMenu* suiPopupMenu1 = nullptr;
  QAction* Copy3 = nullptr;
  QAction* Paste3 = nullptr;
  QMenu* mnuEdit = nullptr;
  QAction* Copy4 = nullptr;
  QAction* Paste4 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* Copy1 = nullptr;
  QAction* Paste1 = nullptr;

  // Drag and drop on the canvas. `target` is the canvas, Image2 or an object; x, y are in the
  // target's coordinates; `cursor` is the screen position at the start of the drag.
  void PreviewStartDrag(QWidget* source, const QPoint& cursor);
  void PreviewDragOver(QWidget* target, QWidget* source);
  void PreviewDragDrop(QWidget* target, QWidget* source, int x, int y);
  // A drag that ended where nothing accepts it.
  void PreviewDragRefused(QWidget* source);
  void PreviewMouseMove(QWidget* sender, const QPoint& local);
  // Nudges by one pixel: up, down, right, left.
  void Button27Click();
  void Button28Click();
  void SpeedButton7Click();
  void SpeedButton5Click();
  // Alt+arrows run the nudges; true when the key was taken.
  bool FormKeyDown(QKeyEvent* event);
  void BtnCenterHorizontal();
  void ButtonCenterVertical();
  void BtnCenterHorz();
  void CenterVertical1Click();
  void BringToFront1Click();
  void SendToBack1Click();
  void suiButton7Click();
  void UndeleteButton();
  void Delete1Click();
  void Copy1Click();
  void Paste1Click();
  void PopupMenu1Popup();
  void TabSheet5Enter();
  void TabSheet10Enter();
  void TabSheet11Show();
  // The canvas mouse and key plumbing.
  TCanvasInteraction* Interaction() const { return interaction_.get(); }
  // The object a menu command acts on: PopupComponent when it is a banner object.
  QWidget* PopupObject() const;
  // A banner object of the four kinds (picture, transparent picture, text, shape).
  bool IsBannerObject(const QObject* o) const;
  // Shows a shape on the Shapes tab and a picture on the Images tab (their tabs' routines).
  void ShowShapeOnTab(TSmootShape3D* shape);
  void ShowPictureOnTab(QWidget* picture);

  // "Text" and "Text+" tabs (main_window_text.cpp); their controls are in main_window_text.h.

  void NewSmoothTextClick();
  void ApplyTextProperties();
  void Memo1Change();
  void TreeNT1Click();
  void Edit4Exit();
  void RadioGroup1Click();
  void CheckBox1Click();
  void CheckBox2Click();
  void Button22Click();
  void suiSpinEdit11Change();
  void suiSpinEdit12Change();
  void LMDShapeButton42Click();
  void suiSpinEdit13Change();
  void CheckBox20Click();
  void RadioGroup11Click();
  void RadioButton17Click();
  void suiSpinEdit17Change();
  void suiSpinEdit26Change();
  void suiButton27Click();
  void LMDShapeButton41Click();
  void RadioButton15Click();
  void CheckBox18Click();
  void suiImageButton3Click();
  void suiSpinEdit14Change();
  void suiCheckBox4Click();
  void suiTrackBar2Change();
  void suiSpinEdit16Change();
  void ComboBox1Click();
  // Names beside the text box the letters of the current text that no installed font can
  // draw; hidden when there are none.
  void ShowMissingLetters();
  // Both tabs from a text object, writing nothing back (the selection's reload).
  void ShowTextOnTabs(TSmoothLabel3D* text);
  // The part of the tabs the project reader loads for each text it reads.
  void ShowTextProperties(TSmoothLabel3D* text);
  void FillFontList(const QStringList& families);
  QTreeWidgetItem* FindFontNode(QTreeWidget* tree, bool select, const QString& fontName) const;
  static QString StripFontTags(const QString& itemText);
  void CenterCurrentText();
  void ApplyFontColor();
  // The colour picker's "Set as" routine of the Background tab.
  void ApplyBackgroundColor();
  // The item text of a font-list entry (its markup when ShowFontStyle is on).
  static QString FontItemText(const QTreeWidgetItem* item);
  // The font the Text tab gives a text: the selected font-list entry's, "Arial" when none is
  // selected (as when the machine has no font of that name for the start-up to select).
  QString SelectedFontName() const;
  // ---- end of the canvas interaction and text tab block ----

  // ---- "Images" tab and the picture objects (main_window_images.cpp); controls in
  // main_window_images.h ----
  void BuildImagesTab();
  // The tab's state for a new document: no sync under way, empty sizes, aspect kept.
  void NewDocumentImagesDefaults();
  void Button8Click();  // "Add Image"
  void AddImageFromFile();
  // From the open-picture dialog's file, or the pasted picture.
  void AddImageObject(bool FromClipboard, const QImage& clipboardPicture = QImage());
  void AddPlainImageObject(const QString& FileName);
  void PastePicture(const QImage& picture);
  void ShowImageProperties(TNameTransImage* image);
  void suiSpinEdit5Click();   // height
  void suiSpinEdit6Change();  // width
  void CheckBox19Click();
  void suiSpinEdit7Change();
  void suiSpinEdit8Change();
  void suiSpinEdit9Change();
  void suiRadioGroup12Click();
  void suiButton9Click();  // "Edit Image"
  // The "Add Animated Image" question: the 1-based frame, false on Cancel. Tests answer it.
  virtual bool AskGifFrame(int frameCount, int& frame);
  bool LoadChosenGifFrame(TPicture& picture, const QString& file, int& gifNumber);
  void FitNewPictureToBanner(TNameTransImage* image);
  void ApplyImageSide(bool height);
  void FinishTransImageEdit();
  // The project reader's picture blocks; null when the file is missing and not found.
  QString LocatePictureFile(const QString& path, bool ask);
  int LoadBlockPicture(TPicture& picture, const QString& file, int index, bool plain);
  TNameImage* ReadImageObject(const QvdImage& block, TArtPanel* canvas, bool mainWindow);
  TNameTransImage* ReadTransImageObject(const QvdTransImage& block, TArtPanel* canvas,
                                        bool mainWindow);
  // The writer's copy of a transparent picture into the project folder (file mode).
  void StoreTransPictureCopy(const TNameTransImage& image, QvdTransImage& block);

  // ---- "Shapes" tab (main_window_shapes.cpp); its controls are in main_window_shapes.h ----
  void BuildShapesTab();
  void Button37Click();  // "Add Shape"
  // A check box of the shape list was clicked: the kind follows the clicked item.
  void suiCheckListBox1Click(QListWidgetItem* clicked);
  void RadioGroup6Click();
  void suiEdit4Exit();  // height
  void suiEdit5Exit();  // width
  void Button43Click();
  // The fill colour held by InnerColorDialog onto the current shape (the colour picker calls it).
  void ApplyShapeColor();
  void suiRadioGroup3Click();
  void suiButton21Click();
  void LMDShapeButton57Click();
  void LMDShapeButton58Click();
  void suiSpinEdit22Change();
  void suiComboBox1Change();
  void suiButton29Click();
  void LMDShapeButton27Click();
  void suiSpinEdit21Change();
  void RadioGroup10Click();
  void LMDShapeButton22Click();
  void suiSpinEdit20Change();
  void suiSpinEdit24Change();
  void suiSpinEdit23Change();
  void suiSpinEdit25Change();
  void CheckBox7Click();
  // The tab's choices applied to a shape. Fill kinds: 0 none, 1 colour, 2 gradient, 3 picture,
  // 4 glass, 5 vista; `ask` lets the picture fill open the file dialog.
  void ApplyShapeFill(TSmootShape3D* shape, int kind, bool ask, bool update);
  void ApplyShapeGradient(TSmootShape3D* shape, bool show);
  void ApplyShapeGradientType();
  void ApplyShapeTypeFromList();
  void ApplyShapeShadowStyle();
  void ShowShapeShadowStyle(const TSmootShape3D* shape);
  void ShowShapeGradientType(const TSmootShape3D* shape);
  void ShowShapeGradient(const TSmootShape3D* shape);
  void ChooseShapeFillPicture(TSmootShape3D* shape);
  // The project reader's view of a shape it read: the file's gradient settings, then the shape.
  void ShowReadShapeOnTab(TSmootShape3D* shape, const QvdShape& block);
  void ShapeApplyHook() {}
  void ShapeShowHook() {}
  // The canvas's background gradient: made when missing, then named, vertical and a gradient.
  void CreateBackgroundGradient();
  // Opens a file dialog; true on OK with the dialog's file name set. Tests answer it.
  virtual bool ExecuteOpenDialog(TFileDialog& dialog);
  // The end of most shape edits: a change, a repaint, a snapshot unless loading.
  void FinishShapeEdit();
  // "Gradient", "Glass" or "Vista" is the chosen fill: the gradient controls act only then.
  bool ShapeGradientChosen() const;

  // ---- "Background" tab (main_window_background.cpp); controls in main_window_background.h ----
  void BuildBackgroundTab();
  // The chosen background type applied; nothing when `apply` is false.
  void ApplyBackgroundType(QObject* Sender, bool apply);
  void SetBackgroundToColor();
  void SetBackgroundToImage();
  void SetBackgroundToGradient();
  void SetBackgroundToAnimation();
  void SetBackgroundAnimationFile(const QString& file, bool stretch);
  void suiBackgroundTypeGroupClick();
  void Button21Click();          // "Select a Color"
  void LMDShapeButton15Click();  // "Start Color"
  void LMDShapeButton46Click();  // "End Color"
  void suiImageButton2Click();   // swap
  void suiSpinEdit3Click();      // "Number of colors"
  void cbGradientStyleClick();
  void chkBackgroundGradientClick();
  void suiListBox1Click();
  void suiRadioGroup13Click();  // the outline command
  void suiSpinEdit4Click();     // "Border Width"
  void Button23Click();         // "Border Color 1"
  void Bordercolor2click();     // "Border Color 2"
  void SetBorderWidth();
  // A ".gif" file whose picture has a transparent colour.
  bool IsTransparentGif(const QString& path) const;
  // "Select Background Image": the picker window, then the Image type.
  void suiButton62Click();
  // Runs the picker modally; true on OK with the chosen file and its size. Tests answer it.
  virtual bool ExecuteBackgroundPicker(QString& file, int& width, int& height);
  // The tab's controls from the document values after a project was read, and the outline,
  // border and background applied to the canvas as they were saved.
  void ShowReadBackground();
  // The outline shape, created when missing.
  TSmootShape3D* EnsureBackgroundShape();

  // ---- "Size" tab and the rulers (main_window_size.cpp); controls in main_window_size.h ----
  void BuildSizeTab();
  void RadioGroup9Click();  // a preset chosen
  void SelectSizePreset();
  void suiSpinEdit1Change();
  void Edit1Exit();
  void suiSpinEdit2Change();
  void Edit2Exit();
  void PlaceRulers();
  void HeightRuler1Click();
  // The largest width and height a banner may have: the screen's width + 100 and its height.
  int MaxBannerWidth() const;
  int MaxBannerHeight() const;
  // The outline re-fit after a size change.
  void RefitOutline();

  // ---- Docking the work area Panel1 (main_window_docking.cpp); state in
  // main_window_docking.h ----
  bool PreviewFloating() const;
  // The work area leaves the main window for a floating window whose top left is `topLeft` on
  // the screen, or just below the main window.
  void UndockWorkArea(std::optional<QPoint> topLeft = std::nullopt);
  // The floating work area comes back below the tabs.
  void FormDockDrop();
  void UndockPreview1Click();
  void Panel1StartDock();
  void Panel1UnDock(int dockedWidth);
  void FormUnDock();
  void Panel1EndDock();
  // True where a dragged work area docks: over the main window.
  bool Panel1DockOver(const QPoint& global) const;
  void Panel1Resize();
  void Panel1ConstrainedResize();
  // The floating window's size, kept within the work area's minimum and the screen.
  void SetFloatingWorkAreaSize(int width, int height);
  // The docked main window sized to the banner: the size the user gave it, grown where the
  // canvas needs more, never larger than the screen's available area.
  void FitDockedWindowToCanvas();
  // Takes the window's size as the user's when it is not the size the program gave it last.
  void NoteUserWindowSize();
  // Resizes the window, growing it no larger than the screen's available area (or the size the
  // user gave it), and remembers the size as the program's.
  void ResizeWindowFromProgram(const QSize& wanted);
  // The largest size the window may take: the screen's available area less the window's frame.
  QSize AvailableWindowSize() const;
  // Where the work area starts below the tabs and the "Tool Menu" panel.
  int WorkAreaTop() const;
  // A drag of the work area's surface, also driven by tests: dropped outside the main window the
  // work area floats there, dropped on the main window it docks.
  void WorkAreaDragPress(const QPoint& global);
  void WorkAreaDragMove(const QPoint& global);
  void WorkAreaDragRelease(const QPoint& global);

  // ---- Project file, undo and redo, New/Open/recent files and the Save command ----------
  // (main_window_project.cpp, main_window_save.cpp)
  std::unique_ptr<TUndoRedo> UndoRedo;
  QPushButton* UndoButton = nullptr;  // on the "Tool Menu" panel
  QPushButton* RedoButton = nullptr;
  QPushButton* suiButton2 = nullptr;  // Home: "New"
  QPushButton* suiButton3 = nullptr;  // Home: "Open"
  QAction* New1 = nullptr;
  QAction* Open1 = nullptr;
  QAction* Save1 = nullptr;
  QAction* Send2 = nullptr;  // enabled once a banner was saved
  // Save tab.
  QPushButton* suiButton1 = nullptr;         // "Save"
  QRadioButton* suiRadioButton8 = nullptr;   // "No Transparency"
  QRadioButton* suiRadioButton9 = nullptr;   // "Single Color Transparency"
  QRadioButton* suiRadioButton10 = nullptr;  // "Entire Image Transparency"
  QSpinBox* suiSpinEdit15 = nullptr;         // "Transparency %"
  QCheckBox* suiCheckBox18 = nullptr;        // GIF "Transparent"
  QCheckBox* suiCheckBox19 = nullptr;        // "Add to Animation List"
  QCheckBox* suiCheckBox2 = nullptr;         // "Preview After Save"
  QCheckBox* suiCheckBox5 = nullptr;         // "Upload to ImageShack After Save"
  QLabel* pnlTransparent = nullptr;
  QLabel* pnlTransparent2 = nullptr;
  QImage Image3;  // the painted rendering of the last save

  // Document values whose controls live on the Size, Background and Border tabs; the project
  // reader and writer go through these until those tabs hold them.
  struct TProjectTabValues {
    int BorderWidth = 0;
    int BackgroundType = 0;  // 0 colour, 1 image, 2 gradient, 3 animation
    int BackgroundAnim = 0;
    int OutlineChoice = 0;  // 0 "Rectangle": no outline shape
    TColor GradientStart = clr::White;
    int GradientColorCount = 48;
    int GradientStyle = 9;
  } ProjectTabValues;

  // Frame mode of the reader: the caller's canvas and the frame's values; AdjustFrameObject
  // gets every text object (before it is shown) and picture with transparency.
  struct TFrameParams {
    TArtPanel* Canvas = nullptr;
    int AnimationType = 0;
    int FrameValueA = 0, FrameValueB = 0, FrameValueC = 0;
    QWidget* LastObject = nullptr;
    std::function<void(QWidget* object, TFrameParams& params)> AdjustFrameObject;
    // The caller's own counters name the objects it rebuilds; the main window's stay as they are.
    int TextCounter = 0, ShapeCounter = 0;
    // Given to every text the reader builds, so that a frame finds the outlines and renders of
    // the frame before; null: each text keeps its own.
    std::shared_ptr<TTextRenderCache> TextCache;
  };

  void BuildProjectControls();
  // Writes the document; in file mode the extension becomes ".QVD" (a ".qvd" name in any case
  // is kept) and the path joins the recent files. Raises ETextFileError when the file cannot be
  // written (the old file and the recent files stay as they were). With `later`, the file's
  // folder is synced through it, once for all the files of a save.
  void SaveProject(const QString& Path, const QString& ImageName, QIODevice* Stream, bool ToStream,
                   bool WithAnimation, TFolderSyncs* later = nullptr);
  // Reads a file (file mode), a snapshot (FromStream) or, with `frame`, rebuilds the design on
  // the frame's canvas. False when the text was refused or the save prompt was cancelled.
  bool LoadProject(QObject* Sender, const QString& Path, QIODevice* Stream, bool FromStream,
                   TFrameParams* frame = nullptr);
  void UndoSaveProcedure(QIODevice& stream);
  void UndoRedoProcedure(TUndoRedo* sender, QIODevice& stream);
  void UndoRedoChangeEvent(TUndoRedo* sender, bool canUndo, bool canRedo);
  void UndoButtonClick();
  void RedoButtonClick();
  void Button17Click(QObject* Sender = nullptr);
  void LMDShapeButton51Click();
  void openfilefrommenuclick(QObject* Sender, const QString& Path);
  void AddRecentFile(const QString& Path);
  void ApplyDocumentLayout();
  QString FilterFileName(const QString& text) const;
  void ShowTransparentColor();
  void Button30Click();
  // The banner as 32 bits per pixel: painted, or copied from the screen with CompatibleSaving.
  QImage RenderBannerBitmap();
  void SaveBmpBanner();

  // ---- Publishing: image host, FTP, e-mail and the upload after a save
  // (main_window_publish.cpp) ----------------------------------------------------------------
  // The publishing windows; the program installs them, tests a fake.
  std::unique_ptr<TPublishWindows> PublishWindows;
  QPushButton* btnUploadToImageShack = nullptr;  // Save: "Upload to ImageShack"
  QPushButton* LMDShapeButton47 = nullptr;       // Save: "FTP to Website"
  QPushButton* LMDShapeButton48 = nullptr;       // Save: "Send via Email"
  QPushButton* suiButton28 = nullptr;            // Save: "Upload to Facebook"
  QPushButton* suiButton31 = nullptr;            // Save: "Upload Facebook Banner"
  // The Save tab's command buttons (compress, web code, publishing) in one grid below the options.
  void LayoutSaveTabButtons();
  // The social-network login, then the upload or the profile-banner window.
  void suiButton28Click();
  void suiButton31Click();
  QAction* Uploadtoimageshack1 = nullptr;  // File: "Upload to ImageShack"
  QAction* FTP1 = nullptr;                 // File: "F&TP"
  void BuildPublishCommands();
  void Uploadtoimageshack1click();
  void LMDShapeButton47Click();  // FTP
  void LMDShapeButton48Click();  // e-mail
  // Whether the desktop's mail composer is there.
  bool IsMapiAvailable() const;
  // The file the FTP command offers: `savedImage` when it is newer than `banner` (a missing
  // banner counts as older), else `banner`.
  static QString FtpOfferedFile(const QString& banner, const QString& savedImage);
  // The end of a save: the image-host upload when "Upload to ImageShack After Save" is ticked.
  void UploadAfterSave();

  // ---- Still GIF, PNG and JPEG banners through the compress dialogs, and the compress tools
  // (main_window_save_formats.cpp) ----------------------------------------------------------
  // Each writes the chosen file, fills its compress dialog and shows it modally; the dialog's
  // "Save Compressed" puts the smaller copy in place of the file, "Use Original" keeps it.
  void SaveJpegBanner();
  void SavePngBanner();
  void SaveGifBanner();
  // The alpha of "Entire Image Transparency" at a "Transparency %" value: 0 % is opaque.
  static int EntireImageAlpha(int percent);
  void BuildCompressCommands();

  // ---- One-step animation command (main_window_onestep.cpp) ------------------------------
  // Installed by the program with the one-step window.
  TOneStepHooks OneStep;
  void BuildOneStepCommand();
  // "One Step Animation", menu Animation "&One Step"
  void LMDShapeButton55Click();
  QPushButton* LMDShapeButton55 = nullptr;
  QMenu* mnuAnimation = nullptr;
  QAction* OneStep1 = nullptr;

  // ---- Design variations: "Power Preview" (main_window_power.cpp) ------------------------
  void BuildPowerPreviewCommand();
  // The options dialog, then the variations in the modeless viewer.
  void LMDShapeButton50Click();
  QPushButton* LMDShapeButton50 = nullptr;  // Home: "Power Preview"
  QAction* PowerPreview1 = nullptr;         // File: "&Power Preview"

  // ---- Frame-by-frame and slide-show commands (main_window_frame_animation.cpp) ----------
  // Installed by the program with the animation list windows.
  TAnimationListHooks AnimationLists;
  void BuildFrameAnimationCommand();
  // "Frame by Frame Animation", menu Animation "&Frame by Frame"
  void LMDShapeButton56Click();
  QPushButton* LMDShapeButton56 = nullptr;
  QAction* FramebyFrame1 = nullptr;

  // ---- Slide-show command (main_window_slideshow.cpp) -------------------------------------
  // Installed by the program with the slide-show window.
  TSlideShowHooks SlideShow;
  void BuildSlideShowCommand();
  // "Slide Show Animation", menu Animation "Slide Show"
  void suiButton10Click();
  QPushButton* suiButton10 = nullptr;
  QAction* SlideShow1 = nullptr;

  // ---- Animated-background export (main_window_animated_background.cpp) -----------------
  // The background animation shown on the canvas (full path); set by the Background tab.
  QString BackgroundAnimationFile;
  // Whether the selected background animation is drawn stretched over the canvas.
  bool IsStretchedBackgroundAnimation() const;
  // Renders the banner once per frame of the background animation and writes the frames as a
  // looping GIF to the Save dialog's file name.
  void SaveAnimatedBackgroundGif();
  // "Add to Animation List": the frame-by-frame editor puts its adder here once it exists;
  // until then a ticked box adds nothing.
  std::function<void(const QString& file)> AddSavedBannerToAnimationList;

  void suiButton60Click();       // "Gif Compress"
  void suiButton59Click();       // "Jpeg Compress"
  void PNGCompress1Click();      // "Png Compress"
  QMenu* mnuCompress = nullptr;  // "HTML/JavaScript/Compress"
  QAction* GIFCompress1 = nullptr;
  QAction* JPEGCompress1 = nullptr;
  QAction* PNGCompress1 = nullptr;
  QPushButton* suiButton60 = nullptr;
  QPushButton* suiButton59 = nullptr;
  QPushButton* suiButton61 = nullptr;  // "Png Compress"

  // ---- Help: the router, F1 and the Help menu (main_window_help.cpp) ----------------------
  // The application's help handler: shows the page of context `Data` (commands 0 and 1).
  bool ShowHelpTopic(int Command, int Data, bool& CallHelp);
  // The help context of the active tab: Home 0, Size 14, Background 15, Shapes 26, Images 17,
  // Text and Text+ 18, Animation 27, Save 19.
  int ActiveTabHelpContext() const;
  // The context F1 asks for in `window`: the main window's active tab, else the context a
  // window or one of the focus widget's parents carries (help::SetHelpContext), else 0.
  int HelpContextFor(QWidget* window, QWidget* focus) const;
  void Button18Click();  // Home tab "Help"
  void Index1Click();    // Help > "&Index" (F1)
  void HelpSixtySecondQuickStartGuide1Click();
  void QuorvexWebsite1Click();
  void FrequentlyAskedQuestions1Click();
  void Tutorials1Click();
  void HelpCheckforNewVersion1Click();
  QPushButton* suiButtonHelp = nullptr;  // Home: "Help"
  QAction* Index1 = nullptr;
  QAction* HelpSixtySecondQuickStartGuide1 = nullptr;
  QAction* QuorvexWebsite1 = nullptr;
  QAction* FrequentlyAskedQuestions1 = nullptr;
  QAction* Tutorials1 = nullptr;
  QAction* HelpCheckforNewVersion1 = nullptr;

  // ---- Options dialog and applying the settings (main_window_options.cpp,
  // main_window_apply_settings.cpp) -----------------------------------------------------------
  QPushButton* suiButton4 = nullptr;     // Home: "Options"
  QAction* Options2 = nullptr;           // Options menu: "&Options"
  QMenu* suiPopupMenu2 = nullptr;        // work-area menu
  QAction* ChangeBackground1 = nullptr;  // "Change Background"
  void BuildOptionsCommand();
  // The Options command: fills the dialog, shows it modally and on OK stores and applies.
  void Button16Click();
  // The Options command opened on its "Background" tab.
  void ChangeBackground1Click();
  // The work area behind the canvas: the picture, the colour, or grey when the picture is missing.
  void ApplyWorkAreaBackground();

  // ---- Preview page and web-code commands (main_window_webcode.cpp) ----------------------
  // Installed by the program with the web-code windows.
  TWebCodeHooks WebCode;
  void BuildWebCodeCommands();
  // Writes the preview page of a picture ("temp3.html" in TempDirectory).
  void WritePreviewPage(const QString& imagePath, int height, int width);
  void LMDShapeButton54Click();      // "Preview " and Preview After Save
  void LMDShapeButton52Click();      // "Create HTML Link Code"
  void LMDShapeButton53Click();      // "Create Mouse-Over"
  void LMDShapeButton49Click();      // "Create Banner Ad Rotator"
  void CreateBannerRotator1Click();  // menu "Create Banner Rotator"
  QPushButton* LMDShapeButton54 = nullptr;
  QPushButton* LMDShapeButton52 = nullptr;
  QPushButton* LMDShapeButton53 = nullptr;
  QPushButton* LMDShapeButton49 = nullptr;
  QAction* LinkImagetoWebsite1 = nullptr;
  QAction* CreateMouseOver1 = nullptr;
  QAction* CreateBannerRotator1 = nullptr;

 private:
  // New with its save prompt; false when the user cancelled or the save they asked for did not
  // happen, and the design stays.
  bool NewCommand(QObject* Sender);
  // "Changes have not been saved. Do you want to save your changes?" with Yes, No and Cancel.
  TModalResult AskToSaveChanges();
  // Open and the recent files: read, then one snapshot and no unsaved changes.
  void OpenProjectFile(QObject* Sender, const QString& path);
  void ApplyProjectHeader(const QvdProject& project, bool fileMode);

 public:
 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildWindow();
  void LayoutWindow();
  void EmptyRecentFilesAndLogin();
  void CheckTextureDirectory();
  void CheckBackgroundDirectory();
  void LoadRulers();
  void BuildToolMenu();
  void BuildReOrderCommand();
  // Fills and shows the re-order dialog, then restacks the canvas.
  void ChangeOrder1Click();
  void BuildTextTabs();
  void BuildTextPlusTab();
  // The text-tab handlers' shared steps.
  bool TextFieldReady(const TSpinField* field) const;
  bool InRange(TSpinField* field, int low, int high, const QString& message);
  void SnapshotUnlessLoading();
  // The end of most edits: a change, a repaint, a snapshot unless loading.
  void FinishTextEdit();
  void SetFontEffect(bool TFontStyles::*effect, const QCheckBox* box);
  void ApplyFontStyle();
  void ApplyShadowStyle();
  void ApplyBorder();
  void ApplyTexture(bool stretch);
  QTreeWidgetItem* SelectedFontItem() const;
  // One-pixel move of the selected object; the limits let it go just outside the canvas.
  void Nudge(int dx, int dy);
  // The filters that read this window's members, held here rather than by Qt so that they go
  // first in the destructor: QWidget's own destructor hides and frees the children they watch
  // when this window's members are gone.
  std::unique_ptr<TCanvasInteraction> interaction_;
  std::unique_ptr<QObject> workAreaWatcher_;
  std::unique_ptr<QObject> helpKeyFilter_;
  QString selectionAtDragStart_;
  // The save prompt shared by the close box and File > Exit; true when the window may go.
  bool ConfirmClose();

  std::unique_ptr<TNamedMutex> mutex_;
};

extern TForm1* Form1;

// Builds the background gradient child of a new canvas: named "gradient", filling the canvas,
// hidden. The Background tab's style list follows it when that tab exists.
TGradientFill* CreateGradientFill(TArtPanel* canvas);
