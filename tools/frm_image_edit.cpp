// The image edit window.
#include "tools/frm_image_edit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

#include "codecs/picture.h"
#include "editor/document/picture_writer.h"
#include "editor/main_window/help.h"
#include "platform/exception_text.h"
#include "platform/widgets/fold_panel.h"
#include "platform/widgets/slider_scale.h"
#include "tools/image_edit.h"
#include "tools/image_edit_view.h"

// Runs a modal picture editor around two images: the one shown in the canvas and mcmImageCtrl2,
// the base from which the brightness and contrast sliders compute. Flip, mirror, rotate and crop
// work on the shown picture and then copy the result into the base, while the two tone sliders
// change only the shown picture. EditPictureFile drives a session: it zeroes the sliders, loads
// the file, shows the window and, once accepted, writes the result to the same path. The picture
// and the object's size have to be set before showing, because the show event runs FormShow, which
// copies both.
TfrmImageEdit* frmImageEdit = nullptr;

namespace {
// A new slider stands at 0, which lies inside the ranges used here, so setRange moves nothing. The
// page step equals the tick interval, so a page key or a click beside the handle moves by one
// tick.
QSlider* slider(const char* name, int low, int high, int tick) {
  auto* s = new QSlider(Qt::Horizontal);
  s->setObjectName(QString::fromLatin1(name));
  s->setRange(low, high);
  s->setTickInterval(tick);
  s->setTickPosition(QSlider::TicksBelow);
  s->setPageStep(tick);
  return s;
}

// The button is returned without a parent; the layout it is added to later hands it to the dialog,
// which then deletes it.
QPushButton* button(const char* name, const QString& caption) {
  auto* b = new QPushButton(caption);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

const char* kNoMemory = "Not enough memory for the picture.";
}  // namespace

TfrmImageEdit::TfrmImageEdit(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmImageEdit"));
  help::SetHelpContext(this, 75);
  setWindowTitle(QStringLiteral("Image Edit"));
  resize(720, 480);
  auto* layout = new QHBoxLayout(this);
  ScrollBox1 = new QScrollArea;
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  // Lets the canvas grow to the visible area when the picture is smaller. The margins that
  // CropRectangle subtracts come from that extra space.
  ScrollBox1->setWidgetResizable(true);
  mcmImageCtrl1 = new TImageEditCanvas;
  mcmImageCtrl1->setObjectName(QStringLiteral("mcmImageCtrl1"));
  ScrollBox1->setWidget(mcmImageCtrl1);
  // On the visible area, not on the picture: the crop adds the scroll positions.
  mcmRegion1 = new TSelectionRegion(ScrollBox1->viewport());
  mcmRegion1->setObjectName(QStringLiteral("mcmRegion1"));
  // Without an explicit hide, a child widget would appear together with the dialog.
  mcmRegion1->hide();
  layout->addWidget(ScrollBox1, 1);

  auto* side = new QVBoxLayout;
  suiButton1 = button("suiButton1", QStringLiteral("Flip"));
  suiButton4 = button("suiButton4", QStringLiteral("Mirror"));
  side->addWidget(suiButton1);
  side->addWidget(suiButton4);
  suiTrackBar1 = slider("suiTrackBar1", 0, 4, 1);
  side->addWidget(new QLabel(QStringLiteral("Rotate")));
  auto* rotateScale = new TSliderScale(suiTrackBar1, {"0", "90", "180", "270", "360"});
  rotateScale->setObjectName(QStringLiteral("RotateScale"));
  side->addWidget(rotateScale);
  suiTrackBar2 = slider("suiTrackBar2", -100, 100, 25);
  side->addWidget(new QLabel(QStringLiteral("Brightness")));
  side->addWidget(suiTrackBar2);
  suiTrackBar3 = slider("suiTrackBar3", -100, 100, 25);
  side->addWidget(new QLabel(QStringLiteral("Contrast")));
  side->addWidget(suiTrackBar3);
  auto* crop = new QGroupBox(QStringLiteral("Crop"));
  auto* cropLayout = new QHBoxLayout(crop);
  suiCheckBox1 = new QCheckBox(QStringLiteral("Select Area"));
  suiCheckBox1->setObjectName(QStringLiteral("suiCheckBox1"));
  suiButton5 = button("suiButton5", QStringLiteral("Apply"));
  cropLayout->addWidget(suiCheckBox1);
  cropLayout->addWidget(suiButton5);
  side->addWidget(crop);
  side->addStretch(1);
  suiButton2 = button("suiButton2", QStringLiteral("OK"));
  suiButton3 = button("suiButton3", QStringLiteral("Cancel"));
  auto* closeButtons = new QHBoxLayout;
  closeButtons->addWidget(suiButton2);
  closeButtons->addWidget(suiButton3);
  side->addLayout(closeButtons);
  layout->addLayout(side);

  connect(suiButton1, &QPushButton::clicked, this, &TfrmImageEdit::suiButton1Click);
  connect(suiButton4, &QPushButton::clicked, this, &TfrmImageEdit::suiButton4Click);
  // valueChanged also fires when code sets the value, not just on user input, which is why
  // ResetSliders blocks the signals.
  connect(suiTrackBar1, &QSlider::valueChanged, this, &TfrmImageEdit::suiTrackBar1Change);
  connect(suiTrackBar2, &QSlider::valueChanged, this, &TfrmImageEdit::suiTrackBar2Change);
  connect(suiTrackBar3, &QSlider::valueChanged, this, &TfrmImageEdit::suiTrackBar3Change);
  connect(suiCheckBox1, &QCheckBox::toggled, this, &TfrmImageEdit::suiCheckBox1Click);
  connect(suiButton5, &QPushButton::clicked, this, &TfrmImageEdit::suiButton5Click);
  connect(suiButton2, &QPushButton::clicked, this, &QDialog::accept);
  connect(suiButton3, &QPushButton::clicked, this, &QDialog::reject);
  SetSkinColor(this);
}

const QImage& TfrmImageEdit::Picture() const { return mcmImageCtrl1->Picture(); }

// Changes only the shown picture. A caller whose result should survive the next brightness or
// contrast move must also copy it into mcmImageCtrl2.
void TfrmImageEdit::SetPicture(const QImage& picture) {
  mcmImageCtrl1->SetPicture(picture.convertToFormat(QImage::Format_ARGB32));
}

bool TfrmImageEdit::Loaded() const { return !mcmImageCtrl1->Empty(); }

void TfrmImageEdit::ResetSliders() {
  for (QSlider* s : {suiTrackBar1, suiTrackBar2, suiTrackBar3}) {
    // If the signal got through, putting Rotate from 3 back to 0 would turn the picture by -90.
    const QSignalBlocker block(s);
    s->setValue(0);
  }
  // Has to follow the slider: with 3 left here, a first move to 1 would count as a step back and
  // turn counter-clockwise.
  previousRotation_ = 0;
}

void TfrmImageEdit::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Starts a session from the picture already loaded. The check box is cleared with its signals
// blocked, so the region has to be hidden here as well.
void TfrmImageEdit::FormShow() {
  mcmImageCtrl2 = Picture();
  {
    const QSignalBlocker block(suiCheckBox1);
    suiCheckBox1->setChecked(false);
  }
  mcmRegion1->hide();
  ResultHeight = objectHeight_;
  ResultWidth = objectWidth_;
}

void TfrmImageEdit::suiButton1Click() {
  if (!Loaded()) return;
  // Works on the shown picture, so a brightness or contrast change in view becomes part of the new
  // base.
  SetPicture(imageedit::Flip(Picture()));
  mcmImageCtrl2 = Picture();
}

void TfrmImageEdit::suiButton4Click() {
  if (!Loaded()) return;
  SetPicture(imageedit::Mirror(Picture()));
  mcmImageCtrl2 = Picture();
}

void TfrmImageEdit::suiTrackBar1Change() {
  const int position = suiTrackBar1->value();
  // The direction comes from comparing with the last position: going from 2 to 3 gives 90, going
  // back from 3 to 2 gives -90.
  const int degrees = position >= previousRotation_ ? 90 : -90;
  // Stored before the early returns, so it matches the slider even when no picture is loaded or
  // the turn fails.
  previousRotation_ = position;
  if (!Loaded()) return;
  const QImage turned = imageedit::Rotate(Picture(), degrees);
  if (turned.isNull()) {
    prompt::ShowMessage(QStringLiteral("Error rotating image: ") + QString::fromLatin1(kNoMemory));
    return;
  }
  SetPicture(turned);
  mcmImageCtrl2 = Picture();
}

void TfrmImageEdit::suiTrackBar2Change() {
  if (!Loaded()) return;
  // Computes from the base, not from the shown picture, so moves do not pile up: 50 followed by 20
  // gives a brightness of 20, not 70. The base stays untouched.
  const QImage adjusted = imageedit::Adjust(mcmImageCtrl2, suiTrackBar2->value(), 0);
  if (adjusted.isNull()) {
    prompt::ShowMessage(QStringLiteral("Error with contrast: ") + QString::fromLatin1(kNoMemory));
    return;
  }
  SetPicture(adjusted);
}

void TfrmImageEdit::suiTrackBar3Change() {
  if (!Loaded()) return;
  // Also starts from the base. The slider value is widened first: position 50 is 127.5, which
  // rounds to a contrast of 128.
  const QImage adjusted =
      imageedit::Adjust(mcmImageCtrl2, 0, imageedit::ContrastFromSlider(suiTrackBar3->value()));
  if (adjusted.isNull()) {
    prompt::ShowMessage(QStringLiteral("Error with contrast: ") + QString::fromLatin1(kNoMemory));
    return;
  }
  SetPicture(adjusted);
}

void TfrmImageEdit::suiCheckBox1Click() {
  if (suiCheckBox1->isChecked()) {
    // Half of the region's initial width of 60 is 30, so it starts centred: a canvas 500 wide puts
    // its left edge at 220.
    mcmRegion1->move(mcmImageCtrl1->width() / 2 - 30, 25);
    mcmRegion1->show();
    // The canvas shares the viewport as parent, so the region must be on top to be seen and
    // dragged.
    mcmRegion1->raise();
  } else {
    mcmRegion1->hide();
  }
}

QRect TfrmImageEdit::CropRectangle() {
  imageedit::TCropInput in;
  // isVisibleTo asks whether the region would show if the dialog did, so the answer does not
  // depend on the dialog being on screen.
  in.SelectionShown = mcmRegion1->isVisibleTo(this) && suiCheckBox1->isChecked();
  in.Selection = mcmRegion1->geometry();
  in.Control = mcmImageCtrl1->size();
  in.Picture = Picture().size();
  in.HorzScroll = ScrollBox1->horizontalScrollBar()->value();
  in.VertScroll = ScrollBox1->verticalScrollBar()->value();
  const imageedit::TCropRect crop = imageedit::CropRectangle(in);
  if (crop.SizeChanged) {
    ResultHeight = crop.Rect.height();
    ResultWidth = crop.Rect.width();
  }
  return crop.Rect;
}

void TfrmImageEdit::suiButton5Click() {
  if (!Loaded()) return;
  // Must come before SetPicture, since the mapping needs the canvas and picture sizes the user
  // selected against. Without a usable selection this is the whole picture.
  const QRect rect = CropRectangle();
  SetPicture(imageedit::Crop(Picture(), rect));
  // The crop is the new start: a slider moved afterwards keeps it.
  mcmImageCtrl2 = Picture();
  mcmRegion1->hide();
  const QSignalBlocker block(suiCheckBox1);
  suiCheckBox1->setChecked(false);
}

TModalResult TfrmImageEdit::ShowModal() { return exec() == QDialog::Accepted ? mrOk : mrCancel; }

std::optional<TImageEditResult> TfrmImageEdit::EditPictureFile(const QString& pictureFile,
                                                               int objectWidth, int objectHeight) {
  ResetSliders();
  TPicture picture;
  try {
    picture.LoadFromFile(pictureFile);
  } catch (const std::exception& e) {
    prompt::MessageDlg(ExceptionText(e), TMsgDlgType::mtError, mbOK);
    return std::nullopt;
  }
  SetPicture(picture.Graphic()->ToImage());
  // Set before ShowModal, because FormShow reads them while the window opens.
  objectWidth_ = objectWidth;
  objectHeight_ = objectHeight;
  if (ShowModal() != mrOk) return std::nullopt;
  // On OK the picture's own pixel size replaces whatever FormShow or a crop stored: an object of
  // 200 x 100 showing a 400 x 300 picture gets 400 x 300 back.
  ResultWidth = Picture().width();
  ResultHeight = Picture().height();
  try {
    picturewriter::Write(Picture(), pictureFile);
  } catch (const std::exception& e) {
    prompt::MessageDlg(ExceptionText(e), TMsgDlgType::mtError, mbOK);
    return std::nullopt;
  }
  return TImageEditResult{Picture(), ResultWidth, ResultHeight};
}
