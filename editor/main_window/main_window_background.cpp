// The "Background" tab: background type, the outline that makes a non-rectangular banner, the
// gradient, the border bevel and the background animations.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <exception>

#include "codecs/gif/gif_image.h"
#include "editor/dialogs/select_background_image.h"
#include "editor/main_window/main_window.h"
#include "editor/main_window/tab_builder.h"
#include "editor/project/shape_names.h"
#include "editor/settings/data_module.h"
#include "objects/art_panel.h"
#include "objects/gradient_fill.h"
#include "objects/pictures/image_control.h"
#include "objects/shapes/smoot_shape3d.h"
#include "platform/exception_text.h"
#include "platform/prompt.h"
#include "platform/widgets/radio_group.h"

namespace {
// Runs the tab on which the banner's background is chosen. BuildBackgroundTab creates the controls
// and connects them; their handlers write the choice to ProjectTabValues, and the SetBackgroundTo
// methods show it. Without an outline the canvas Preview holds the colour, LMDGradientFill the
// gradient and Image2 the picture or animation. With an outline BackgroundShape carries the fill,
// and Preview shows the transparent colour. The colours themselves are kept in the dialogs of
// DataModule1, and ShowReadBackground brings the controls in line with a project that was read.
QPushButton* addButton(QGroupBox* group, const char* name, const QString& caption) {
  auto* b = TTabBuilder::Add<QPushButton>(group, name, caption);
  return b;
}
}  // namespace

// Controls get their start values before their signals are connected, so building the tab runs
// none of the handlers.
void TForm1::BuildBackgroundTab() {
  TTabBuilder tab(suiTabSheet3, suiTabSheet3->width() - 6);
  suiBackgroundTypeGroup = new TRadioGroup(
      QStringLiteral("Background Type"), {QStringLiteral("Color"), QStringLiteral("Image"),
                                          QStringLiteral("Gradient"), QStringLiteral("Animation")});
  suiBackgroundTypeGroup->setObjectName(QStringLiteral("suiBackgroundTypeGroup"));
  suiBackgroundTypeGroup->SetItemIndex(0);
  tab.Place(suiBackgroundTypeGroup, 0, 0, 2);
  connect(suiBackgroundTypeGroup, &TRadioGroup::Clicked, this,
          &TForm1::suiBackgroundTypeGroupClick);

  QGroupBox* color = tab.Group(QStringLiteral("Color / Image"), 2, 0);
  Button21 = addButton(color, "Button21", QStringLiteral("Select a Color"));
  Panel2 = TTabBuilder::Swatch(color, "Panel2", clr::White);
  suiButton62 = addButton(color, "suiButton62", QStringLiteral("Select Background Image"));
  connect(Button21, &QPushButton::clicked, this, &TForm1::Button21Click);
  connect(suiButton62, &QPushButton::clicked, this, &TForm1::suiButton62Click);

  suiRadioGroup13 = new TRadioGroup(QStringLiteral("Shape"), BackgroundShapeCaptions());
  suiRadioGroup13->setObjectName(QStringLiteral("suiRadioGroup13"));
  suiRadioGroup13->SetItemIndex(0);
  {
    // 22 items in two columns of 11: within the tab's height, and narrow enough to leave the
    // animation list room for its names.
    auto* grid = new QGridLayout;
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setSpacing(0);
    for (int i = 0; i < suiRadioGroup13->Count(); ++i) {
      QAbstractButton* item = suiRadioGroup13->Button(i);
      // Whole names: the tab's other columns give way first.
      item->setMinimumWidth(item->sizeHint().width());
      // Fills the columns from top to bottom: item 13 lands in row 2 of column 1, counted from 0.
      grid->addWidget(item, i % 11, i / 11);
    }
    // Qt does not replace a layout that is already installed, so the group's own has to go first.
    // Deleting a layout leaves its widgets alive, and the grid takes the buttons over.
    delete suiRadioGroup13->layout();
    suiRadioGroup13->setLayout(grid);
  }
  tab.Place(suiRadioGroup13, 0, 1, 3);
  connect(suiRadioGroup13, &TRadioGroup::Clicked, this, &TForm1::suiRadioGroup13Click);

  QGroupBox* gradient = tab.Group(QStringLiteral("Gradient"), 0, 2, 3);
  LMDShapeButton15 = addButton(gradient, "LMDShapeButton15", QStringLiteral("Start Color"));
  pnlBackGradS = TTabBuilder::Swatch(gradient, "pnlBackGradS", clr::White);
  LMDShapeButton46 = addButton(gradient, "LMDShapeButton46", QStringLiteral("End Color"));
  pnlBackGradE = TTabBuilder::Swatch(gradient, "pnlBackGradE", clr::Black);
  suiImageButton2 = TTabBuilder::Add<QToolButton>(gradient, "suiImageButton2");
  suiImageButton2->setText(QStringLiteral("Swap"));
  gradient->layout()->addWidget(new QLabel(QStringLiteral("Number of colors")));
  // The limit of 236 and the start value of 48 return in chkBackgroundGradientClick and
  // suiRadioGroup13Click as cap and fallback; change them together.
  suiSpinEdit3 = TTabBuilder::Spin(gradient, "suiSpinEdit3", 2, 236, 48);
  gradient->layout()->addWidget(new QLabel(QStringLiteral("Style")));
  cbsuiGradientStyle = TTabBuilder::Add<QComboBox>(gradient, "cbsuiGradientStyle");
  cbsuiGradientStyle->addItems(GradientStyleCaptions());
  cbsuiGradientStyle->setCurrentIndex(kVerticalGradientItem);
  chksuiBackgroundGradient =
      TTabBuilder::Add<QCheckBox>(gradient, "chksuiBackgroundGradient", QStringLiteral("Gradient"));
  // The box stays hidden, but its handler does the real gradient work: SetBackgroundToGradient
  // calls it directly.
  chksuiBackgroundGradient->hide();
  connect(LMDShapeButton15, &QPushButton::clicked, this, &TForm1::LMDShapeButton15Click);
  connect(LMDShapeButton46, &QPushButton::clicked, this, &TForm1::LMDShapeButton46Click);
  connect(suiImageButton2, &QToolButton::clicked, this, &TForm1::suiImageButton2Click);
  connect(suiSpinEdit3, &TSpinField::Changed, this, &TForm1::suiSpinEdit3Click);
  // The signal activated comes only from a choice by the user, not from setCurrentIndex in code.
  connect(cbsuiGradientStyle, &QComboBox::activated, this, &TForm1::cbGradientStyleClick);
  connect(chksuiBackgroundGradient, &QCheckBox::clicked, this, &TForm1::chkBackgroundGradientClick);

  // The instructions bar lies over the two right-hand columns.
  tab.KeepTopFree(3, 22);
  tab.KeepTopFree(4, 22);
  QGroupBox* border = tab.Group(QStringLiteral("Border "), 1, 3, 2);
  border->layout()->addWidget(new QLabel(QStringLiteral("Border Width")));
  suiSpinEdit4 = TTabBuilder::Spin(border, "suiSpinEdit4", 0, 50, 0);
  Button23 = addButton(border, "Button23", QStringLiteral("Border Color 1"));
  pnlBorderH = TTabBuilder::Swatch(border, "pnlBorderH", clr::Black);
  Bordercolor2 = addButton(border, "Bordercolor2", QStringLiteral("Border Color 2"));
  pnlBorderS = TTabBuilder::Swatch(border, "pnlBorderS", clr::Black);
  connect(suiSpinEdit4, &TSpinField::Changed, this, &TForm1::suiSpinEdit4Click);
  connect(Button23, &QPushButton::clicked, this, &TForm1::Button23Click);
  connect(Bordercolor2, &QPushButton::clicked, this, &TForm1::Bordercolor2click);

  QGroupBox* animation = tab.Group(QStringLiteral("Animation"), 1, 4, 2);
  suiListBox1 = TTabBuilder::Add<QListWidget>(animation, "suiListBox1");
  for (const TBackgroundAnimation& a : kBackgroundAnimations)
    suiListBox1->addItem(QString::fromLatin1(a.caption));
  // Wide enough for the longest name beside the scroll bar: the grid would squeeze it.
  int widest = 0;
  for (int i = 0; i < suiListBox1->count(); ++i)
    widest = std::max(widest,
                      suiListBox1->fontMetrics().horizontalAdvance(suiListBox1->item(i)->text()));
  suiListBox1->setMinimumWidth(widest + 2 * suiListBox1->frameWidth() +
                               suiListBox1->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8);
  connect(suiListBox1, &QListWidget::itemClicked, this, &TForm1::suiListBox1Click);
}

// ---- helpers ---------------------------------------------------------------------------------

namespace {
// Moves the button without running the click handler, for callers that have already settled the
// choice or are taking a refused one back.
void setTypeSilently(TRadioGroup* group, int index) {
  const QSignalBlocker block(group);
  group->SetItemIndex(index);
}
}  // namespace

// Creates the shape on first need, hidden and without a file name, and returns the same one from
// then on. Code that does not call this must expect BackgroundShape to be null.
TSmootShape3D* TForm1::EnsureBackgroundShape() {
  if (!BackgroundShape) {
    BackgroundShape = new TSmootShape3D(Preview);
    BackgroundShape->setObjectName(kBackgroundShapeName);
    BackgroundShape->SetFileName(QString());
    BackgroundShape->SetAntiAliasing(false);
    BackgroundShape->hide();
  }
  return BackgroundShape;
}

void TForm1::ResetOutlineChoice() {
  // The stored choice goes with the button: a restored state without an outline block must not
  // bring back the outline of the state it replaces.
  ProjectTabValues.OutlineChoice = 0;
  // The group may not be built yet; the stored choice has been cleared by then in either case.
  if (!suiRadioGroup13) return;
  setTypeSilently(suiRadioGroup13, 0);
}

// A GIF that cannot be read counts as not transparent, so the caller carries on without a message.
bool TForm1::IsTransparentGif(const QString& path) const {
  if (!path.endsWith(QStringLiteral(".gif"))) return false;
  try {
    TGIFImage gif;
    gif.LoadFromFile(path);
    return gif.GetIsTransparent();
  } catch (const std::exception&) {
    return false;
  }
}

// Outline set-up: the shape carries the fill, the canvas is the transparent colour and saved
// pictures leave it out.
static void outlineSetUp(TForm1& f, bool tickGif) {
  // suiRadioGroup13Click passes false, which leaves the box as the user set it; the colour and
  // gradient methods pass true.
  if (tickGif) f.suiCheckBox18->setChecked(true);
  f.suiRadioButton9->setChecked(true);
  f.Preview->SetColor(DataModule1->TransparentColorDialog.Color);
}

// The border has two carriers. With an outline the shape's pen draws it and the canvas bevel is
// switched off; without one the bevel draws it. The method decides by OutlineChoice, so a new
// choice must be stored before the call.
void TForm1::SetBorderWidth() {
  const int width = suiSpinEdit4->Value();
  ProjectTabValues.BorderWidth = width;
  if (ProjectTabValues.OutlineChoice > 0 && BackgroundShape) {
    BackgroundShape->Pen().SetWidth(width);
    Preview->SetBevelOuter(bvNone);
  } else {
    // The bevel width never drops below 1. A border of 0 therefore gives width 1 with bvNone and
    // shows nothing, while 5 gives a raised bevel of 5.
    Preview->SetBevelWidth(std::max(1, width));
    Preview->SetBevelOuter(width > 0 ? bvRaised : bvNone);
  }
  Preview->SetColorHighlight(DataModule1->BorderColor1.Color);
  Preview->SetColorShadow(DataModule1->BorderColor2.Color);
}

// ---- background type -------------------------------------------------------------------------

void TForm1::ApplyBackgroundType(QObject*, bool apply) {
  if (!apply) return;
  // The stored type decides, not the sender, so callers must set BackgroundType first.
  switch (ProjectTabValues.BackgroundType) {
    case 0:
      SetBackgroundToColor();
      break;
    case 1:
      SetBackgroundToImage();
      break;
    case 2:
      SetBackgroundToGradient();
      break;
    case 3:
      // The same refusal as in suiBackgroundTypeGroupClick, for calls that do not come through the
      // type buttons.
      if (ProjectTabValues.OutlineChoice > 0)
        prompt::MessageDlg(kAnimationOutlineRefused, TMsgDlgType::mtInformation, mbOK);
      else
        SetBackgroundToAnimation();
      break;
    default:
      break;
  }
}

void TForm1::suiBackgroundTypeGroupClick() {
  const int type = suiBackgroundTypeGroup->ItemIndex();
  if (type == 3 && ProjectTabValues.OutlineChoice > 0) {
    // Refused: the type stays what it was.
    prompt::MessageDlg(kAnimationOutlineRefused, TMsgDlgType::mtInformation, mbOK);
    // The click has already moved the button, so it goes back to the stored type, without a signal
    // that would run this handler again.
    setTypeSilently(suiBackgroundTypeGroup, ProjectTabValues.BackgroundType);
    return;
  }
  ProjectTabValues.BackgroundType = type;
  ApplyBackgroundType(suiBackgroundTypeGroup, true);
}

// Drops the picture, hides the gradient and gives the colour to the outline shape or to the
// canvas. BackgroundType is not set here but by the callers, and it must already be 0 when an
// outline is active, because suiRadioGroup13Click fills the shape by that type.
void TForm1::SetBackgroundToColor() {
  const TColor c = DataModule1->ColorDialog1.Color;
  Image2->Picture().SetGraphic(nullptr);
  // The object name follows the content: "Background" once a picture is loaded, "Image2" again
  // when this method clears it.
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->PictureChanged();
  if (LMDGradientFill) LMDGradientFill->hide();
  Panel2->SetColor(c);
  pnlBackGradS->SetColor(c);
  if (ProjectTabValues.OutlineChoice > 0 && BackgroundShape) {
    BackgroundShape->Brush().SetStyle(brsColor);
    BackgroundShape->Brush().SetColor(c);
    outlineSetUp(*this, true);
    // Rebuilds the shape and takes the snapshot itself, hence the return right after it.
    suiRadioGroup13Click();
    return;
  }
  Preview->SetColor(c);
  Preview->update();
  // Loading or resetting a project also comes through here and must not add undo steps of its own.
  if (!Loading && !Resetting) TakeSnapshot();
}

// Changes the colour alone. Unlike SetBackgroundToColor it leaves the picture in Image2 and the
// outline's fill style as they are, and it takes a snapshot in every case.
void TForm1::ApplyBackgroundColor() {
  const TColor c = DataModule1->ColorDialog1.Color;
  if (ProjectTabValues.OutlineChoice > 0 && BackgroundShape) {
    BackgroundShape->Brush().SetColor(c);
    outlineSetUp(*this, true);
  } else {
    Preview->SetColor(c);
  }
  Panel2->SetColor(c);
  pnlBackGradS->SetColor(c);
  if (LMDGradientFill) LMDGradientFill->hide();
  ChangesMade = true;
  Preview->update();
  TakeSnapshot();
}

void TForm1::SetBackgroundToImage() {
  const QString file = DataModule1->OpenBackgroundPictureDialog1.FileName;
  // The extension decides, not a folder name that happens to contain "GIF".
  static const QStringList accepted{QStringLiteral("JPEG"), QStringLiteral("JPG"),
                                    QStringLiteral("BMP"), QStringLiteral("GIF")};
  // Compares the suffix in upper case: "photo.jpeg" passes as JPEG, while "photo.png" or an empty
  // name returns before this method has changed anything.
  if (!accepted.contains(QFileInfo(file).suffix().toUpper())) return;
  ProjectTabValues.BackgroundType = 1;
  setTypeSilently(suiBackgroundTypeGroup, 1);
  try {
    Image2->Picture().LoadFromFile(file);
  } catch (const std::exception& e) {
    prompt::ShowMessage(ExceptionText(e));
    return;
  }
  if (Image2->Picture().Graphic() && Image2->Picture().Graphic()->CutShort())
    prompt::ShowMessage(CutShortMessage(QDir::toNativeSeparators(file)));
  Image2->setObjectName(QStringLiteral("Background"));
  Image2->SetStretch(true);
  Image2->PictureChanged();
  if (LMDGradientFill) LMDGradientFill->hide();
  // The shape remembers the file even while no outline is shown. suiRadioGroup13Click reads the
  // picture from there when an outline is picked later, and again when it is dropped.
  EnsureBackgroundShape()->SetFileName(file);
  // With an outline the picture belongs in the shape's brush; suiRadioGroup13Click loads it there,
  // empties Image2 and takes the snapshot.
  if (ProjectTabValues.OutlineChoice > 0) {
    suiRadioGroup13Click();
    return;
  }
  // The see-through parts of the GIF let the canvas show, so the canvas takes the transparent
  // colour, while Panel2 goes on showing the chosen one. Other pictures switch transparent saving
  // off.
  if (IsTransparentGif(file)) {
    suiCheckBox18->setChecked(true);
    suiRadioButton9->setChecked(true);
    Preview->SetColor(DataModule1->TransparentColorDialog.Color);
    Panel2->SetColor(DataModule1->ColorDialog1.Color);
  } else {
    suiCheckBox18->setChecked(false);
    suiRadioButton8->setChecked(true);
  }
  Preview->update();
  TakeSnapshot();
}

namespace {
// The gradient of the tab on the outline shape; returns the style position shown afterwards.
int applyShapeGradient(TSmootShape3D* shape, int count, int style) {
  // The position returned may differ from the one asked for. It is used for the gradient type
  // below and goes back to the caller to be stored.
  const int shown = ApplyBackgroundShapeGradient(shape, style);
  shape->Brush().SetColorCount(count);
  shape->Brush().SetColor(DataModule1->ColorDialog1.Color);
  shape->Brush().SetEndColor(DataModule1->GradientBackgroundColor.Color);
  // This flag is thrown away: whether the design counts as changed is left to the callers.
  bool changed = false;
  ApplyBackgroundShapeGradientType(shape, shown, changed);
  return shown;
}
}  // namespace

// Needs BackgroundType to be 2 already; otherwise the picture is cleared but
// chkBackgroundGradientClick returns without showing a gradient.
void TForm1::SetBackgroundToGradient() {
  Image2->Picture().SetGraphic(nullptr);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->PictureChanged();
  chkBackgroundGradientClick();
}

// Reads count and style from the tab, stores them and applies them to the outline shape or to
// LMDGradientFill. The style that comes back from applying is what gets stored and shown in the
// list.
void TForm1::chkBackgroundGradientClick() {
  if (ProjectTabValues.BackgroundType != 2) return;
  // A value of 300 would be cut to 236, and a box without a usable value counts as 48.
  const int count = suiSpinEdit3->HasUsableValue() ? std::min(suiSpinEdit3->Value(), 236) : 48;
  const int style = cbsuiGradientStyle->currentIndex();
  TProjectTabValues& v = ProjectTabValues;
  v.GradientStart = DataModule1->ColorDialog1.Color;
  v.GradientColorCount = count;
  pnlBackGradS->SetColor(DataModule1->ColorDialog1.Color);
  Panel2->SetColor(DataModule1->ColorDialog1.Color);
  pnlBackGradE->SetColor(DataModule1->GradientBackgroundColor.Color);
  if (v.OutlineChoice > 0 && BackgroundShape) {
    if (LMDGradientFill) LMDGradientFill->hide();
    v.GradientStyle = applyShapeGradient(BackgroundShape, count, style);
    outlineSetUp(*this, true);
  } else {
    // LMDGradientFill may still be null at this point; the lines below use it without a check and
    // rely on this call.
    CreateBackgroundGradient();
    LMDGradientFill->show();
    LMDGradientFill->SetStartColor(DataModule1->ColorDialog1.Color);
    LMDGradientFill->SetEndColor(DataModule1->GradientBackgroundColor.Color);
    LMDGradientFill->SetColorCount(count);
    v.GradientStyle = ApplyBackgroundGradientStyle(LMDGradientFill, style, ChangesMade);
    LMDGradientFill->lower();
  }
  {
    const QSignalBlocker block(cbsuiGradientStyle);
    cbsuiGradientStyle->setCurrentIndex(v.GradientStyle);
  }
  // Lowered last, so that the shape ends up at the bottom of the stack.
  if (BackgroundShape) BackgroundShape->lower();
  Preview->update();
  TakeSnapshot();
}

void TForm1::SetBackgroundToAnimation() {
  const int row = suiListBox1->currentRow();
  // With no row selected currentRow is -1, and the background stays as it is.
  if (row < 0 || row >= int(kBackgroundAnimations.size())) return;
  // The row is stored as well as used, because the export asks IsStretchedBackgroundAnimation,
  // which knows only the row.
  ProjectTabValues.BackgroundAnim = row;
  const TBackgroundAnimation& a = kBackgroundAnimations[std::size_t(row)];
  SetBackgroundAnimationFile(QString::fromLatin1(a.file), a.stretched);
}

// Loads an animation from the program's own folder into Image2. It takes the snapshot but does not
// set BackgroundType, which callers settle beforehand.
void TForm1::SetBackgroundAnimationFile(const QString& file, bool stretch) {
  BackgroundAnimationFile = ProgramDirectory + kBackgroundAnimationFolder + file;
  try {
    Image2->Picture().LoadFromFile(BackgroundAnimationFile);
  } catch (const std::exception& e) {
    prompt::ShowMessage(ExceptionText(e));
    return;
  }
  Image2->setObjectName(QStringLiteral("Background"));
  Image2->SetStretch(stretch);
  Image2->PictureChanged();
  // SaveAnimatedBackgroundGif falls back on this name when BackgroundAnimationFile is empty.
  EnsureBackgroundShape()->SetFileName(BackgroundAnimationFile);
  if (ProjectTabValues.OutlineChoice > 0) {
    suiRadioGroup13Click();
  } else {
    suiCheckBox18->setChecked(false);
    suiRadioButton8->setChecked(true);
    // The canvas may still hold the transparent colour of an earlier outline or GIF, so the chosen
    // colour is put back.
    Preview->SetColor(DataModule1->ColorDialog1.Color);
  }
  if (LMDGradientFill) LMDGradientFill->hide();
  Preview->update();
  TakeSnapshot();
}

// Clicking a name also selects the animation type: the button is moved silently, then the ordinary
// type handler runs once. The outline check comes first so that a refusal leaves the type button
// alone.
void TForm1::suiListBox1Click() {
  if (ProjectTabValues.OutlineChoice > 0) {
    prompt::MessageDlg(kAnimationOutlineRefused, TMsgDlgType::mtInformation, mbOK);
    return;
  }
  setTypeSilently(suiBackgroundTypeGroup, 3);
  suiBackgroundTypeGroupClick();
}

// ---- colour and gradient buttons --------------------------------------------------------------

void TForm1::Button21Click() {
  if (!ExecuteColorDialog(DataModule1->ColorDialog1)) return;
  // Button and stored type change before SetBackgroundToColor, which sets neither.
  setTypeSilently(suiBackgroundTypeGroup, 0);
  ProjectTabValues.BackgroundType = 0;
  ChangesMade = true;
  SetBackgroundToColor();
}

namespace {
// Shared by the start colour, end colour and colour count controls, so touching one of them makes
// the background a gradient. The type is stored first because chkBackgroundGradientClick returns
// unless it is 2.
void switchToGradient(TForm1& f) {
  setTypeSilently(f.suiBackgroundTypeGroup, 2);
  f.ProjectTabValues.BackgroundType = 2;
  f.ChangesMade = true;
  f.SetBackgroundToGradient();
}
}  // namespace

void TForm1::LMDShapeButton15Click() {
  if (!ExecuteColorDialog(DataModule1->ColorDialog1)) return;
  // With an outline the canvas has to keep the transparent colour, so only a plain banner takes
  // the start colour here.
  if (ProjectTabValues.OutlineChoice <= 0) Preview->SetColor(DataModule1->ColorDialog1.Color);
  switchToGradient(*this);
}

void TForm1::LMDShapeButton46Click() {
  if (!ExecuteColorDialog(DataModule1->GradientBackgroundColor)) return;
  switchToGradient(*this);
}

void TForm1::suiSpinEdit3Click() {
  // Without a usable number nothing changes, not even the background type.
  if (!suiSpinEdit3->HasUsableValue()) return;
  switchToGradient(*this);
}

void TForm1::suiImageButton2Click() {
  ChangesMade = true;
  // References into the dialogs, so the swap further down changes the stored colours themselves.
  TColor& start = DataModule1->ColorDialog1.Color;
  TColor& end = DataModule1->GradientBackgroundColor.Color;
  // Up to the swap the old values are handed out crosswise. With white as start and black as end,
  // the start swatch gets black here and the end swatch white.
  pnlBackGradS->SetColor(end);
  Panel2->SetColor(end);
  pnlBackGradE->SetColor(start);
  if (ProjectTabValues.OutlineChoice > 0 && BackgroundShape) {
    if (LMDGradientFill) LMDGradientFill->hide();
    BackgroundShape->Brush().SetColor(end);
    BackgroundShape->Brush().SetEndColor(start);
    Preview->SetColor(DataModule1->TransparentColorDialog.Color);
  } else {
    Preview->SetColor(end);
    if (LMDGradientFill) {
      LMDGradientFill->SetStartColor(end);
      LMDGradientFill->SetEndColor(start);
      LMDGradientFill->lower();
    }
  }
  // Has to come after the crosswise assignments; done earlier, it would cancel them out. The start
  // colour stored next is already the new one.
  std::swap(start, end);
  ProjectTabValues.GradientStart = start;
  Preview->update();
}

// Restyles a gradient that exists but does not switch the background to one. If there is none, the
// choice waits in the list until chkBackgroundGradientClick reads it.
void TForm1::cbGradientStyleClick() {
  const int style = cbsuiGradientStyle->currentIndex();
  if (ProjectTabValues.OutlineChoice > 0 && BackgroundShape)
    ProjectTabValues.GradientStyle =
        ApplyBackgroundShapeGradientType(BackgroundShape, style, ChangesMade);
  else if (LMDGradientFill)
    ProjectTabValues.GradientStyle =
        ApplyBackgroundGradientStyle(LMDGradientFill, style, ChangesMade);
  Preview->update();
  TakeSnapshot();
}

// ---- outline and border -----------------------------------------------------------------------

void TForm1::suiRadioGroup13Click() {
  if (!Loading) ChangesMade = true;
  // A group without a checked button counts as item 0, the plain rectangle.
  const int index = std::max(0, suiRadioGroup13->ItemIndex());
  TProjectTabValues& v = ProjectTabValues;
  if (index > 0 && v.BackgroundType == 3) {
    // An animation is for rectangles only: the outline stays as it was.
    prompt::MessageDlg(kAnimationOutlineRefused, TMsgDlgType::mtInformation, mbOK);
    // OutlineChoice still holds the previous outline, since the new index is stored only after
    // this check.
    setTypeSilently(suiRadioGroup13, v.OutlineChoice);
    return;
  }
  // Stored before SetBorderWidth, which picks pen or bevel by this value.
  v.OutlineChoice = index;
  TSmootShape3D* shape = EnsureBackgroundShape();
  SetBorderWidth();
  shape->setGeometry(0, 0, Preview->width(), Preview->height());
  shape->Shadow().SetDelpth(0);
  shape->lower();
  shape->show();
  // Item 0, or an item without a matching shape kind, hides the shape again.
  if (const auto kind = BackgroundShapeKindOfItem(index); kind && index > 0)
    shape->SetShape(*kind);
  else
    shape->hide();
  const TColor background = DataModule1->ColorDialog1.Color;
  if (index > 0) {
    // The shape takes over the fill of the current background type. The GIF transparency box is
    // not touched on this path.
    switch (v.BackgroundType) {
      case 0:
        shape->Brush().SetStyle(brsColor);
        shape->Brush().SetColor(background);
        outlineSetUp(*this, false);
        Panel2->SetColor(background);
        break;
      case 2: {
        if (LMDGradientFill) LMDGradientFill->hide();
        const int count =
            suiSpinEdit3->HasUsableValue() ? std::min(suiSpinEdit3->Value(), 236) : 48;
        v.GradientStyle = applyShapeGradient(shape, count, cbsuiGradientStyle->currentIndex());
        outlineSetUp(*this, false);
        Panel2->SetColor(background);
        break;
      }
      case 1: {
        if (LMDGradientFill) LMDGradientFill->hide();
        SetBackgroundShapeImageFill(shape);
        // The name remembered by the shape goes first; the dialog's name only fills in when there
        // is none.
        if (shape->FileName().isEmpty())
          shape->SetFileName(DataModule1->OpenBackgroundPictureDialog1.FileName);
        try {
          TPicture picture;
          picture.LoadFromFile(shape->FileName());
          // The brush gets a copy of the canvas's size. It starts white and has no alpha channel,
          // so see-through parts of the picture come out white.
          QImage image(Preview->size(), QImage::Format_RGB32);
          image.fill(Qt::white);
          {
            QPainter p(&image);
            if (picture.Graphic()) picture.Graphic()->Draw(p, QRect(QPoint(0, 0), Preview->size()));
          }
          shape->Brush().SetPictureImage(image);
        } catch (const std::exception& e) {
          // An unreadable picture is only reported; the outline set-up below still runs.
          prompt::ShowMessage(ExceptionText(e));
        }
        outlineSetUp(*this, false);
        Panel2->SetColor(background);
        // The picture now lives in the brush. Left in Image2 as well, it would still be shown as a
        // rectangle.
        Image2->Picture().SetGraphic(nullptr);
        Image2->PictureChanged();
        break;
      }
      default:
        break;
    }
  } else {
    // Without an outline the background goes back to the canvas, the gradient fill or Image2.
    switch (v.BackgroundType) {
      case 0:
        shape->Brush().SetColor(background);
        suiCheckBox18->setChecked(false);
        suiRadioButton8->setChecked(true);
        Preview->SetColor(background);
        Panel2->SetColor(background);
        break;
      case 2:
        if (LMDGradientFill) {
          CreateBackgroundGradient();
          LMDGradientFill->show();
        }
        break;
      case 1:
        // Back to the plain picture the outline had taken over.
        if (Image2->Picture().Empty() && !shape->FileName().isEmpty()) {
          try {
            Image2->Picture().LoadFromFile(shape->FileName());
            Image2->setObjectName(QStringLiteral("Background"));
            Image2->PictureChanged();
          } catch (const std::exception&) {
          }
        }
        break;
      default:
        break;
    }
  }
  Preview->update();
  // Methods that return straight after calling this handler rely on the snapshot taken here.
  TakeSnapshot();
}

void TForm1::suiSpinEdit4Click() {
  if (!suiSpinEdit4->HasUsableValue()) return;
  SetBorderWidth();
  ChangesMade = true;
  Preview->update();
  TakeSnapshot();
}

namespace {
// An outline has a single pen, so only border colour 1 reaches it; colour 2 matters for the
// bevel's shadow. Both swatches are updated either way.
void applyBorderColors(TForm1& f) {
  TSmootShape3D* shape = f.BackgroundShape;
  if (f.ProjectTabValues.OutlineChoice > 0 && shape) {
    shape->Pen().SetColor(DataModule1->BorderColor1.Color);
  } else {
    f.Preview->SetColorHighlight(DataModule1->BorderColor1.Color);
    f.Preview->SetColorShadow(DataModule1->BorderColor2.Color);
    f.Preview->SetBevelOuter(f.suiSpinEdit4->Value() > 0 ? bvRaised : bvNone);
  }
  f.pnlBorderH->SetColor(DataModule1->BorderColor1.Color);
  f.pnlBorderS->SetColor(DataModule1->BorderColor2.Color);
  f.ChangesMade = true;
  f.Preview->update();
  f.TakeSnapshot();
}
}  // namespace

void TForm1::Button23Click() {
  if (ExecuteColorDialog(DataModule1->BorderColor1)) applyBorderColors(*this);
}

void TForm1::Bordercolor2click() {
  if (ExecuteColorDialog(DataModule1->BorderColor2)) applyBorderColors(*this);
}

// ---- after a project was read -----------------------------------------------------------------

void TForm1::ShowReadBackground() {
  // Without the type buttons or the canvas there is nothing to show yet.
  if (!suiBackgroundTypeGroup || !Preview) return;
  SetupSizeTab();
  // A copy, because the handlers called below write to ProjectTabValues.
  const TProjectTabValues v = ProjectTabValues;
  // Showing a project is not an edit, yet the handlers below may set the flag; the last line puts
  // it back.
  const bool changes = ChangesMade;
  {
    const QSignalBlocker b1(suiBackgroundTypeGroup), b2(suiRadioGroup13), b3(suiSpinEdit4),
        b4(suiSpinEdit3), b5(cbsuiGradientStyle), b6(suiListBox1);
    // Values from a project may lie outside the lists, so they are pulled into range: a type of 7
    // becomes 3, and -1 becomes 0.
    suiBackgroundTypeGroup->SetItemIndex(std::clamp(v.BackgroundType, 0, 3));
    suiRadioGroup13->SetItemIndex(std::clamp(v.OutlineChoice, 0, suiRadioGroup13->Count() - 1));
    suiSpinEdit4->setValueSilently(v.BorderWidth);
    suiSpinEdit3->setValueSilently(v.GradientColorCount);
    cbsuiGradientStyle->setCurrentIndex(std::clamp(v.GradientStyle, 0, kVerticalGradientItem));
    if (v.BackgroundAnim >= 0 && v.BackgroundAnim < int(kBackgroundAnimations.size()))
      suiListBox1->setCurrentRow(v.BackgroundAnim);
  }
  // Writes the clamped choice back, so that later tests of OutlineChoice agree with the checked
  // button.
  ProjectTabValues.OutlineChoice = suiRadioGroup13->ItemIndex();
  Panel2->SetColor(DataModule1->ColorDialog1.Color);
  pnlBackGradS->SetColor(DataModule1->ColorDialog1.Color);
  pnlBackGradE->SetColor(DataModule1->GradientBackgroundColor.Color);
  pnlBorderH->SetColor(DataModule1->BorderColor1.Color);
  pnlBorderS->SetColor(DataModule1->BorderColor2.Color);
  // Comes after the border box and the outline choice are in place, as it reads both.
  SetBorderWidth();
  if (ProjectTabValues.OutlineChoice > 0) {
    // Rebuilds the shape from the values just shown, including its fill and the canvas colour.
    suiRadioGroup13Click();
  } else if (v.BackgroundType == 3 && suiListBox1->currentRow() >= 0) {
    const TBackgroundAnimation& a = kBackgroundAnimations[std::size_t(suiListBox1->currentRow())];
    SetBackgroundAnimationFile(QString::fromLatin1(a.file), a.stretched);
  }
  ChangesMade = changes;
}

// ---- "Select Background Image" ----------------------------------------------------------------

bool TForm1::ExecuteBackgroundPicker(QString& file, int& width, int& height) {
  TfrmSelectBackgroundImage picker(this, Preview->width(), Preview->height(),
                                   DataModule1->OpenBackgroundPictureDialog1.FileName,
                                   BackgroundDirectory);
  // On Cancel or without a file the caller's variables keep their values.
  if (picker.exec() != QDialog::Accepted || picker.ChosenFile.isEmpty()) return false;
  file = picker.ChosenFile;
  width = picker.ChosenWidth;
  height = picker.ChosenHeight;
  return true;
}

void TForm1::suiButton62Click() {
  // While a project loads no dialog appears; the file name already held by the dialog object is
  // used.
  if (!Loading) {
    QString file;
    int width = 0, height = 0;
    // Cancel leaves the design as it was.
    if (!ExecuteBackgroundPicker(file, width, height)) return;
    if (!QFileInfo(file).isFile()) {
      prompt::ShowMessage(QStringLiteral("The file does not exist."));
      return;
    }
    // Must be set before ApplyBackgroundType, because SetBackgroundToImage takes the file from
    // here.
    DataModule1->OpenBackgroundPictureDialog1.FileName = file;
    if (width != Preview->width() || height != Preview->height()) {
      // The captions stand for Yes and No in that order. An answer other than No keeps the
      // banner's size, and SetBackgroundToImage stretches the picture to it.
      const TModalResult answer = prompt::MessageBox(
          QStringLiteral("Resize Image"),
          QStringLiteral("The selected image is not the same size as the banner. Would you prefer "
                         "to stretch the image or resize the banner to fit the image?"),
          mbYes | mbNo, TMsgDlgType::mtConfirmation,
          {QStringLiteral("Stretch"), QStringLiteral("Resize")});
      if (answer == mrNo) {  // "Resize"
        // The new size goes through the size boxes and their exit handlers, as if it had been
        // typed in.
        suiSpinEdit1->SetText(QString::number(width));
        suiSpinEdit2->SetText(QString::number(height));
        Edit1Exit();
        Edit2Exit();
      }
    }
  }
  ProjectTabValues.BackgroundType = 1;
  setTypeSilently(suiBackgroundTypeGroup, 1);
  ApplyBackgroundType(suiButton62, true);
}
