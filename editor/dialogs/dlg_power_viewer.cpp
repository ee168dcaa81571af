// The "Power Viewer" window.
#include "editor/dialogs/dlg_power_viewer.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "editor/main_window/help.h"
#include "editor/main_window/main_window.h"
#include "editor/project/shape_names.h"
#include "editor/settings/data_module.h"
#include "objects/art_panel.h"
#include "objects/gradient_fill.h"
#include "objects/pictures/image_control.h"
#include "objects/pictures/name_image.h"
#include "objects/pictures/picture_copy.h"
#include "objects/shapes/smoot_shape3d.h"
#include "objects/text/smooth_label.h"
#include "platform/exception_text.h"
#include "platform/prompt.h"
#include "platform/widgets/fold_panel.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/spin_field.h"
#include "platform/widgets/swatch.h"

// Shows drawn design variations on five copies of the banner and writes a chosen one back to the
// main window's design. GenerateCombinations draws the records, lays out the first page and copies
// the banner's texts, pictures and shapes onto the canvases. Paging then keeps those copies and
// restyles backgrounds, fonts and colours from the records, which are numbered from 1. The page
// object decides which records are shown, and FirstShown and LastShown mirror it. ApplyCombination
// reads the look back from the canvas and its copies, not from the record.
TdlgPowerViewer* dlgPowerViewer = nullptr;

namespace {
// LayoutPage makes a panel 12 pixels wider than its canvas, which is this margin on both sides;
// change the two together.
constexpr int kCanvasLeft = 6;
constexpr int kCanvasTop = 2;
constexpr int kLabelHeight = 20;
constexpr int kButtonHeight = 24;
constexpr int kPanelLeft = 4;

QToolButton* pageButton(QWidget* parent, const char* name, Qt::ArrowType arrow,
                        const QString& hint) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setArrowType(arrow);
  // A held button emits clicked repeatedly, and each repeat runs a whole page change.
  b->setAutoRepeat(true);
  b->setToolTip(hint);
  b->setFixedSize(40, 26);
  return b;
}

QHBoxLayout* pageBar(QToolButton* previous, QToolButton* next) {
  auto* bar = new QHBoxLayout;
  bar->addStretch(1);
  bar->addWidget(previous);
  bar->addWidget(next);
  bar->addStretch(1);
  return bar;
}

// isHidden is true for a widget that was itself hidden, not for one whose window merely isn't on
// screen, so the banner's items still count while the main window is out of sight.
bool copyable(const QWidget* w) { return w && !IsDeleted(w) && !w->isHidden(); }
}  // namespace

TdlgPowerViewer::TdlgPowerViewer(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlgPowerViewer"));
  setWindowTitle(QStringLiteral("Power Viewer"));
  setModal(false);
  help::SetHelpContext(this, 51);
  // Draws go through the member generator, so a second run continues its sequence instead of
  // starting it again.
  random_ = [this](int k) { return ownRandom_(k); };

  AdvGlowButton4 = pageButton(this, "AdvGlowButton4", Qt::LeftArrow, QStringLiteral("Previous"));
  AdvGlowButton3 = pageButton(this, "AdvGlowButton3", Qt::RightArrow, QStringLiteral("Next"));
  AdvGlowButton2 = pageButton(this, "AdvGlowButton2", Qt::LeftArrow, QStringLiteral("Previous"));
  AdvGlowButton1 = pageButton(this, "AdvGlowButton1", Qt::RightArrow, QStringLiteral("Next"));
  for (QToolButton* b : {AdvGlowButton4, AdvGlowButton2})
    connect(b, &QToolButton::clicked, this, &TdlgPowerViewer::LMDShapeButton15Click);
  for (QToolButton* b : {AdvGlowButton3, AdvGlowButton1})
    connect(b, &QToolButton::clicked, this, &TdlgPowerViewer::LMDShapeButton16Click);

  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  ScrollBox1->setWidgetResizable(false);
  // Made without a parent because setWidget below hands it to the scroll area, which then owns it.
  content_ = new QWidget;
  SetSkinColor(content_);
  static const char* const canvasNames[] = {"Preview", "Preview2", "Preview3", "Preview4",
                                            "Preview5"};
  static const char* const fillNames[] = {"LMDGradientFill", "LMDGradientFill1", "LMDGradientFill2",
                                          "LMDGradientFill3", "LMDGradientFill4"};
  // Picture and Fill are children of the canvas, just like the copies added later, so FreeCopies
  // has to leave out these two by pointer.
  for (int k = 0; k < kPowerCanvases; ++k) {
    TSlot& s = Slots[std::size_t(k)];
    s.Panel = new QFrame(content_);
    s.Panel->setObjectName(QStringLiteral("Panel%1").arg(k + 1));
    SetSkinColor(s.Panel, clr::White);
    s.Canvas = new TArtPanel(s.Panel);
    s.Canvas->setObjectName(QString::fromLatin1(canvasNames[k]));
    s.Picture = new TImage(s.Canvas);
    s.Picture->setObjectName(QStringLiteral("Image%1").arg(k + 1));
    s.Picture->SetStretch(true);
    SetAlignClient(s.Picture, true);
    s.Fill = new TGradientFill(s.Canvas);
    s.Fill->setObjectName(QString::fromLatin1(fillNames[k]));
    SetAlignClient(s.Fill, true);
    s.Fill->hide();
    s.Label = new QLabel(QString::number(k + 1), s.Panel);
    s.Label->setObjectName(QStringLiteral("Label%1").arg(k + 1));
    s.Button = new QPushButton(QStringLiteral("Change Current Image"), s.Panel);
    s.Button->setObjectName(QStringLiteral("suiButton%1").arg(k + 5));
  }
  // The handlers take no argument, so the order of this table is what ties button k to
  // ApplyCombination(k).
  const std::array<void (TdlgPowerViewer::*)(), kPowerCanvases> apply{
      &TdlgPowerViewer::LMDShapeButton19Click, &TdlgPowerViewer::LMDShapeButton1Click,
      &TdlgPowerViewer::LMDShapeButton2Click, &TdlgPowerViewer::LMDShapeButton3Click,
      &TdlgPowerViewer::LMDShapeButton4Click};
  for (int k = 0; k < kPowerCanvases; ++k) {
    connect(Slots[std::size_t(k)].Button, &QPushButton::clicked, this, apply[std::size_t(k)]);
  }
  ScrollBox1->setWidget(content_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(pageBar(AdvGlowButton4, AdvGlowButton3));
  layout->addWidget(ScrollBox1, 1);
  layout->addLayout(pageBar(AdvGlowButton2, AdvGlowButton1));
  FormCreate();
  // Until the first run the page shows an empty banner of the default size.
  for (TSlot& s : Slots) s.Canvas->resize(468, 60);
  page_ = TPowerPage::Start(0);
  SetPageButtons();
  // The full range is passed instead of FirstShown and LastShown so that all five empty panels are
  // visible before there are any records.
  LayoutPage(1, kPowerCanvases);
}

void TdlgPowerViewer::FormCreate() { SetSkinColor(this); }

void TdlgPowerViewer::closeEvent(QCloseEvent* event) {
  // The records' PictureIndex and the slots' PictureTag are indices into this list. Once it is
  // empty, the range checks in ApplyBackgrounds and ApplyCombination skip them.
  ThumbnailList1.clear();
  QDialog::closeEvent(event);
}

// Any widget on a canvas other than its own picture and gradient counts as a copy from an earlier
// run and is deleted.
void TdlgPowerViewer::FreeCopies() {
  for (TSlot& s : Slots) {
    // Deleting a child removes it from the parent's live list, so the loop walks a copy of that
    // list.
    const QObjectList children = s.Canvas->children();
    for (QObject* o : children)
      if (o != s.Picture && o != s.Fill && o->isWidgetType()) delete o;
  }
}

// Has to run after every change of page_, because layout and restyling work from FirstShown and
// LastShown, not from page_ itself.
void TdlgPowerViewer::SetPageButtons() {
  AdvGlowButton4->setEnabled(page_.PreviousEnabled);
  AdvGlowButton2->setEnabled(page_.PreviousEnabled);
  AdvGlowButton3->setEnabled(page_.NextEnabled);
  AdvGlowButton1->setEnabled(page_.NextEnabled);
  FirstShown = page_.First;
  LastShown = page_.Last;
}

// Both refusals come before the first member is written, so a false result leaves the previous
// run's page and copies usable.
bool TdlgPowerViewer::GenerateCombinations(TForm1& form, const TPowerOptions& options) {
  if (!form.Preview) return false;
  // The limits are applied to a copy that later becomes options_, so ApplyCombination passes on
  // the colour count the canvases really used.
  TPowerOptions o = options;
  o.Count = std::clamp(o.Count, kMinPowerCombinations, kMaxPowerCombinations);
  o.GradientColors = std::clamp(o.GradientColors, 2, 236);
  QStringList pictures;
  if (o.Background == TPowerBackground::Images) {
    pictures = PowerPictureFiles(
        PowerSizeFolder(form.BackgroundDirectory, form.Preview->width(), form.Preview->height()));
    // The first and the last picture are never drawn: without a third there is none to show.
    if (pictures.size() < 3) return false;
  }
  form_ = &form;
  options_ = o;
  CombinationCount = o.Count;

  std::array<TGradientFill*, kPowerCanvases> fills{};
  for (int k = 0; k < kPowerCanvases; ++k) {
    fills[std::size_t(k)] = Slots[std::size_t(k)].Fill;
    Slots[std::size_t(k)].Fill->SetColorCount(o.GradientColors);
  }
  // Done once per run. When gradients vary and the choice is 0, ApplyBackgrounds sets the styles
  // again for each page from the records.
  ApplyChosenGradientStyle(fills, o.GradientStyleChoice);
  ThumbnailList1 = pictures;

  const QStringList fonts = fonts_.isEmpty() ? QFontDatabase::families() : fonts_;
  // All records are drawn at once, so paging back shows the same variations again. The picture
  // count is 0 unless Images was chosen.
  Combinations = DrawPowerCombinations(o, int(ThumbnailList1.size()), fonts, random_);

  // The old copies go before new ones are made, and the picture tags are reset so that none refers
  // to the previous list.
  FreeCopies();
  for (TSlot& s : Slots) {
    s.Panel->show();
    s.PictureTag = -1;
  }
  page_ = TPowerPage::Start(CombinationCount);
  SetPageButtons();
  // The layout comes before the copying: it gives the canvases the banner's size and sets the
  // labels to bare numbers, to which CopyTextObject then adds the font name.
  LayoutPage(FirstShown, LastShown);
  ApplyBackgrounds(FirstShown, LastShown);
  // Stacking order, bottom-most first, so every copy lies as the banner shows it.
  for (QObject* o2 : form.Preview->children()) {
    auto* w = qobject_cast<QWidget*>(o2);
    if (!copyable(w)) continue;
    if (auto* text = qobject_cast<TSmoothLabel3D*>(w)) {
      CopyTextToAllCanvases(*text, FirstShown);
    } else if (auto* picture = qobject_cast<TNameImage*>(w)) {
      // Every plain picture, whatever its file holds; pictures blended with what lies below
      // them (TNameTransImage) are left out.
      CopyImage(*picture);
    } else if (auto* shape = qobject_cast<TSmootShape3D*>(w)) {
      if (w != form.BackgroundShape && w->objectName() != kBackgroundShapeName) CopyShape(*shape);
    }
  }
  // Tall enough for the whole page, within the screen.
  const int bars = AdvGlowButton4->height() + AdvGlowButton2->height() + 30;
  // Height used when no screen is reported. Five 468 by 60 banners need 499 for the content plus
  // 82 for the arrow bars and margins, 581 in all; taller pages are cut to the screen and
  // scrolled.
  int available = 700;
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    available = screen->availableGeometry().height() - 40;
  resize(width(), std::max(200, std::min(content_->height() + bars, available)));
  return true;
}

// Stacks the five panels and sizes the content to the shown ones. For a 468 by 60 canvas a panel
// is 480 by 93, the tops are 9, 106, 203, 300 and 397, and the content becomes 488 by 499.
void TdlgPowerViewer::LayoutPage(int first, int last) {
  ScrollBox1->verticalScrollBar()->setValue(0);
  // form_ is null before the first run and again if the main window is destroyed; the canvases
  // then keep the size they have.
  const TArtPanel* main = form_ ? form_->Preview : nullptr;
  int top = 9;
  int bottom = top;
  int panelWidth = 440;
  for (int k = 0; k < kPowerCanvases; ++k) {
    TSlot& s = Slots[std::size_t(k)];
    s.Label->setText(QString::number(first + k));
    if (main) {
      s.Canvas->resize(main->size());
      s.Canvas->CopyBorder(*main);
    }
    // The minimum leaves room for label and button under a narrow banner: a canvas 88 wide still
    // gets a panel of 440.
    const int w = std::max(s.Canvas->width() + 12, 440);
    const int h = s.Canvas->height() + 33;
    if (k == 0) panelWidth = w;
    s.Panel->setGeometry(kPanelLeft, top, w, h);
    s.Canvas->move(kCanvasLeft, kCanvasTop);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. A canvas 60 high at top
    // 2 has bottom 61, so the label starts at 68.
    const int labelTop = s.Canvas->geometry().bottom() + 1 + 6;
    const int buttonWidth = std::max(150, s.Button->sizeHint().width());
    s.Button->setGeometry(w - 6 - buttonWidth, labelTop - 1, buttonWidth, kButtonHeight);
    s.Label->setGeometry(kCanvasLeft, labelTop, s.Button->x() - 4 - kCanvasLeft, kLabelHeight);
    // The first panel stays visible whatever the range. With first 6 and last 7, panels 0 and 1
    // are shown and the other three hidden; since bottom follows shown panels only, no blank space
    // is left to scroll.
    const bool shown = k == 0 || last >= first + k;
    s.Panel->setVisible(shown);
    if (shown) bottom = top + h;
    top += h + 4;
  }
  content_->resize(panelWidth + 2 * kPanelLeft, bottom + 9);
  resize(panelWidth + 40, height());
}

// On a failed load the graphic is cleared, so the slot does not go on showing the picture of an
// earlier page under a new number.
void TdlgPowerViewer::LoadSlotPicture(TSlot& slot, const QString& file) {
  try {
    slot.Picture->Picture().LoadFromFile(file);
  } catch (const std::exception& e) {
    slot.Picture->Picture().SetGraphic(nullptr);
    prompt::ShowMessage(ExceptionText(e));
  }
  slot.Picture->PictureChanged();
}

// Dresses the shown canvases for records first to last. The kind of background comes from
// options_, the same for all records; colours, styles and picture indices come from each record.
void TdlgPowerViewer::ApplyBackgrounds(int first, int last) {
  if (Combinations.empty()) return;
  std::vector<int> styles;
  styles.reserve(Combinations.size());
  for (const PowerCombination& c : Combinations) styles.push_back(c.GradientStyle);
  std::array<TGradientFill*, kPowerCanvases> fills{};
  for (int k = 0; k < kPowerCanvases; ++k) fills[std::size_t(k)] = Slots[std::size_t(k)].Fill;

  // Resetting the tag along with the graphic keeps ApplyCombination from using a picture that is
  // no longer displayed.
  auto emptyPicture = [](TSlot& s) {
    s.Picture->Picture().SetGraphic(nullptr);
    s.Picture->PictureChanged();
    s.PictureTag = -1;
  };
  if (options_.Background == TPowerBackground::Gradients && options_.GradientStyleChoice == 0)
    ApplyRandomGradientStyles(fills, styles, first);
  const TForm1* f = form_;
  for (int k = 0; k < kPowerCanvases; ++k) {
    const int r = first + k;
    // Canvases past the last record are left as they are; LayoutPage has hidden their panels.
    if (r > last || r > CombinationCount) break;
    TSlot& s = Slots[std::size_t(k)];
    const PowerCombination& c = Record(r);
    switch (options_.Background) {
      case TPowerBackground::Colors:
        s.Fill->hide();
        emptyPicture(s);
        s.Canvas->SetColor(c.BackColor);
        break;
      case TPowerBackground::Gradients:
        emptyPicture(s);
        s.Fill->show();
        s.Fill->SetStartColor(c.BackColor);
        s.Fill->SetEndColor(c.EndColor);
        // The fill is a sibling of the copied texts, pictures and shapes and would cover those
        // stacked below it, so it goes to the bottom.
        s.Fill->lower();
        break;
      case TPowerBackground::Images:
        s.Fill->hide();
        if (c.PictureIndex >= 0 && c.PictureIndex < ThumbnailList1.size()) {
          LoadSlotPicture(s, ThumbnailList1.at(c.PictureIndex));
          s.PictureTag = c.PictureIndex;
        }
        break;
      case TPowerBackground::NoChange: {
        if (!f) break;
        // The radio group, when it exists, takes precedence over the stored type. Here 0 is a
        // plain colour, 1 a picture and 2 a gradient; a ticked gradient box also counts as a
        // gradient when the type is neither 0 nor 1.
        const int type = f->suiBackgroundTypeGroup ? f->suiBackgroundTypeGroup->ItemIndex()
                                                   : f->ProjectTabValues.BackgroundType;
        if (type == 0) {
          s.Fill->hide();
          emptyPicture(s);
          s.Canvas->SetColor(f->Preview->Color());
        } else if (type == 1) {
          s.Fill->hide();
          if (f->Image2) {
            AssignPicture(s.Picture->Picture(), f->Image2->Picture());
            s.Picture->PictureChanged();
          }
        } else if (type == 2 ||
                   (f->chksuiBackgroundGradient && f->chksuiBackgroundGradient->isChecked())) {
          emptyPicture(s);
          s.Fill->show();
          // The main window's colour count and style replace those GenerateCombinations set from
          // the options, since the background must look unchanged.
          if (const TGradientFill* g = f->LMDGradientFill) {
            s.Fill->SetStartColor(g->StartColor());
            s.Fill->SetEndColor(g->EndColor());
            s.Fill->SetColorCount(g->ColorCount());
            s.Fill->SetGradientStyle(g->GradientStyle());
          }
          s.Fill->lower();
        }
        break;
      }
    }
    s.Canvas->update();
  }
}

// Copies one banner text property by property, without its shadow and border and left-aligned,
// then lays the record's font and colour over it. The overlay comes last because the copied values
// would otherwise overwrite it.
void TdlgPowerViewer::CopyTextObject(const TSmoothLabel3D& t, int k, int record) {
  TSlot& s = Slots[std::size_t(k)];
  auto* c = new TSmoothLabel3D(s.Canvas);
  c->hide();
  c->setObjectName(t.objectName());
  c->Font().Assign(t.Font());
  TFont3D& f = c->Font3D();
  const TFont3D& tf = t.Font3D();
  f.Shadow().SetStyle(TSmoothFontShadowStyle::sfssNone);
  f.Border().SetHeight(0);
  f.Gradient().SetBeginColor(tf.Gradient().BeginColor());
  f.Gradient().SetEndColor(tf.Gradient().EndColor());
  f.Gradient().SetActive(tf.Gradient().Active());
  f.Gradient().SetKind(tf.Gradient().Kind());
  f.SetAltitude(tf.Altitude());
  f.SetAntialiasing(tf.Antialiasing());
  f.SetCharacterMargin(tf.CharacterMargin());
  f.SetSite(tf.Site());
  c->SetAlignment(TAlignment::taLeftJustify);
  c->SetCaptionW(t.CaptionW());
  c->SetCaption(t.Caption());
  c->SetTransparent(true);
  f.SetBitmap(tf.Bitmap());
  f.SetBitmapStretch(tf.BitmapStretch());
  // A bitmap file that cannot be loaded is reported and its name cleared; the copy is still
  // finished with its colours, geometry and record.
  if (!tf.BitmapFileName().isEmpty()) {
    try {
      f.SetBitmapFileName(tf.BitmapFileName());
    } catch (const std::exception& e) {
      f.SetBitmapFileName(QString());
      prompt::ShowMessage(ExceptionText(e));
    }
  }
  c->SetColor(t.Color());
  f.SetFrontColor(tf.FrontColor());
  c->Font().SetColor(t.Font().Color());
  c->setGeometry(t.geometry());
  c->show();
  // A canvas beyond the last record keeps the banner's own look; Record would index past the end
  // of the vector.
  if (record < 1 || record > CombinationCount) return;
  const PowerCombination& r = Record(record);
  if (options_.ChangeFonts && !r.FontName.isEmpty()) {
    c->Font().SetName(r.FontName);
    s.Label->setText(QString::number(record) + QStringLiteral(". Font = ") + r.FontName);
  }
  if (options_.ChangeColors) {
    c->Font().SetColor(r.TextColor);
    f.SetFrontColor(r.TextColor);
    // Only the start of the text gradient varies; its end keeps the banner's colour.
    f.Gradient().SetBeginColor(r.TextColor);
  }
}

// All five canvases get a copy, even those whose panel is hidden, because paging restyles existing
// copies and makes no new ones.
void TdlgPowerViewer::CopyTextToAllCanvases(const TSmoothLabel3D& text, int first) {
  for (int k = 0; k < kPowerCanvases; ++k) CopyTextObject(text, k, first + k);
}

void TdlgPowerViewer::CopyImage(const TNameImage& p) {
  for (TSlot& s : Slots) {
    auto* c = new TNameImage(s.Canvas);
    c->setObjectName(p.objectName());
    c->FileName = p.FileName;
    // The picture as the banner shows it (a chosen GIF frame, a pasted picture), not re-read.
    AssignPicture(c->Picture(), p.Picture());
    c->SetStretch(p.Stretch());
    c->SetTransparent(p.Transparent());
    c->setGeometry(p.geometry());
    c->PictureChanged();
    c->show();
    c->raise();
    c->update();
  }
}

// Shapes, like pictures, look the same in all variations, so these copies are made once per run
// and paging does not touch them.
void TdlgPowerViewer::CopyShape(const TSmootShape3D& src) {
  for (TSlot& s : Slots) {
    auto* c = new TSmootShape3D(s.Canvas);
    c->setObjectName(src.objectName());
    c->setGeometry(src.geometry());
    c->SetShape(src.Shape());
    c->SetAlphaTransparency(src.AlphaTransparency());
    c->SetAntiAliasing(src.AntiAliasing());
    c->SetRoundPercent(src.RoundPercent());
    // The copy's fill is the shape's own, whichever shape the Shapes tab shows.
    const TBrushEx& b = src.Brush();
    c->Brush().SetColorCount(b.ColorCount());
    c->Brush().SetEndColor(b.EndColor());
    c->Brush().SetGradientType(b.GradientType());
    c->Brush().SetColor(b.Color());
    if (!b.Picture().Empty()) c->Brush().SetPicture(b.Picture());
    c->Brush().SetStyle(b.Style());
    c->SetFileName(src.FileName());
    c->Pen().Assign(src.Pen());
    c->Shadow().SetColor(src.Shadow().Color());
    c->Shadow().SetStyle(src.Shadow().Style());
    c->Shadow().SetDelpth(src.Shadow().Delpth());
    c->Shadow().SetDirection3D(src.Shadow().Direction3D());
    c->show();
    c->raise();
    c->update();
  }
}

// Restyles the copies already on the canvases. It has to set the same properties as the end of
// CopyTextObject, or a page would look different when reached by paging than right after the run.
void TdlgPowerViewer::ApplyTextCombinations(int first) {
  for (int k = 0; k < kPowerCanvases; ++k) {
    const int r = first + k;
    if (r > LastShown || r > CombinationCount) break;
    TSlot& s = Slots[std::size_t(k)];
    const PowerCombination& c = Record(r);
    for (TSmoothLabel3D* t : s.Canvas->findChildren<TSmoothLabel3D*>(Qt::FindDirectChildrenOnly)) {
      if (options_.ChangeFonts && !c.FontName.isEmpty()) {
        t->Font().SetName(c.FontName);
        s.Label->setText(QString::number(r) + QStringLiteral(". Font = ") + c.FontName);
      }
      if (options_.ChangeColors) {
        t->Font().SetColor(c.TextColor);
        t->Font3D().SetFrontColor(c.TextColor);
        t->Font3D().Gradient().SetBeginColor(c.TextColor);
      }
    }
  }
}

// The order matters: SetPageButtons refreshes the range the other steps use, and LayoutPage resets
// the labels before ApplyTextCombinations adds the font names.
void TdlgPowerViewer::ShowPage() {
  SetPageButtons();
  LayoutPage(FirstShown, LastShown);
  ApplyBackgrounds(FirstShown, LastShown);
  ApplyTextCombinations(FirstShown);
  for (TSlot& s : Slots) s.Canvas->update();
}

void TdlgPowerViewer::LMDShapeButton16Click() {
  // Before the first run there are no records, and Record must not be reached.
  if (CombinationCount < 1) return;
  page_.Next(CombinationCount);
  ShowPage();
}

void TdlgPowerViewer::LMDShapeButton15Click() {
  if (CombinationCount < 1) return;
  page_.Previous(CombinationCount);
  ShowPage();
}

// Carries the look of one canvas over to the main window: background first, then the fonts and
// colours of matching texts, and one snapshot at the end.
void TdlgPowerViewer::ApplyCombination(int k) {
  if (!form_ || !DataModule1 || k < 0 || k >= kPowerCanvases) return;
  // With FirstShown 6, canvas 2 stands for record 8; if LastShown is 7 that canvas is hidden and
  // the call does nothing.
  const int record = FirstShown + k;
  if (record > LastShown || record > CombinationCount) return;
  TForm1& f = *form_;
  TSlot& s = Slots[std::size_t(k)];
  TForm1::TProjectTabValues& v = f.ProjectTabValues;
  // Keeps the stored type and the radio group in step. The signals are blocked so that moving the
  // selection does not start the group's own handlers.
  auto setType = [&](int type) {
    v.BackgroundType = type;
    if (f.suiBackgroundTypeGroup) {
      const QSignalBlocker block(f.suiBackgroundTypeGroup);
      f.suiBackgroundTypeGroup->SetItemIndex(type);
    }
  };
  // The background routines take no snapshot of their own: the whole change is one undo step.
  const bool wasLoading = f.Loading;
  f.Loading = true;
  switch (options_.Background) {
    case TPowerBackground::Colors:
      // SetBackgroundToColor takes no arguments, so the colour is placed in the shared dialog
      // object and the type set before the call. The gradient case works the same way.
      DataModule1->ColorDialog1.Color = s.Canvas->Color();
      setType(0);
      f.SetBackgroundToColor();
      break;
    case TPowerBackground::Gradients: {
      DataModule1->ColorDialog1.Color = s.Fill->StartColor();
      DataModule1->GradientBackgroundColor.Color = s.Fill->EndColor();
      if (f.chksuiBackgroundGradient) f.chksuiBackgroundGradient->setChecked(true);
      if (f.suiSpinEdit3) f.suiSpinEdit3->setValueSilently(options_.GradientColors);
      if (f.cbsuiGradientStyle) {
        const QSignalBlocker block(f.cbsuiGradientStyle);
        // The style is read from the fill, which also holds a randomly drawn one, and turned into
        // the combo box's item index.
        f.cbsuiGradientStyle->setCurrentIndex(GradientStyleItem(s.Fill->GradientStyle()));
      }
      setType(2);
      f.SetBackgroundToGradient();
      break;
    }
    case TPowerBackground::Images:
      // A tag of -1 means the slot has no listed picture; the background is then left alone, but
      // text changes below still apply.
      if (s.PictureTag >= 0 && s.PictureTag < ThumbnailList1.size()) {
        DataModule1->OpenBackgroundPictureDialog1.FileName = ThumbnailList1.at(s.PictureTag);
        f.SetBackgroundToImage();
      }
      break;
    case TPowerBackground::NoChange:
      break;
  }

  if (options_.ChangeFonts || options_.ChangeColors) {
    QString fontName;
    // A copy keeps no link to its source, so the two are matched by caption. Banner texts with
    // equal captions are all updated by each copy bearing that caption.
    for (TSmoothLabel3D* c : s.Canvas->findChildren<TSmoothLabel3D*>(Qt::FindDirectChildrenOnly)) {
      for (QObject* o : f.Preview->children()) {
        auto* t = qobject_cast<TSmoothLabel3D*>(o);
        if (!t || IsDeleted(t) || t->CaptionW() != c->CaptionW()) continue;
        if (options_.ChangeFonts) t->Font().SetName(c->Font().Name());
        if (options_.ChangeColors) {
          DataModule1->ColorDialog2.Color = c->Font().Color();
          t->Font().SetColor(c->Font().Color());
          // The copy's front colour serves for the gradient start too, as the record's text colour
          // was written to both.
          t->Font3D().Gradient().SetBeginColor(c->Font3D().FrontColor());
          t->Font3D().SetFrontColor(c->Font3D().FrontColor());
          if (f.pnlFontColor) f.pnlFontColor->SetColor(c->Font().Color());
          if (f.pnlLabelGS) f.pnlLabelGS->SetColor(c->Font().Color());
        }
        t->update();
      }
      fontName = c->Font().Name();
    }
    if (!fontName.isEmpty() && f.TreeNT1) {
      // Selecting the font's node only brings the tree up to date; its signals are blocked so that
      // the selection is not handled as a new font choice.
      const QSignalBlocker block(f.TreeNT1);
      if (QTreeWidgetItem* item = f.FindFontNode(f.TreeNT1, true, fontName))
        f.TreeNT1->setCurrentItem(item);
    }
  }
  // The earlier value is put back instead of false, so a load already in progress stays marked,
  // and this happens before the snapshot is taken.
  f.Loading = wasLoading;
  f.ChangesMade = true;
  f.TakeSnapshot();
  f.Preview->update();
}
