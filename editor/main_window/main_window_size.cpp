// The "Size" tab: the preset sizes, the width and height fields, and the rulers that follow the
// canvas (View > "Show Rulers").
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <algorithm>

#include "editor/main_window/main_window.h"
#include "editor/main_window/tab_builder.h"
#include "objects/art_panel.h"
#include "objects/pictures/image_control.h"
#include "objects/shapes/smoot_shape3d.h"
#include "platform/prompt.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/redraw_lock.h"

namespace {
QSize screenSize() {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->size() : QSize(1024, 768);
}
}  // namespace

int TForm1::MaxBannerWidth() const { return screenSize().width() + 100; }
int TForm1::MaxBannerHeight() const { return screenSize().height(); }

void TForm1::BuildSizeTab() {
  TTabBuilder tab(suiTabSheet2, suiTabSheet2->width() - 6);
  QStringList captions;
  for (const TSizePreset& p : kSizePresets) captions << QString::fromLatin1(p.caption);
  suiRadioGroup1 = new TRadioGroup(QStringLiteral("Common Web Graphic Sizes"), captions);
  suiRadioGroup1->setObjectName(QStringLiteral("suiRadioGroup1"));
  {
    auto* grid = new QGridLayout;
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setSpacing(0);
    for (int i = 0; i < suiRadioGroup1->Count(); ++i)
      grid->addWidget(suiRadioGroup1->Button(i), i % 7, i / 7);
    delete suiRadioGroup1->layout();
    suiRadioGroup1->setLayout(grid);
  }
  suiRadioGroup1->SetItemIndex(0);
  tab.Place(suiRadioGroup1, 0, 0);
  connect(suiRadioGroup1, &TRadioGroup::Clicked, this, &TForm1::RadioGroup9Click);

  QGroupBox* size = tab.Group(QStringLiteral("Size"), 0, 1);
  size->layout()->addWidget(new QLabel(QStringLiteral("Width")));
  suiSpinEdit1 = TTabBuilder::Spin(size, "suiSpinEdit1", 0, 3001, 468);
  size->layout()->addWidget(new QLabel(QStringLiteral("Height")));
  suiSpinEdit2 = TTabBuilder::Spin(size, "suiSpinEdit2", 0, 2001, 60);
  connect(suiSpinEdit1, &TSpinField::Changed, this, &TForm1::suiSpinEdit1Change);
  connect(suiSpinEdit2, &TSpinField::Changed, this, &TForm1::suiSpinEdit2Change);
  connect(suiSpinEdit1->Edit(), &QLineEdit::editingFinished, this, &TForm1::Edit1Exit);
  connect(suiSpinEdit2->Edit(), &QLineEdit::editingFinished, this, &TForm1::Edit2Exit);

  HeightRuler->hide();
  WidthRuler->hide();
  QMenu* view = new QMenu(QStringLiteral("&View"), this);
  menuBar()->insertMenu(mnuHelp->menuAction(), view);
  HeightRuler1 = view->addAction(QStringLiteral("Show Rulers"));
  HeightRuler1->setObjectName(QStringLiteral("HeightRuler1"));
  HeightRuler1->setCheckable(true);
  connect(HeightRuler1, &QAction::triggered, this, [this] {
    // The tick is the state the click toggles from.
    HeightRuler1->setChecked(!HeightRuler1->isChecked());
    HeightRuler1Click();
  });
}

void TForm1::SetupSizeTab() {
  const QSignalBlocker b1(suiSpinEdit1), b2(suiSpinEdit2);
  suiSpinEdit2->SetRange(0, MaxBannerHeight() + 100);
  suiSpinEdit1->setValueSilently(Preview->width());
  suiSpinEdit2->setValueSilently(Preview->height());
  AppliedWidth = Preview->width();
  AppliedHeight = Preview->height();
  WidthBeforeTyping.reset();
  HeightBeforeTyping.reset();
  SelectSizePreset();
}

void TForm1::SelectSizePreset() {
  const QString w = suiSpinEdit1->Text(), h = suiSpinEdit2->Text();
  int item = kCustomSizeItem;
  for (int i = 0; i < kCustomSizeItem; ++i)
    if (QString::number(kSizePresets[std::size_t(i)].width) == w &&
        QString::number(kSizePresets[std::size_t(i)].height) == h) {
      item = i;
      break;
    }
  const QSignalBlocker block(suiRadioGroup1);
  suiRadioGroup1->SetItemIndex(item);
}

void TForm1::RadioGroup9Click() {
  const int item = suiRadioGroup1->ItemIndex();
  if (item < 0 || item >= kCustomSizeItem) return;
  const TRedrawLock lock(Preview->parentWidget());
  const TSizePreset& p = kSizePresets[std::size_t(item)];
  PresetWidthChange = true;
  suiSpinEdit1->SetText(QString::number(p.width));
  PresetWidthChange = false;
  suiSpinEdit2->SetText(QString::number(p.height));
  Edit1Exit();
  Edit2Exit();
  ChangesMade = true;
}

namespace {
// The main window follows the canvas (it grows for a large banner and comes back to its size for
// a small one); a floating work area's window follows the canvas instead.
void fitWindow(TForm1& f, bool width) {
  if (!f.PreviewFloating())
    f.FitDockedWindowToCanvas();
  else if (width)
    f.SetFloatingWorkAreaSize(f.Preview->width() + 117, f.Panel1->height());
  else
    f.SetFloatingWorkAreaSize(f.Panel1->width(), std::max(f.Preview->height() + 30, 108));
}
}  // namespace

namespace {
// Resizes one side of the canvas and lets the window, centring, rulers and outline follow.
void resizeSide(TForm1& f, bool width, int value) {
  if (width)
    f.Preview->resize(value, f.Preview->height());
  else
    f.Preview->resize(f.Preview->width(), value);
  fitWindow(f, width);
  f.CenterPreview();
  f.Preview->update();
  f.PlaceRulers();
  f.RefitOutline();
}

// The size the canvas and window had before typing into the field began, taken at its first
// change.
void noteSizeBeforeTyping(TForm1& f, bool width) {
  auto& before = width ? f.WidthBeforeTyping : f.HeightBeforeTyping;
  if (!before)
    before = TForm1SizeTab::TSizeBeforeTyping{width ? f.Preview->width() : f.Preview->height(),
                                              f.size()};
}

// A refused size leaves the banner as it was before the typing began, also where the canvas had
// followed the keystrokes.
void restoreSizeBeforeTyping(TForm1& f, bool width) {
  auto& before = width ? f.WidthBeforeTyping : f.HeightBeforeTyping;
  if (!before) return;
  const TForm1SizeTab::TSizeBeforeTyping was = *before;
  before.reset();
  (width ? f.AppliedWidth : f.AppliedHeight) = was.side;
  if ((width ? f.Preview->width() : f.Preview->height()) == was.side) return;
  resizeSide(f, width, was.side);
  if (!f.PreviewFloating() && f.size() != was.window) {
    f.resize(was.window);
    f.CenterPreview();
    f.PlaceRulers();
  }
}
}  // namespace

enum class TSideResult { Unchanged, Applied, Refused };

// The one place a typed size reaches the canvas: only 10..limit is applied, so a 0 or an
// oversized value never does, whichever of the change and exit handlers runs first. Keystrokes
// (`typing`) remember the size before the typing began; on leaving the field (`report`) a
// refused value puts that size back.
static TSideResult applySide(TForm1& f, bool width, bool report, bool typing) {
  TSpinField* field = width ? f.suiSpinEdit1 : f.suiSpinEdit2;
  auto& before = width ? f.WidthBeforeTyping : f.HeightBeforeTyping;
  bool ok = false;
  const int value = field->Text().trimmed().toInt(&ok);
  const int limit = width ? f.MaxBannerWidth() : f.MaxBannerHeight();
  if (typing) noteSizeBeforeTyping(f, width);
  if (!ok || value < kMinBannerSide || value > limit) {
    if (report) {
      restoreSizeBeforeTyping(f, width);
      QApplication::beep();
      prompt::ShowMessage((width ? QStringLiteral("The Width must be between 10 and ")
                                 : QStringLiteral("The Height must be between 10 and ")) +
                          QString::number(limit));
      field->Edit()->setFocus();
      return TSideResult::Refused;
    }
    return TSideResult::Unchanged;
  }
  if (report) before.reset();
  int& applied = width ? f.AppliedWidth : f.AppliedHeight;
  const int current = width ? f.Preview->width() : f.Preview->height();
  applied = value;
  if (value == current) return TSideResult::Unchanged;
  resizeSide(f, width, value);
  // A step or the program's write is a change of its own: typing starts afresh from here.
  if (!typing) before.reset();
  return TSideResult::Applied;
}

// Leaving a size field: true when typing there changed the banner, which is then one undo
// step however many sizes the canvas showed on the way. A refused value leaves none.
static bool leaveSide(TForm1& f, bool width) {
  const auto& before = width ? f.WidthBeforeTyping : f.HeightBeforeTyping;
  const std::optional<int> typedFrom =
      before ? std::optional<int>(before->side) : std::optional<int>();
  if (applySide(f, width, true, false) == TSideResult::Refused) return false;
  return typedFrom && *typedFrom != (width ? f.Preview->width() : f.Preview->height());
}

// Keystrokes resize the canvas as they go but take no snapshot: the typed size becomes one
// step when the field is left.
void TForm1::suiSpinEdit1Change() {
  SelectSizePreset();
  const bool typing = suiSpinEdit1->Typing();
  const bool changed = applySide(*this, true, false, typing) == TSideResult::Applied;
  if (changed && !typing && !PresetWidthChange && !Loading) TakeSnapshot();
}

void TForm1::suiSpinEdit2Change() {
  SelectSizePreset();
  const bool typing = suiSpinEdit2->Typing();
  if (applySide(*this, false, false, typing) == TSideResult::Applied && !typing && !Loading)
    TakeSnapshot();
}

void TForm1::Edit1Exit() {
  SelectSizePreset();
  if (leaveSide(*this, true) && !Loading) TakeSnapshot();
}

void TForm1::Edit2Exit() {
  SelectSizePreset();
  if (leaveSide(*this, false) && !Loading) TakeSnapshot();
}

void TForm1::RefitOutline() {
  if (BackgroundShape && !BackgroundShape->isHidden() && suiRadioGroup13 &&
      suiRadioGroup13->ItemIndex() > 0)
    suiRadioGroup13Click();
}

void TForm1::PlaceRulers() {
  if (!HeightRuler1 || !HeightRuler1->isChecked() || !Preview) return;
  HeightRuler->setGeometry(Preview->x() - HeightRuler->width(), Preview->y(), HeightRuler->width(),
                           Preview->height());
  WidthRuler->setGeometry(Preview->x(), Preview->y() - WidthRuler->height(), Preview->width(),
                          WidthRuler->height());
}

void TForm1::HeightRuler1Click() {
  if (!HeightRuler1->isChecked()) {
    HeightRuler1->setChecked(true);
    if (WidthRuler->height() <= 0 || WidthRuler->height() > 40)
      WidthRuler->resize(WidthRuler->width(), std::max(1, WidthRuler->Picture().Height()));
    PlaceRulers();
    HeightRuler->show();
    WidthRuler->show();
    HeightRuler->raise();
    WidthRuler->raise();
  } else {
    HeightRuler1->setChecked(false);
    HeightRuler->hide();
    WidthRuler->hide();
  }
}
