// The "Text" and "Text+" tabs: adding text objects, every control writing into the current text,
// showing a text on the tabs, the font and texture lists and the automatic centring.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <functional>
#include <optional>

#include "codecs/picture.h"
#include "editor/main_window/main_window.h"
#include "editor/main_window/tab_builder.h"
#include "editor/main_window/text_tabs.h"
#include "editor/settings/data_module.h"
#include "objects/art_panel.h"
#include "objects/raster/raster.h"
#include "objects/text/smooth_label.h"
#include "platform/exception_text.h"
#include "platform/prompt.h"
#include "platform/widgets/fold_panel.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/spin_field.h"
#include "platform/widgets/swatch.h"

namespace {
// Builds the controls of the two text tabs, writes their values into the current text and reads a
// text back into them. A user action reaches its handler through the connections; the handler
// checks the field, changes the text's Font or Font3D, and typically sets ChangesMade, recentres
// or repaints and takes a snapshot. Dialog colours are kept in DataModule1, and the swatches
// merely display them. In the other direction, from text to controls, signals are blocked or
// values set silently, so that showing a text does not write into it. The tabs must be built
// before the lists are filled, because filling works on the widgets created there.
const QString kNoTexture = QStringLiteral("No Texture");
// The data role that holds the tagged font text. The visible cell holds the plain family name,
// while lookups read this role and strip the tags.
constexpr int kFontItemRole = Qt::UserRole;

// The font tree: its key-up runs the click handler; a mouse move over it takes the focus.
class TFontTree : public QTreeWidget {
 public:
  using QTreeWidget::QTreeWidget;
  // Runs after a key is released in the tree. QTreeWidget emits itemClicked for the mouse, so this
  // hook is what lets a font chosen with the arrow keys reach the text. An empty function is
  // skipped.
  std::function<void()> OnKeyUp;
  // Runs on mouse moves over the tree. Moves without a pressed button arrive because BuildTextTabs
  // turns mouse tracking on.
  std::function<void()> OnMouseMove;

 protected:
  void keyReleaseEvent(QKeyEvent* event) override {
    QTreeWidget::keyReleaseEvent(event);
    if (OnKeyUp) OnKeyUp();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    QTreeWidget::mouseMoveEvent(event);
    if (OnMouseMove) OnMouseMove();
  }
};

// Forces the value into the field's own range without a message, so ApplyTextProperties can write
// a whole set of values without stopping. With the font size range of 6 to 200, a 3 becomes 6 and
// a 250 becomes 200. The single-field handlers mostly use InRange instead, which refuses and
// reports.
int fieldValue(const TSpinField* f) { return std::clamp(f->Value(), f->MinValue(), f->MaxValue()); }
}  // namespace

QString TForm1::StripFontTags(const QString& itemText) { return texttab::StripFontTags(itemText); }

// Returns the tagged text from the data role, not the visible cell text. A null item gives an
// empty string, so the result of a failed lookup can be passed straight in.
QString TForm1::FontItemText(const QTreeWidgetItem* item) {
  return item ? item->data(0, kFontItemRole).toString() : QString();
}

// Creates the controls with their start values first and connects them afterwards, so setting a
// start value does not run a handler. It ends by building the second tab, so one call prepares
// both. A new control belongs in the same order: create, set, then connect.
void TForm1::BuildTextTabs() {
  const int width = suiTabSheet7->width() - 236;  // the instruction panel keeps the right side
  TTabBuilder tab(suiTabSheet7, width);
  TntEdit1 = new QLineEdit;
  TntEdit1->setObjectName(QStringLiteral("TntEdit1"));
  suiButton33 = new QPushButton(QStringLiteral("Add Text"));
  suiButton33->setObjectName(QStringLiteral("suiButton33"));
  tab.Place(suiButton33, 0, 0);
  {
    // The note of letters no font can draw takes half the row while it shows.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The edit and the note have the same stretch factor. A hidden widget takes no room in a
    // layout, so the edit fills the row until the note appears.
    layout->addWidget(TntEdit1, 1);
    lblMissingLetters = new QLabel;
    lblMissingLetters->setObjectName(QStringLiteral("lblMissingLetters"));
    lblMissingLetters->setWordWrap(true);
    lblMissingLetters->setStyleSheet(QStringLiteral("color: #b00000;"));
    lblMissingLetters->hide();
    layout->addWidget(lblMissingLetters, 1);
    tab.Place(row, 0, 1, 1, 3);
  }

  QGroupBox* fonts = tab.Group(QStringLiteral("Fonts"), 1, 0, 3);
  auto* tree = TTabBuilder::Add<TFontTree>(fonts, "TreeNT1");
  tree->setHeaderHidden(true);
  tree->setRootIsDecorated(false);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  tree->setMouseTracking(true);
  tree->OnKeyUp = [this] { TreeNT1Click(); };
  tree->OnMouseMove = [this] {
    // Hovering gives the tree the focus so that keys work on it at once, but not while the caption
    // is being typed: taking the focus from TntEdit1 would send the following keystrokes to the
    // font list.
    if (!TreeNT1->hasFocus() && !TntEdit1->hasFocus()) TreeNT1->setFocus();
  };
  TreeNT1 = tree;
  suiButton16 =
      TTabBuilder::Add<QPushButton>(fonts, "suiButton16", QStringLiteral("Character Map"));

  suiSpinEdit10 =
      TTabBuilder::Spin(tab.Group(QStringLiteral("Size"), 1, 1), "suiSpinEdit10", 6, 200, 12);
  suiRadioGroup8 = new TRadioGroup(QStringLiteral("Font Style"),
                                   {QStringLiteral("Regular"), QStringLiteral("Italic"),
                                    QStringLiteral("Bold"), QStringLiteral("Bold Italic")});
  suiRadioGroup8->setObjectName(QStringLiteral("suiRadioGroup8"));
  suiRadioGroup8->SetItemIndex(0);
  tab.Place(suiRadioGroup8, 2, 1);
  QGroupBox* effects = tab.Group(QStringLiteral("Font Effects"), 3, 1);
  suiCheckBox10 =
      TTabBuilder::Add<QCheckBox>(effects, "suiCheckBox10", QStringLiteral("Strikeout"));
  suiCheckBox11 =
      TTabBuilder::Add<QCheckBox>(effects, "suiCheckBox11", QStringLiteral("Underline"));

  QGroupBox* color = tab.Group(QStringLiteral("Color"), 1, 2);
  suiButton34 = TTabBuilder::Add<QPushButton>(color, "suiButton34", QStringLiteral("Font Color"));
  pnlFontColor = TTabBuilder::Swatch(color, "pnlFontColor", clr::White);
  suiSpinEdit11 = TTabBuilder::Spin(
      tab.Group(QStringLiteral("Transparency"), 2, 2), "suiSpinEdit11", 0, 100, 0,
      QStringLiteral("0 - 100. 0 is non-transparent. 100 is completely transparent."));
  suiSpinEdit12 = TTabBuilder::Spin(
      tab.Group(QStringLiteral("Letter Spacing"), 3, 2), "suiSpinEdit12", -25, 60, 0,
      QStringLiteral("Letter spacing can be negative to push letters together"));

  QGroupBox* border = tab.Group(QStringLiteral("Border"), 1, 3, 2);
  suiButton37 =
      TTabBuilder::Add<QPushButton>(border, "suiButton37", QStringLiteral("Border Color"));
  pnlLabelBorder = TTabBuilder::Swatch(border, "pnlLabelBorder", clr::Red);
  border->layout()->addWidget(new QLabel(QStringLiteral("Border Width")));
  suiSpinEdit13 = TTabBuilder::Spin(border, "suiSpinEdit13", 0, 60, 0);
  border->layout()->addWidget(new QLabel(QStringLiteral("Border Style")));
  suiRadioButton6 =
      TTabBuilder::Add<QRadioButton>(border, "suiRadioButton6", QStringLiteral("Outline"));
  suiRadioButton7 = TTabBuilder::Add<QRadioButton>(border, "suiRadioButton7", QStringLiteral("3D"));
  suiRadioButton6->setChecked(true);
  QGroupBox* aa = tab.Group(QStringLiteral("AntiAliasing"), 3, 3);
  suiCheckBox3 =
      TTabBuilder::Add<QCheckBox>(aa, "suiCheckBox3", QStringLiteral("AntiAliased Text"));
  suiCheckBox3->setChecked(true);
  suiCheckBox3->setToolTip(
      QStringLiteral("Anti-aliasing makes the text look smooth but adds to the number of colors "
                     "for the image."));

  connect(suiButton33, &QPushButton::clicked, this, &TForm1::NewSmoothTextClick);
  // textChanged fires for setText calls as well as for typing. Memo1Change therefore looks at the
  // edit's modified flag to tell the two apart.
  connect(TntEdit1, &QLineEdit::textChanged, this, &TForm1::Memo1Change);
  connect(TreeNT1, &QTreeWidget::itemClicked, this, &TForm1::TreeNT1Click);
  connect(suiSpinEdit10, &TSpinField::Changed, this, &TForm1::Edit4Exit);
  connect(suiRadioGroup8, &TRadioGroup::Clicked, this, &TForm1::RadioGroup1Click);
  connect(suiCheckBox10, &QCheckBox::toggled, this, &TForm1::CheckBox1Click);
  connect(suiCheckBox11, &QCheckBox::toggled, this, &TForm1::CheckBox2Click);
  connect(suiButton34, &QPushButton::clicked, this, &TForm1::Button22Click);
  connect(suiSpinEdit11, &TSpinField::Changed, this, &TForm1::suiSpinEdit11Change);
  connect(suiSpinEdit12, &TSpinField::Changed, this, &TForm1::suiSpinEdit12Change);
  connect(suiButton37, &QPushButton::clicked, this, &TForm1::LMDShapeButton42Click);
  connect(suiSpinEdit13, &TSpinField::Changed, this, &TForm1::suiSpinEdit13Change);
  // Switching between two radio buttons emits toggled twice, once for the button going off and
  // once for the one going on. Acting on the latter alone gives one change and one snapshot per
  // click.
  for (QRadioButton* b : {suiRadioButton6, suiRadioButton7})
    connect(b, &QRadioButton::toggled, this, [this](bool on) {
      if (on) suiSpinEdit13Change();
    });
  connect(suiCheckBox3, &QCheckBox::toggled, this, &TForm1::CheckBox20Click);
  BuildTextPlusTab();
}

// Follows the same order as BuildTextTabs: controls and start values first, connections last.
// Swatches that mirror a DataModule1 colour fall back to a fixed colour when there is no data
// module yet.
void TForm1::BuildTextPlusTab() {
  const int width = suiTabSheet8->width() - 236;
  TTabBuilder tab(suiTabSheet8, width);
  suiRadioGroup9 = new TRadioGroup(
      QStringLiteral("3D Effect"),
      {QStringLiteral("Flying"), QStringLiteral("Lowered"), QStringLiteral("Raised")});
  suiRadioGroup9->setObjectName(QStringLiteral("suiRadioGroup9"));
  suiRadioGroup9->SetItemIndex(0);
  tab.Place(suiRadioGroup9, 0, 0);

  QGroupBox* shadow = tab.Group(QStringLiteral("Shadow"), 1, 0, 2);
  suiRadioButton1 =
      TTabBuilder::Add<QRadioButton>(shadow, "suiRadioButton1", QStringLiteral("None"));
  suiRadioButton2 =
      TTabBuilder::Add<QRadioButton>(shadow, "suiRadioButton2", QStringLiteral("Sharp"));
  suiRadioButton3 =
      TTabBuilder::Add<QRadioButton>(shadow, "suiRadioButton3", QStringLiteral("Diffuse"));
  suiRadioButton11 =
      TTabBuilder::Add<QRadioButton>(shadow, "suiRadioButton11", QStringLiteral("Glow"));
  suiRadioButton1->setChecked(true);
  {
    // The four kinds two by two, so the colour button keeps its two-line height.
    auto* kinds = new QGridLayout;
    kinds->setContentsMargins(0, 0, 0, 0);
    kinds->setSpacing(0);
    // Fills the grid row by row: None goes to row 0, column 0, Sharp to 0, 1, Diffuse to 1, 0 and
    // Glow to 1, 1.
    const std::array<QRadioButton*, 4> buttons = {suiRadioButton1, suiRadioButton2, suiRadioButton3,
                                                  suiRadioButton11};
    for (int i = 0; i < 4; ++i) {
      // Add has already put the button into the group's own layout, and a widget should be managed
      // by one layout at a time. Removing it there neither deletes nor reparents it, so the four
      // buttons still share a parent and stay mutually exclusive.
      shadow->layout()->removeWidget(buttons[size_t(i)]);
      kinds->addWidget(buttons[size_t(i)], i / 2, i % 2);
    }
    // insertLayout belongs to the box layouts and not to QLayout, hence the cast. It is valid as
    // long as TTabBuilder::Group gives its box a QVBoxLayout. Index 0 puts the grid above the
    // controls that follow in the group.
    static_cast<QVBoxLayout*>(shadow->layout())->insertLayout(0, kinds);
  }
  const QString heightHint = QStringLiteral("This is the height of the shadow.");
  shadow->layout()->addWidget(new QLabel(QStringLiteral("Altitude")));
  suiSpinEdit17 = TTabBuilder::Spin(shadow, "suiSpinEdit17", 1, 50, 3, heightHint);
  shadow->layout()->addWidget(new QLabel(QStringLiteral("Transparency")));
  suiSpinEdit26 = TTabBuilder::Spin(shadow, "suiSpinEdit26", 0, 100, 50, heightHint);
  suiButton27 =
      TTabBuilder::Add<QPushButton>(shadow, "suiButton27", QStringLiteral("Shadow\nColor"));
  // The swatch starts with the colour kept in DataModule1, because ApplyTextProperties takes the
  // shadow colour from there and not from the swatch.
  pnlTextShadowColor =
      TTabBuilder::Swatch(shadow, "pnlTextShadowColor",
                          DataModule1 ? DataModule1->TextShadowColorDialog.Color : clr::Gray);

  QGroupBox* gradient = tab.Group(QStringLiteral("Gradient"), 0, 1, 3);
  suiButton38 =
      TTabBuilder::Add<QPushButton>(gradient, "suiButton38", QStringLiteral("Start Color"));
  pnlLabelGS = TTabBuilder::Swatch(gradient, "pnlLabelGS", clr::White);
  suiButton39 = TTabBuilder::Add<QPushButton>(gradient, "suiButton39", QStringLiteral("End Color"));
  pnlLabelGE =
      TTabBuilder::Swatch(gradient, "pnlLabelGE",
                          DataModule1 ? DataModule1->SmoothGradientColorDialog.Color : clr::Blue);
  suiRadioButton4 =
      TTabBuilder::Add<QRadioButton>(gradient, "suiRadioButton4", QStringLiteral("Horizontal"));
  suiRadioButton5 =
      TTabBuilder::Add<QRadioButton>(gradient, "suiRadioButton5", QStringLiteral("Vertical"));
  suiRadioButton4->setChecked(true);
  suiCheckBox13 = TTabBuilder::Add<QCheckBox>(gradient, "suiCheckBox13", QStringLiteral("Enabled"));
  suiImageButton3 = TTabBuilder::Add<QToolButton>(gradient, "suiImageButton3");
  suiImageButton3->setText(QStringLiteral("\u21C5"));
  suiImageButton3->setToolTip(QStringLiteral("Swap the start and end colours"));

  suiSpinEdit14 = TTabBuilder::Spin(
      tab.Group(QStringLiteral("Text Angle"), 0, 2), "suiSpinEdit14", 0, 359, 0,
      QStringLiteral("Ranges from 0 to 359. The text angle is also used with the curved text."));
  QGroupBox* curved = tab.Group(QStringLiteral("Curved Text"), 1, 2);
  suiCheckBox4 =
      TTabBuilder::Add<QCheckBox>(curved, "suiCheckBox4", QStringLiteral("Use Curved Text"));
  curved->layout()->addWidget(new QLabel(QStringLiteral("Radius")));
  suiTrackBar2 = TTabBuilder::Add<QSlider>(curved, "suiTrackBar2", Qt::Horizontal);
  suiTrackBar2->setRange(0, 1000);
  suiTrackBar2->setValue(100);
  suiTrackBar2->setPageStep(2);
  suiTrackBar2->setTickInterval(50);
  suiTrackBar2->setTickPosition(QSlider::TicksBelow);
  suiTrackBar2->setToolTip(
      QStringLiteral("This is the width of the circle. Use with the text angle."));
  curved->layout()->addWidget(new QLabel(QStringLiteral("Smaller.................Larger")));
  suiSpinEdit16 = TTabBuilder::Spin(
      tab.Group(QStringLiteral("3D Direction"), 2, 2), "suiSpinEdit16", 0, 359, 135,
      QStringLiteral("The range is from 0 to 359. This is the direction for the shadow and 3d "
                     "border."));
  suiComboBox2 = TTabBuilder::Add<QComboBox>(tab.Group(QStringLiteral("Background Texture"), 0, 3),
                                             "suiComboBox2");

  connect(suiRadioGroup9, &TRadioGroup::Clicked, this, &TForm1::RadioGroup11Click);
  for (QRadioButton* b : {suiRadioButton1, suiRadioButton2, suiRadioButton3, suiRadioButton11})
    connect(b, &QRadioButton::toggled, this, [this](bool on) {
      if (on) RadioButton17Click();
    });
  connect(suiSpinEdit17, &TSpinField::Changed, this, &TForm1::suiSpinEdit17Change);
  connect(suiSpinEdit26, &TSpinField::Changed, this, &TForm1::suiSpinEdit26Change);
  connect(suiButton27, &QPushButton::clicked, this, &TForm1::suiButton27Click);
  // The gradient's start colour is the font colour, so this button shares its handler with "Font
  // Color".
  connect(suiButton38, &QPushButton::clicked, this, &TForm1::Button22Click);
  connect(suiButton39, &QPushButton::clicked, this, &TForm1::LMDShapeButton41Click);
  for (QRadioButton* b : {suiRadioButton4, suiRadioButton5})
    connect(b, &QRadioButton::toggled, this, [this](bool on) {
      if (on) RadioButton15Click();
    });
  connect(suiCheckBox13, &QCheckBox::toggled, this, &TForm1::CheckBox18Click);
  connect(suiImageButton3, &QToolButton::clicked, this, &TForm1::suiImageButton3Click);
  connect(suiSpinEdit14, &TSpinField::Changed, this, &TForm1::suiSpinEdit14Change);
  connect(suiCheckBox4, &QCheckBox::toggled, this, &TForm1::suiCheckBox4Click);
  connect(suiTrackBar2, &QSlider::valueChanged, this, &TForm1::suiTrackBar2Change);
  connect(suiSpinEdit16, &TSpinField::Changed, this, &TForm1::suiSpinEdit16Change);
  // activated fires for a choice made by the user and not for setCurrentIndex, so refilling the
  // list or showing another text does not apply a texture.
  connect(suiComboBox2, &QComboBox::activated, this, &TForm1::ComboBox1Click);
}

// The colour buttons go through this one call. Its callers treat false as "leave the text as it
// is".
bool TForm1::ExecuteColorDialog(TColorDialog& dialog) { return dialog.Execute(this); }

// ---- Lists ----

void TForm1::FillFontList() { FillFontList(QFontDatabase::families()); }

// Rebuilds the list in the order given. Signals are blocked so the rebuild runs no handler, and
// updates are off so a long list is painted once at the end. Clearing also drops the selection;
// until a font is selected again, SelectedFontName answers "Arial".
void TForm1::FillFontList(const QStringList& families) {
  const QSignalBlocker block(TreeNT1);
  TreeNT1->setUpdatesEnabled(false);
  TreeNT1->clear();
  QList<QTreeWidgetItem*> items;
  items.reserve(families.size());
  for (const QString& family : families) {
    auto* item = new QTreeWidgetItem;
    item->setData(0, kFontItemRole, texttab::FontItemText(family, ShowFontStyle));
    item->setText(0, family);
    // With ShowFontStyle set, the name is drawn in its own typeface at 10 points, as a preview.
    if (ShowFontStyle) item->setFont(0, QFont(family, 10));
    items << item;
  }
  // The items are collected first and added in one call, which is cheaper than growing the tree
  // one by one. From here on the tree owns them.
  TreeNT1->addTopLevelItems(items);
  TreeNT1->setUpdatesEnabled(true);
}

// Finds the first top-level item with this name, ignoring case and any tags on either side, so
// "ARIAL" finds "Arial". The match is selected or deselected according to select. Without a match
// it returns nullptr and leaves the selection alone.
QTreeWidgetItem* TForm1::FindFontNode(QTreeWidget* tree, bool select,
                                      const QString& fontName) const {
  const QString wanted = StripFontTags(fontName).toUpper();
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = tree->topLevelItem(i);
    if (StripFontTags(FontItemText(item)).toUpper() != wanted) continue;
    item->setSelected(select);
    return item;
  }
  return nullptr;
}

// The tree allows a single selection, so the first entry is the whole answer; nullptr means that
// nothing is selected.
QTreeWidgetItem* TForm1::SelectedFontItem() const {
  const QList<QTreeWidgetItem*> selected = TreeNT1->selectedItems();
  return selected.isEmpty() ? nullptr : selected.first();
}

// Falls back to "Arial" when nothing is selected, so a new text gets a font name even from an
// empty list.
QString TForm1::SelectedFontName() const {
  const QTreeWidgetItem* item = SelectedFontItem();
  return item ? StripFontTags(FontItemText(item)) : QStringLiteral("Arial");
}

// Selects Arial with signals blocked, so the current text keeps its font. The comparison is exact,
// unlike the one in FindFontNode. The font dialog's name is set even when the list holds no Arial.
void TForm1::SelectArialFont() {
  const QSignalBlocker block(TreeNT1);
  for (int i = 0; i < TreeNT1->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = TreeNT1->topLevelItem(i);
    if (StripFontTags(FontItemText(item)) == QStringLiteral("Arial")) TreeNT1->setCurrentItem(item);
  }
  if (DataModule1) DataModule1->FontDialog1.Name = QStringLiteral("Arial");
}

void TForm1::FillTextureList() {
  suiComboBox2->clear();
  // This entry must stay at index 0: ShowTextOnTabs picks index 0 for a text without a texture.
  // Its caption also serves as the marker that ApplyTexture and ComboBox1Click compare with.
  suiComboBox2->addItem(kNoTexture);
  const QDir dir(TextureDirectory);
  // Regular files only: a pipe or a device named like a picture would keep its reader waiting.
  suiComboBox2->addItems(
      dir.entryList({QStringLiteral("*.bmp")}, QDir::Files | QDir::Hidden, QDir::Name));
  suiComboBox2->setCurrentIndex(0);
}

// ---- Shared steps ----

bool TForm1::TextFieldReady(const TSpinField* field) const {
  // Handlers ask this before InRange. With no current text, or while the field has no usable
  // value, they stop quietly instead of showing a range message.
  return CurrentText && field->HasUsableValue();
}

// Both bounds are allowed: for the font size 200 passes and 201 is refused. A refusal shows the
// message and returns the focus to the field, and the caller must then return without touching the
// text.
bool TForm1::InRange(TSpinField* field, int low, int high, const QString& message) {
  const int v = field->Value();
  if (v >= low && v <= high) return true;
  prompt::ShowMessage(message);
  field->setFocus();
  return false;
}

// While Loading is set, changes still reach the text but leave no undo step.
void TForm1::SnapshotUnlessLoading() {
  if (!Loading) TakeSnapshot();
}

// The closing step of many handlers. CurrentText must not be null, which callers check first, and
// the change must already be made, because the snapshot is taken here.
void TForm1::FinishTextEdit() {
  ChangesMade = true;
  CurrentText->update();
  SnapshotUnlessLoading();
}

void TForm1::CenterCurrentText() {
  if (!CurrentText) return;
  // Only a text with tag 0 is moved; NewSmoothTextClick gives later texts tag 1, so they keep
  // their place. A text 100 wide on a canvas 468 wide lands at x = 184. A text wider than the
  // canvas gets a negative x and sticks out about equally on both sides.
  if (CurrentText->Tag() == 0)
    CurrentText->move(raster::RoundHalfEven((Preview->width() - CurrentText->width()) * 0.5),
                      raster::RoundHalfEven((Preview->height() - CurrentText->height()) * 0.5));
  CurrentText->update();
}

// Item 1 is italic, 2 bold and 3 both; any other index clears both flags. Starting from the text's
// present style keeps strikeout and underline as they are. Callers make sure that CurrentText is
// set.
void TForm1::ApplyFontStyle() {
  TFontStyles style = CurrentText->Font().Style();
  const int choice = suiRadioGroup8->ItemIndex();
  style.italic = choice == 1 || choice == 3;
  style.bold = choice == 2 || choice == 3;
  CurrentText->Font().SetStyle(style);
  // Slanted and heavy faces overhang their advance widths; the extra pixels keep them whole.
  if (choice >= 1) CurrentText->resize(CurrentText->width() + 5, CurrentText->height());
}

// Starts from "no shadow", so the "None" button needs no branch and a state with no button checked
// gives the same result. Callers make sure that CurrentText is set.
void TForm1::ApplyShadowStyle() {
  TSmoothFontShadowStyle style = TSmoothFontShadowStyle::sfssNone;
  if (suiRadioButton2->isChecked())
    style = TSmoothFontShadowStyle::sfssSharp;
  else if (suiRadioButton3->isChecked())
    style = TSmoothFontShadowStyle::sfssDiffuse;
  else if (suiRadioButton11->isChecked())
    style = TSmoothFontShadowStyle::sfssGlow;
  CurrentText->Font3D().Shadow().SetStyle(style);
}

// Needs both CurrentText and DataModule1, which its callers check. It sets the border's width and
// colour but not the choice between outline and 3D, which suiSpinEdit13Change adds afterwards.
void TForm1::ApplyBorder() {
  TSmoothFontBorder& border = CurrentText->Font3D().Border();
  border.SetHeight(fieldValue(suiSpinEdit13));
  border.SetColor(DataModule1->BorderColorDialog.Color);
  pnlLabelBorder->SetColor(DataModule1->BorderColorDialog.Color);
  border.SetEffectColor(-1);
}

// Loads the chosen texture into the current text, which must exist. An empty entry or "No Texture"
// clears both the file name and the image. With stretch false the text's stretch setting stays as
// it is; it is not switched off.
void TForm1::ApplyTexture(bool stretch) {
  TFont3D& font3d = CurrentText->Font3D();
  const QString entry = suiComboBox2->currentText();
  if (entry.isEmpty() || entry == kNoTexture) {
    font3d.SetBitmapFileName(QString());
    font3d.SetBitmap(QImage());
    return;
  }
  // The two parts are joined without a separator, so TextureDirectory has to end with one.
  const QString path = TextureDirectory + entry;
  QImage texture;
  try {
    TPicture picture;
    picture.LoadFromFile(path);
    if (picture.Graphic()) texture = picture.Graphic()->ToImage();
  } catch (const std::exception& e) {
    prompt::ShowMessage(ExceptionText(e));
    return;  // the text keeps its previous fill
  }
  if (stretch) font3d.SetBitmapStretch(true);
  // The name first: the renderer reloads from it, and the old one may be gone.
  font3d.SetBitmapFileName(path);
  font3d.SetBitmap(texture);
}

// ---- Add, apply, text box, font list ----

void TForm1::NewSmoothTextClick() {
  // Nothing is created without DataModule1, because the colours of the new text come from it.
  // Callers must therefore check CurrentText afterwards, as Memo1Change does.
  if (NewInProgress || !DataModule1) return;
  if (CurrentText) {
    // The new text takes over the font colour of the text that was current. The colour must be
    // read before CurrentText is replaced below; ApplyTextProperties then picks it up from the
    // dialog.
    DataModule1->ColorDialog2.Color = CurrentText->Font().Color();
    pnlFontColor->SetColor(DataModule1->ColorDialog2.Color);
  }
  ChangesMade = true;
  auto* text = new TSmoothLabel3D(Preview);
  // The text stays hidden until its properties and position are set, so it does not flash up half
  // prepared.
  text->hide();
  text->move(0, 0);
  // CurrentText has to point to the new text before ApplyTextProperties runs, since that method
  // writes to CurrentText. The canvas is the parent and so owns the object.
  CurrentText = text;
  const QString name = NextTextName();
  // From the second text on, tag 1 keeps CenterCurrentText from moving it, so it stays where the
  // user drags it.
  if (TextCounter > 1) text->SetTag(1);
  text->SetAlignment(TAlignment::taCenter);
  text->SetTransparent(true);
  text->SetAutoSize(true);
  text->setObjectName(name);
  text->setContextMenuPolicy(Qt::DefaultContextMenu);
  SelectedName = name;

  TntEdit1->setFocus();
  ApplyTextProperties();
  // Centring comes after the properties, because font, size and caption decide the text's
  // dimensions.
  if (TextCounter == 1) CenterCurrentText();
  text->show();
  text->update();
}

// Writes the state of both tabs into the current text in one pass. Out-of-range fields are clamped
// by fieldValue, so no message interrupts it. Without a text or a data module it does nothing.
void TForm1::ApplyTextProperties() {
  if (!CurrentText || !DataModule1) return;
  TSmoothLabel3D* t = CurrentText;
  TFont3D& f = t->Font3D();
  t->Font().SetName(SelectedFontName());

  // One colour serves as font colour, front colour and gradient start. ApplyFontColor and the swap
  // button set the same three together, and a new path that changes the colour should do so too.
  const TColor face = DataModule1->ColorDialog2.Color;
  t->Font().SetColor(face);
  f.SetFrontColor(face);
  f.Gradient().SetBeginColor(face);
  pnlFontColor->SetColor(face);
  f.Gradient().SetEndColor(DataModule1->SmoothGradientColorDialog.Color);

  t->Font().SetSize(fieldValue(suiSpinEdit10));
  ApplyFontStyle();
  // The style is read again after ApplyFontStyle has stored italic and bold. Writing back a copy
  // taken earlier would lose them.
  TFontStyles style = t->Font().Style();
  style.strikeOut = suiCheckBox10->isChecked();
  style.underline = suiCheckBox11->isChecked();
  t->Font().SetStyle(style);

  f.Shadow().SetColor(DataModule1->TextShadowColorDialog.Color);
  f.SetAntialiasing(suiCheckBox3->isChecked());
  f.Shadow().SetAlpha(texttab::PercentToAlpha(fieldValue(suiSpinEdit26)));

  ChangesMade = true;
  f.SetAltitude(fieldValue(suiSpinEdit17));
  ApplyShadowStyle();
  t->update();

  f.Border().SetHeight(fieldValue(suiSpinEdit13));
  f.Border().SetColor(DataModule1->BorderColorDialog.Color);
  f.SetCharacterMargin(fieldValue(suiSpinEdit12));
  f.SetViewDirection(fieldValue(suiSpinEdit16));
  f.SetAlpha(texttab::PercentToAlpha(fieldValue(suiSpinEdit11)));
  f.SetAngle(fieldValue(suiSpinEdit14));
  // The same angle turns straight text and sets where curved text begins on its circle.
  // suiSpinEdit14Change keeps the two equal in the same way.
  f.Circle().SetBeginAngle(fieldValue(suiSpinEdit14));
  f.Circle().SetRadius(suiTrackBar2->value());
  f.Circle().SetActive(suiCheckBox4->isChecked());
  f.Border().SetBorderStyle(suiRadioButton6->isChecked() ? TBorderStyle::sbsFlat
                                                         : TBorderStyle::sbs3D);
  // The index is cast directly, so the captions Flying, Lowered and Raised must stay in the order
  // of the enumerators. A negative index, meaning no choice, becomes 0.
  f.SetSite(TSmoothFontSite(std::max(0, suiRadioGroup9->ItemIndex())));

  // An unticked box leaves the gradient's active state alone here; switching it off is done by
  // CheckBox18Click.
  if (suiCheckBox13->isChecked()) {
    f.Gradient().SetActive(true);
    f.Gradient().SetBeginColor(f.FrontColor());
    f.Gradient().SetEndColor(DataModule1->SmoothGradientColorDialog.Color);
  }
  ApplyTexture(false);

  if (!TntEdit1->text().isEmpty()) {
    t->SetCaptionW(TntEdit1->text());
  } else {
    // The caption is set before the edit on purpose. Unless its signals are blocked, setText runs
    // Memo1Change at once, which finds CurrentText set, creates no second text and may take a
    // snapshot that should already hold this caption. setText also clears the modified flag, so
    // the caption is not written twice.
    t->SetCaptionW(QStringLiteral("New Text"));
    TntEdit1->setText(QStringLiteral("New Text"));
  }
}

// Handles typing as well as setText. Text entered with no current text creates one. An emptied
// edit empties the caption but keeps the object; that branch also runs while Loading, then without
// a snapshot.
void TForm1::Memo1Change() {
  const QString text = TntEdit1->text();
  if (!Loading && !text.isEmpty()) {
    if (!CurrentText) NewSmoothTextClick();
    // NewSmoothTextClick may decline to create a text, so the pointer is checked a second time.
    if (!CurrentText) return;
    // The modified flag is true for typing and is cleared by setText. TntEdit1Tag set to 1 lets
    // program code force its text into the caption once; it is reset as soon as it has been used.
    if (TntEdit1->isModified() || TntEdit1Tag == 1) {
      CurrentText->SetCaptionW(text);
      TntEdit1Tag = 0;
    }
    CenterCurrentText();
    ChangesMade = true;
    CurrentText->update();
    // Loading is already known to be false in this branch, so the snapshot needs no further check.
    TakeSnapshot();
  } else if (text.isEmpty() && CurrentText) {
    CurrentText->SetCaptionW(QString());
    CurrentText->SetCaption(QString());
    CurrentText->update();
    SnapshotUnlessLoading();
  }
  ShowMissingLetters();
}

// Refreshes the note about letters that cannot be drawn. It is called after changes of caption,
// font name, bold or italic. No current text means an empty list of letters, and an empty note
// hides the label.
void TForm1::ShowMissingLetters() {
  if (!lblMissingLetters) return;
  QStringList missing;
  QString style;
  if (CurrentText) {
    const TTryeType& renderer = CurrentText->Renderer();
    missing = renderer.MissingLetters();
    const TLogFont& font = renderer.LogFont;
    // A weight of 600 or more counts as bold. With no letter missing, or with a regular face,
    // there is no style to blame and the test is skipped.
    if (!missing.isEmpty() && (font.weight >= 600 || font.italic)) {
      // Fonts that have the letters in their regular style only: the style is what lacks them.
      TLogFont regular = font;
      // Shapes the missing letters again with the same font at weight 400 and upright. If that
      // draws them all, the style is at fault: weight 700 with italic set gives "bold italic". If
      // some are still missing, style stays empty and the note concerns the font as a whole.
      regular.weight = 400;
      regular.italic = false;
      if (TTextFont(regular).Shape(missing.join(QString()))->missing.isEmpty())
        style = font.weight >= 600 && font.italic ? QStringLiteral("bold italic")
                : font.italic                     ? QStringLiteral("italic")
                                                  : QStringLiteral("bold");
    }
  }
  const QString note = texttab::MissingLettersNote(missing, style);
  lblMissingLetters->setText(note);
  lblMissingLetters->setToolTip(note);
  lblMissingLetters->setVisible(!note.isEmpty());
}

// Reached from a mouse click and from a key release in the tree. The text is centred after the
// font change because another typeface changes its width.
void TForm1::TreeNT1Click() {
  QTreeWidgetItem* item = SelectedFontItem();
  if (!CurrentText || !item) return;
  CurrentText->Font().SetName(StripFontTags(FontItemText(item)));
  CenterCurrentText();
  ChangesMade = true;
  // Makes the selected item the current one too, so that the arrow keys continue from it.
  TreeNT1->setCurrentItem(item);
  ShowMissingLetters();
}

// ---- Property handlers ----

void TForm1::Edit4Exit() {
  if (!TextFieldReady(suiSpinEdit10) ||
      !InRange(suiSpinEdit10, 6, 200,
               QStringLiteral("The Font Size must be in the range from 6 to 200.")))
    return;
  CurrentText->Font().SetSize(suiSpinEdit10->Value());
  ChangesMade = true;
  // Centring before the snapshot lets the undo step record the new size together with the final
  // position.
  CenterCurrentText();
  SnapshotUnlessLoading();
}

void TForm1::RadioGroup1Click() {
  if (!CurrentText) return;
  ApplyFontStyle();
  TFontStyles style = CurrentText->Font().Style();
  if (suiCheckBox10->isChecked()) style.strikeOut = true;
  style.underline = suiCheckBox11->isChecked();
  CurrentText->Font().SetStyle(style);
  ChangesMade = true;
  CurrentText->update();
  CenterCurrentText();
  SnapshotUnlessLoading();
  // A bold or italic face may lack letters that the regular one has, so the note is worked out
  // again after a style change.
  ShowMissingLetters();
}

void TForm1::CheckBox1Click() { SetFontEffect(&TFontStyles::strikeOut, suiCheckBox10); }

void TForm1::CheckBox2Click() { SetFontEffect(&TFontStyles::underline, suiCheckBox11); }

// Shared by the strikeout and underline boxes. The member pointer names the one flag to change,
// and the other flags keep the values read from the text.
void TForm1::SetFontEffect(bool TFontStyles::*effect, const QCheckBox* box) {
  if (!CurrentText) return;
  TFontStyles style = CurrentText->Font().Style();
  style.*effect = box->isChecked();
  CurrentText->Font().SetStyle(style);
  FinishTextEdit();
}

void TForm1::Button22Click() {
  if (!DataModule1) return;
  // Opens the dialog on the text's own colour, not on the one last used. If the dialog is
  // cancelled, the text stays untouched.
  if (CurrentText) DataModule1->ColorDialog2.Color = CurrentText->Font().Color();
  if (ExecuteColorDialog(DataModule1->ColorDialog2)) ApplyFontColor();
}

// Brings the colour from the dialog into the text and both swatches. The gradient start follows
// because it is defined as the font colour.
void TForm1::ApplyFontColor() {
  if (!CurrentText || !DataModule1) return;
  ChangesMade = true;
  const TColor c = DataModule1->ColorDialog2.Color;
  CurrentText->Font().SetColor(c);
  CurrentText->Font3D().SetFrontColor(c);
  CurrentText->Font3D().Gradient().SetBeginColor(c);
  pnlFontColor->SetColor(c);
  pnlLabelGS->SetColor(c);
  SnapshotUnlessLoading();
  CurrentText->update();
}

void TForm1::suiSpinEdit11Change() {
  if (!TextFieldReady(suiSpinEdit11) ||
      !InRange(suiSpinEdit11, 0, 100,
               QStringLiteral("The Transparency must be in the range from 0 (no transparency) to "
                              "100 (full transparency).")))
    return;
  // The field counts transparency while the text stores alpha, so the value is converted on the
  // way in; ShowTextOnTabs converts it back with AlphaToPercent.
  CurrentText->Font3D().SetAlpha(texttab::PercentToAlpha(suiSpinEdit11->Value()));
  FinishTextEdit();
}

void TForm1::suiSpinEdit12Change() {
  if (!TextFieldReady(suiSpinEdit12) ||
      !InRange(suiSpinEdit12, -25, 60,
               QStringLiteral("The letter width must be in the range from -25 to 60.")))
    return;
  CurrentText->Font3D().SetCharacterMargin(suiSpinEdit12->Value());
  ChangesMade = true;
  // Letter spacing changes the width of the text, so it is centred again before the snapshot.
  CenterCurrentText();
  SnapshotUnlessLoading();
}

void TForm1::LMDShapeButton42Click() {
  // The dialog runs even without a current text. The chosen colour then stays in DataModule1, and
  // the next text gets it through ApplyTextProperties.
  if (!DataModule1 || !ExecuteColorDialog(DataModule1->BorderColorDialog) || !CurrentText) return;
  ApplyBorder();
  FinishTextEdit();
}

// Serves the width field and also the two border style buttons, which is why it writes the style
// along with the width.
void TForm1::suiSpinEdit13Change() {
  if (!TextFieldReady(suiSpinEdit13) || !DataModule1) return;
  ApplyBorder();
  CurrentText->Font3D().Border().SetBorderStyle(suiRadioButton6->isChecked() ? TBorderStyle::sbsFlat
                                                                             : TBorderStyle::sbs3D);
  CenterCurrentText();
  FinishTextEdit();
}

void TForm1::CheckBox20Click() {
  if (!CurrentText) return;
  CurrentText->Font3D().SetAntialiasing(suiCheckBox3->isChecked());
  CenterCurrentText();
  FinishTextEdit();
}

void TForm1::RadioGroup11Click() {
  if (!CurrentText) return;
  CurrentText->Font3D().SetSite(TSmoothFontSite(std::max(0, suiRadioGroup9->ItemIndex())));
  ChangesMade = true;
  CenterCurrentText();
  SnapshotUnlessLoading();
}

// Sets the transparency again along with the shadow kind, so that the new shadow matches the field
// at once.
void TForm1::RadioButton17Click() {
  if (!CurrentText) return;
  ApplyShadowStyle();
  CurrentText->Font3D().Shadow().SetAlpha(texttab::PercentToAlpha(fieldValue(suiSpinEdit26)));
  FinishTextEdit();
}

void TForm1::suiSpinEdit17Change() {
  if (!TextFieldReady(suiSpinEdit17) ||
      !InRange(suiSpinEdit17, 0, 100,
               QStringLiteral("The Altitude must be in the range from 0 to 100.")))
    return;
  CurrentText->Font3D().SetAltitude(suiSpinEdit17->Value());
  ChangesMade = true;
  CenterCurrentText();
  CurrentText->update();
  SnapshotUnlessLoading();
}

void TForm1::suiSpinEdit26Change() {
  if (!TextFieldReady(suiSpinEdit26) ||
      !InRange(suiSpinEdit26, 0, 100,
               QStringLiteral("The Shadow Transparency must be in the range from 0 to 100.")))
    return;
  // This is the alpha of the shadow; that of the letters themselves is set by suiSpinEdit11Change.
  CurrentText->Font3D().Shadow().SetAlpha(texttab::PercentToAlpha(suiSpinEdit26->Value()));
  ChangesMade = true;
  CenterCurrentText();
  CurrentText->update();
  SnapshotUnlessLoading();
}

void TForm1::suiButton27Click() {
  if (!DataModule1) return;
  if (CurrentText)
    DataModule1->TextShadowColorDialog.Color = CurrentText->Font3D().Shadow().Color();
  // The order of the conditions matters: the dialog is shown first, so a colour can be chosen for
  // later texts even when no text is current.
  if (!ExecuteColorDialog(DataModule1->TextShadowColorDialog) || !CurrentText) return;
  CurrentText->Font3D().Shadow().SetColor(DataModule1->TextShadowColorDialog.Color);
  pnlTextShadowColor->SetColor(DataModule1->TextShadowColorDialog.Color);
  FinishTextEdit();
}

void TForm1::LMDShapeButton41Click() {
  if (!DataModule1 || !ExecuteColorDialog(DataModule1->SmoothGradientColorDialog) || !CurrentText)
    return;
  CurrentText->Font3D().Gradient().SetEndColor(DataModule1->SmoothGradientColorDialog.Color);
  pnlLabelGE->SetColor(DataModule1->SmoothGradientColorDialog.Color);
  FinishTextEdit();
}

void TForm1::RadioButton15Click() {
  if (!CurrentText) return;
  // "Horizontal" bands run across the text, which the renderer calls the vertical kind.
  CurrentText->Font3D().Gradient().SetKind(suiRadioButton4->isChecked()
                                               ? TSmoothFontGradientKind::sfgkVertical
                                               : TSmoothFontGradientKind::sfgkHorizontal);
  FinishTextEdit();
}

// Refreshes both gradient colours along with the switch: the start from the text's front colour,
// the end from the dialog colour. The swatches then match what is drawn.
void TForm1::CheckBox18Click() {
  if (!CurrentText || !DataModule1) return;
  TFont3D& f = CurrentText->Font3D();
  f.Gradient().SetActive(suiCheckBox13->isChecked());
  f.Gradient().SetBeginColor(f.FrontColor());
  pnlLabelGS->SetColor(f.FrontColor());
  f.Gradient().SetEndColor(DataModule1->SmoothGradientColorDialog.Color);
  pnlLabelGE->SetColor(DataModule1->SmoothGradientColorDialog.Color);
  FinishTextEdit();
}

void TForm1::suiImageButton3Click() {
  if (!DataModule1) return;
  // Both colours are copied before anything is changed. With white as start and blue as end, the
  // font, front and gradient start become blue and the gradient end becomes white. Without a
  // current text, the swatches and dialog colours still trade places.
  const TColor start = DataModule1->ColorDialog2.Color;
  const TColor end = DataModule1->SmoothGradientColorDialog.Color;
  pnlFontColor->SetColor(end);
  pnlLabelGS->SetColor(end);
  pnlLabelGE->SetColor(start);
  if (CurrentText) {
    TFont3D& f = CurrentText->Font3D();
    CurrentText->Font().SetColor(end);
    f.SetFrontColor(end);
    f.Gradient().SetBeginColor(end);
    SnapshotUnlessLoading();
    CurrentText->update();
    ChangesMade = true;
    f.Gradient().SetEndColor(start);
    CurrentText->update();
    SnapshotUnlessLoading();
  }
  // Storing the swapped pair is what makes a second click swap back, since the handler reads its
  // colours from here.
  DataModule1->ColorDialog2.Color = end;
  DataModule1->SmoothGradientColorDialog.Color = start;
}

void TForm1::suiSpinEdit14Change() {
  if (!TextFieldReady(suiSpinEdit14) ||
      !InRange(suiSpinEdit14, 0, 359,
               QStringLiteral("The text angle must be in the range from 0 to 359.")))
    return;
  CurrentText->Font3D().SetAngle(suiSpinEdit14->Value());
  CurrentText->Font3D().Circle().SetBeginAngle(suiSpinEdit14->Value());
  FinishTextEdit();
}

void TForm1::suiCheckBox4Click() {
  if (!CurrentText) return;
  CurrentText->Font3D().Circle().SetActive(suiCheckBox4->isChecked());
  FinishTextEdit();
}

void TForm1::suiTrackBar2Change() {
  if (!CurrentText) return;
  // Needs no range check, because the slider itself stops at 0 and 1000.
  CurrentText->Font3D().Circle().SetRadius(suiTrackBar2->value());
  FinishTextEdit();
}

void TForm1::suiSpinEdit16Change() {
  if (!TextFieldReady(suiSpinEdit16) ||
      !InRange(suiSpinEdit16, 0, 359,
               QStringLiteral("The view direction must be in the range from 0 to 359.")))
    return;
  CurrentText->Font3D().SetViewDirection(suiSpinEdit16->Value());
  FinishTextEdit();
}

// ChangesMade is set even when there is no text to receive the texture.
void TForm1::ComboBox1Click() {
  ChangesMade = true;
  if (!CurrentText) return;
  if (suiComboBox2->currentText() == kNoTexture) {
    CurrentText->Font3D().SetBitmapFileName(QString());
    // Applies the whole set of properties again; its call of ApplyTexture finds "No Texture"
    // selected and clears the image as well as the name.
    ApplyTextProperties();
  } else {
    // A texture picked by the user is stretched, unlike one applied again together with the other
    // properties.
    ApplyTexture(true);
  }
  CurrentText->update();
  SnapshotUnlessLoading();
}

// ---- Showing a text on the tabs ----

void TForm1::ShowTextOnTabs(TSmoothLabel3D* text) {
  if (!text || !DataModule1) return;
  // These controls are muted while they are filled. Otherwise their handlers would write
  // half-updated tabs into CurrentText and take snapshots. The number fields are absent because
  // setValueSilently is used for them; a new control with a connected handler needs one of the two
  // treatments.
  const QList<QWidget*> controls = {
      TntEdit1,        TreeNT1,         suiRadioGroup8,  suiCheckBox10,   suiCheckBox11,
      suiCheckBox3,    suiRadioButton1, suiRadioButton2, suiRadioButton3, suiRadioButton11,
      suiRadioButton6, suiRadioButton7, suiCheckBox13,   suiRadioGroup9,  suiComboBox2,
      suiCheckBox4,    suiTrackBar2,    suiRadioButton4, suiRadioButton5};
  // QSignalBlocker cannot be copied, so the blockers are held by pointer. They are released when
  // the method ends, on whichever path, and the signals work again.
  std::vector<std::unique_ptr<QSignalBlocker>> blockers;
  for (QWidget* w : controls) blockers.push_back(std::make_unique<QSignalBlocker>(w));
  const TFont3D& f = text->Font3D();
  TDataModule1& dm = *DataModule1;

  TntEdit1->setText(text->CaptionW());
  suiSpinEdit10->setValueSilently(text->Font().Size());
  // The dialog colours follow the shown text here and below, because ApplyTextProperties reads
  // them. A stale colour would be written into this text the next time its properties are applied.
  dm.ColorDialog2.Color = text->Font().Color();

  for (int i = 0; i < TreeNT1->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = TreeNT1->topLevelItem(i);
    // The name must match exactly. If the font is not in the list, the loop ends without changing
    // the selection.
    if (StripFontTags(FontItemText(item)) == text->Font().Name()) {
      TreeNT1->setCurrentItem(item);
      break;
    }
  }

  const TFontStyles& style = text->Font().Style();
  // The combined case is tested first; otherwise a bold italic text would be shown as plain bold.
  if (style.bold && style.italic)
    suiRadioGroup8->SetItemIndex(3);
  else if (style.bold)
    suiRadioGroup8->SetItemIndex(2);
  else if (style.italic)
    suiRadioGroup8->SetItemIndex(1);
  else if (!style.strikeOut && !style.underline)
    suiRadioGroup8->SetItemIndex(0);
  suiCheckBox10->setChecked(style.strikeOut);
  suiCheckBox11->setChecked(style.underline);

  pnlFontColor->SetColor(f.FrontColor());
  pnlLabelGS->SetColor(f.FrontColor());
  pnlTextShadowColor->SetColor(f.Shadow().Color());
  dm.TextShadowColorDialog.Color = f.Shadow().Color();
  suiSpinEdit26->setValueSilently(texttab::AlphaToPercent(f.Shadow().Alpha()));
  switch (f.Shadow().Style()) {
    case TSmoothFontShadowStyle::sfssSharp:
      suiRadioButton2->setChecked(true);
      break;
    case TSmoothFontShadowStyle::sfssDiffuse:
      suiRadioButton3->setChecked(true);
      break;
    case TSmoothFontShadowStyle::sfssNone:
      suiRadioButton1->setChecked(true);
      break;
    case TSmoothFontShadowStyle::sfssGlow:
      suiRadioButton11->setChecked(true);
      break;
  }

  dm.BorderColorDialog.Color = f.Border().Color();
  pnlLabelBorder->SetColor(f.Border().Color());
  // The border height may have a fraction while the field takes whole numbers, so it is rounded
  // for display. The text itself is not changed.
  suiSpinEdit13->setValueSilently(raster::RoundHalfEven(f.Border().Height()));
  suiSpinEdit12->setValueSilently(f.CharacterMargin());
  suiSpinEdit16->setValueSilently(f.ViewDirection());
  suiSpinEdit17->setValueSilently(raster::RoundHalfEven(f.Altitude()));
  suiCheckBox3->setChecked(f.Antialiasing());
  dm.SmoothGradientColorDialog.Color = f.Gradient().EndColor();
  pnlLabelGE->SetColor(f.Gradient().EndColor());
  suiCheckBox13->setChecked(f.Gradient().Active());
  suiRadioGroup9->SetItemIndex(int(f.Site()));

  // Looks the texture up by file name without its folder, since the list holds bare names. No file
  // name gives index 0, "No Texture".
  const int texture = f.BitmapFileName().isEmpty()
                          ? 0
                          : suiComboBox2->findText(QFileInfo(f.BitmapFileName()).fileName());
  // findText gives -1 for a file that is not in the list; the box then keeps its entry.
  if (texture >= 0) suiComboBox2->setCurrentIndex(texture);

  suiSpinEdit11->setValueSilently(texttab::AlphaToPercent(f.Alpha()));
  suiSpinEdit14->setValueSilently(raster::RoundHalfEven(f.Angle()));
  (f.Border().BorderStyle() == TBorderStyle::sbsFlat ? suiRadioButton6 : suiRadioButton7)
      ->setChecked(true);
  suiCheckBox4->setChecked(f.Circle().Active());
  suiTrackBar2->setValue(f.Circle().Radius());
  // The edit's signals were blocked, so Memo1Change did not run and the note has to be refreshed
  // here.
  ShowMissingLetters();
}

// A smaller counterpart of ShowTextOnTabs: it refreshes the caption, the numbers and the
// anti-aliasing box, and leaves colours, font list, styles and texture as shown. Two blockers are
// enough, as the number fields are set silently.
void TForm1::ShowTextProperties(TSmoothLabel3D* text) {
  if (!text) return;
  const QSignalBlocker blockEdit(TntEdit1);
  const QSignalBlocker blockBox(suiCheckBox3);
  const TFont3D& f = text->Font3D();
  TntEdit1->setText(text->CaptionW());
  suiSpinEdit10->setValueSilently(text->Font().Size());
  suiSpinEdit11->setValueSilently(texttab::AlphaToPercent(f.Alpha()));
  suiSpinEdit26->setValueSilently(texttab::AlphaToPercent(f.Shadow().Alpha()));
  suiSpinEdit12->setValueSilently(f.CharacterMargin());
  suiCheckBox3->setChecked(f.Antialiasing());
  suiSpinEdit17->setValueSilently(raster::RoundHalfEven(f.Altitude()));
  suiSpinEdit14->setValueSilently(raster::RoundHalfEven(f.Angle()));
  ShowMissingLetters();
}
