// The one-step animation window.
#include "animation/one_step/one_step_animation.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <functional>

#include "animation/one_step/one_step_types.h"
#include "animation/save_option_groups.h"
#include "animation/transitions/one_step_transitions.h"
#include "animation/transitions/transition_preview.h"
#include "codecs/gif/gif_image.h"
#include "editor/main_window/help.h"
#include "editor/settings/data_module.h"
#include "objects/art_panel.h"
#include "objects/gradient_fill.h"
#include "objects/pictures/image_control.h"
#include "objects/pictures/trans_image.h"
#include "objects/text/smooth_label.h"
#include "objects/text/text_render_cache.h"
#include "platform/exception_text.h"
#include "platform/prompt.h"
#include "platform/scope_guard.h"
#include "platform/shell.h"
#include "platform/widgets/fold_panel.h"
#include "platform/widgets/spin_field.h"
#include "platform/widgets/swatch.h"

// Turns the main form's banner into an animated GIF, for playing in this window or for saving. The
// selected list row gives an animation kind, and the kind picks the path: kinds 1 and 3 go through
// the engine and show on StylePlayer1, while kind 2 is drawn frame by frame on Preview, written as
// a GIF and shown in imageviewer. Saving decides whether a kind 2 result goes to the chosen file
// or a temporary one. busy_ keeps a second build from starting. The output path lives in
// SaveDialog2, so it must be set before the save tail is gathered.
TfrmOneStepAnimation* frmOneStepAnimation = nullptr;

namespace {
const QString kCaption = QStringLiteral("One Step Animation");
const QString kFramesUsed = QStringLiteral("Number of frames used: ");
const QString kStillBuilding =
    QStringLiteral("The animation is still being built. Please wait until it is finished.");
const QString kNoFileName = QStringLiteral("Please enter a file name for the animation.");
const QString kNoType = QStringLiteral("Please choose an animation type first.");

// The suffix test comes first, so other files are not parsed. A GIF that fails to load counts as
// not animated, which lets the caller try it as an ordinary picture and handle the failure there.
bool isAnimatedGif(const QString& path) {
  if (QFileInfo(path).suffix().compare(QStringLiteral("gif"), Qt::CaseInsensitive) != 0)
    return false;
  try {
    TGIFImage gif;
    gif.LoadFromFile(path);
    return gif.Frames().GetCount() > 1;
  } catch (const std::exception&) {
    return false;
  }
}

// The window's message box.
void message(const QString& text) { prompt::MessageBox(kCaption, text, mbOK); }
}  // namespace

// The controls come first, then the engine and the preview, and the list and button signals are
// connected last. Their handlers use engine_ and preview_, so a signal arriving earlier would
// reach null pointers.
TfrmOneStepAnimation::TfrmOneStepAnimation(QWidget* parent)
    : QWidget(parent, Qt::Window),
      random_(std::make_unique<ownanim::TOwnRandom>()),
      textCache_(std::make_shared<TTextRenderCache>(TTextRenderCache::ForRebuiltTexts())) {
  setObjectName(QStringLiteral("frmOneStepAnimation"));
  help::SetHelpContext(this, 31);
  setWindowTitle(kCaption);
  setStyleSheet(QStringLiteral("TfrmOneStepAnimation { background: #ECF5FF; }"));
  setAttribute(Qt::WA_StyledBackground);

  StylePlayer1 = new QLabel(this);
  StylePlayer1->setObjectName(QStringLiteral("StylePlayer1"));
  StylePlayer1->setGeometry(10, 10, 468, 60);
  // Preview lies at the same place as StylePlayer1. The play and save paths show one and hide the
  // other, depending on the animation kind.
  Preview = new TArtPanel(this);
  Preview->setObjectName(QStringLiteral("Preview"));
  Preview->setGeometry(10, 10, 468, 60);
  // The frames show the banner without its border, and never the raised bevel a canvas panel
  // starts with.
  Preview->SetBevelOuter(bvNone);
  Preview->hide();
  // Image2 and GradientFill are lasting children of the canvas: ClearCanvas spares them while it
  // deletes the objects loaded for a frame, and CopyBackground refills them for a run.
  Image2 = new TImage(Preview);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->hide();
  GradientFill = new TGradientFill(Preview);
  GradientFill->setObjectName(QStringLiteral("gradientonestep"));
  GradientFill->SetGradientStyle(gstVertical);
  SetAlignClient(GradientFill, true);
  GradientFill->hide();
  imageviewer = new TImage(this);
  imageviewer->setObjectName(QStringLiteral("imageviewer"));
  imageviewer->setGeometry(10, 10, 468, 60);
  imageviewer->lower();

  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("suiImagePanel1"));
  panel->setGeometry(10, 90, 570, 330);
  suiListBox1 = new QListWidget(panel);
  suiListBox1->setObjectName(QStringLiteral("suiListBox1"));
  suiListBox1->setGeometry(0, 0, 230, 280);
  for (int i = 0; i < onestep::kTypeCount; ++i) suiListBox1->addItem(onestep::TypeName(i));
  // No row is selected at the start. ShowFromMainWindow takes a negative row as the sign of a
  // first showing and then applies the type's defaults.
  suiListBox1->setCurrentRow(-1);

  PlacedLabel(panel, QStringLiteral("Animation Speed"), 240, 0, 152);
  PlacedLabel(panel, QStringLiteral("(1/100 sec intervals)"), 240, 16, 152);
  SuiSpinEdit1 = new TSpinField(1, 1000, 10, panel);
  SuiSpinEdit1->setGeometry(240, 36, 80, 24);
  PlacedLabel(panel, QStringLiteral("Step"), 240, 64, 152);
  SuiSpinEdit2 = new TSpinField(1, 1000, 1, panel);
  SuiSpinEdit2->setGeometry(240, 82, 80, 24);
  AddLoopCaption(panel, 240, 110, 152);
  SuiSpinEdit3 = new TSpinField(0, 99, 0, panel);
  SuiSpinEdit3->setGeometry(240, 146, 80, 24);
  PlacedLabel(panel, QStringLiteral("Last Frame Delay "), 240, 174, 152);
  PlacedLabel(panel, QStringLiteral("(in 1/100 sec intervals)"), 240, 190, 152);
  SuiSpinEdit4 = new TSpinField(1, 500, 150, panel);
  SuiSpinEdit4->setGeometry(240, 210, 80, 24);
  const std::pair<TSpinField**, const char*> spins[] = {{&SuiSpinEdit1, "SuiSpinEdit1"},
                                                        {&SuiSpinEdit2, "SuiSpinEdit2"},
                                                        {&SuiSpinEdit3, "SuiSpinEdit3"},
                                                        {&SuiSpinEdit4, "SuiSpinEdit4"}};
  for (const auto& [spin, name] : spins) {
    (*spin)->setObjectName(QString::fromLatin1(name));
    // A letter would read as the minimum and save 0.01 s delays without a word.
    (*spin)->SetDigitsOnly();
  }
  // The starting texts serve as the first values to fall back on. The loop field is not in this
  // list, so FieldsUsable does not check it.
  keptFields_ = {{SuiSpinEdit1, QStringLiteral("Animation Speed"), SuiSpinEdit1->Text()},
                 {SuiSpinEdit2, QStringLiteral("Step"), SuiSpinEdit2->Text()},
                 {SuiSpinEdit4, QStringLiteral("Last Frame Delay"), SuiSpinEdit4->Text()}};
  for (std::size_t i = 0; i < keptFields_.size(); ++i) {
    TSpinField* spin = keptFields_[i].spin;
    // What the program writes (a type's defaults, a project's values) is kept as it comes;
    // what is typed, once the field is left.
    connect(spin, &TSpinField::Changed, this, [this, i] {
      // While the user types, the text may be half entered: on the way to 150 the field holds 1
      // and 15, both in range. Such values are not kept until editingFinished.
      TKeptField& f = keptFields_[i];
      if (!f.spin->Typing() && InRange(*f.spin)) f.kept = f.spin->Text();
    });
    connect(spin->Edit(), &QLineEdit::editingFinished, this,
            [this, i] { KeepFieldValue(keptFields_[i]); });
  }

  suiCheckBox1 = new QCheckBox(QStringLiteral("Reverse Animation"), panel);
  suiCheckBox1->setObjectName(QStringLiteral("suiCheckBox1"));
  suiCheckBox1->setGeometry(240, 240, 160, 22);
  {
    const TSaveOptionControls options = AddSaveOptionGroups(
        panel, {395, 0, 175, 80}, {395, 90, 175, 80}, "suiCheckBox2", "suiCheckBox3");
    suiCheckBox2 = options.PreviewAfterSave;
    suiCheckBox3 = options.Upload;
    suiRadioButton1 = options.BetterQuality;
    suiRadioButton2 = options.SmallerFile;
  }

  // The dialog holds the background colour and the swatch shows it. Without a data module the
  // swatch starts white.
  pnlBackColor =
      new TSwatch(DataModule1 ? DataModule1->OneStepAnimColorDialog.Color : clr::White, panel);
  pnlBackColor->setObjectName(QStringLiteral("pnlBackColor"));
  pnlBackColor->setGeometry(400, 180, 30, 36);
  suiButton37 = new QPushButton(QStringLiteral("Background \r\nColor"), panel);
  suiButton37->setObjectName(QStringLiteral("suiButton37"));
  suiButton37->setGeometry(436, 180, 110, 36);

  LMDShapeButton3 = new QPushButton(QStringLiteral("Play"), panel);
  LMDShapeButton1 = new QPushButton(QStringLiteral("Save"), panel);
  LMDShapeButton2 = new QPushButton(QStringLiteral("Preview"), panel);
  LMDShapeButton3->setObjectName(QStringLiteral("LMDShapeButton3"));
  LMDShapeButton1->setObjectName(QStringLiteral("LMDShapeButton1"));
  LMDShapeButton2->setObjectName(QStringLiteral("LMDShapeButton2"));
  LMDShapeButton3->setGeometry(240, 290, 90, 30);
  LMDShapeButton1->setGeometry(340, 290, 90, 30);
  LMDShapeButton2->setGeometry(440, 290, 90, 30);
  Label3 = PlacedLabel(panel, QStringLiteral("Number of frames used:"), 0, 290, 230);
  Label3->setObjectName(QStringLiteral("Label3"));

  suiPanel1 = new TFoldPanel(QStringLiteral("One Step Animation Instructions"), this);
  suiPanel1->setObjectName(QStringLiteral("suiPanel1"));
  suiPanel1->setGeometry(10, 430, 570, 300);
  suiPanel1->SetUnfoldedHeight(300);
  auto* help = new QVBoxLayout(suiPanel1->Content());
  for (const char* paragraph :
       {"To animate your image, simply choose an animation type and then click save. For best "
        "results, use approximately 10 frames and keep the image under 15K in size.",
        "Animation speed is how fast each frame is displayed. ",
        "Step is the number of images to skip when creating an image. ",
        "Looping repeats the animation. ",
        "Last frame delay makes the last frame linger longer. This is useful in animations such "
        "as Stretch or Swarm where you want the last frame to last longer so the banner can be "
        "read.",
        "When an animation type is selected, the Animation Speed and Step are modified for that "
        "type, however, it is best to try different settings to get the best looking animation. "
        "Once the animation is saved, preview the image in the web browser."}) {
    auto* p = new QLabel(QString::fromLatin1(paragraph));
    p->setWordWrap(true);
    p->setTextFormat(Qt::PlainText);
    help->addWidget(p);
  }
  help->addStretch();  // the paragraphs read top down, not spread over a tall panel
  suiPanel1->SetFolded(true);
  resize(590, 500);

  engine_ = std::make_unique<TOneStepTransitionEngine>();
  preview_ = new TTransitionPreview(this);
  connect(preview_, &TTransitionPreview::FrameShown, this,
          [this](const QImage& frame) { StylePlayer1->setPixmap(QPixmap::fromImage(frame)); });
  // Queued, so the engine's own end of play has counted the frames first.
  connect(
      preview_, &TTransitionPreview::Finished, this,
      [this] {
        // For kind 1 the label takes the engine's own text once play has ended; the other kinds
        // leave the label alone here.
        if (AnimationKind == 1) Label3->setText(engine_->Label3);
      },
      Qt::QueuedConnection);

  // A type chosen by mouse or keyboard is selected the same way. A click on the type that is
  // already selected runs the selection again, as it resets that type's defaults.
  connect(suiListBox1, &QListWidget::currentRowChanged, this, [this] { RadioGroup1Click(); });
  // The press reaches the viewport, not the list itself, so the filter sits there and notes the
  // current row before the list acts on the press.
  suiListBox1->viewport()->installEventFilter(this);
  connect(suiListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // With row 3 current, a click on row 3 changes no row, so this test runs the selection. A
    // click on row 5 has already run it through currentRowChanged, and 5 differs from the noted 3,
    // so it does not run twice.
    if (suiListBox1->row(item) == rowBeforePress_) RadioGroup1Click();
  });
  connect(LMDShapeButton3, &QPushButton::clicked, this,
          &TfrmOneStepAnimation::LMDShapeButton3Click);
  connect(LMDShapeButton1, &QPushButton::clicked, this,
          &TfrmOneStepAnimation::LMDShapeButton1Click);
  connect(LMDShapeButton2, &QPushButton::clicked, this,
          &TfrmOneStepAnimation::LMDShapeButton2Click);
  connect(suiButton37, &QPushButton::clicked, this, &TfrmOneStepAnimation::suiButton37Click);
  connect(suiCheckBox1, &QCheckBox::toggled, this, &TfrmOneStepAnimation::CheckBox1Click);
  connect(suiCheckBox3, &QCheckBox::toggled, this, &TfrmOneStepAnimation::suiCheckBox3Click);
}

bool TfrmOneStepAnimation::eventFilter(QObject* watched, QEvent* event) {
  if (watched == suiListBox1->viewport() && event->type() == QEvent::MouseButtonPress)
    rowBeforePress_ = suiListBox1->currentRow();
  // The press is only observed; passing it on lets the list select as usual.
  return QWidget::eventFilter(watched, event);
}

TfrmOneStepAnimation::~TfrmOneStepAnimation() = default;

int TfrmOneStepAnimation::SelectedType() const { return suiListBox1->currentRow(); }

// The path is whatever the save dialog last held. SaveToFile stores the completed path there
// before building, so that SaveTail and the web preview pick up the same file.
QString TfrmOneStepAnimation::OutputPath() const {
  return DataModule1 ? DataModule1->SaveDialog2.FileName : QString();
}

// This also counts a playing preview as busy, while the guards inside this class test busy_ alone:
// a preview may be interrupted, a build may not.
bool TfrmOneStepAnimation::Busy() const { return busy_ || preview_->IsPlaying(); }

// The focus is noted before the controls are disabled and given back after they are enabled again,
// since a disabled control cannot take it. The web preview button stays enabled.
void TfrmOneStepAnimation::SetBusy(bool busy) {
  // A second run must not start while one builds frames (an own animation or a save).
  // Disabling the focused control would hand the typing focus on to the next field, so the
  // focus goes back where it was.
  if (busy) focusBeforeBusy_ = QApplication::focusWidget();
  busy_ = busy;
  LMDShapeButton1->setEnabled(!busy);
  LMDShapeButton3->setEnabled(!busy);
  suiListBox1->setEnabled(!busy);
  if (!busy && focusBeforeBusy_) {
    focusBeforeBusy_->setFocus(Qt::OtherFocusReason);
    focusBeforeBusy_.clear();
  }
}

// Both halves are told to stop, the engine that supplies the play and the object that shows the
// frames. Callers do this before they change the type, the start picture or the settings.
void TfrmOneStepAnimation::StopPreview() {
  engine_->StopPreview();
  preview_->Stop();
}

// Blocking the list's signals keeps currentRowChanged from running RadioGroup1Click, which would
// reset the fields and start playing. The caller must bring AnimationKind in line afterwards.
void TfrmOneStepAnimation::SelectQuietly(int row) {
  const QSignalBlocker quiet(suiListBox1);
  suiListBox1->setCurrentRow(row);
}

// The text is judged rather than the spin's value, so an empty field or one outside the limits is
// noticed. For a field of 1 to 500, "500" passes while "0", "501" and "" fail.
bool TfrmOneStepAnimation::InRange(const TSpinField& spin) {
  bool ok = false;
  const int value = spin.Text().trimmed().toInt(&ok);
  return ok && value >= spin.MinValue() && value <= spin.MaxValue();
}

// A usable text becomes the new fallback. Otherwise the last kept one returns: 600 typed into the
// last frame delay, kept at 150, goes back to 150. The text is restored before the message, so the
// field is usable again while the box is open.
void TfrmOneStepAnimation::KeepFieldValue(TKeptField& field) {
  if (InRange(*field.spin)) {
    field.kept = field.spin->Text();
    return;
  }
  field.spin->SetText(field.kept);
  message(QStringLiteral("The %1 must be a number from %2 to %3.")
              .arg(field.caption)
              .arg(field.spin->MinValue())
              .arg(field.spin->MaxValue()));
}

// The loop does not stop at the first bad field, so all of them are put right and reported in one
// go. The result is still false after the repair: the caller stops, and the user can look at the
// restored values before trying again.
bool TfrmOneStepAnimation::FieldsUsable() {
  bool usable = true;
  for (TKeptField& f : keptFields_)
    if (!InRange(*f.spin)) {
      KeepFieldValue(f);
      usable = false;
    }
  return usable;
}

// ---- showing --------------------------------------------------------------------------------

void TfrmOneStepAnimation::ShowFromMainWindow() {
  if (!Form1) return;
  // The save choices and the start picture are brought up to date on later showings too, as the
  // design may have changed since. MakeStartPicture also sets the label's size, which FormShow
  // uses for the layout, so it has to run before show().
  TakeMainWindowSaveChoices(suiCheckBox2, suiCheckBox3);
  MakeStartPicture();
  // The type's defaults come with the first selection only: later showings keep what the user
  // set or a project stored.
  const bool firstSelection = SelectedType() < 0;
  if (firstSelection) SelectQuietly(0);  // the selection runs below, once shown
  suiPanel1->SetFolded(true);
  show();
  raise();
  activateWindow();  // the keys go to the window the command opened
  if (firstSelection) {
    RadioGroup1Click();
    return;
  }
  // A build in progress keeps its canvas and its progress; the window is just brought to the
  // front.
  if (busy_) return;
  FramesUsed = 0;
  imageviewer->lower();
  // A later showing plays with the fields as they stand, without going through ApplyTypeDefaults.
  LMDShapeButton3Click();
}

void TfrmOneStepAnimation::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormShow();
}

void TfrmOneStepAnimation::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

// The preview runs on a timer and would go on behind a hidden window, so hiding ends it. Escape
// closes the window and so comes through here as well.
void TfrmOneStepAnimation::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  StopPreview();
}

// Lays the window out around the banner. A 468x60 banner in a 590 wide window keeps that width,
// gets a height of 500 and sits at x 61. A 728x90 banner widens the window to 738 and then to 748,
// with a height of 530 and x 10. The three picture widgets share one position, so switching
// between them does not shift the image.
void TfrmOneStepAnimation::FormShow() {
  AnimationKind = onestep::KindOfType(SelectedType());
  Saving = false;
  suiPanel1->SetFolded(true);
  if (width() < StylePlayer1->width() - 10) resize(StylePlayer1->width() + 10, height());
  resize(std::max(width(), StylePlayer1->width() + 20), StylePlayer1->height() + 440);
  StylePlayer1->move((width() - StylePlayer1->width()) / 2, 10);
  Preview->move(StylePlayer1->pos());
  imageviewer->move(StylePlayer1->pos());
}

// Takes the first frame from the saved banner file when that still matches the design, and
// otherwise renders the banner anew. A null picture marks the first way as failed, so a file that
// does not load or holds no graphic falls through to rendering. Without a main canvas the result
// is null and the earlier start picture stays.
QImage TfrmOneStepAnimation::MakeStartPicture() {
  if (!Form1 || !Form1->Preview) return {};
  const QSize size = Form1->Preview->size();
  const QString saved = DataModule1->SaveDialog1.FileName;
  QImage picture;
  // The saved banner stands for the design only while the design is the one it was saved from.
  if (!saved.isEmpty() && QFileInfo(saved).isFile() && !Form1->ChangesMade &&
      !isAnimatedGif(saved)) {
    try {
      TPicture file;
      file.LoadFromFile(saved);
      if (file.Graphic())
        picture = file.Graphic()->ToImage().scaled(size).convertToFormat(QImage::Format_RGB32);
    } catch (const std::exception&) {
      picture = QImage();
    }
  }
  if (picture.isNull()) {
    picture = Form1->Preview->RenderBanner().convertToFormat(QImage::Format_RGB32);
    Preview->resize(size);
    StylePlayer1->resize(size);
  }
  // The engine, the label and startPicture_ get the same picture, so what is shown before playing
  // is what the engine starts from.
  startPicture_ = picture;
  engine_->SetStartPicture(picture);
  StylePlayer1->resize(picture.size());
  StylePlayer1->setPixmap(QPixmap::fromImage(picture));
  picture.save(QDir(Form1->TempDirectory).filePath(QStringLiteral("temp001.bmp")), "BMP");
  return picture;
}

// ---- type selection, play ---------------------------------------------------------------

void TfrmOneStepAnimation::ApplyTypeDefaults() {
  // A type without defaults gets kind 1 and leaves the three fields alone. The loop field is not
  // touched in either case.
  const int type = SelectedType();
  const auto defaults = onestep::TypeDefaults(type);
  AnimationKind = defaults ? onestep::KindOfType(type) : 1;
  if (!defaults) return;
  SuiSpinEdit1->setValue(defaults->speed);
  SuiSpinEdit2->setValue(defaults->step);
  SuiSpinEdit4->setValue(defaults->lastFrameDelay);
}

// Stopping comes before the defaults, so the old preview does not run on under the new type's
// values. imageviewer goes to the back because a finished kind 2 animation leaves it on top, where
// it would cover the new one.
void TfrmOneStepAnimation::RadioGroup1Click() {
  if (busy_) return;
  // A type chosen while another one's preview plays takes over at once.
  StopPreview();
  ApplyTypeDefaults();
  FramesUsed = 0;
  imageviewer->lower();
  LMDShapeButton3Click();
}

void TfrmOneStepAnimation::LMDShapeButton3Click() {
  if (busy_) return;
  if (SelectedType() < 0) {
    // The row change calls RadioGroup1Click, which comes back to this method with row 0 selected.
    // The return keeps the type from being played a second time.
    suiListBox1->setCurrentRow(0);  // selecting runs the type's defaults and plays it
    return;
  }
  StopPreview();
  if (!FieldsUsable()) return;
  const int type = SelectedType();
  switch (AnimationKind) {
    // This kind is built completely before the call returns, and its result is shown from a file.
    // A failure ends as a message, and the busy state has been lifted by then.
    case 2:
      StylePlayer1->hide();
      Preview->show();
      try {
        RenderOwnAnimation(type);
      } catch (const std::exception& e) {
        message(ExceptionText(e));
      }
      break;
    // Both kinds are shown on StylePlayer1; PlayTransition tells them apart when it picks the
    // engine call.
    case 1:
    case 3:
      Preview->hide();
      StylePlayer1->show();
      PlayTransition(type);
      break;
    default:
      StylePlayer1->hide();
      Preview->hide();
  }
}

// Copies the controls into the engine, which does not read them itself. It must run before a
// preview or a save starts, or the engine would work with the values of the run before. Loop and
// last frame delay are passed on as text.
void TfrmOneStepAnimation::FillEngineSettings() {
  TOneStepSettings& s = engine_->Settings;
  s.Speed = SuiSpinEdit1->Value();
  s.Step = SuiSpinEdit2->Value();
  s.LoopText = SuiSpinEdit3->Text();
  s.LastFrameDelayText = SuiSpinEdit4->Text();
  s.Reverse = suiCheckBox1->isChecked();
  s.BackColor = DataModule1->OneStepAnimColorDialog.Color;
  s.SmallerFile = suiRadioButton2->isChecked();
}

void TfrmOneStepAnimation::PlayTransition(int type) {
  // The preview runs on a timer and leaves the window free: another type, Play or Save
  // stops it.
  FillEngineSettings();
  // Kind 1 is the style effect, and kind 3 takes the other branch. Both hand their frames to
  // preview_, whose FrameShown signal puts them on StylePlayer1.
  if (AnimationKind == 1)
    engine_->PreviewStyleEffect(type, *preview_);
  else
    engine_->PreviewTransitionEffect(type, *preview_);
}

void TfrmOneStepAnimation::suiButton37Click() {
  // Cancelling leaves the swatch as it was. The engine gets a new colour with the next
  // FillEngineSettings.
  if (DataModule1->OneStepAnimColorDialog.Execute(this))
    pnlBackColor->SetColor(DataModule1->OneStepAnimColorDialog.Color);
}

void TfrmOneStepAnimation::CheckBox1Click() {
  engine_->Settings.Reverse = suiCheckBox1->isChecked();
}

void TfrmOneStepAnimation::suiCheckBox3Click() {
  if (Form1) Form1->ImageShackAfterSave = suiCheckBox3->isChecked();
}

// ---- own animations ---------------------------------------------------------------------

void TfrmOneStepAnimation::ClearCanvas() {
  // Direct children are enough, since deleting a widget takes its own children along. The list is
  // gathered before the loop, so the deletions do not disturb the walk.
  const QList<QWidget*> children = Preview->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (QWidget* w : children)
    if (w != Image2 && w != GradientFill) delete w;
  Preview->SetColor(DataModule1->ColorDialog1.Color);
}

void TfrmOneStepAnimation::CopyBackground() {
  // The background does not change during a run: it is taken from the main canvas once.
  const TForm1::TProjectTabValues& v = Form1->ProjectTabValues;
  const QString picture = DataModule1->OpenBackgroundPictureDialog1.FileName;
  // The picture of the run before is dropped first; otherwise it would remain when the design now
  // has a gradient or a plain colour.
  Image2->Picture().SetGraphic(nullptr);
  Image2->hide();
  // Type 1 shows the picture and type 2 the gradient. With any other type, or a picture file that
  // is missing or does not load, both stay hidden and the colour set by ClearCanvas shows.
  if (v.BackgroundType == 1 && !picture.isEmpty() && QFileInfo(picture).isFile()) {
    try {
      Image2->Picture().LoadFromFile(picture);
      Image2->setGeometry(Form1->Image2->geometry());
      Image2->SetStretch(Form1->Image2->Stretch());
      Image2->show();
    } catch (const std::exception&) {
      Image2->hide();
    }
  }
  Image2->PictureChanged();
  GradientFill->setVisible(v.BackgroundType == 2 && Form1->LMDGradientFill);
  if (v.BackgroundType == 2 && Form1->LMDGradientFill) {
    GradientFill->SetStartColor(Form1->LMDGradientFill->StartColor());
    GradientFill->SetEndColor(Form1->LMDGradientFill->EndColor());
    GradientFill->SetColorCount(Form1->LMDGradientFill->ColorCount());
    GradientFill->SetGradientStyle(Form1->LMDGradientFill->GradientStyle());
  }
  // Image2 goes to the bottom and the gradient then below it, so objects loaded later lie above
  // both.
  Image2->lower();
  GradientFill->stackUnder(Image2);
}

void TfrmOneStepAnimation::AdjustFrameObject(QWidget* object, TForm1::TFrameParams& params) {
  auto* text = qobject_cast<TSmoothLabel3D*>(object);
  auto* picture = qobject_cast<TTransImage*>(object);
  // Objects other than 3D texts and transparent pictures stay as the design has them.
  if (!text && !picture) return;
  const ownanim::TOwnObject o{text != nullptr, object->x(), object->y(), object->width(),
                              object->height()};
  // The change is worked out from plain numbers: the frame being built, the canvas size and the
  // object's place. The result holds just the properties to alter, so the lines below test each
  // one before applying it.
  const ownanim::TOwnChange change =
      ownanim::AdjustFrameObject(frameType_, frame_, suiCheckBox1->isChecked(), Preview->width(),
                                 Preview->height(), o, firstObjectPending_, *random_);
  if (change.animated) params.LastObject = object;
  // A change may name one coordinate alone: an object at 40, 12 with a new left of 25 moves to 25,
  // 12.
  if (change.left || change.top) object->move(change.left.value_or(o.x), change.top.value_or(o.y));
  if (text && change.textAlpha) text->Font3D().SetAlpha(*change.textAlpha);
  if (text && change.color) {
    text->Font().SetColor(*change.color);
    text->Font3D().SetFrontColor(*change.color);
  }
  if (picture && change.transPercent) picture->SetTransPercent(*change.transPercent);
}

// Loads the design into Preview once for each frame, lets AdjustFrameObject alter the objects on
// the way, and adds the rendered canvas to OutputGif. It returns false, after a message, when it
// cannot start; errors during the build come out as exceptions.
bool TfrmOneStepAnimation::RenderOwnAnimation(int type) {
  if (busy_) {
    message(kStillBuilding);
    return false;
  }
  if (!ownanim::IsOwnType(type) || !Form1) {
    message(kNoType);
    return false;
  }
  SetBusy(true);
  // Lifts the busy state on the way out, also when a frame throws, so the buttons do not stay
  // disabled.
  const TScopeExit idle([this] { SetBusy(false); });
  // The GIF below is built with loop setting 0, and the field is set to match.
  SuiSpinEdit3->setValue(0);
  Preview->resize(Form1->Preview->size());
  OutputGif = std::make_unique<TAnimatedGifSave>(0);
  CopyBackground();
  frameType_ = type;
  const QList<ownanim::TOwnFrame> frames =
      ownanim::Frames(type, SuiSpinEdit2->Value(), SuiSpinEdit1->Value(), SuiSpinEdit4->Value(),
                      suiCheckBox1->isChecked());
  // The design does not change during a run: it is written once and read back for each
  // frame (the slow way writes it again for every frame).
  QByteArray design;
  const auto writeDesign = [&design] {
    // The array is reused when the design is written again for a frame, so the earlier text is
    // emptied first.
    design.clear();
    QBuffer out(&design);
    out.open(QIODevice::WriteOnly);
    Form1->SaveProject({}, {}, &out, true, false);
  };
  if (!RebuildFromScratch) writeDesign();
  for (const ownanim::TOwnFrame& f : frames) {
    // AdjustFrameObject reads frame_ and firstObjectPending_ while LoadProject runs, so both must
    // be set before the load. The flag is raised again for every frame because the objects are
    // loaded afresh.
    frame_ = f;
    firstObjectPending_ = true;
    if (RebuildFromScratch) writeDesign();
    // A new buffer starts reading at the beginning of the same bytes.
    QBuffer stream(&design);
    stream.open(QIODevice::ReadOnly);
    // Without this the objects of the previous frame would stay on the canvas and appear in the
    // next picture.
    ClearCanvas();
    TForm1::TFrameParams params;
    params.Canvas = Preview;
    params.AnimationType = type;
    params.FrameValueA = f.steps;
    params.FrameValueB = f.number;
    params.FrameValueC = f.level;
    params.AdjustFrameObject = [this](QWidget* o, TForm1::TFrameParams& p) {
      AdjustFrameObject(o, p);
    };
    // Frames may share rendered texts through the cache. Rebuilding from scratch goes without it
    // and writes the design each time, but loads and renders in the same way.
    if (!RebuildFromScratch) params.TextCache = textCache_;
    Form1->LoadProject(this, {}, &stream, true, &params);
    const QImage bitmap = Preview->RenderBanner().convertToFormat(QImage::Format_RGB32);
    if (FrameRendered) FrameRendered(bitmap, f.delay);
    // Choice 0 becomes disposal method 1, leave in place. As no transparent colour is given, the
    // frame is queued, and its colours can be reduced while the next one is drawn.
    OutputGif->AddGifFrame(bitmap, 0, f.delay);
  }
  FramesUsed = int(frames.size());
  FinishOwnAnimation();
  return true;
}

void TfrmOneStepAnimation::FinishOwnAnimation() {
  // Own animations ignore "Smaller File": the quality options belong to types 0-91.
  const std::unique_ptr<TAnimatedGifSave> gif = std::move(OutputGif);
  QString written;
  int frames = 0;
  // A save goes through the whole tail, with project and cruncher offer; playing just writes a
  // temporary GIF. The tail sets no last frame delay, because that field's value already went into
  // the frame list.
  if (Saving) {
    const TAnimatedGifSave::TTail tail = SaveTail();
    Saving = false;
    gif->Finish(tail);
    written = tail.outputPath;
  } else {
    gif->Optimize(false);
    written = QDir(Form1->TempDirectory).filePath(QStringLiteral("temponestep.gif"));
    gif->Write(written);
  }
  // The count is taken after optimising, so the label tells what the GIF holds by then.
  frames = gif->FrameCount();
  // The result is loaded back from the written file and raised above the canvas, so the window
  // plays the GIF itself. The viewer stays in front until the next selection lowers it.
  imageviewer->Picture().LoadFromFile(written);
  imageviewer->resize(Preview->size());
  imageviewer->PictureChanged();
  imageviewer->raise();
  imageviewer->show();
  Preview->hide();
  Label3->setText(kFramesUsed + QString::number(frames));
}

// ---- save -------------------------------------------------------------------------------

void TfrmOneStepAnimation::LMDShapeButton1Click() {
  TFileDialog& dialog = DataModule1->SaveDialog2;
  if (dialog.InitialDir.isEmpty()) dialog.InitialDir = Form1->SaveDirectory;
  // A name is proposed just while the dialog has none, so a later save offers the last path again.
  // The letter a is added to the main form's text: "sale" is passed to the filter as "salea".
  if (dialog.FileName.isEmpty()) {
    const QString text = Form1->TntEdit1->text();
    dialog.FileName = Form1->FilterFileName(text.isEmpty() ? QString() : text + QLatin1Char('a'));
  }
  if (!dialog.Execute(this)) return;
  SaveToFile(dialog.FileName);
}

// Gathers what the save needs from the main form. OutputPath reads the save dialog, so the final
// path must be stored there before this is called. The smaller file and reduction settings keep
// their defaults here.
TAnimatedGifSave::TTail TfrmOneStepAnimation::SaveTail() const {
  TAnimatedGifSave::TTail tail;
  tail.outputPath = OutputPath();
  tail.projectDirectory = Form1->QvdDirectory;
  tail.writeProject = [](const QString& project, const QString& image, TFolderSyncs& later) {
    Form1->SaveProject(project, image, nullptr, false, true, &later);
  };
  tail.crunch = Form1->Crunch;
  tail.crunchSize = Form1->CrunchSize;
  tail.openCruncher = [] { DataModule1->pvlUrl1.OpenUrl(); };
  return tail;
}

// The checks run before anything is changed, so a refused save leaves a running preview and the
// dialog's path alone. True means that a GIF was written.
bool TfrmOneStepAnimation::SaveToFile(const QString& chosen) {
  // Every way out that writes nothing says why.
  if (busy_) {
    message(kStillBuilding);
    return false;
  }
  if (gifsave::HasNoFileName(chosen)) {
    message(kNoFileName);
    return false;
  }
  const int type = SelectedType();
  if (type < 0 || type >= onestep::kTypeCount) {
    message(kNoType);
    return false;
  }
  if (!FieldsUsable()) return false;
  StopPreview();
  // The kind always follows the selected type, however it was chosen.
  AnimationKind = onestep::KindOfType(type);
  QString path = chosen;
  // A name without a suffix gets one: "banner" becomes "banner.gif". A name that already has a
  // suffix keeps it.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".gif");
  DataModule1->SaveDialog2.FileName = path;
  bool built = false;
  try {
    const TFlagGuard saving(Saving);  // a failed save never leaves it set
    if (AnimationKind == 2) {
      StylePlayer1->hide();
      Preview->show();
      // RenderOwnAnimation sets the busy state itself and refuses to start when it is already set,
      // so it is not set here as it is in the branch below.
      built = RenderOwnAnimation(type);
    } else if (AnimationKind == 1 || AnimationKind == 3) {
      SetBusy(true);
      const TScopeExit idle([this] { SetBusy(false); });
      Preview->hide();
      StylePlayer1->show();
      FillEngineSettings();
      // The engine writes the file itself and needs the tail for the steps that follow, so the
      // tail must be in place before SaveAnimation.
      engine_->Tail = SaveTail();
      FramesUsed = 0;
      // The engine reports its own failures ("Trouble creating file.", a write error).
      built = engine_->SaveAnimation(type, path);
      Label3->setText(engine_->Label3);
    }
  } catch (const std::exception& e) {
    message(ExceptionText(e));
    return false;
  }
  // Upload and preview only follow a GIF that was written.
  if (built) AfterSave(path);
  return built;
}

// The GIF is already on disk here. A failed upload is reported and does not hold back the preview.
void TfrmOneStepAnimation::AfterSave(const QString& path) {
  try {
    if (suiCheckBox3->isChecked() && Form1->PublishWindows) {
      Form1->PublishWindows->ShowImageShack(path, Form1->SaveDirectory);
      Form1->PublishWindows->UploadToImageShack();
    }
  } catch (const std::exception& e) {
    message(ExceptionText(e));
  }
  if (suiCheckBox2->isChecked()) LMDShapeButton2Click();
}

// Previews the file at the stored output path, not the settings now on screen, so changes made
// after a save do not show until the next one.
void TfrmOneStepAnimation::LMDShapeButton2Click() {
  const QString path = OutputPath();
  if (path.isEmpty()) {
    message(QStringLiteral("Please save the image before previewing."));
    return;
  }
  // Without the web-code windows there is no page writer, so no page to open.
  if (!Form1 || !Form1->WebCode.WritePreviewPage) return;
  try {
    TPicture picture;
    // The file is loaded to learn its height and width for the page. If it has been moved or
    // cannot be read, the message appears and no browser page is opened.
    picture.LoadFromFile(path);
    Form1->WritePreviewPage(path, picture.Height(), picture.Width());
  } catch (const std::exception& e) {
    message(ExceptionText(e));
    return;
  }
  shell::OpenDocumentOrTell(QDir(Form1->TempDirectory).filePath(QStringLiteral("temp3.html")));
}

// ---- project section --------------------------------------------------------------------

QvdAnimation TfrmOneStepAnimation::AnimationFields() const {
  // The fields are stored as text, just as they stand, so an emptied one is stored empty. Without
  // a selection the type is -1, which SetAnimationFields does not select when it reads the project
  // back.
  QvdAnimation a;
  a.type = SelectedType();
  a.speed = SuiSpinEdit1->Text();
  a.step = SuiSpinEdit2->Text();
  a.loop = SuiSpinEdit3->Text();
  a.lastFrame = SuiSpinEdit4->Text();
  a.reverse = suiCheckBox1->isChecked();
  a.backColor = DataModule1->OneStepAnimColorDialog.Color;
  return a;
}

void TfrmOneStepAnimation::SetAnimationFields(const QvdAnimation& stored) {
  StopPreview();  // the preview of the type shown before would go on under the stored one
  MakeStartPicture();
  // The defaults below need a selected type. The choice is made quietly, because a normal one
  // would start playing in the middle of reading.
  if (SelectedType() < 0) SelectQuietly(0);
  // The type's defaults first; the stored values then win. No preview plays while reading.
  ApplyTypeDefaults();
  if (stored.type && *stored.type >= 0 && *stored.type < onestep::kTypeCount)
    SelectQuietly(*stored.type);
  // The quiet selection has not run the handler that sets the kind, so it is worked out here from
  // the row now selected.
  AnimationKind = onestep::KindOfType(SelectedType());
  // An empty speed, step or delay (written from an emptied field) is no value: the type's
  // default stays.
  for (const auto& [spin, text] :
       {std::pair{SuiSpinEdit1, &stored.speed}, std::pair{SuiSpinEdit2, &stored.step},
        std::pair{SuiSpinEdit4, &stored.lastFrame}})
    if (!text->trimmed().isEmpty()) spin->SetText(*text);
  // Unlike the three fields above, the loop text is taken over even when it is empty.
  SuiSpinEdit3->SetText(stored.loop);
  // A project without this value leaves the box as it is. A real change also reaches the engine,
  // through CheckBox1Click.
  if (stored.reverse) suiCheckBox1->setChecked(*stored.reverse);
  if (stored.backColor) {
    // The dialog is where the engine settings and the stored project take the colour from; the
    // swatch just displays it, so both are set.
    DataModule1->OneStepAnimColorDialog.Color = *stored.backColor;
    pnlBackColor->SetColor(*stored.backColor);
  }
}
