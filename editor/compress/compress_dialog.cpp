// The layout, zoom, orientation and file helpers shared by the compress dialogs.
#include "editor/compress/compress_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "codecs/picture.h"
#include "platform/exception_text.h"
#include "platform/folders.h"
#include "platform/prompt.h"
#include "platform/regular_file.h"
#include "platform/widgets/file_dialogs.h"

namespace {
// The view panels and the splitter are placed by hand, so this width is also the gap taken off the
// second panel's size.
constexpr int kSplitterWidth = 6;
// The opened instructions scroll in a panel of this height.
constexpr int kInstructionsHeight = 120;
constexpr TColor kInstructionsBarColor{0x00A56E3A};
// Percentages matched by position to the entries of suiComboBox1 after "Fit to Screen": entry 5 is
// "100%" and reads kZoomSteps[4]. A new step has to go into both lists and into the index bound in
// ApplyZoom.
constexpr double kZoomSteps[] = {10, 25, 50, 75, 100, 150, 200, 300, 500, 1000};

// Stacks a caption, a view and a size label in one column and hands the view and label back
// through the reference parameters. All three belong to the panel. The stretch of 1 on the view
// gives it the spare height.
QWidget* viewPanel(QWidget* parent, const QString& caption, TImageViewWidget*& view,
                   QLabel*& sizeLabel, const QString& sizeText) {
  auto* panel = new QWidget(parent);
  auto* box = new QVBoxLayout(panel);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(2);
  box->addWidget(new QLabel(caption, panel));
  view = new TImageViewWidget(panel);
  view->SetBackground(Qt::white);
  view->SetEnableAlphaChannel(true);
  box->addWidget(view, 1);
  sizeLabel = new QLabel(sizeText, panel);
  box->addWidget(sizeLabel);
  return panel;
}
}  // namespace

TIERGB ToIERGB(TColor color) {
  const TColor c = ColorToRGB(color);
  return TIERGB::FromRGB(c.red(), c.green(), c.blue());
}

// A Choose hook replaces the Qt dialog, but its answer passes the same checks below. FileName is
// both the starting point and the result, and is written only on success, so a cancelled or
// refused choice keeps the previous name.
bool TCompressOpenDialog::Execute(QWidget* parent) {
  QString chosen = FileName;
  bool ok = false;
  if (Choose) {
    ok = Choose(parent, Filter, chosen);
  } else {
    // The filter alternates text and patterns: "Pictures|*.a;*.b" becomes "Pictures (*.a *.b)",
    // the form Qt expects. A last part without a partner is dropped, so an empty filter gives no
    // name filters.
    QStringList filters;
    const QStringList parts = Filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
      filters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(';', ' ') + ')';
    QFileDialog dialog(parent);
    PrepareFileDialog(dialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(filters);
    if (!FileName.isEmpty()) dialog.selectFile(FileName);
    // An accepted dialog with an empty selection counts as a cancel, which keeps constFirst below
    // from reading an empty list.
    ok = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    if (ok) chosen = dialog.selectedFiles().constFirst();
  }
  if (!ok) return false;
  // An empty reason means the file is acceptable. This check comes before the silent one below so
  // that the user sees a reason when there is one.
  if (const QString refused = regularfile::NotRegularReason(chosen); !refused.isEmpty()) {
    prompt::ShowMessage(QStringLiteral("Cannot open file \"%1\". %2").arg(chosen, refused));
    return false;
  }
  // A missing path or a folder ends here without a message.
  if (!QFileInfo(chosen).isFile()) return false;
  FileName = chosen;
  return true;
}

// Global coordinates are used because the splitter moves under the mouse while it is dragged, and
// positions relative to it would shift along with it.
void TViewSplitter::mousePressEvent(QMouseEvent* event) {
  last_ = Vertical ? int(event->globalPosition().x()) : int(event->globalPosition().y());
}

// Each signal carries the step since the previous event, not since the press, so the receiver adds
// it to the current panel size. Positions are truncated before subtracting, so rounding does not
// build up: 100.6 then 103.2 gives 103 - 100 = 3.
void TViewSplitter::mouseMoveEvent(QMouseEvent* event) {
  const int now = Vertical ? int(event->globalPosition().x()) : int(event->globalPosition().y());
  if (now != last_) emit Dragged(now - last_);
  last_ = now;
}

// Builds the controls and connects them, but leaves the view panels unplaced: ApplyOrientation
// does that once the dialog is shown or the view area is resized. Qt parents own the widgets.
TCompressDialog::TCompressDialog(const Texts& texts, QWidget* parent) : QDialog(parent) {
  setWindowTitle(texts.Caption);
  setWindowFlag(Qt::WindowStaysOnTopHint);
  resize(texts.ClientWidth, texts.ClientHeight);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, toQColor(TColor(0xFFF5EC)));
  setPalette(pal);
  OpenDialog1.Filter = texts.OpenFilter;

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(6, 6, 6, 6);

  suiPanel1 = new QFrame(this);
  suiPanel1->setObjectName(QStringLiteral("suiPanel1"));
  suiPanel1->setFrameShape(QFrame::StyledPanel);
  // Maximum stops the panel from growing past its size hint, so the spare height goes to the
  // views.
  suiPanel1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  auto* instr = new QVBoxLayout(suiPanel1);
  instr->setContentsMargins(2, 2, 2, 2);
  suiPanel1Bar = new QToolButton(suiPanel1);
  suiPanel1Bar->setObjectName(QStringLiteral("suiPanel1Bar"));
  suiPanel1Bar->setText(texts.InstructionsCaption);
  suiPanel1Bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  suiPanel1Bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The caption bar of the main window's panels: a dark bar under a white caption.
  suiPanel1Bar->setAutoRaise(true);
  suiPanel1Bar->setAutoFillBackground(true);
  // The colour goes into two roles because an auto-raise button usually draws its face only when
  // hovered or pressed; the filled Window background shows the rest of the time.
  QPalette bar = suiPanel1Bar->palette();
  bar.setColor(QPalette::Button, toQColor(kInstructionsBarColor));
  bar.setColor(QPalette::Window, toQColor(kInstructionsBarColor));
  suiPanel1Bar->setPalette(bar);
  SetInstructionsCaptionColor(clr::White);
  // isVisible is false when a parent is hidden, so the label reflects the state of the scroll area
  // around it, and each click asks for the opposite state.
  connect(suiPanel1Bar, &QToolButton::clicked, this,
          [this] { SetInstructionsFolded(Label13->isVisible()); });
  instr->addWidget(suiPanel1Bar);
  // The text keeps its CR LF breaks; the label wants plain line feeds.
  Label13 =
      new QLabel(QString(texts.Instructions).replace(QStringLiteral("\r\n"), "\n"), suiPanel1);
  Label13->setObjectName(QStringLiteral("Label13"));
  Label13->setTextFormat(Qt::PlainText);
  Label13->setWordWrap(true);
  Label13->setContentsMargins(4, 4, 4, 4);
  // Opened, the text scrolls inside a bounded panel, so the views keep most of the window.
  instructionsScroll_ = new QScrollArea(suiPanel1);
  instructionsScroll_->setObjectName(QStringLiteral("suiPanel1Scroll"));
  instructionsScroll_->setWidget(Label13);
  // The label follows the viewport's width, so its word wrap fits the text to it. This matters
  // because the horizontal scroll bar is turned off below.
  instructionsScroll_->setWidgetResizable(true);
  instructionsScroll_->setFrameShape(QFrame::NoFrame);
  instructionsScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  instructionsScroll_->setFixedHeight(kInstructionsHeight);
  instr->addWidget(instructionsScroll_);
  outer->addWidget(suiPanel1);

  suiPanel2 = new QFrame(this);
  suiPanel2->setObjectName(QStringLiteral("suiPanel2"));
  auto* strip = new QHBoxLayout(suiPanel2);
  strip->setContentsMargins(0, 0, 0, 0);
  auto* orientation = new QGroupBox(QStringLiteral("Orientation"), suiPanel2);
  auto* ob = new QVBoxLayout(orientation);
  suiRadioButton3 = new QRadioButton(QStringLiteral("Horizontal"), orientation);
  suiRadioButton4 = new QRadioButton(QStringLiteral("Vertical"), orientation);
  suiRadioButton4->setChecked(true);
  ob->addWidget(suiRadioButton3);
  ob->addWidget(suiRadioButton4);
  // clicked comes from the chosen button alone, whereas toggled would also fire for the button
  // being switched off and lay the panels out twice.
  connect(suiRadioButton3, &QRadioButton::clicked, this, [this] { suiRadioButton3Click(); });
  connect(suiRadioButton4, &QRadioButton::clicked, this, [this] { suiRadioButton4Click(); });
  auto* zoom = new QGroupBox(QStringLiteral("Preview Image Size"), suiPanel2);
  auto* zb = new QVBoxLayout(zoom);
  suiComboBox1 = new QComboBox(zoom);
  suiComboBox1->addItems({"Fit to Screen", "10%", "25%", "50%", "75%", "100%", "150%", "200%",
                          "300%", "500%", "1000%"});
  // Selects "100%" before the signal is connected. Otherwise ApplyZoom would run while both view
  // pointers are still null.
  suiComboBox1->setCurrentIndex(5);
  zb->addWidget(suiComboBox1);
  connect(suiComboBox1, &QComboBox::currentIndexChanged, this, [this] { suiComboBox1Change(); });
  strip->addStretch(1);
  strip->addWidget(orientation);
  strip->addWidget(zoom);
  outer->addWidget(suiPanel2);

  suiImagePanel2 = new QWidget(this);
  suiImagePanel2->setObjectName(QStringLiteral("suiImagePanel2"));
  // The panels inside are placed by hand, so the area asks for its room itself.
  suiImagePanel2->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  suiImagePanel2->setMinimumHeight(160);
  suiImagePanel3 = viewPanel(suiImagePanel2, QStringLiteral("Original Image"), ImageView1, Label4,
                             QStringLiteral("Original Size: "));
  suiImagePanel4 = viewPanel(suiImagePanel2, QStringLiteral("Compressed Image"), ImageView2, Label5,
                             QStringLiteral("New Size: "));
  ImageView1->setObjectName(QStringLiteral("ImageView1"));
  ImageView2->setObjectName(QStringLiteral("ImageView2"));
  Splitter1 = new TViewSplitter(suiImagePanel2);
  connect(Splitter1, &TViewSplitter::Dragged, this, [this](int d) { SplitterDragged(d); });
  // The view area is a plain QWidget, so its resizes are caught through eventFilter instead of an
  // override.
  suiImagePanel2->installEventFilter(this);
  connect(ImageView1, &TImageViewWidget::ViewChanged, this, [this] { ImageView1ViewChange(); });
  connect(ImageView2, &TImageViewWidget::ViewChanged, this, [this] { ImageView2ViewChange(); });
  outer->addWidget(suiImagePanel2, 1);

  auto* buttons = new QHBoxLayout;
  suiButton4 = new QPushButton(texts.OpenButton, this);
  suiButton3 = new QPushButton(QStringLiteral("&Apply Preview"), this);
  suiButton1 = new QPushButton(QStringLiteral("Save Compressed"), this);
  suiButton2 = new QPushButton(QStringLiteral("Use Original"), this);
  for (QPushButton* b : {suiButton4, suiButton3, suiButton1, suiButton2}) {
    // Push buttons in a QDialog are auto-default, so without this Enter in a field such as a spin
    // box could press one of them.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  // Index 2 puts the stretch after the open and preview buttons, leaving them at the left and the
  // save and cancel buttons at the right.
  buttons->insertStretch(2, 1);
  // The three working buttons go through Guarded because their handlers may throw, and an
  // exception must not escape into Qt's event loop. The virtual handler is looked up at click
  // time, when the derived dialog is complete.
  connect(suiButton4, &QPushButton::clicked, this,
          [this] { Guarded([this] { suiButton4Click(); }); });
  connect(suiButton3, &QPushButton::clicked, this,
          [this] { Guarded([this] { suiButton3Click(); }); });
  connect(suiButton1, &QPushButton::clicked, this,
          [this] { Guarded([this] { suiButton1Click(); }); });
  connect(suiButton2, &QPushButton::clicked, this, &QDialog::reject);
  outer->addLayout(buttons);
}

qint64 TCompressDialog::FileSizeKB(const QString& fileName) {
  const QFileInfo info(fileName);
  if (!info.isFile())
    throw EInOutError(QStringLiteral("Cannot read the size of \"%1\": no such file.")
                          .arg(fileName)
                          .toStdString());
  const qint64 bytes = info.size();
  // Rounds up: 0 bytes give 0, 1 byte gives 1, 1024 give 1 and 1025 give 2.
  return bytes / 1024 + (bytes % 1024 ? 1 : 0);
}

// Both views get the same setting. An index outside the list, such as -1 for no selection, falls
// back to 100 percent.
void TCompressDialog::ApplyZoom() {
  const int index = suiComboBox1->currentIndex();
  for (TImageViewWidget* v : {ImageView1, ImageView2}) {
    if (index == 0)
      v->Fit();
    else
      v->SetZoom(index >= 1 && index <= 10 ? kZoomSteps[index - 1] : 100);
  }
}

// Divides the view area afresh, discarding any split the user dragged. "Horizontal" means panels
// side by side, hence a vertical bar.
void TCompressDialog::ApplyOrientation() {
  const int w = suiImagePanel2->width(), h = suiImagePanel2->height();
  if (suiRadioButton3->isChecked()) {
    // For a width of 600 the first panel gets 291, the splitter 6 and the second panel the
    // remaining 303.
    const int first = w / 2 - 9;
    suiImagePanel3->setGeometry(0, 0, first, h);
    Splitter1->Vertical = true;
    Splitter1->setCursor(Qt::SplitHCursor);
    Splitter1->setGeometry(first, 0, kSplitterWidth, h);
    suiImagePanel4->setGeometry(first + kSplitterWidth, 0, w - first - kSplitterWidth, h);
  } else {
    const int first = h / 2;
    suiImagePanel3->setGeometry(0, 0, w, first);
    Splitter1->Vertical = false;
    Splitter1->setCursor(Qt::SplitVCursor);
    Splitter1->setGeometry(0, first, w, kSplitterWidth);
    suiImagePanel4->setGeometry(0, first + kSplitterWidth, w, h - first - kSplitterWidth);
  }
}

// Moves the split by one drag step, keeping the orientation that ApplyOrientation stored in the
// splitter.
void TCompressDialog::SplitterDragged(int delta) {
  const int w = suiImagePanel2->width(), h = suiImagePanel2->height();
  if (Splitter1->Vertical) {
    // The inner max keeps the upper bound from falling below 20, since std::clamp is undefined
    // with crossed bounds. At width 600, a first panel of 290 dragged by 400 stops at 580, leaving
    // 14 for the second after the splitter.
    const int first = std::clamp(suiImagePanel3->width() + delta, 20, std::max(20, w - 20));
    suiImagePanel3->setGeometry(0, 0, first, h);
    Splitter1->setGeometry(first, 0, kSplitterWidth, h);
    suiImagePanel4->setGeometry(first + kSplitterWidth, 0, w - first - kSplitterWidth, h);
  } else {
    const int first = std::clamp(suiImagePanel3->height() + delta, 20, std::max(20, h - 20));
    suiImagePanel3->setGeometry(0, 0, w, first);
    Splitter1->setGeometry(0, first, w, kSplitterWidth);
    suiImagePanel4->setGeometry(0, first + kSplitterWidth, w, h - first - kSplitterWidth);
  }
}

// Starts from the bar's current palette, so the background colours set in the constructor survive.
void TCompressDialog::SetInstructionsCaptionColor(TColor color) {
  QPalette pal = suiPanel1Bar->palette();
  pal.setColor(QPalette::ButtonText, toQColor(color));
  pal.setColor(QPalette::WindowText, toQColor(color));
  suiPanel1Bar->setPalette(pal);
}

// mrOk depends on a derived dialog calling accept(); closing the window any other way gives
// mrCancel.
TModalResult TCompressDialog::ShowModal() { return exec() == QDialog::Accepted ? mrOk : mrCancel; }

// Runs on each show, so the instructions start folded every time. Folding comes first because it
// changes the height that ApplyOrientation divides.
void TCompressDialog::FormShow() {
  SetInstructionsFolded(true);
  ApplyOrientation();
}

// Repeats the zoom so that "Fit to Screen" is applied again, and puts a dragged splitter back in
// the middle.
void TCompressDialog::suiImagePanel2Resize() {
  ApplyZoom();
  ApplyOrientation();
}

void TCompressDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Qt has already updated the widget's size when the Resize event arrives, so the handler reads the
// new width and height. The event is watched, not consumed.
bool TCompressDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == suiImagePanel2 && event->type() == QEvent::Resize) suiImagePanel2Resize();
  return QDialog::eventFilter(watched, event);
}

// Shows or hides the text, measures how much height the views lost, and grows the window by that
// much. grownBy_ remembers the amount so that folding can give it back.
void TCompressDialog::SetInstructionsFolded(bool folded) {
  const int viewsBefore = suiImagePanel2->height();
  instructionsScroll_->setVisible(!folded);
  // Give the views the room at once, not at the next turn of the event loop.
  suiPanel1->layout()->activate();
  // The inner layout has to settle first because this one uses its size hint. Without both, the
  // height measured below would still be the old one.
  layout()->activate();
  // A hidden or maximized window is not grown, and a nonzero grownBy_ prevents growing twice for
  // one opening.
  if (!folded && isVisible() && !isMaximized() && grownBy_ == 0) {
    // The window grows by what the text takes, as far as the screen allows, so the views
    // keep their size.
    int room = suiImagePanel2->height() < viewsBefore ? viewsBefore - suiImagePanel2->height() : 0;
    if (const QScreen* s = screen())
      room =
          std::min(room, std::max(0, s->availableGeometry().height() - frameGeometry().height()));
    // If the views fell from 400 to 274 the window wants 126 more, but with 100 left on the screen
    // it grows by 100, and folding later removes exactly 100.
    grownBy_ = room;
    if (grownBy_ > 0) resize(width(), height() + grownBy_);
  } else if (folded && grownBy_ > 0) {
    // Subtracts from the current height, so a resize made by the user while the text was open is
    // kept.
    resize(width(), height() - grownBy_);
    grownBy_ = 0;
  }
  layout()->activate();
}

void TCompressDialog::SyncScroll(TImageViewWidget& from, TImageViewWidget& to) {
  // Setting the other view's position makes it report a change in turn.
  if (syncing_) return;
  // The change signal arrives during SetViewXY, so the flag must be up before the call; otherwise
  // the second view would write its position back to the first.
  syncing_ = true;
  to.SetViewXY(from.ViewX(), from.ViewY());
  syncing_ = false;
}

// Sizes come from the files on disk and dimensions from the loaded views, so the compressed file
// must be written and shown first. A missing compressed file raises EInOutError before either
// label changes.
void TCompressDialog::UpdateSizeLabels(const QString& compressedFile) {
  const auto& b2 = ImageView2->IO().Bitmap;
  const auto& b1 = ImageView1->IO().Bitmap;
  Label5->setText(QStringLiteral("Compressed Size: %1 KB   Width = %2   Height = %3")
                      .arg(FileSizeKB(compressedFile))
                      .arg(b2.Width())
                      .arg(b2.Height()));
  Label4->setText(QStringLiteral("Original Size: %1 KB   Width = %2   Height = %3")
                      .arg(FileSizeKB(OpenDialog1.FileName))
                      .arg(b1.Width())
                      .arg(b1.Height()));
}

// Turns a failed save into an exception, which Guarded shows when a button handler was running.
void TCompressDialog::SaveView(TImageViewWidget& view, const QString& fileName) {
  if (!view.SaveToFile(fileName))
    throw EInvalidGraphic(QStringLiteral("Could not write \"%1\".").arg(fileName).toStdString());
}

void TCompressDialog::AddSettingsGroup(QWidget* group) {
  group->setParent(suiPanel2);
  // The cast relies on the constructor having given suiPanel2 a QHBoxLayout. Inserting at 0 puts
  // the group added last at the far left, with the stretch still to the right of the groups.
  static_cast<QHBoxLayout*>(suiPanel2->layout())->insertWidget(0, group);
}

// No separator is added between the folder and the name. A prefix "p_" and a file "x/a.png" give
// the temporary folder followed by "p_a.png".
QString TCompressDialog::PreviewFileName(const QString& prefix, const QString& fileName) {
  return TempDirectory() + prefix + QFileInfo(fileName).fileName();
}

// Only exceptions derived from std::exception are caught and shown; other types pass through.
void TCompressDialog::Guarded(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    prompt::MessageDlg(ExceptionText(e), TMsgDlgType::mtError, mbOK);
  }
}

// Both strings go in through one arg call, so a "%2" inside a file name is not taken for the
// second placeholder.
QString TCompressDialog::CannotOpenMessage(const QString& fileName, const QString& reason) {
  return QStringLiteral("The file %1 cannot be opened here: %2")
      .arg(QDir::toNativeSeparators(fileName), reason);
}

bool TCompressDialog::LoadOpenedFile(TImageViewWidget& view, const QString& fileName) {
  if (view.LoadFromFile(fileName)) return true;
  // The view's own explanation is the fallback, kept if the second attempt below loads the picture
  // without an error.
  QString reason = view.IO().Progress.Failure;
  // The registry reads pictures for the banner: its words are the ones the user knows.
  try {
    // This picture is thrown away; it is loaded only for the text of the exception it may raise.
    TPicture picture;
    picture.LoadFromFile(fileName);
  } catch (const std::exception& e) {
    reason = ExceptionText(e);
  }
  if (reason.isEmpty()) reason = QStringLiteral("it holds no picture that can be shown.");
  // Empties the view so that IsViewEmpty holds and "Apply Preview" has nothing to work on.
  view.Clear();
  prompt::MessageDlg(CannotOpenMessage(fileName, reason), TMsgDlgType::mtError, mbOK);
  return false;
}

TQualityCompressDialog::TQualityCompressDialog(const Texts& texts, const Quality& quality,
                                               QWidget* parent)
    : TCompressDialog(texts, parent) {
  // Both groups start without a parent; AddSettingsGroup gives them one. The options group is
  // added first, so it ends up to the right of the quality group.
  auto* options = new QGroupBox(quality.OptionsTitle);
  auto* ob = new QVBoxLayout(options);
  suiCheckBox1 = new QCheckBox(quality.Option, options);
  ob->addWidget(suiCheckBox1);
  AddSettingsGroup(options);

  auto* group = new QGroupBox(quality.Title);
  auto* gb = new QHBoxLayout(group);
  gb->addWidget(new QLabel(QStringLiteral("<Smaller File"), group));
  suiTrackBar1 = new QSlider(Qt::Horizontal, group);
  suiTrackBar1->setRange(quality.Min, quality.Max);
  suiTrackBar1->setValue(quality.Default);
  suiTrackBar1->setMinimumWidth(110);
  gb->addWidget(suiTrackBar1, 1);
  gb->addWidget(new QLabel(QStringLiteral("Better Quality>"), group));
  SuiSpinEdit1 = new QSpinBox(group);
  SuiSpinEdit1->setRange(quality.Min, quality.Max);
  SuiSpinEdit1->setValue(quality.Default);
  gb->addWidget(SuiSpinEdit1);
  AddSettingsGroup(group);
  // Connected after the starting values are set, so building the dialog triggers neither handler.
  connect(suiTrackBar1, &QSlider::valueChanged, this, [this] { suiTrackBar1Change(); });
  connect(SuiSpinEdit1, &QSpinBox::valueChanged, this, [this] { SuiSpinEdit1Change(); });
}

// A cancelled chooser leaves both views alone. Once a file is chosen the old preview is cleared
// before loading, so a failed load cannot leave it beside an empty original.
void TQualityCompressDialog::suiButton4Click() {
  if (!OpenDialog1.Execute(this)) return;
  ImageView2->Clear();
  if (!LoadOpenedFile(*ImageView1, OpenDialog1.FileName)) return;
  ApplyCompression();
}

void TQualityCompressDialog::suiButton3Click() {
  if (!IsViewEmpty()) ApplyCompression();
}

// The two handlers call each other but stop at once, because setValue signals only a real change:
// the slider moved to 80 sets the spin edit to 80, which sets the slider to the 80 it already has.
// Equal ranges keep either control from clamping the other's value.
void TQualityCompressDialog::suiTrackBar1Change() { SuiSpinEdit1->setValue(suiTrackBar1->value()); }

void TQualityCompressDialog::SuiSpinEdit1Change() { suiTrackBar1->setValue(SuiSpinEdit1->value()); }
