// The slide-show window.
#include "animation/slide_show/frm_transition_animation.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <exception>

#include "animation/animation_grid.h"
#include "animation/animation_list_commands.h"
#include "animation/gif_save_tail.h"
#include "animation/save_option_groups.h"
#include "animation/slide_show/slide_show.h"
#include "editor/hooks/publish_windows.h"
#include "editor/main_window/help.h"
#include "editor/main_window/main_window.h"
#include "platform/checked_file.h"
#include "platform/exception_text.h"
#include "platform/prompt.h"
#include "platform/registry.h"
#include "platform/scope_guard.h"
#include "platform/text_file.h"
#include "platform/widgets/spin_field.h"

// Lets the user build a list of pictures with display times and transitions, saves it as an
// animated GIF and writes a list file from which it can be reopened. The grid holds the rows;
// adding, opening and list loading all fill it and also set SlideSize and the loop count.
// SaveToFile takes its rows through SlideRows, writes the GIF first and the list second, then
// uploads and previews if ticked. The save dialog's FileName is shared state: loading and saving
// set it, and the list writer and the preview read it. Saving, previewing and the Open button need
// both DataModule1 and Form1.
TfrmTransitionAnimation* frmTransitionAnimation = nullptr;

namespace {
const QString kCaption = QStringLiteral("Slide Show Animation");
const QString kNoAnimation = QStringLiteral("No Animation");

void message(const QString& text) { prompt::MessageBox(kCaption, text, mbOK); }

QPushButton* button(const QString& text, const char* name, QWidget* parent, int x, int y) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(x, y, 130, 30);
  return b;
}

// The columns whose widths the list keeps; the image column stretches, 4 and 5 stay hidden.
constexpr int kKeptColumns[] = {TAnimationGrid::kNumberColumn, TAnimationGrid::kDelayColumn,
                                TAnimationGrid::kThirdColumn};

}  // namespace

// Every widget is created with this window as its parent, so Qt deletes it with the window. The
// signals are connected last, when all the controls they use exist.
TfrmTransitionAnimation::TfrmTransitionAnimation(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("frmTransitionAnimation"));
  help::SetHelpContext(this, 77);
  setWindowTitle(kCaption);
  setStyleSheet(QStringLiteral("TfrmTransitionAnimation { background: #ECF5FF; }"));
  // A QWidget subclass paints its style sheet background only with this attribute set.
  setAttribute(Qt::WA_StyledBackground);

  TAnimationGridColumns columns;
  columns.delayHeader = QStringLiteral("Display Time (1/100 sec)");
  columns.thirdHeader = QStringLiteral("Transition Effect");
  columns.third = TAnimationGridColumns::Third::TransitionList;
  columns.choices = SlideShowTransitionNames();
  AdvStringGrid1 = new TAnimationGrid(columns, kNoAnimation, this);
  AdvStringGrid1->setGeometry(10, 10, 500, 380);
  // The designed widths are set before LoadColumnWidths, which replaces only those with a usable
  // stored value.
  AdvStringGrid1->setColumnWidth(TAnimationGrid::kNumberColumn, 20);
  AdvStringGrid1->setColumnWidth(TAnimationGrid::kDelayColumn, 86);
  AdvStringGrid1->setColumnWidth(TAnimationGrid::kThirdColumn, 160);
  // The display time's header is wider than its column: it wraps.
  QHeaderView* header = AdvStringGrid1->horizontalHeader();
  // TextWordWrap is a text flag and not an alignment, so it has to be converted to travel in the
  // same argument.
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter | Qt::Alignment(Qt::TextWordWrap));
  // Room for three wrapped lines and 8 pixels of margin: with a font 15 pixels high that is 53.
  header->setFixedHeight(3 * header->fontMetrics().height() + 8);
  LoadColumnWidths();

  LMDShapeButton45 = button(QStringLiteral("New/Clear"), "LMDShapeButton45", this, 520, 10);
  LMDShapeButton50 = button(QStringLiteral("Open"), "LMDShapeButton50", this, 520, 46);
  Button1 = button(QStringLiteral("Add Image"), "Button1", this, 520, 100);
  LMDShapeButton2 = button(QStringLiteral("Remove"), "LMDShapeButton2", this, 520, 136);
  Button2 = button(QStringLiteral("Up"), "Button2", this, 520, 190);
  LMDShapeButton4 = button(QStringLiteral("Down"), "LMDShapeButton4", this, 520, 226);
  LMDShapeButton48 = button(QStringLiteral("Save"), "LMDShapeButton48", this, 520, 400);
  LMDShapeButton47 = button(QStringLiteral("Preview"), "LMDShapeButton47", this, 520, 436);

  AddLoopCaption(this, 10, 400, 152);
  SuiSpinEdit1 = new TSpinField(0, 100, 0, this);
  SuiSpinEdit1->setObjectName(QStringLiteral("SuiSpinEdit1"));
  SuiSpinEdit1->setGeometry(10, 440, 80, 24);

  {
    // The save group ends at 174 + 178 = 352 and the quality group starts 6 pixels later, ending
    // at 358 + 152 = 510, level with the grid's right edge.
    const TSaveOptionControls options = AddSaveOptionGroups(
        this, {174, 400, 178, 76}, {358, 400, 152, 76}, "suiCheckBox1", "suiCheckBox2");
    suiCheckBox1 = options.PreviewAfterSave;
    suiCheckBox2 = options.Upload;
    suiRadioButton1 = options.BetterQuality;
    suiRadioButton2 = options.SmallerFile;
  }

  OpenPictureDialog1.Filter = QStringLiteral("GIF Image (*.gif)|*.gif");
  resize(660, 486);

  // The lambda drops the result, which only OpenFile needs.
  connect(LMDShapeButton45, &QPushButton::clicked, this, [this] { LMDShapeButton45Click(); });
  connect(LMDShapeButton50, &QPushButton::clicked, this,
          &TfrmTransitionAnimation::LMDShapeButton50Click);
  connect(Button1, &QPushButton::clicked, this, &TfrmTransitionAnimation::Button1Click);
  connect(LMDShapeButton2, &QPushButton::clicked, this,
          &TfrmTransitionAnimation::LMDShapeButton2Click);
  connect(Button2, &QPushButton::clicked, this, &TfrmTransitionAnimation::Button2Click);
  connect(LMDShapeButton4, &QPushButton::clicked, this,
          &TfrmTransitionAnimation::LMDShapeButton4Click);
  connect(LMDShapeButton48, &QPushButton::clicked, this,
          &TfrmTransitionAnimation::LMDShapeButton48Click);
  connect(LMDShapeButton47, &QPushButton::clicked, this,
          &TfrmTransitionAnimation::LMDShapeButton47Click);
  // Connected to clicked and not to toggled, so that the ticks FormShow sets from the main window
  // are not written back to it as if the user had made them.
  connect(suiCheckBox2, &QCheckBox::clicked, this, &TfrmTransitionAnimation::suiCheckBox2Click);
}

// An exception that left a destructor would end the program, so it is caught here. The grid can
// still be read, because child widgets are deleted later, by the QWidget base.
TfrmTransitionAnimation::~TfrmTransitionAnimation() {
  try {
    SaveColumnWidths();
  } catch (const std::exception&) {
    // An unwritable settings file costs only the column widths.
  }
}

// Each column is read on its own, so one missing or unreadable value doesn't cost the others their
// widths.
void TfrmTransitionAnimation::LoadColumnWidths() {
  TRegistry reg;
  if (!reg.OpenKey(QString::fromLatin1(kColumnsKey), false)) return;
  for (int column : kKeptColumns) {
    const QString name = QStringLiteral("Col%1").arg(column);
    if (!reg.ValueExists(name)) continue;
    try {
      const int width = reg.ReadInteger(name);
      // Limits what a stored value can do to the grid: 0 would hide a column and a huge number
      // would push the others out of sight. A stored 15 for the display time is ignored and the
      // column stays at 86.
      if (width >= 20 && width <= 2000) AdvStringGrid1->setColumnWidth(column, width);
    } catch (const std::exception&) {
      // A value of another kind keeps the designed width.
    }
  }
}

// Writes the widths as they are, without the range test; LoadColumnWidths filters them when they
// are read.
void TfrmTransitionAnimation::SaveColumnWidths() const {
  TRegistry reg;
  if (!reg.OpenKey(QString::fromLatin1(kColumnsKey), true)) return;
  for (int column : kKeptColumns)
    reg.WriteInteger(QStringLiteral("Col%1").arg(column), AdvStringGrid1->columnWidth(column));
  reg.CloseKey();
}

// ---- showing --------------------------------------------------------------------------------

void TfrmTransitionAnimation::ShowFromMainWindow() {
  // Called here as well because show() sends no show event to a window that is already visible.
  // For a hidden window FormShow runs twice, and the second run only copies the same ticks again.
  FormShow();
  show();
  raise();
  activateWindow();
}

void TfrmTransitionAnimation::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormShow();
}

void TfrmTransitionAnimation::keyPressEvent(QKeyEvent* event) {
  // Plain QWidget windows don't close on Escape by themselves. A key press that a focused child
  // accepts doesn't arrive here, and Escape with a modifier goes to the base class.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TfrmTransitionAnimation::FormShow() { TakeMainWindowSaveChoices(suiCheckBox1, suiCheckBox2); }

void TfrmTransitionAnimation::suiCheckBox2Click() {
  if (Form1) Form1->ImageShackAfterSave = suiCheckBox2->isChecked();
}

// ---- the list -------------------------------------------------------------------------------

void TfrmTransitionAnimation::Button1Click() {
  for (const QString& path :
       animlist::ChooseGifs(OpenPictureDialog1, Form1 ? Form1->SaveDirectory : QString(), this))
    AddFile(path);
}

void TfrmTransitionAnimation::AddFile(const QString& path) {
  // Without a result nothing was added, and the slide size and loop count keep their values.
  const std::optional<TAnimationList::TAdded> added =
      animlist::AddFileOrTell(*AdvStringGrid1, path);
  if (!added) return;
  // The picture added last decides the slide size: after one of 320 x 200 and one of 640 x 480 it
  // is 640 x 480.
  SlideSize = added->screen;
  // A still picture leaves the loop count alone, so adding one after an animation doesn't undo the
  // count taken from it.
  if (added->animated && added->loopSpin) SuiSpinEdit1->SetText(QString::number(*added->loopSpin));
}

void TfrmTransitionAnimation::Button2Click() { AdvStringGrid1->MoveSelectedUp(); }

void TfrmTransitionAnimation::LMDShapeButton4Click() { AdvStringGrid1->MoveSelectedDown(); }

void TfrmTransitionAnimation::LMDShapeButton2Click() { AdvStringGrid1->RemoveSelected(); }

// Returns whether the list may be replaced; OpenFile stops on false.
bool TfrmTransitionAnimation::LMDShapeButton45Click() {
  return animlist::ClearWithQuestion(*AdvStringGrid1);
}

void TfrmTransitionAnimation::LMDShapeButton50Click() {
  if (!DataModule1 || !Form1) return;
  TFileDialog& dialog = DataModule1->OpenAnimatedDialog;
  // Set only while empty, so a folder the dialog already has is kept.
  if (dialog.InitialDir.isEmpty()) dialog.InitialDir = Form1->QvdDirectory;
  if (!dialog.Execute(this)) return;
  OpenFile(dialog.FileName);
}

void TfrmTransitionAnimation::OpenFile(const QString& path) {
  // A list kept by the user is not mixed with the file's rows.
  if (!LMDShapeButton45Click()) return;
  // The extension alone decides, in either case of letters: "trip.QVA" is read as a list, and any
  // other name is imported as a GIF.
  if (QFileInfo(path).suffix().compare(QStringLiteral("qva"), Qt::CaseInsensitive) == 0) {
    LoadTransitionQVA(path);
    return;
  }
  const std::optional<TAnimationList::TAdded> added =
      animlist::ImportGifOrTell(*AdvStringGrid1, path);
  if (!added) return;
  SlideSize = added->screen;
  if (added->loopSpin) SuiSpinEdit1->SetText(QString::number(*added->loopSpin));
}

// The lines are read and checked as a whole before the first row reaches the grid. For each
// picture that isn't a file the finder is asked for a replacement, and the row is left out if it
// gives none.
void TfrmTransitionAnimation::LoadTransitionQVA(const QString& path) {
  const std::optional<QStringList> lines = animlist::ReadListLines(path);
  if (!lines) return;
  const std::optional<qva::SlideList> list = qva::ReadSlideList(
      *lines, [](const QString& name) { return QFileInfo(name).isFile(); },
      animlist::MissingPictureFinder(OpenPictureDialog1, Form1 ? Form1->SaveDirectory : QString(),
                                     QStringLiteral("The file does not exist and will be skipped."),
                                     this));
  if (!list) {
    prompt::ShowMessage(qva::kRefusedMessage);
    return;
  }
  // Makes the GIF the list was saved as the name the next save proposes and the file that Preview
  // opens.
  if (DataModule1) DataModule1->dlgSaveAnimatedGIF.FileName = list->outputFile;
  SuiSpinEdit1->SetText(list->loop);
  std::vector<animlist::TListRowSource> rows;
  for (const qva::SlideRow& row : list->rows)
    rows.push_back({row.name, row.frame, row.displayTime, 0, row.transition});
  // The count guards back(), which must not be called on an empty list. If no row was added,
  // SlideSize stays as it was.
  if (animlist::AppendListRows(*AdvStringGrid1, rows) > 0)
    SlideSize = AdvStringGrid1->List().Rows().back().thumbnail.size();
}

// Copies the grid's rows in their present order and numbers them from 0 by position, so moved or
// removed rows leave no gaps. Both the GIF and the list file are built from this, which keeps them
// in step.
QList<qva::SlideRow> TfrmTransitionAnimation::SlideRows() const {
  QList<qva::SlideRow> rows;
  const TAnimationList& list = AdvStringGrid1->List();
  for (int i = 0; i < list.Count(); ++i) {
    const TAnimationRow& r = list.Row(i);
    qva::SlideRow row;
    row.number = i;
    row.displayTime = r.delay;
    row.transition = r.transition;
    row.name = r.path;
    row.frame = r.frame;
    rows.append(row);
  }
  return rows;
}

// ---- save -------------------------------------------------------------------------------

void TfrmTransitionAnimation::LMDShapeButton48Click() {
  // Has to come first, as the lines below use DataModule1 and Form1 without testing them.
  if (!CanSave()) return;
  if (AdvStringGrid1->List().Count() < 2) {
    message(slideshow::kTooFewImages);
    return;
  }
  TFileDialog& dialog = DataModule1->dlgSaveAnimatedGIF;
  if (dialog.InitialDir.isEmpty()) dialog.InitialDir = Form1->SaveDirectory;
  if (dialog.FileName.isEmpty()) {
    const QString text = Form1->TntEdit1->text();
    // The proposed name is the main window's text with an "a" added, passed through its filter:
    // "holiday" is handed over as "holidaya". An empty text stays empty, so that no file called
    // just "a" is proposed.
    dialog.FileName = Form1->FilterFileName(text.isEmpty() ? QString() : text + QLatin1Char('a'));
  }
  if (!dialog.Execute(this)) return;
  SaveToFile(dialog.FileName);
}

// Answers and also tells the user the reason, so callers simply return on false. A running save is
// reported ahead of a missing main window.
bool TfrmTransitionAnimation::CanSave() const {
  // A Save that cannot start says why.
  if (busy_)
    message(
        QStringLiteral("The slide show is still being saved. Please wait until it is finished."));
  else if (!DataModule1 || !Form1)
    message(QStringLiteral("The slide show cannot be saved without the main window."));
  return !busy_ && DataModule1 && Form1;
}

// Returns true once the GIF is written, even if the list file then fails. False means a check
// refused the save or writing the GIF threw.
bool TfrmTransitionAnimation::SaveToFile(const QString& chosen) {
  if (!CanSave()) return false;
  if (gifsave::HasNoFileName(chosen)) {
    message(QStringLiteral("Please enter a file name for the slide show."));
    return false;
  }
  QString path = chosen;
  // Only a name without any extension gets one: "slides" becomes "slides.gif", while "my.show" is
  // kept because "show" counts as its extension.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".gif");
  TFileDialog& dialog = DataModule1->dlgSaveAnimatedGIF;
  // Stored before anything is written, since SaveTransitionAnimationList and the preview take the
  // path from the dialog and must see the added extension.
  dialog.FileName = path;
  slideshow::TSaveRequest request;
  request.rows = SlideRows();
  request.slideSize = SlideSize;
  // A list that never set the size takes its last picture's.
  if (request.slideSize.isEmpty() && !AdvStringGrid1->List().IsEmpty())
    request.slideSize = AdvStringGrid1->List().Rows().back().thumbnail.size();
  request.loop = SuiSpinEdit1->Text();
  request.smallerFile = suiRadioButton2->isChecked();
  request.outputPath = path;
  // The folders of the GIF and its list are synced once, after both are in place.
  TFolderSyncs folders;
  request.later = &folders;
  std::int64_t size = 0;
  try {
    // Lives inside the try block, so it is destroyed on success and on an exception alike, before
    // the handler opens its message box.
    const TFlagGuard busy(busy_);
    size = slideshow::SaveSlideShow(
        request, effects_,
        [](const qva::SlideRow& row) { return slideshow::SlidePicture(row.name, row.frame); },
        [] { message(slideshow::kTroubleCreatingFile); });
  } catch (const std::exception& e) {
    message(ExceptionText(e));
    return false;
  }
  try {
    SaveTransitionAnimationList(&folders);
  } catch (const std::exception& e) {
    // The GIF stands; only the list that reopens it is missing.
    message(ExceptionText(e));
  }
  // Also reached when the list could not be written, so the GIF's folder is still synced; a failed
  // GIF has returned before this.
  folders.Sync();
  if (suiCheckBox2->isChecked() && Form1->PublishWindows) {
    Form1->PublishWindows->ShowImageShack(path, Form1->SaveDirectory);
    Form1->PublishWindows->UploadToImageShack();
  }
  // Preview opens the file named in the dialog, so it has to follow the finished save.
  if (suiCheckBox1->isChecked()) LMDShapeButton47Click();
  OfferCruncher(size, Form1->Crunch, Form1->CrunchSize, [] { DataModule1->pvlUrl1.OpenUrl(); });
  dialog.InitialDir = QFileInfo(path).absolutePath();
  return true;
}

// Lets exceptions from the write pass to SaveToFile, which reports them. The folder's sync is
// handed to `later` for the caller to run.
void TfrmTransitionAnimation::SaveTransitionAnimationList(TFolderSyncs* later) {
  qva::SlideList list;
  list.outputFile = DataModule1->dlgSaveAnimatedGIF.FileName;
  list.loop = SuiSpinEdit1->Text();
  list.rows = SlideRows();
  // ListPathFor joins folder and name without a separator, so the slash is added here: a folder
  // ending in "project" and "trip.gif" give "project/trip.QVA".
  const QString folder = QDir(Form1->QvdDirectory).absolutePath() + QLatin1Char('/');
  const QString path = qva::ListPathFor(folder, list.outputFile);
  textfile::WriteLines(path, qva::SlideListLines(list), later);
  // Comes after the write, so a list that failed to be written is not entered among the recent
  // files.
  Form1->AddRecentFile(path);
}

void TfrmTransitionAnimation::LMDShapeButton47Click() {
  if (!DataModule1 || !Form1) return;
  // Shows the file on disk under the dialog's name, not the rows in the grid, so changes appear
  // only after a save. The callback receives the height before the width.
  animlist::PreviewAnimatedGif(
      DataModule1->dlgSaveAnimatedGIF.FileName,
      [](const QString& image, int height, int width) {
        Form1->WritePreviewPage(image, height, width);
      },
      Form1->TempDirectory);
}
