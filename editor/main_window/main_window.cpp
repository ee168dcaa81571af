// The main window: its controls, start-up steps, first showing and closing.
#include "editor/main_window/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "editor/dialogs/about_box.h"
#include "editor/main_window/canvas_interaction.h"
#include "objects/art_panel.h"
#include "objects/pictures/image_control.h"
#include "platform/exception_text.h"
#include "platform/folders.h"
#include "platform/named_mutex.h"
#include "platform/prompt.h"
#include "platform/widgets/fold_panel.h"

// Builds the editor window in code, brings it to its starting state and guards its closing. The
// constructor makes the controls first and then runs FormCreate, which loads the settings, makes
// the first document and measures the finished layout; FormShow completes the look at the first
// showing. LayoutWindow places the tabs, Tool Menu and work area again after a resize. ChangesMade
// links editing to closing: while it is set, ConfirmClose asks before the window may go. Much of
// start-up depends on its order, because later steps read sizes, folders and widgets that earlier
// ones set.
TForm1* Form1 = nullptr;

namespace {
constexpr int kPageControlWidth = 900;
constexpr int kPageControlHeight = 330;
constexpr int kToolMenuWidth = 150;
constexpr int kWorkAreaHeight = 220;
constexpr int kInstructionPanelHeight = 265;

// The order of the calls is the order of the tabs. The sheet needs no parent here because the tab
// widget takes ownership of it in addTab.
QWidget* addSheet(QTabWidget* tabs, const char* name, const QString& caption) {
  auto* sheet = new QWidget;
  sheet->setObjectName(QString::fromLatin1(name));
  tabs->addTab(sheet, caption);
  return sheet;
}

// The panel is placed from the sheet's right edge as it is at the time of the call, so the sheet
// must have its size already. A sheet 896 wide puts the panel at x 666 and leaves 10 pixels free
// on its right.
TFoldPanel* addInstructions(QWidget* sheet, const char* name, const QString& caption,
                            const QString& text) {
  auto* panel = new TFoldPanel(caption, sheet);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setGeometry(sheet->width() - 230, 4, 220, kInstructionPanelHeight);
  auto* label = new QLabel(text);
  label->setObjectName(QString::fromLatin1(name) + QStringLiteral("Text"));
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* layout = new QVBoxLayout(panel->Content());
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(label);
  return panel;
}
}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  // Set before the building starts, so code reached from the steps below can already use the
  // global.
  Form1 = this;
  setObjectName(QStringLiteral("Form1"));
  BuildWindow();
  BuildProjectControls();
  BuildCompressCommands();
  BuildToolCommands(*this, mnuHelp, suiButton16);
  BuildOptionsCommand();
  BuildPublishCommands();
  BuildWebCodeCommands();
  LayoutSaveTabButtons();
  // Over the tabs' controls, which are made after them, so that they show when unfolded.
  for (TFoldPanel* p : FoldingInstructionPanels()) p->raise();
  suiPanel10->raise();
  // Comes last because it measures the window and fills controls that the builders above have
  // made.
  FormCreate();
}

TForm1::~TForm1() {
  FormDestroy();
  // Before any member goes: the filters read them on every event the children get.
  interaction_.reset();
  workAreaWatcher_.reset();
  helpKeyFilter_.reset();
  // The tabs emit page changes while they are taken apart; this window no longer listens.
  suiPageControl1->disconnect(this);
  // The global is cleared when it still points here; if another window has taken it over, that one
  // stays registered.
  if (Form1 == this) Form1 = nullptr;
}

std::array<QWidget*, 9> TForm1::TabSheets() const {
  return {suiTabSheet1, suiTabSheet2, suiTabSheet3,  suiTabSheet5, suiTabSheet6,
          suiTabSheet7, suiTabSheet8, suiTabSheet10, suiTabSheet11};
}

// The shared list for raising, setting the unfolded height and the first folding. A new
// instruction panel that should start folded has to be added here, or those three steps pass it
// by.
std::array<TFoldPanel*, 7> TForm1::FoldingInstructionPanels() const {
  return {suiPanel1, suiPanel2, suiPanel4, suiPanel5, suiPanel6, suiPanel7, suiPanel9};
}

// Containers come before their contents: menus, the scrolling top strip with the tabs, the Tool
// Menu, the work area and the status bar, then the builders of the single tabs and commands. The
// window gets its size at the end, so FormCreate can measure it.
void TForm1::BuildWindow() {
  setWindowTitle(QStringLiteral("Quorvex"));
  suiForm1 = new QWidget(this);
  suiForm1->setObjectName(QStringLiteral("suiForm1"));
  setCentralWidget(suiForm1);

  mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
  mnuFile->setObjectName(QStringLiteral("File2"));
  // Four blank, hidden entries hold the place above the separator and Exit, so showing a file name
  // later needs no new action.
  for (int i = 0; i < 4; ++i) {
    menufile[i] = mnuFile->addAction(QString());
    menufile[i]->setObjectName(QStringLiteral("menufile%1").arg(i + 1));
    menufile[i]->setVisible(false);
  }
  mnuFile->addSeparator();
  Exit1 = mnuFile->addAction(QStringLiteral("E&xit"), this, &TForm1::Exit1Click);
  Exit1->setObjectName(QStringLiteral("Exit1"));
  mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
  About1 = mnuHelp->addAction(QStringLiteral("&About"), this, &TForm1::Button19Click);
  About1->setObjectName(QStringLiteral("About1"));

  // The strip is the visible window onto suiTopContent, which holds the tabs and the Tool Menu.
  // The scroll area does not resize its content by itself, so LayoutWindow sets both sizes.
  suiTopStrip = new QScrollArea(suiForm1);
  suiTopStrip->setObjectName(QStringLiteral("suiTopStrip"));
  suiTopStrip->setFrameShape(QFrame::NoFrame);
  suiTopContent = new QWidget;
  suiTopContent->setObjectName(QStringLiteral("suiTopContent"));
  suiTopStrip->setWidget(suiTopContent);
  // The window's own background shows through.
  suiTopStrip->viewport()->setAutoFillBackground(false);
  // Must follow setWidget, which switches the background filling of its widget on.
  suiTopContent->setAutoFillBackground(false);
  // A control reached with the keyboard scrolls into sight.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // The new focus widget is null when the focus leaves the program. Controls outside the strip,
    // such as those in the work area, cause no scrolling.
    if (now && suiTopContent->isAncestorOf(now)) suiTopStrip->ensureWidgetVisible(now, 8, 8);
  });

  suiPageControl1 = new QTabWidget(suiTopContent);
  suiPageControl1->setObjectName(QStringLiteral("suiPageControl1"));
  suiPageControl1->resize(kPageControlWidth, kPageControlHeight);
  suiTabSheet1 = addSheet(suiPageControl1, "suiTabSheet1", QStringLiteral("Home"));
  suiTabSheet2 = addSheet(suiPageControl1, "suiTabSheet2", QStringLiteral("Size"));
  suiTabSheet3 = addSheet(suiPageControl1, "suiTabSheet3", QStringLiteral("Background"));
  suiTabSheet5 = addSheet(suiPageControl1, "suiTabSheet5", QStringLiteral("Shapes"));
  suiTabSheet6 = addSheet(suiPageControl1, "suiTabSheet6", QStringLiteral("Images"));
  suiTabSheet7 = addSheet(suiPageControl1, "suiTabSheet7", QStringLiteral("Text"));
  suiTabSheet8 = addSheet(suiPageControl1, "suiTabSheet8", QStringLiteral("Text+"));
  suiTabSheet10 = addSheet(suiPageControl1, "suiTabSheet10", QStringLiteral("Save"));
  suiTabSheet11 = addSheet(suiPageControl1, "suiTabSheet11", QStringLiteral("Animation"));
  // The sheets get their size before the first addInstructions call, which reads the width to
  // place its panel.
  for (QWidget* sheet : TabSheets()) sheet->resize(kPageControlWidth - 4, kPageControlHeight - 30);
  // Connected after the sheets are added: the first addTab already changes the current page and
  // would run this handler in the middle of the build.
  connect(suiPageControl1, &QTabWidget::currentChanged, this, [this] {
    suiPageControl1Click();
    QWidget* page = suiPageControl1->currentWidget();
    if (page == suiTabSheet3) suiTabSheet3Show();
    if (page == suiTabSheet10) suiTabSheet10Enter();
  });

  suiPanel1 = addInstructions(
      suiTabSheet1, "suiPanel1", QStringLiteral("Home Instructions"),
      QStringLiteral("New starts an empty banner and Open reopens a saved design. Begin walks "
                     "you through the first steps.\n\nThe tabs set the size and background, "
                     "add texts, shapes and images, and save or animate the banner."));
  suiPanel2 = addInstructions(
      suiTabSheet3, "suiPanel2", QStringLiteral("Background Instructions"),
      QStringLiteral("Background Type chooses a single colour, a picture, a gradient or one of "
                     "the animations in the list.\n\nShape gives the banner an outline other "
                     "than a rectangle. Border draws a raised edge of the chosen width and "
                     "colours."));
  suiPanel4 = addInstructions(
      suiTabSheet5, "suiPanel4", QStringLiteral("Shape Instructions"),
      QStringLiteral("Add a shape, then choose its kind, fill, outline, shadow and "
                     "transparency here.\n\nDrag the shape on the banner to move it; the size "
                     "fields set its width and height."));
  suiPanel5 = addInstructions(
      suiTabSheet6, "suiPanel5", QStringLiteral("Images Instructions"),
      QStringLiteral("Add Image puts a picture on the banner; Edit Image changes a picture in "
                     "the image editor.\n\nKeep Aspect Ratio keeps the proportions when one "
                     "size changes. Overall Transparency fades the whole picture; with a "
                     "Transparency Type, Secondary Transparency and Bevel Width shape the "
                     "fade."));
  suiPanel6 = addInstructions(
      suiTabSheet7, "suiPanel6", QStringLiteral("Text Instructions"),
      QStringLiteral("Type into the text box: the text shows on the banner, where it can be "
                     "dragged into place.\n\nChoose its font, size, style and colour here. Add "
                     "Text starts another text."));
  suiPanel7 = addInstructions(
      suiTabSheet8, "suiPanel7", QStringLiteral("Text+ Instructions"),
      QStringLiteral("Shadow, outline, gradient, texture, angle and the circle layout of the "
                     "selected text.\n\nEvery change shows on the banner at once."));
  suiPanel9 = addInstructions(
      suiTabSheet10, "suiPanel9", QStringLiteral("Save Instructions"),
      QStringLiteral("Save writes the banner as GIF, JPEG, PNG or BMP and its project file "
                     "beside it, which reopens the design.\n\nPreview shows the saved banner in "
                     "the web browser; the other buttons compress, publish or make web code for "
                     "it."));
  suiPanel10 = addInstructions(
      suiTabSheet11, "suiPanel10", QStringLiteral("Animation Instructions"),
      QStringLiteral("One Step Animation animates the whole banner with one of its animation "
                     "types.\n\nFrame by Frame Animation and Slide Show Animation make an "
                     "animated GIF from a list of pictures."));

  suiButton15 = new QPushButton(QStringLiteral("Begin"), suiTabSheet1);
  suiButton15->setObjectName(QStringLiteral("suiButton15"));
  suiButton15->setGeometry(20, 20, 120, 32);
  connect(suiButton15, &QPushButton::clicked, this, &TForm1::Button15Click);

  suiPanel11 = new TFoldPanel(QStringLiteral("Tool Menu"), suiTopContent);
  suiPanel11->setObjectName(QStringLiteral("suiPanel11"));
  // The Tool Menu stays open, unlike the instruction panels, and is as tall as the tabs beside it.
  suiPanel11->SetFoldable(false);
  suiPanel11->SetUnfoldedHeight(kPageControlHeight);
  suiPanel11->resize(kToolMenuWidth, kPageControlHeight);

  Panel1 = new QWidget(suiForm1);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->resize(kPageControlWidth + kToolMenuWidth, kWorkAreaHeight);
  HeightRuler = new TImage(Panel1);
  HeightRuler->setObjectName(QStringLiteral("HeightRuler"));
  WidthRuler = new TImage(Panel1);
  WidthRuler->setObjectName(QStringLiteral("WidthRuler"));

  suiStatusBar1 = new QStatusBar(this);
  suiStatusBar1->setObjectName(QStringLiteral("suiStatusBar1"));
  setStatusBar(suiStatusBar1);
  // The loop goes by reference because it fills the array itself. The equal stretch of 1 lets the
  // labels share the width of the bar.
  for (auto& panel : StatusPanels) {
    panel = new QLabel(suiStatusBar1);
    suiStatusBar1->addWidget(panel, 1);
  }

  // These builders run once the sheets, panels and work area exist, so they can put their controls
  // into them.
  BuildToolMenu();
  BuildReOrderCommand();
  BuildPowerPreviewCommand();
  BuildTextTabs();
  BuildShapesTab();
  BuildOneStepCommand();
  BuildFrameAnimationCommand();
  BuildSlideShowCommand();
  BuildImagesTab();
  BuildBackgroundTab();
  BuildSizeTab();

  // Menu bar, tabs, work area and status bar stacked; the sizes the rest of start-up measures.
  const int menuAndStatus = menuBar()->sizeHint().height() + suiStatusBar1->sizeHint().height();
  // Never larger than the screen's available area: a small screen or a large scale scrolls the
  // tabs instead.
  resize(QSize(kPageControlWidth + kToolMenuWidth + 30,
               kPageControlHeight + kWorkAreaHeight + menuAndStatus + 10)
             .boundedTo(AvailableWindowSize()));
  // The main window lays out its central widget only when shown; start-up measures before that.
  suiForm1->resize(width(), height() - menuAndStatus);
  // Called directly because a hidden window gets its resize event no earlier than its showing,
  // while FormCreate needs the positions now.
  LayoutWindow();
}

void TForm1::LayoutWindow() {
  // A resize can arrive before BuildWindow has made the tabs; there is nothing to lay out then.
  if (!suiPageControl1) return;
  const int w = suiForm1->width();
  // The tabs and the Tool Menu centred; a window narrower than the two scrolls them.
  const int row = suiPageControl1->width() + 4 + kToolMenuWidth;
  // With tabs 900 wide a row needs 900 + 4 + 150 = 1054. A window 800 wide therefore gets content
  // of 1054 and scrolls, while one of 1080 uses its full width.
  const int contentWidth = std::max(w, row);
  suiTopContent->resize(contentWidth, suiPageControl1->height());
  // For a content width of 1080 this is (1080 - 150 - 900 - 10) / 2 = 10. At 1054 the result would
  // be -3, and the lower bound keeps the tabs from starting outside the content.
  const int left = std::max(0, (contentWidth - kToolMenuWidth - suiPageControl1->width() - 10) / 2);
  suiPageControl1->move(left, 0);
  // right() is the last pixel inside the tabs: with left at 10 it is 909, so the Tool Menu starts
  // at 913.
  suiPanel11->move(suiPageControl1->geometry().right() + 4, 0);
  const int scrollBar =
      contentWidth > w ? suiTopStrip->horizontalScrollBar()->sizeHint().height() : 0;
  // The height of the scroll bar is added so that it does not cover the bottom of the tabs. In a
  // very low window the strip ends at the window's edge.
  suiTopStrip->setGeometry(0, 0, w,
                           std::min(suiPageControl1->height() + scrollBar, suiForm1->height()));
  const int top = WorkAreaTop();
  // A floating work area is sized by its own window.
  if (Panel1->parentWidget() == suiForm1)
    Panel1->setGeometry(0, top, w, std::max(0, suiForm1->height() - top));
  // Needed after each layout, since the canvas is placed by the size of Panel1.
  CenterPreview();
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  LayoutWindow();
}

void TForm1::FormCreate() {
  // The leading :: reaches the platform function, which the member of the same name hides here.
  TempDirectory = ::TempDirectory();
  mutex_ = std::make_unique<TNamedMutex>("Quorvex9");
  TempDirectory = IncludeTrailingPathDelimiter(TempDirectory);
  // The starting size is recorded before the settings are loaded and applied, so it is the size
  // BuildWindow chose.
  StartFormHeight = height();
  StartFormWidth = width();
  UserWindowSize = ProgramWindowSize = size();
  // Panel1 already has the height LayoutWindow gave it, which can differ from the 220 it was built
  // with on a small screen.
  FormHeightOverCanvas = height() - Panel1->height() - 20;
  ProgramDirectory = ::ProgramDirectory();
  CreateUndoManager();
  // Later steps append names such as "textures/" directly, so the separator must be there before
  // CheckTextureDirectory runs.
  ProgramDirectory = IncludeTrailingPathDelimiter(ProgramDirectory);
  // Has to stay ahead of LoadSettings; after it, the clearing would wipe whatever names and login
  // had been read.
  EmptyRecentFilesAndLogin();
  SetupHelp();
  LoadSettings();
  ApplyUndoCapacity();
  ApplySaveTabBoxes();
  CheckTextureDirectory();
  // Makes the canvas, which LoadRulers reads without a null check. The folder steps above come
  // first.
  NewDocument();
  // A value outside 1 to 6 means no remembered filter, so saverouting::DefaultFilterIndex goes by
  // the file format setting.
  SaveFilterIndex = -99;
  UpdateRecentFilesMenu();
  SetupDocking();
  SetSkinColor(suiForm1);
  SetSkinColor(suiPageControl1);
  for (QWidget* sheet : TabSheets()) SetSkinColor(sheet);
  SetSkinColor(suiPanel11);
  UpdateLastDateChecked();
  FillFontList();
  CheckBackgroundDirectory();
  suiPageControl1->setCurrentWidget(suiTabSheet1);
  ApplySettings();
  CenterPreview();
  // The counters and flags are reset after NewDocument and ApplySettings, so nothing those steps
  // did to them remains.
  TextCounter = ImageCounter = ShapeCounter = 0;
  NewInProgress = false;
  SelectArialFont();
  SetupSizeTab();
  LayoutWindow();
  OptionsOnBackgroundTab = false;
  // Building the first document is not a change by the user; without this reset, closing an
  // untouched banner could bring up the save prompt.
  ChangesMade = false;
  FirstShow = true;
  // Sets the height a panel opens to; the folding itself waits for FormShow.
  for (TFoldPanel* p : FoldingInstructionPanels()) p->SetUnfoldedHeight(kInstructionPanelHeight);
  LoadRulers();
}

void TForm1::EmptyRecentFilesAndLogin() {
  // The loop runs over pointers so that the members themselves are cleared, not copies of them.
  for (QString* f : {&File1, &File2, &File3, &File4}) f->clear();
  FBUser.clear();
  FBPass.clear();
}

// Tries the stored folder first and then the one beside the program. When both are missing,
// TextureDirectory keeps the second path, the list is not filled and start-up goes on after the
// message.
void TForm1::CheckTextureDirectory() {
  if (QFileInfo(TextureDirectory).isDir()) {
    FillTextureList();
    return;
  }
  TextureDirectory = ProgramDirectory + QStringLiteral("textures/");
  if (QFileInfo(TextureDirectory).isDir())
    FillTextureList();
  else
    prompt::ShowMessage(
        QStringLiteral("The textures directory could not be found.  Please choose a new directory "
                       "by selecting Options | Directories on the Home Page"));
}

// Works like CheckTextureDirectory but has no list to fill. The replaced path remains set even
// when it does not exist, and the message names it.
void TForm1::CheckBackgroundDirectory() {
  if (QFileInfo(BackgroundDirectory).isDir()) return;
  BackgroundDirectory = ProgramDirectory + QStringLiteral("backgrounds/");
  if (!QFileInfo(BackgroundDirectory).isDir())
    prompt::ShowMessage(QStringLiteral("The backgrounds directory '") + BackgroundDirectory +
                        QStringLiteral("' could not be found.  Please choose a new directory by "
                                       "selecting Options | Directories on the Home Page"));
}

void TForm1::LoadRulers() {
  const std::pair<TImage*, const char*> rulers[] = {{HeightRuler, "shortheightruler.png"},
                                                    {WidthRuler, "widthruler.png"}};
  for (const auto& [ruler, file] : rulers) {
    // The try is inside the loop, so a ruler that cannot be read is reported and the other one is
    // still loaded.
    try {
      // Our own PNGs, read by the plain bitmap picture whatever the PNG class does.
      auto picture = std::make_unique<TBitmapGraphic>();
      // Loading comes before SetGraphic: if it throws, the ruler's present picture has not been
      // touched.
      picture->LoadFromFile(ProgramDirectory + QString::fromLatin1(file));
      ruler->Picture().SetGraphic(std::move(picture));
    } catch (const std::exception& e) {
      prompt::ShowMessage(ExceptionText(e));
    }
    ruler->SetAutoSize(false);
    ruler->resize(ruler->Picture().Width(), Preview->height());
    ruler->PictureChanged();
  }
}

void TForm1::CenterPreview() {
  // LayoutWindow calls this during BuildWindow, before NewDocument has made a canvas.
  if (!Preview || !Panel1) return;
  // A canvas larger than the work area gets a negative position and is cut off evenly: 700 in 600
  // gives -50.
  Preview->move((Panel1->width() - Preview->width()) / 2,
                (Panel1->height() - Preview->height()) / 2);
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Show events also come when the window is restored, so FormShow itself checks that this is the
  // first one.
  FormShow();
}

void TForm1::FormShow() {
  if (!FirstShow) return;
  // Cleared again because code may have run between FormCreate and the first showing.
  ChangesMade = false;
  FirstShow = false;
  FormShowDialogColours();
  for (TFoldPanel* p : {suiPanel1, suiPanel2, suiPanel4, suiPanel5, suiPanel6, suiPanel7, suiPanel9,
                        suiPanel10, suiPanel11})
    p->SetCaptionColor(clr::White);
  // The folding uses the same list that got its unfolded height in FormCreate, so the Animation
  // panel stays open.
  for (TFoldPanel* p : FoldingInstructionPanels()) p->SetFolded(true);
  for (QWidget* sheet : TabSheets()) SetSkinColor(sheet);
  SetSkinColor(suiForm1);
  SetSkinColor(suiPageControl1);
}

bool TForm1::ConfirmClose() {
  if (!ChangesMade) return true;
  const TModalResult answer = AskToSaveChanges();
  if (answer == mrYes) {
    // Yes starts the Save command and keeps the window open, however the saving ends; closing then
    // takes a second request.
    Button1Click();
    return false;
  }
  // No lets the window go with its changes dropped. Another answer, such as Cancel, keeps it open.
  return answer == mrNo;
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (!ConfirmClose()) {
    // An ignored close event leaves the window open, and ExitHook is not run.
    event->ignore();
    return;
  }
  ExitHook();
  event->accept();
}

void TForm1::Exit1Click() {
  if (!ConfirmClose()) return;
  // Exit does not pass through closeEvent, so the hook has to be called here as well.
  ExitHook();
  // exit(), not quit(): quit() would close the windows and ask a second time.
  QCoreApplication::exit(0);
}

// Changing the page also runs the currentChanged handler from BuildWindow.
void TForm1::Button15Click() { suiPageControl1->setCurrentWidget(suiTabSheet2); }

void TForm1::Button19Click() {
  // The box may not exist, and then the command does nothing. exec() blocks until the box is
  // closed.
  if (frmAboutBox) frmAboutBox->exec();
}

void TForm1::suiPageControl1Click() {
  // On the Text tab the user can type at once; other pages leave the focus alone.
  if (suiPageControl1->currentWidget() == suiTabSheet7) TntEdit1->setFocus();
}

// Folded again at each visit, because the raised panel would otherwise lie over the controls of
// the tab.
void TForm1::suiTabSheet3Show() { suiPanel2->SetFolded(true); }

// The same for the Save tab; a panel the user unfolded does not stay open for the next visit.
void TForm1::suiTabSheet10Enter() { suiPanel9->SetFolded(true); }
