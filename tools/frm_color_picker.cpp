// The colour picker window.
#include "tools/frm_color_picker.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/main_window/main_window.h"
#include "editor/settings/data_module.h"
#include "platform/widgets/fold_panel.h"
#include "platform/widgets/spin_field.h"
#include "platform/widgets/swatch.h"
#include "tools/color_convert.h"
#include "tools/screen_sampler.h"

// Reads the pixel under the mouse on a timer, shows it, and passes the shown colour on at the
// press of a button. UpdateTimer alone starts and stops the timer, so code that changes sampling_,
// the sampler or the visibility must call it afterwards. The swatch Panel1 is the store of the
// picked colour: ShowColor writes it and PickedColor reads it back. The Set buttons put that
// colour into one of DataModule1's colour dialogs and then have Form1 act on it. Keys arrive
// through an event filter on the whole application, installed when the window is shown and removed
// when it is hidden.
TfrmColorPicker* frmColorPicker = nullptr;

namespace {
// These fields only display a reading, so they are disabled as well as read-only; ShowColor fills
// them.
TSpinField* shownChannel(const char* name) {
  auto* spin = new TSpinField(0, 255, 0);
  spin->setObjectName(QString::fromLatin1(name));
  spin->Edit()->setReadOnly(true);
  spin->setEnabled(false);
  return spin;
}

QPushButton* button(const char* name, const QString& caption) {
  auto* b = new QPushButton(caption);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}
}  // namespace

TfrmColorPicker::TfrmColorPicker(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmColorPicker"));
  setWindowTitle(QStringLiteral("Color Picker"));
  auto* layout = new QVBoxLayout(this);
  suiPanel1 = new TFoldPanel(QStringLiteral("Color Picker Instructions"), this);
  suiPanel1->setObjectName(QStringLiteral("suiPanel1"));
  auto* text = new QLabel(QStringLiteral(
      "Move the mouse over any colour on the screen. Press Alt+P to keep the colour, then use "
      "the buttons to give it to the banner. Select Color follows the mouse again."));
  text->setWordWrap(true);
  (new QVBoxLayout(suiPanel1->Content()))->addWidget(text);
  suiPanel1->SetUnfoldedHeight(110);
  layout->addWidget(suiPanel1);

  auto* grid = new QGridLayout;
  R1 = shownChannel("R1");
  G1 = shownChannel("G1");
  B1 = shownChannel("B1");
  suiEdit2 = new QLineEdit;
  suiEdit2->setObjectName(QStringLiteral("suiEdit2"));
  suiEdit2->setReadOnly(true);
  suiEdit2->setEnabled(false);
  Panel1 = new TSwatch(clr::White);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setMinimumSize(60, 60);
  grid->addWidget(new QLabel(QStringLiteral("R")), 0, 0);
  grid->addWidget(R1, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("G")), 1, 0);
  grid->addWidget(G1, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("B")), 2, 0);
  grid->addWidget(B1, 2, 1);
  grid->addWidget(new QLabel(QStringLiteral("HEX")), 3, 0);
  grid->addWidget(suiEdit2, 3, 1);
  grid->addWidget(Panel1, 0, 2, 4, 1);
  layout->addLayout(grid);
  lblScreenUnavailable = new QLabel;
  lblScreenUnavailable->setObjectName(QStringLiteral("lblScreenUnavailable"));
  lblScreenUnavailable->setWordWrap(true);
  // Hidden until SetSampler, at the end of the constructor, knows whether there is a reason to
  // show.
  lblScreenUnavailable->hide();
  layout->addWidget(lblScreenUnavailable);

  selectcolor = button("selectcolor", QStringLiteral("Select Color"));
  suiButton3 = button("suiButton3", QStringLiteral("Set as Background Color"));
  suiButton5 = button("suiButton5", QStringLiteral("Set as Shape Color"));
  suiButton6 = button("suiButton6", QStringLiteral("Set as Transparent Color"));
  settextcolor = button("settextcolor", QStringLiteral("Set as Text Color"));
  suiButton4 = button("suiButton4", QStringLiteral("OK"));
  auto* buttons = new QGridLayout;
  buttons->addWidget(selectcolor, 0, 0);
  buttons->addWidget(settextcolor, 0, 1);
  buttons->addWidget(suiButton3, 1, 0);
  buttons->addWidget(suiButton5, 1, 1);
  buttons->addWidget(suiButton6, 2, 0);
  buttons->addWidget(suiButton4, 2, 1);
  layout->addLayout(buttons);
  connect(selectcolor, &QPushButton::clicked, this, &TfrmColorPicker::selectcolortext);
  connect(settextcolor, &QPushButton::clicked, this, &TfrmColorPicker::settextcolorClick);
  connect(suiButton3, &QPushButton::clicked, this, &TfrmColorPicker::suiButton3Click);
  connect(suiButton5, &QPushButton::clicked, this, &TfrmColorPicker::suiButton5Click);
  connect(suiButton6, &QPushButton::clicked, this, &TfrmColorPicker::suiButton6Click);
  // OK only closes the dialog; it hands the colour to nobody, as that is left to the Set buttons.
  connect(suiButton4, &QPushButton::clicked, this, &QDialog::accept);

  timer_.setInterval(100);
  connect(&timer_, &QTimer::timeout, this, &TfrmColorPicker::SamplerTick);
  // Has to follow the label and the timer setup, since SetSampler writes to the one and may start
  // the other. The window is not visible yet, so the timer stays stopped until showEvent.
  SetSampler(CreateScreenSampler());
  SetSkinColor(this);
}

// Covers a window destroyed while it is shown, because hideEvent of this class can no longer run
// once this destructor is done. Removing a filter that is not installed does nothing.
TfrmColorPicker::~TfrmColorPicker() { qApp->removeEventFilter(this); }

void TfrmColorPicker::SetSampler(std::unique_ptr<TScreenSampler> sampler) {
  // Takes ownership and destroys the former sampler. A null sampler is allowed: the label is then
  // hidden and the timer stopped.
  sampler_ = std::move(sampler);
  const QString why = sampler_ ? sampler_->Unavailable() : QString();
  lblScreenUnavailable->setText(why);
  lblScreenUnavailable->setVisible(!why.isEmpty());
  UpdateTimer();
}

void TfrmColorPicker::UpdateTimer() {
  // Reading the screen costs a round trip to the display: only while someone looks.
  const bool run = sampling_ && isVisible() && sampler_ && sampler_->Unavailable().isEmpty();
  // Starting a running timer again would begin its interval anew, so it is left alone.
  if (run && !timer_.isActive()) timer_.start();
  if (!run) timer_.stop();
}

void TfrmColorPicker::SamplerTick() {
  // A tick can also be called directly, so it checks sampling_ itself; otherwise it would
  // overwrite the colour kept with Alt+P.
  if (!sampling_ || !sampler_) return;
  const std::optional<TColor> c = sampler_->ColorUnderCursor();
  // After a failed reading the last colour stays in the fields and the timer goes on, so the next
  // tick tries again.
  if (!c) {
    lblScreenUnavailable->setText(QStringLiteral("The screen could not be read."));
    lblScreenUnavailable->show();
    return;
  }
  ShowColor(*c);
}

void TfrmColorPicker::ShowColor(TColor color) {
  const TColor c = ColorToRGB(color);
  Panel1->SetColor(c);
  R1->setValueSilently(c.red());
  G1->setValueSilently(c.green());
  B1->setValueSilently(c.blue());
  suiEdit2->setText(colorconvert::ColorToHex(c));
}

// Before the first reading this is the white the swatch was created with.
TColor TfrmColorPicker::PickedColor() const { return Panel1->Color(); }

bool TfrmColorPicker::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  // F1 goes on to the program's help, which opens this window's page as in every other window.
  if (key == Qt::Key_F1 && modifiers == Qt::NoModifier) return false;
  // Every other key is taken here, so Escape closes the window here as it closes the other
  // dialogs.
  if (key == Qt::Key_Escape && modifiers == Qt::NoModifier) {
    reject();
    return true;
  }
  // Alt only has to be among the modifiers, so Alt+Shift+P works too, whereas F1 and Escape count
  // only without modifiers.
  if (key == Qt::Key_P && (modifiers & Qt::AltModifier)) {
    sampling_ = false;
    UpdateTimer();
  }
  // This includes keys without an action here, so Tab does not move the focus and Enter presses no
  // button in this window.
  return true;
}

void TfrmColorPicker::selectcolortext() {
  // The kept colour is lost with the next successful reading.
  sampling_ = true;
  UpdateTimer();
}

void TfrmColorPicker::settextcolorClick() {
  // Stored before the call because ApplyFontColor takes no argument: the dialog's Color is how the
  // value is handed over. The other Set buttons work the same way, each with its own dialog and
  // method.
  DataModule1->ColorDialog2.Color = PickedColor();
  if (Form1) Form1->ApplyFontColor();
}

void TfrmColorPicker::suiButton3Click() {
  DataModule1->ColorDialog1.Color = PickedColor();
  if (Form1) Form1->ApplyBackgroundColor();
}

void TfrmColorPicker::suiButton5Click() {
  DataModule1->InnerColorDialog.Color = PickedColor();
  if (Form1) Form1->ApplyShapeColor();
}

void TfrmColorPicker::suiButton6Click() {
  DataModule1->TransparentColorDialog.Color = PickedColor();
  if (Form1) Form1->ShowTransparentColor();
}

// OK gives mrOk; Escape goes through reject() and gives mrCancel.
TModalResult TfrmColorPicker::ShowModal() { return exec() == QDialog::Accepted ? mrOk : mrCancel; }

void TfrmColorPicker::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Keys reach the window before its focused control, before any control sees them.
  qApp->installEventFilter(this);
  // sampling_ outlives a hiding: a window closed after Alt+P comes back with its colour kept and
  // the timer stopped, any other starts reading again.
  UpdateTimer();
}

void TfrmColorPicker::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  qApp->removeEventFilter(this);
  UpdateTimer();
}

bool TfrmColorPicker::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
    auto* w = qobject_cast<QWidget*>(watched);
    // The filter sees the events of all windows. Only keys meant for this window or a control in
    // it are handled; those of other windows go on untouched.
    if (w && w->window() == this) {
      if (event->type() == QEvent::ShortcutOverride) {
        // Alt+P would otherwise be taken as a mnemonic before the key press arrives.
        event->accept();
        // False lets the event continue to its receiver; the key press that follows is what
        // FormKeyDown gets.
        return false;
      }
      auto* key = static_cast<QKeyEvent*>(event);
      return FormKeyDown(key->key(), key->modifiers());
    }
  }
  return QDialog::eventFilter(watched, event);
}
