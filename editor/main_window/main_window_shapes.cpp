// The "Shapes" tab: adding shape objects, every control writing into the current shape, and
// showing a shape on the tab. The tab's settings are also those of the next shape added.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "editor/main_window/main_window.h"
#include "editor/main_window/tab_builder.h"
#include "editor/project/project_blocks.h"
#include "editor/project/shape_names.h"
#include "editor/settings/data_module.h"
#include "objects/art_panel.h"
#include "objects/gradient_fill.h"
#include "objects/shapes/smoot_shape3d.h"
#include "platform/exception_text.h"
#include "platform/prompt.h"
#include "platform/widgets/fold_panel.h"
#include "platform/widgets/radio_group.h"
#include "platform/widgets/spin_field.h"
#include "platform/widgets/swatch.h"

namespace {
// The size fields have no upper limit of their own; the canvas side limit keeps a typed size
// from asking the renderer for more than any banner can show.
constexpr int kMaxShapeSide = 32767;
// Used twice: as the starting value of both size fields, and by Button37Click in place of a size
// of 0.
constexpr int kDefaultShapeSide = 30;

// Each entry is a caption and its pattern list separated by a bar, with semicolons between
// patterns. Commas inside a caption are only display text.
const QString kPictureFilter = QStringLiteral(
    "All (*.gif;*.jpg;*.jpeg;*.bmp, *.png)|*.gif;*.jpg;*.jpeg;*.bmp;*.png|GIF Image "
    "(*.gif)|*.gif|JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps "
    "(*.bmp)|*.bmp|PNG Image (*.png)|*.png");

// Value() can lie outside the field's limits, so anything handed to a shape is clamped first: 40
// in the border width field, whose range is 0 to 25, gives 25.
int fieldValue(const TSpinField* f) { return std::clamp(f->Value(), f->MinValue(), f->MaxValue()); }

// These are the styles ApplyShapeFill sets for fill items 2, 5 and 4. The gradient steps use this
// test to keep a glass or vista style instead of replacing it with the plain one.
bool isGradientBrush(TSBrushStyle s) {
  return s == brsGradient || s == brsVistaGradient || s == brsGlassGradient;
}
}  // namespace

// Builds the controls column by column with their starting values and connects the signals last,
// so setting those values runs no handler. A control added here should get its initial state
// before the connect block.
void TForm1::BuildShapesTab() {
  // The tab needs the full width: the two right columns sit below the folded instruction panel,
  // which covers them only while the user reads it.
  TTabBuilder tab(suiTabSheet5, suiTabSheet5->width() - 6);
  // The top margin of 30 is what keeps the column clear of the folded panel. The returned layout
  // is filled by stackedGroup and closed by addStretch, which pushes the groups to the top.
  auto belowInstructions = [&](int column) {
    auto* holder = new QWidget;
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 30, 0, 0);
    stack->setSpacing(4);
    tab.Place(holder, 0, column, 4);
    return stack;
  };
  // The group gets its layout here because the code below adds labels through layout(), which
  // would be null on a bare group box.
  auto stackedGroup = [](QVBoxLayout* stack, const QString& caption) {
    auto* g = new QGroupBox(caption);
    auto* column = new QVBoxLayout(g);
    column->setContentsMargins(6, 2, 6, 2);
    column->setSpacing(2);
    stack->addWidget(g);
    return g;
  };
  suiButton17 = new QPushButton(QStringLiteral("Add Shape"));
  suiButton17->setObjectName(QStringLiteral("suiButton17"));
  tab.Place(suiButton17, 0, 0);
  suiCheckListBox1 = new QListWidget;
  suiCheckListBox1->setObjectName(QStringLiteral("suiCheckListBox1"));
  // Row order matters: ShapeKindOfListItem turns a row number into a shape kind, so the captions
  // and that mapping must stay in step.
  for (const QString& caption : ShapeListCaptions()) {
    auto* item = new QListWidgetItem(caption, suiCheckListBox1);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  // The check mark is what the user sees, while ApplyShapeTypeFromList reads the current row. Both
  // are set to row 0 so that they agree from the start.
  suiCheckListBox1->item(0)->setCheckState(Qt::Checked);
  suiCheckListBox1->setCurrentRow(0);
  suiCheckListBox1->setMinimumWidth(150);
  tab.Place(suiCheckListBox1, 1, 0, 3);

  QGroupBox* size = tab.Group(QStringLiteral("Size"), 0, 1, 2);
  size->layout()->addWidget(new QLabel(QStringLiteral("Height")));
  // The minimum is 0 rather than 1, so a zero can reach the code: the size handlers answer it with
  // a message, and adding a shape replaces it with the default.
  suiSpinEdit18 = TTabBuilder::Spin(size, "suiSpinEdit18", 0, kMaxShapeSide, kDefaultShapeSide);
  size->layout()->addWidget(new QLabel(QStringLiteral("Width")));
  suiSpinEdit19 = TTabBuilder::Spin(size, "suiSpinEdit19", 0, kMaxShapeSide, kDefaultShapeSide);
  QGroupBox* color = tab.Group(QString(), 2, 1);
  suiButton18 = TTabBuilder::Add<QPushButton>(color, "suiButton18", QStringLiteral("Shape\nColor"));
  // The swatch starts with the colour held by the dialog object, since that is the value shapes
  // are given. The fixed colour is only for a missing data module.
  pnlShape = TTabBuilder::Swatch(color, "pnlShape",
                                 DataModule1 ? DataModule1->InnerColorDialog.Color : clr::Red);
  QGroupBox* misc = tab.Group(QString(), 3, 1);
  misc->layout()->addWidget(new QLabel(QStringLiteral("Round %")));
  suiSpinEdit23 = TTabBuilder::Spin(
      misc, "suiSpinEdit23", 0, 100, 33,
      QStringLiteral("Round Percent is only for the Round Rectangle shape's corners."));

  suiRadioGroup3 = new TRadioGroup(QStringLiteral("Shape Fill"), ShapeFillCaptions());
  suiRadioGroup3->setObjectName(QStringLiteral("suiRadioGroup3"));
  // Item 1 is the plain colour fill in ApplyShapeFill. The item numbers are used as literals
  // there, in ShapeGradientChosen and in suiButton21Click, so reordering the captions means
  // changing all three.
  suiRadioGroup3->SetItemIndex(1);
  suiRadioGroup3->setToolTip(
      QStringLiteral("To use a background image, click on Image and then click on the Shape "
                     "Image Fill button."));
  tab.Place(suiRadioGroup3, 0, 2, 3);
  QGroupBox* image = tab.Group(QString(), 3, 2);
  suiButton21 =
      TTabBuilder::Add<QPushButton>(image, "suiButton21", QStringLiteral("Shape Fill\nImage"));

  QGroupBox* gradient = tab.Group(QStringLiteral("Gradient"), 0, 3, 4);
  suiButton22 =
      TTabBuilder::Add<QPushButton>(gradient, "suiButton22", QStringLiteral("Start\nColor"));
  pnlShapeGradientStart = TTabBuilder::Swatch(gradient, "pnlShapeGradientStart", clr::White);
  suiButton23 =
      TTabBuilder::Add<QPushButton>(gradient, "suiButton23", QStringLiteral("End\nColor"));
  pnlShapeGradientEnd =
      TTabBuilder::Swatch(gradient, "pnlShapeGradientEnd",
                          DataModule1 ? DataModule1->ShapeGradientEndColorDlg.Color : clr::Blue);
  gradient->layout()->addWidget(new QLabel(QStringLiteral("Number of colors")));
  suiSpinEdit22 = TTabBuilder::Spin(
      gradient, "suiSpinEdit22", 1, 256, 48,
      QStringLiteral("The number of colors to be used between the two ends of the gradient."));
  gradient->layout()->addWidget(new QLabel(QStringLiteral("Style")));
  suiComboBox1 = TTabBuilder::Add<QComboBox>(gradient, "suiComboBox1");
  suiComboBox1->addItems(GradientStyleCaptions());
  // The column is narrower than the longest style; the open list shows every caption whole.
  suiComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  suiComboBox1->setMinimumContentsLength(10);
  suiComboBox1->setCurrentIndex(kVerticalGradientItem);
  suiImageButton1 = TTabBuilder::Add<QToolButton>(gradient, "suiImageButton1");
  suiImageButton1->setText(QStringLiteral("\u21C5"));
  suiImageButton1->setToolTip(QStringLiteral("Swap the start and end colours"));

  QVBoxLayout* fourth = belowInstructions(4);
  QGroupBox* border = stackedGroup(fourth, QStringLiteral("Border"));
  suiButton20 = TTabBuilder::Add<QPushButton>(border, "suiButton20", QStringLiteral("Color"));
  pnlShapeEdge = TTabBuilder::Swatch(border, "pnlShapeEdge",
                                     DataModule1 ? DataModule1->EdgeColorDialog.Color : clr::Black);
  border->layout()->addWidget(new QLabel(QStringLiteral("Width")));
  suiSpinEdit21 = TTabBuilder::Spin(border, "suiSpinEdit21", 0, 25, 2);
  QGroupBox* rest = stackedGroup(fourth, QString());
  rest->layout()->addWidget(new QLabel(QStringLiteral("Transparency")));
  suiSpinEdit25 = TTabBuilder::Spin(
      rest, "suiSpinEdit25", 0, 100, 0,
      QStringLiteral("0 - 100. 0 is non-transparent. 100 is completely transparent."));
  suiCheckBox1 = TTabBuilder::Add<QCheckBox>(rest, "suiCheckBox1", QStringLiteral("Anti-Aliasing"));
  suiCheckBox1->setChecked(true);
  suiCheckBox1->setToolTip(
      QStringLiteral("Anti-aliasing makes the edges smoother by blending with the background."));

  fourth->addStretch(1);
  QVBoxLayout* fifth = belowInstructions(5);
  QGroupBox* shadow = stackedGroup(fifth, QStringLiteral("Shadow"));
  suiRadioGroup6 = new TRadioGroup(QStringLiteral("Style"), ShadowStyleCaptions());
  suiRadioGroup6->setObjectName(QStringLiteral("suiRadioGroup6"));
  suiRadioGroup6->SetItemIndex(0);
  shadow->layout()->addWidget(suiRadioGroup6);
  suiButton19 =
      TTabBuilder::Add<QPushButton>(shadow, "suiButton19", QStringLiteral("Shadow\nColor"));
  pnlShapeShadow = TTabBuilder::Swatch(
      shadow, "pnlShapeShadow", DataModule1 ? DataModule1->ShapeShadowColor.Color : clr::Gray);
  shadow->layout()->addWidget(new QLabel(QStringLiteral("Depth")));
  suiSpinEdit20 = TTabBuilder::Spin(shadow, "suiSpinEdit20", 1, 25, 1,
                                    QStringLiteral("This is the depth of the shadow."));
  shadow->layout()->addWidget(new QLabel(QStringLiteral("Angle")));
  suiSpinEdit24 =
      TTabBuilder::Spin(shadow, "suiSpinEdit24", 0, 359, 45,
                        QStringLiteral("This only affects the 3D and Diffuse shadows."));
  fifth->addStretch(1);
  // Widgets created later are stacked above earlier siblings. Raising the panel lets it cover the
  // two right columns when it is unfolded.
  suiPanel4->raise();

  connect(suiButton17, &QPushButton::clicked, this, &TForm1::Button37Click);
  // itemChanged is also emitted when code changes a check mark, so every place that sets marks
  // after this point must block the list's signals.
  connect(suiCheckListBox1, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    suiCheckListBox1Click(item);
    RadioGroup6Click();
  });
  connect(suiSpinEdit18, &TSpinField::Changed, this, &TForm1::suiEdit4Exit);
  connect(suiSpinEdit19, &TSpinField::Changed, this, &TForm1::suiEdit5Exit);
  connect(suiButton18, &QPushButton::clicked, this, &TForm1::Button43Click);
  connect(suiRadioGroup3, &TRadioGroup::Clicked, this, &TForm1::suiRadioGroup3Click);
  connect(suiButton21, &QPushButton::clicked, this, &TForm1::suiButton21Click);
  connect(suiButton22, &QPushButton::clicked, this, &TForm1::LMDShapeButton57Click);
  connect(suiButton23, &QPushButton::clicked, this, &TForm1::LMDShapeButton58Click);
  connect(suiSpinEdit22, &TSpinField::Changed, this, &TForm1::suiSpinEdit22Change);
  // currentIndexChanged also fires for changes made by code, which is why the methods below put a
  // QSignalBlocker on the box before setting its index.
  connect(suiComboBox1, &QComboBox::currentIndexChanged, this, &TForm1::suiComboBox1Change);
  connect(suiImageButton1, &QToolButton::clicked, this, &TForm1::suiButton29Click);
  connect(suiButton20, &QPushButton::clicked, this, &TForm1::LMDShapeButton27Click);
  connect(suiSpinEdit21, &TSpinField::Changed, this, &TForm1::suiSpinEdit21Change);
  connect(suiRadioGroup6, &TRadioGroup::Clicked, this, &TForm1::RadioGroup10Click);
  connect(suiButton19, &QPushButton::clicked, this, &TForm1::LMDShapeButton22Click);
  connect(suiSpinEdit20, &TSpinField::Changed, this, &TForm1::suiSpinEdit20Change);
  connect(suiSpinEdit24, &TSpinField::Changed, this, &TForm1::suiSpinEdit24Change);
  connect(suiSpinEdit23, &TSpinField::Changed, this, &TForm1::suiSpinEdit23Change);
  connect(suiSpinEdit25, &TSpinField::Changed, this, &TForm1::suiSpinEdit25Change);
  connect(suiCheckBox1, &QCheckBox::toggled, this, &TForm1::CheckBox7Click);
}

bool TForm1::ExecuteOpenDialog(TFileDialog& dialog) { return dialog.Execute(this); }

// ---- Shared steps ----

void TForm1::FinishShapeEdit() {
  // Callers must have checked CurrentShape, as it is used here without a test. They call this
  // after changing the shape, so the snapshot holds the new state.
  ChangesMade = true;
  CurrentShape->update();
  SnapshotUnlessLoading();
}

// Asks the radio group, not the brush. The items are tested one by one because item 3, the picture
// fill, lies between the gradient items 2 and 4.
bool TForm1::ShapeGradientChosen() const {
  const int fill = suiRadioGroup3->ItemIndex();
  return fill == 2 || fill == 4 || fill == 5;
}

// ---- Add Shape ----

void TForm1::Button37Click() {
  // Adds a shape from the tab's fields and the data module's dialog colours: create it hidden,
  // make it current, set its properties, then show it and take one snapshot. The fill, type and
  // shadow style steps it calls take no snapshot themselves, so the addition is recorded as a
  // whole.
  if (!DataModule1) return;
  const TDataModule1& dm = *DataModule1;
  ChangesMade = true;
  auto* shape = new TSmootShape3D(Preview);
  shape->hide();
  // This must come before the Apply calls for type and shadow style, which take no shape argument
  // and work on CurrentShape.
  CurrentShape = shape;
  shape->setObjectName(NextShapeName());
  SelectedName = shape->objectName();
  shape->move(0, 0);
  shape->SetAntiAliasing(true);
  shape->setContextMenuPolicy(Qt::DefaultContextMenu);

  ApplyShapeTypeFromList();
  ShapeApplyHook();
  ApplyShapeShadowStyle();

  shape->Shadow().SetColor(dm.ShapeShadowColor.Color);
  shape->Brush().SetColor(dm.InnerColorDialog.Color);
  shape->Pen().SetWidth(fieldValue(suiSpinEdit21));
  shape->Pen().SetColor(dm.EdgeColorDialog.Color);
  shape->SetRoundPercent(fieldValue(suiSpinEdit23));
  shape->Shadow().SetDelpth(fieldValue(suiSpinEdit20));
  shape->Shadow().SetDirection3D(fieldValue(suiSpinEdit24));
  // The percentage is limited to 0 to 100 before it is converted, so an overlarge entry such as
  // 130 counts as 100 and never reaches the narrowing cast.
  shape->SetAlphaTransparency(std::uint8_t(ShapePercentToAlpha(fieldValue(suiSpinEdit25))));

  const int height = fieldValue(suiSpinEdit18);
  const int width = fieldValue(suiSpinEdit19);
  // Each side falls back on its own: width 80 with height 0 gives a shape 80 wide and 30 high.
  shape->resize(width == 0 ? kDefaultShapeSide : width, height == 0 ? kDefaultShapeSide : height);
  // The fields are written back because a 0 may have been replaced. The silent setter is used so
  // that the size handlers do not run and add snapshots of their own.
  suiSpinEdit18->setValueSilently(shape->height());
  suiSpinEdit19->setValueSilently(shape->width());

  // With ask false no file dialog opens while adding. If the image item is chosen but the shape
  // has no usable picture file, ApplyShapeFill ends with a colour fill.
  ApplyShapeFill(shape, suiRadioGroup3->ItemIndex(), false, true);

  shape->show();
  // Raised above its siblings, so the new shape is not hidden by those already on the canvas.
  shape->raise();
  shape->update();
  Preview->update();
  SnapshotUnlessLoading();
}

// ---- Outline kind ----

void TForm1::suiCheckListBox1Click(QListWidgetItem* clicked) {
  // Makes the check list act like radio buttons, then gives the current shape the chosen outline.
  // Without a current shape the choice simply stays on the list for the next one added.
  if (!clicked) return;
  {
    // Clearing another item's mark would emit itemChanged and enter this handler again with that
    // item as the clicked one, which would then clear the mark the user has just set.
    const QSignalBlocker block(suiCheckListBox1);
    for (int i = 0; i < suiCheckListBox1->count(); ++i) {
      QListWidgetItem* item = suiCheckListBox1->item(i);
      if (item != clicked) item->setCheckState(Qt::Unchecked);
    }
    // Must precede ApplyShapeTypeFromList, which looks at the current row and not at the check
    // marks.
    suiCheckListBox1->setCurrentItem(clicked);
  }
  if (!CurrentShape) return;
  ChangesMade = true;
  ApplyShapeTypeFromList();
  // A line needs room across: a flat shape takes its width as height, a thin one its height.
  if (CurrentShape->height() < 6)
    CurrentShape->resize(CurrentShape->width(), CurrentShape->width());
  // Tests the size left by the step before. A shape 100 wide and 3 high is already 100 by 100 here
  // and stays so; one 3 wide and 100 high becomes 100 by 100 now.
  if (CurrentShape->width() < 6)
    CurrentShape->resize(CurrentShape->height(), CurrentShape->height());
  suiSpinEdit18->setValueSilently(CurrentShape->height());
  suiSpinEdit19->setValueSilently(CurrentShape->width());
  CurrentShape->update();
  SnapshotUnlessLoading();
}

// A click on the list also lands here, but the kind was already applied by the list's own
// handler and the shadow style has its own; re-applying it would only add a second snapshot.
void TForm1::RadioGroup6Click() {}

// Changes the kind only. Repainting, ChangesMade and the snapshot are left to the callers, which
// have more to set first.
void TForm1::ApplyShapeTypeFromList() {
  if (CurrentShape) CurrentShape->SetShape(ShapeKindOfListItem(suiCheckListBox1->currentRow()));
}

// ---- Size ----

void TForm1::suiEdit4Exit() {
  // An entry that is not usable yet is ignored without a message, so a half-typed number does not
  // disturb the user. The width is passed through unchanged.
  if (!CurrentShape || !suiSpinEdit18->HasUsableValue()) return;
  // The shape keeps its old height when the entry is refused, and the focus goes back to the field
  // for another try.
  if (suiSpinEdit18->Value() < 1) {
    prompt::ShowMessage(QStringLiteral("The Shape size must be greater than 0."));
    suiSpinEdit18->setFocus();
    return;
  }
  // Only the upper limit is needed, as values below 1 have been refused: 40000 becomes 32767.
  CurrentShape->resize(CurrentShape->width(), std::min(suiSpinEdit18->Value(), kMaxShapeSide));
  FinishShapeEdit();
}

// The counterpart of suiEdit4Exit for the width, with the same order of checks; here the height is
// kept.
void TForm1::suiEdit5Exit() {
  if (!CurrentShape || !suiSpinEdit19->HasUsableValue()) return;
  if (suiSpinEdit19->Value() < 1) {
    prompt::ShowMessage(QStringLiteral("The Shape size must be greater than 0."));
    suiSpinEdit19->setFocus();
    return;
  }
  CurrentShape->resize(std::min(suiSpinEdit19->Value(), kMaxShapeSide), CurrentShape->height());
  FinishShapeEdit();
}

// ---- Fill ----

void TForm1::Button43Click() {
  if (!DataModule1 || !ExecuteColorDialog(DataModule1->InnerColorDialog)) return;
  // The swatches show the colour the next shape gets, current shape or not.
  pnlShape->SetColor(DataModule1->InnerColorDialog.Color);
  // The plain fill colour and the gradient's start colour are one value, held in InnerColorDialog,
  // so both swatches must follow it.
  pnlShapeGradientStart->SetColor(DataModule1->InnerColorDialog.Color);
  ApplyShapeColor();
}

// Sets the brush colour but not its style. A shape with a gradient therefore keeps the gradient
// and gets a new start colour, rather than turning into a plain fill.
void TForm1::ApplyShapeColor() {
  if (!CurrentShape || !DataModule1) return;
  const TColor c = DataModule1->InnerColorDialog.Color;
  CurrentShape->Brush().SetColor(c);
  pnlShape->SetColor(c);
  pnlShapeGradientStart->SetColor(c);
  FinishShapeEdit();
  Preview->update();
}

void TForm1::suiRadioGroup3Click() {
  if (!CurrentShape) return;
  // Only a click of the user's asks for a picture; setting the group from code does not.
  const QWidget* focus = QApplication::focusWidget();
  // The focus may be on the group or on one of its buttons, so both are accepted. With no focused
  // widget at all the result is false and no dialog opens.
  const bool ask = focus && (focus == suiRadioGroup3 || suiRadioGroup3->isAncestorOf(focus));
  ApplyShapeFill(CurrentShape, suiRadioGroup3->ItemIndex(), ask, true);
  FinishShapeEdit();
}

void TForm1::suiButton21Click() {
  if (!CurrentShape) return;
  const QString before = CurrentShape->FileName();
  // ChooseShapeFillPicture reports nothing, so its outcome is read from the shape. The render
  // count is compared as well because picking the same file again leaves the name equal.
  const int renders = CurrentShape->RenderCount();
  ChooseShapeFillPicture(CurrentShape);
  if (CurrentShape->FileName() == before && CurrentShape->RenderCount() == renders) return;
  {
    // Without the blocker, selecting the image item could run suiRadioGroup3Click, which would
    // load the picture again and take a second snapshot.
    const QSignalBlocker block(suiRadioGroup3);
    suiRadioGroup3->SetItemIndex(3);
  }
  FinishShapeEdit();
}

// Turns a fill item number into brush settings. The ask flag allows a file dialog for item 3; the
// update flag governs only the swatches and ChangesMade, not the brush. No snapshot is taken, so
// callers must do that.
void TForm1::ApplyShapeFill(TSmootShape3D* shape, int kind, bool ask, bool update) {
  if (!shape || !DataModule1) return;
  TBrushEx& brush = shape->Brush();
  switch (kind) {
    case 0:
      brush.SetStyle(brsClear);
      if (update) ChangesMade = true;
      break;
    case 1:
      brush.SetStyle(brsColor);
      brush.SetColor(DataModule1->InnerColorDialog.Color);
      if (update) pnlShape->SetColor(DataModule1->InnerColorDialog.Color);
      break;
    case 2:
    case 4:
    case 5:
      // The style has to be set before ApplyShapeGradient, which turns any non-gradient style into
      // the plain gradient. Item 5 on a colour-filled shape thus arrives there as vista and stays
      // vista.
      brush.SetStyle(kind == 2 ? brsGradient : kind == 4 ? brsGlassGradient : brsVistaGradient);
      ApplyShapeGradient(shape, update);
      break;
    case 3: {
      // A picture the shape already names is loaded again without asking. The dialog is only for a
      // shape with no file name, or whose file no longer exists.
      const QString file = shape->FileName();
      if (!file.isEmpty() && QFileInfo(file).isFile()) {
        try {
          // The style is changed only once loading has not thrown. The break below leaves the
          // whole switch, skipping the fallback; after an exception, control goes on to the
          // fallback instead.
          brush.LoadPictureFromFile(file);
          brush.SetStyle(brsImageFillStretch);
          shape->update();
          break;
        } catch (const std::exception& e) {
          prompt::ShowMessage(ExceptionText(e));
        }
      } else if (ask) {
        // A cancelled dialog leaves the brush untouched. The test below then keeps a picture fill
        // that has its graphic and turns anything else into item 1, which cannot recurse further.
        ChooseShapeFillPicture(shape);
      }
      // A picture fill without a picture would draw nothing and reopen as a colour fill.
      if (brush.Style() != brsImageFillStretch || !brush.Picture().Graphic())
        ApplyShapeFill(shape, 1, false, update);
      break;
    }
    // An index outside 0 to 5, such as -1 for no selection, leaves the brush as it is.
    default:
      break;
  }
}

// Lets the user pick a picture and fills the shape with it. On cancel, a missing file or a failed
// load it returns before the style and file name are set; the snapshot is the caller's task.
void TForm1::ChooseShapeFillPicture(TSmootShape3D* shape) {
  if (!DataModule1) return;
  TFileDialog& dialog = DataModule1->OpenPictureDialog1;
  dialog.kind = TFileDialog::Kind::Open;
  dialog.Filter = kPictureFilter;
  // The start folder is supplied only when the dialog has none, so a folder set earlier is kept.
  if (dialog.InitialDir.isEmpty()) dialog.InitialDir = BackgroundDirectory;
  if (!ExecuteOpenDialog(dialog) || !shape) return;
  const QString file = dialog.FileName;
  if (!QFileInfo(file).isFile()) return;
  try {
    // Loading comes first because it may throw. The file name is stored only afterwards, and
    // ApplyShapeFill later relies on it to load the picture again.
    shape->Brush().LoadPictureFromFile(file);
  } catch (const std::exception& e) {
    prompt::ShowMessage(ExceptionText(e));
    return;
  }
  shape->Brush().SetStyle(brsImageFillStretch);
  shape->SetFileName(file);
  shape->update();
}

// ---- Gradient ----

void TForm1::ApplyShapeGradient(TSmootShape3D* shape, bool show) {
  if (!shape || !DataModule1) return;
  TBrushEx& brush = shape->Brush();
  if (!isGradientBrush(brush.Style())) brush.SetStyle(brsGradient);
  // A combo box with no selection has index -1, which is no gradient type. Vertical is selected
  // instead, with signals blocked so that suiComboBox1Change does not run in the middle of this
  // step.
  if (suiComboBox1->currentIndex() < 0) {
    const QSignalBlocker block(suiComboBox1);
    suiComboBox1->setCurrentIndex(kVerticalGradientItem);
  }
  // The list position itself is the type's digit; ShowShapeGradientType makes the reverse
  // conversion, so the captions must keep that order.
  brush.SetGradientType(GradientTypeFromDigit(suiComboBox1->currentIndex()));
  brush.SetColorCount(fieldValue(suiSpinEdit22));
  brush.SetColor(DataModule1->InnerColorDialog.Color);
  brush.SetEndColor(DataModule1->ShapeGradientEndColorDlg.Color);
  if (show) {
    pnlShapeGradientStart->SetColor(DataModule1->InnerColorDialog.Color);
    pnlShapeGradientEnd->SetColor(DataModule1->ShapeGradientEndColorDlg.Color);
  }
}

// Changes the direction alone. Unlike ApplyShapeGradient it leaves colours and colour count as the
// shape has them.
void TForm1::ApplyShapeGradientType() {
  if (!CurrentShape) return;
  TBrushEx& brush = CurrentShape->Brush();
  if (!isGradientBrush(brush.Style())) brush.SetStyle(brsGradient);
  if (suiComboBox1->currentIndex() < 0) {
    const QSignalBlocker block(suiComboBox1);
    suiComboBox1->setCurrentIndex(kVerticalGradientItem);
  }
  brush.SetGradientType(GradientTypeFromDigit(suiComboBox1->currentIndex()));
}

void TForm1::LMDShapeButton57Click() {
  if (!DataModule1 || !ExecuteColorDialog(DataModule1->InnerColorDialog)) return;
  const TColor c = DataModule1->InnerColorDialog.Color;
  pnlShapeGradientStart->SetColor(c);
  pnlShape->SetColor(c);
  // There is no ShapeGradientChosen test here, in contrast to the end colour, because the start
  // colour is also the colour of a plain fill.
  if (!CurrentShape) return;
  CurrentShape->Brush().SetColor(c);
  FinishShapeEdit();
}

void TForm1::LMDShapeButton58Click() {
  if (!DataModule1 || !ExecuteColorDialog(DataModule1->ShapeGradientEndColorDlg)) return;
  const TColor c = DataModule1->ShapeGradientEndColorDlg.Color;
  pnlShapeGradientEnd->SetColor(c);
  // For other fills the end colour is kept in the dialog and the swatch, and ApplyShapeGradient
  // gives it to the shape once a gradient is chosen.
  if (!CurrentShape || !ShapeGradientChosen()) return;
  CurrentShape->Brush().SetEndColor(c);
  FinishShapeEdit();
}

void TForm1::suiSpinEdit22Change() {
  // A count entered under another fill stays in the field; ApplyShapeGradient reads it when a
  // gradient is chosen.
  if (!CurrentShape || !suiSpinEdit22->HasUsableValue() || !ShapeGradientChosen()) return;
  CurrentShape->Brush().SetColorCount(fieldValue(suiSpinEdit22));
  Preview->update();
  FinishShapeEdit();
}

void TForm1::suiComboBox1Change() {
  if (!CurrentShape || !ShapeGradientChosen()) return;
  ApplyShapeGradientType();
  Preview->update();
  FinishShapeEdit();
}

void TForm1::suiButton29Click() {
  if (!DataModule1) return;
  TDataModule1& dm = *DataModule1;
  // Both colours are copied before anything is written. With red as start and blue as end, the
  // shape and swatches get blue and red from these copies.
  const TColor start = dm.InnerColorDialog.Color;
  const TColor end = dm.ShapeGradientEndColorDlg.Color;
  ChangesMade = true;
  pnlShapeGradientStart->SetColor(end);
  pnlShape->SetColor(end);
  if (CurrentShape) {
    CurrentShape->Brush().SetColor(end);
    CurrentShape->update();
    SnapshotUnlessLoading();
  }
  pnlShapeGradientEnd->SetColor(start);
  if (CurrentShape) {
    CurrentShape->Brush().SetEndColor(start);
    CurrentShape->update();
    SnapshotUnlessLoading();
  }
  // The dialogs must be swapped too: later gradient steps and the next added shape take their
  // colours from them, not from the swatches.
  dm.InnerColorDialog.Color = end;
  dm.ShapeGradientEndColorDlg.Color = start;
}

// ---- Border ----

void TForm1::LMDShapeButton27Click() {
  if (!DataModule1 || !ExecuteColorDialog(DataModule1->EdgeColorDialog)) return;
  pnlShapeEdge->SetColor(DataModule1->EdgeColorDialog.Color);
  // With no current shape the picked colour remains in the dialog, where Button37Click reads it
  // for the next shape's border.
  if (!CurrentShape) return;
  CurrentShape->Pen().SetColor(DataModule1->EdgeColorDialog.Color);
  FinishShapeEdit();
}

void TForm1::suiSpinEdit21Change() {
  if (!CurrentShape || !suiSpinEdit21->HasUsableValue()) return;
  CurrentShape->Pen().SetWidth(fieldValue(suiSpinEdit21));
  FinishShapeEdit();
}

// ---- Shadow ----

void TForm1::RadioGroup10Click() {
  // The style step already repaints the shape, so only the change mark and the snapshot are added
  // here.
  ChangesMade = true;
  ApplyShapeShadowStyle();
  if (CurrentShape) SnapshotUnlessLoading();
}

void TForm1::ApplyShapeShadowStyle() {
  if (!CurrentShape) return;
  // An item with no matching style gives an empty result, and the shape then keeps the shadow it
  // has.
  if (const auto style = ShadowStyleOfItem(suiRadioGroup6->ItemIndex()))
    CurrentShape->Shadow().SetStyle(*style);
  CurrentShape->update();
}

void TForm1::LMDShapeButton22Click() {
  if (!DataModule1 || !ExecuteColorDialog(DataModule1->ShapeShadowColor)) return;
  pnlShapeShadow->SetColor(DataModule1->ShapeShadowColor.Color);
  if (!CurrentShape) return;
  CurrentShape->Shadow().SetColor(DataModule1->ShapeShadowColor.Color);
  FinishShapeEdit();
}

void TForm1::suiSpinEdit20Change() {
  if (!CurrentShape || !suiSpinEdit20->HasUsableValue()) return;
  CurrentShape->Shadow().SetDelpth(fieldValue(suiSpinEdit20));
  FinishShapeEdit();
}

void TForm1::suiSpinEdit24Change() {
  if (!CurrentShape || !suiSpinEdit24->HasUsableValue()) return;
  // The angle is clamped, not wrapped round: 400 becomes 359, not 40.
  CurrentShape->Shadow().SetDirection3D(fieldValue(suiSpinEdit24));
  FinishShapeEdit();
}

// ---- Corners, transparency, anti-aliasing ----

void TForm1::suiSpinEdit23Change() {
  if (!CurrentShape || !suiSpinEdit23->HasUsableValue()) return;
  CurrentShape->SetRoundPercent(fieldValue(suiSpinEdit23));
  FinishShapeEdit();
}

void TForm1::suiSpinEdit25Change() {
  if (!CurrentShape || !suiSpinEdit25->HasUsableValue()) return;
  CurrentShape->SetAlphaTransparency(std::uint8_t(ShapePercentToAlpha(fieldValue(suiSpinEdit25))));
  FinishShapeEdit();
}

void TForm1::CheckBox7Click() {
  if (!CurrentShape) return;
  CurrentShape->SetAntiAliasing(suiCheckBox1->isChecked());
  FinishShapeEdit();
}

// ---- Showing a shape on the tab ----

void TForm1::ShowShapeShadowStyle(const TSmootShape3D* shape) {
  if (!shape) return;
  // Selecting the item must not look like a click, or RadioGroup10Click would mark the project as
  // changed and take a snapshot merely for displaying a shape.
  const QSignalBlocker block(suiRadioGroup6);
  suiRadioGroup6->SetItemIndex(ShadowItemOfStyle(shape->Shadow().Style()));
}

void TForm1::ShowShapeGradientType(const TSmootShape3D* shape) {
  if (!shape) return;
  const QSignalBlocker block(suiComboBox1);
  suiComboBox1->setCurrentIndex(GradientTypeDigit(shape->Brush().GradientType()));
}

// Copies the shape's gradient to the tab and also into the dialog colours. Leaving those out would
// let the next gradient step put the previous shape's colours on this one.
void TForm1::ShowShapeGradient(const TSmootShape3D* shape) {
  if (!shape || !DataModule1) return;
  suiSpinEdit22->setValueSilently(shape->Brush().ColorCount());
  DataModule1->InnerColorDialog.Color = shape->Brush().Color();
  pnlShapeGradientStart->SetColor(shape->Brush().Color());
  pnlShape->SetColor(shape->Brush().Color());
  DataModule1->ShapeGradientEndColorDlg.Color = shape->Brush().EndColor();
  pnlShapeGradientEnd->SetColor(shape->Brush().EndColor());
  ShowShapeGradientType(shape);
}

// Carries values from the shape to the controls, the reverse of the edit handlers. Nothing in the
// visible steps here marks a change, since showing a shape is not an edit.
void TForm1::ShowShapeOnTab(TSmootShape3D* shape) {
  if (!shape || !DataModule1) return;
  const QList<QWidget*> controls = {suiCheckListBox1, suiRadioGroup3, suiRadioGroup6, suiComboBox1,
                                    suiCheckBox1};
  // Signal blockers cannot be copied, so they are held by pointer. They last until the function
  // ends; the helpers' own blockers restore the blocked state they found, so these controls remain
  // silent in between.
  std::vector<std::unique_ptr<QSignalBlocker>> blockers;
  for (QWidget* w : controls) blockers.push_back(std::make_unique<QSignalBlocker>(w));
  TDataModule1& dm = *DataModule1;

  suiSpinEdit18->setValueSilently(shape->height());
  suiSpinEdit19->setValueSilently(shape->width());
  const int checked = ShapeListItemOfKind(shape->Shape());
  for (int i = 0; i < suiCheckListBox1->count(); ++i)
    suiCheckListBox1->item(i)->setCheckState(i == checked ? Qt::Checked : Qt::Unchecked);

  ShowShapeShadowStyle(shape);
  suiSpinEdit20->setValueSilently(shape->Shadow().Delpth());
  suiSpinEdit24->setValueSilently(shape->Shadow().Direction3D());
  suiSpinEdit21->setValueSilently(shape->Pen().Width());
  dm.EdgeColorDialog.Color = shape->Pen().Color();
  pnlShapeEdge->SetColor(shape->Pen().Color());
  dm.ShapeShadowColor.Color = shape->Shadow().Color();
  pnlShapeShadow->SetColor(shape->Shadow().Color());
  suiSpinEdit23->setValueSilently(shape->RoundPercent());
  dm.InnerColorDialog.Color = shape->Brush().Color();
  pnlShape->SetColor(shape->Brush().Color());
  // A brush style with no matching item leaves the group's selection alone. Gradient controls are
  // refreshed only for a gradient brush and otherwise keep their previous settings.
  if (const auto fill = ShapeFillItemOfBrush(shape->Brush().Style())) {
    suiRadioGroup3->SetItemIndex(*fill);
    if (isGradientBrush(shape->Brush().Style())) ShowShapeGradient(shape);
  }
  suiCheckBox1->setChecked(shape->AntiAliasing());
  // The shape stores transparency as an alpha value, so it is converted back to the percentage
  // that suiSpinEdit25Change converts from.
  suiSpinEdit25->setValueSilently(ShapeAlphaToPercent(shape->AlphaTransparency()));
  ShapeShowHook();
}

// Used for a shape read from a project block: first come the settings the shape's brush may not
// show by itself, then the common display through ShowShapeOnTab.
void TForm1::ShowReadShapeOnTab(TSmootShape3D* shape, const QvdShape& block) {
  if (!shape || !DataModule1) return;
  TDataModule1& dm = *DataModule1;
  if (block.hasGradientLines) {
    // The file's gradient settings reach the tab whatever the fill is.
    dm.ShapeGradientBeginColorDlg.Color = shape->Brush().Color();
    pnlShapeGradientStart->SetColor(shape->Brush().Color());
    dm.ShapeGradientEndColorDlg.Color = block.gradientEndColor;
    pnlShapeGradientEnd->SetColor(block.gradientEndColor);
    suiSpinEdit22->setValueSilently(block.colorCount);
    const QSignalBlocker blockList(suiComboBox1);
    suiComboBox1->setCurrentIndex(GradientTypeDigit(block.gradientStyle));
  }
  {
    const QSignalBlocker blockFill(suiRadioGroup3);
    // Set before ShowShapeOnTab, which replaces it when the brush style has an item of its own.
    // This choice therefore stands for styles that have none.
    suiRadioGroup3->SetItemIndex(projectblocks::ShapeFillChoice(*shape));
  }
  // Comes last, so for a gradient brush the values held by the shape itself are the ones that
  // finally stand on the tab.
  ShowShapeOnTab(shape);
}

// ---- The canvas's background gradient ----

void TForm1::CreateBackgroundGradient() {
  if (!Preview) return;
  // An existing fill is reused while it still belongs to this canvas, so repeated calls do not
  // pile up objects. The name, fill style and direction below are set again in either case.
  if (!LMDGradientFill || LMDGradientFill->parent() != Preview)
    LMDGradientFill = CreateGradientFill(Preview);
  LMDGradientFill->setObjectName(kGradientFillName);
  LMDGradientFill->SetFillStyle(gfsGradient);
  LMDGradientFill->SetGradientStyle(gstVertical);
}
