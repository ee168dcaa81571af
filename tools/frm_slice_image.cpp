// The slice window.
#include "tools/frm_slice_image.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "codecs/picture.h"
#include "editor/main_window/help.h"
#include "platform/exception_text.h"
#include "platform/widgets/fold_panel.h"
#include "platform/widgets/spin_field.h"
#include "tools/slice_image.h"

// Loads a picture, previews it under a grid of cut lines and hands it to slicing::SlicePicture to
// be written as pieces. SourceFile and picture_ are the shared state: choosing a file or showing
// the window sets the path and calls LoadPicture, and both the preview and the slicing then read
// the loaded image. Across and Down supply the grid to both, so the lines drawn match the cuts
// made. A finished or declined run closes the window, while an exception leaves it open.
TfrmSliceImage* frmSliceImage = nullptr;

namespace {
const QString kCaption = QStringLiteral("Quorvex");

// The preview: the picture at the top left with the cut lines over it.
class TSlicePreview : public QWidget {
 public:
  // The dialog owns the preview through its layout, so this plain pointer stays valid for as long
  // as the preview can paint.
  explicit TSlicePreview(TfrmSliceImage* owner) : owner_(owner) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    owner_->pbPaint(p);
  }

 private:
  TfrmSliceImage* owner_;
};
}  // namespace

TfrmSliceImage::TfrmSliceImage(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSliceImage"));
  help::SetHelpContext(this, 81);
  setWindowTitle(QStringLiteral("Slice Image"));
  auto* layout = new QVBoxLayout(this);
  suiPanel1 = new TFoldPanel(QStringLiteral("Slice Image Instructions"), this);
  suiPanel1->setObjectName(QStringLiteral("suiPanel1"));
  auto* text = new QLabel(QStringLiteral(
      "Choose the picture and how many pieces across and down to cut it into, then press "
      "Slice Image. The pieces are saved beside the picture with a number after its name."));
  text->setWordWrap(true);
  (new QVBoxLayout(suiPanel1->Content()))->addWidget(text);
  layout->addWidget(suiPanel1);

  auto* controls = new QGridLayout;
  suiSpinEdit1 = new TSpinField(1, 10, 5);
  suiSpinEdit1->setObjectName(QStringLiteral("suiSpinEdit1"));
  suiSpinEdit2 = new TSpinField(1, 30, 1);
  suiSpinEdit2->setObjectName(QStringLiteral("suiSpinEdit2"));
  controls->addWidget(new QLabel(QStringLiteral("Number of Vertical Slices")), 0, 0);
  controls->addWidget(suiSpinEdit1, 0, 1);
  controls->addWidget(new QLabel(QStringLiteral("Number of Horizontal Slices")), 1, 0);
  controls->addWidget(suiSpinEdit2, 1, 1);
  suiButton1 = new QPushButton(QStringLiteral("Select Image to Slice"));
  suiButton1->setObjectName(QStringLiteral("suiButton1"));
  suiuploadbutton = new QPushButton(QStringLiteral("Slice Image"));
  suiuploadbutton->setObjectName(QStringLiteral("suiuploadbutton"));
  controls->addWidget(suiButton1, 0, 2);
  controls->addWidget(suiuploadbutton, 1, 2);
  layout->addLayout(controls);
  lblFileName = new QLabel(QStringLiteral("File Name:"));
  lblFileName->setObjectName(QStringLiteral("lblFileName"));
  layout->addWidget(lblFileName);
  pb = new TSlicePreview(this);
  pb->setObjectName(QStringLiteral("pb"));
  pb->setMinimumSize(468, 120);
  layout->addWidget(pb, 1);

  OpenPictureDialog1.kind = TFileDialog::Kind::Open;
  OpenPictureDialog1.Options = ofFileMustExist;
  OpenPictureDialog1.Filter = QStringLiteral(
      "All (*.png;*.gif;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)|*.png;*.gif;*.jpg;*.jpeg;*.bmp;*."
      "ico;*.emf;*.wmf|Portable Network Graphics (*.png)|*.png|CompuServe GIF Image "
      "(*.gif)|*.gif|JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps "
      "(*.bmp)|*.bmp|Flash Files (*.swf)|*.swf");

  // QWidget::update has several overloads; qOverload<> picks the one without arguments. The
  // repaint then reads the new counts through Across and Down.
  connect(suiSpinEdit1, &TSpinField::Changed, pb, qOverload<>(&QWidget::update));
  connect(suiSpinEdit2, &TSpinField::Changed, pb, qOverload<>(&QWidget::update));
  connect(suiButton1, &QPushButton::clicked, this, &TfrmSliceImage::suiButton1Click);
  connect(suiuploadbutton, &QPushButton::clicked, this, &TfrmSliceImage::suiuploadbuttonClick);
  SetSkinColor(this);
}

// pbPaint divides by this value, so the field's lower limit has to stay above zero. The same holds
// for Down.
int TfrmSliceImage::Across() const {
  return std::clamp(suiSpinEdit1->Value(), suiSpinEdit1->MinValue(), suiSpinEdit1->MaxValue());
}

int TfrmSliceImage::Down() const {
  return std::clamp(suiSpinEdit2->Value(), suiSpinEdit2->MinValue(), suiSpinEdit2->MaxValue());
}

void TfrmSliceImage::LoadPicture() {
  // Cleared first, so a failed load leaves a null picture rather than the previous one: the
  // preview goes blank and the slice button asks for an image. SourceFile keeps the path that
  // failed.
  picture_ = QImage();
  try {
    TPicture picture;
    picture.LoadFromFile(SourceFile);
    picture_ = picture.Graphic()->ToImage();
  } catch (const std::exception& e) {
    prompt::MessageBox(QStringLiteral("Error loading image."), ExceptionText(e), mbOK,
                       TMsgDlgType::mtError);
  }
  // A null picture has width 0, so the minimum falls back to 468; a picture 900 wide raises it to
  // 900.
  pb->setMinimumWidth(std::max(468, picture_.width()));
  pb->update();
}

void TfrmSliceImage::pbPaint(QPainter& p) {
  if (picture_.isNull()) return;
  // Drawn unscaled at the origin, so widget coordinates are picture pixels and the lines below
  // need no conversion.
  p.drawImage(0, 0, picture_);
  const int w = picture_.width(), h = picture_.height();
  const int across = Across(), down = Down();
  p.setPen(QPen(Qt::green, 1));
  // Uses the same whole-number piece width as slicing::PieceRects. For a width of 103 and 5 pieces
  // it is 20, with lines at 20, 40, 60 and 80, and the last piece is 23 wide. A count of 1 draws
  // no line.
  for (int k = 1; k < across; ++k) p.drawLine((w / across) * k, 0, (w / across) * k, h);
  for (int k = 1; k < down; ++k) p.drawLine(0, (h / down) * k, w, (h / down) * k);
}

bool TfrmSliceImage::SlicePicture() {
  // The callback runs for each piece whose file already exists. Any answer other than Yes counts
  // as a refusal and ends the run, which makes this method return false.
  const slicing::TSliceOutcome outcome =
      slicing::SlicePicture(picture_, SourceFile, Across(), Down(), [](const QString& name) {
        return prompt::MessageBox(kCaption,
                                  QStringLiteral("The file ") + name +
                                      QStringLiteral(" already exists. Overwrite?"),
                                  mbYesNo, TMsgDlgType::mtConfirmation) == mrYes;
      });
  return outcome == slicing::TSliceOutcome::Done;
}

void TfrmSliceImage::suiButton1Click() {
  // Cancelling the dialog keeps the earlier path and picture.
  if (!OpenPictureDialog1.Execute(this)) return;
  SourceFile = OpenPictureDialog1.FileName;
  lblFileName->setText(SourceFile);
  LoadPicture();
}

void TfrmSliceImage::suiuploadbuttonClick() {
  if (picture_.isNull()) {
    prompt::ShowMessage(QStringLiteral("Choose an image"));
    return;
  }
  // Override cursors form a stack, so each way out of this method has to restore exactly once.
  // Both do so before their message box, which then appears with the normal cursor.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool done = false;
  try {
    done = SlicePicture();
  } catch (const std::exception& e) {
    QApplication::restoreOverrideCursor();
    // Nothing was reported as done: the window stays open for another choice.
    prompt::MessageBox(kCaption, ExceptionText(e), mbOK, TMsgDlgType::mtError);
    return;
  }
  QApplication::restoreOverrideCursor();
  prompt::MessageBox(kCaption,
                     done ? QStringLiteral("Image sliced successfully. The images are labeled "
                                           "\"filenamex.jpg\" in the same directory.")
                          : QStringLiteral("Operation halted."),
                     mbOK);
  // Reached after a halted run too, so mrOk from ShowModal does not prove that all pieces were
  // written.
  accept();
}

void TfrmSliceImage::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmSliceImage::FormShow() {
  // DataModule1 may be null, which counts as no saved name. When there is no name or the file does
  // not exist, the earlier SourceFile and picture stay in place.
  const QString saved = DataModule1 ? DataModule1->SaveDialog1.FileName : QString();
  if (!saved.isEmpty() && QFileInfo::exists(saved)) {
    SourceFile = saved;
    LoadPicture();
  }
}

TModalResult TfrmSliceImage::ShowModal() { return exec() == QDialog::Accepted ? mrOk : mrCancel; }
